#!/usr/bin/python3
"""Whole programs, start-up and the text path: `corvane run --headless`
against Lua 5.4 and LuaJIT's interpreter (`luajit -joff`), side by side in
one run, on one processor.

Each case is a BASIC program and the same program in Lua (this folder):

  integer    an integer loop with arithmetic and a Long accumulator
  real       a Real loop with SIN, COS and SQR
  string     building a line and taking it apart with MID$, LEFT$, INSTR%
  array      a sieve and a bubble sort over integer arrays
  recursion  a recursive subroutine called 48 million times
  startup    PRINT 1, from exec to exit (with `corvane --version` beside it:
             what loading the program and Qt alone costs on the machine)
  text       100 000 PRINT lines (the console mirror, the output window and
             its repaint list) against Lua's print of the same lines

Every run is a whole process, start-up included, timed from its spawn to
its exit, with stdout in a file (the same for all three); its output is
checked. Rounds alternate the three interpreters (in turning order). The
table gives the median time of each and the median of the rounds' ratios to
Lua 5.4 and to LuaJIT, with the quartiles and range of the ratios to Lua 5.4
(how noisy the machine was). Targets: at most 1.0 x Lua 5.4 for the
programs, 25 ms for the start-up, 2.0 x Lua 5.4 for the text path.

Usage: run_bench.py [--corvane PATH] [--rounds N] [CASE ...]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PROGRAMS = ["integer", "real", "string", "array", "recursion"]
CASES = PROGRAMS + ["startup", "text"]
TARGETS = {"startup": "25 ms", "text": "2.0"}
ROUNDS = {"startup": 31, "text": 9}


def expected(case, side, output):
    """Whether the output is the case's checked result."""
    if case == "text":
        want = "".join("%.6f\n" % i for i in range(1, 100001))
        return output == want
    results = {
        "integer": "639757590",
        "string": "9885000",
        "array": "5137418",
        "recursion": "14930352",
        "startup": "1",
    }
    if case == "real":
        # Single-precision Reals in BASIC, doubles in Lua: near each other.
        try:
            value = float(output)
        except ValueError:
            return False
        want = 75799.322304 if side == "corvane" else 75775.216204
        return output.endswith("\n") and abs(value - want) < 1e-6 * abs(want) + 1e-6
    return output == results[case] + "\n"


def run_once(argv, out_path):
    """Spawns argv with stdout in out_path; returns the seconds from the
    spawn to the exit, and the output."""
    with open(out_path, "wb") as out:
        actions = [(os.POSIX_SPAWN_DUP2, out.fileno(), 1)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        seconds = (time.perf_counter_ns() - start) / 1e9
    if status != 0:
        sys.exit("run_bench.py: %s exited with status %d" % (" ".join(argv), status))
    with open(out_path, encoding="utf-8", errors="replace") as f:
        return seconds, f.read()


def which(name):
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    sys.exit("run_bench.py: %s is not installed (Debian: lua5.4, luajit)" % name)


def current_cpu():
    with open("/proc/self/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[36])


def quartiles(values):
    v = sorted(values)
    q = lambda p: v[int(round(p * (len(v) - 1)))]
    return q(0.25), q(0.75), v[0], v[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corvane", default=os.path.join(ROOT, "build/release/bin/corvane"))
    parser.add_argument("--rounds", type=int, default=0, help="rounds per case (default 5; start-up 31, text 9)")
    parser.add_argument("cases", nargs="*", choices=CASES + [[]], default=[])
    args = parser.parse_args()
    cases = args.cases or CASES
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit("run_bench.py: no %s (scripts/build release)" % corvane)
    sides = [
        ("corvane", lambda case: [corvane, "run", "--headless", os.path.join(HERE, case + ".bas")]),
        ("lua5.4", lambda case, lua=which("lua5.4"): [lua, os.path.join(HERE, case + ".lua")]),
        ("luajit", lambda case, jit=which("luajit"): [jit, "-joff", os.path.join(HERE, case + ".lua")]),
    ]
    os.sched_setaffinity(0, {current_cpu()})
    print("run_bench.py: processor %d, %s" % (current_cpu(), time.strftime("%Y-%m-%d %H:%M")))
    print("%-10s %10s %10s %10s   %-30s %8s" % ("case", "corvane", "lua5.4", "luajit", "corvane / lua5.4 (spread)",
                                              "/ luajit"))
    with tempfile.TemporaryDirectory() as tmp:
        out_path = os.path.join(tmp, "stdout")
        for case in cases:
            rounds = args.rounds or ROUNDS.get(case, 5)
            times = {name: [] for name, _ in sides}
            for r in range(rounds):
                order = sides[r % 3:] + sides[:r % 3]
                for name, argv in order:
                    seconds, output = run_once(argv(case), out_path)
                    if not expected(case, name, output):
                        sys.exit("run_bench.py: %s printed a wrong result for %s: %r" % (name, case, output[:80]))
                    times[name].append(seconds)
            to_lua = [c / l for c, l in zip(times["corvane"], times["lua5.4"])]
            to_jit = [c / j for c, j in zip(times["corvane"], times["luajit"])]
            q1, q3, lo, hi = quartiles(to_lua)
            unit, scale = ("ms", 1e3) if case == "startup" else ("s", 1.0)
            cells = ["%8.*f %s" % (1 if unit == "ms" else 3, statistics.median(times[n]) * scale, unit)
                     for n, _ in sides]
            target = TARGETS.get(case, "1.0")
            print("%-10s %10s %10s %10s   %5.2f (%.2f-%.2f, %.2f-%.2f) %8.2f   target %s" % (
                case, cells[0], cells[1], cells[2], statistics.median(to_lua), q1, q3, lo, hi,
                statistics.median(to_jit), target))
            if case == "startup":
                # What loading the program and its libraries alone costs on
                # this machine now: `corvane --version` starts nothing.
                loading = [run_once([corvane, "--version"], out_path)[0] for _ in range(rounds)]
                print("%-10s %8.1f ms   (corvane --version: the libraries loaded, nothing started)" % (
                    "", statistics.median(loading) * 1e3))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
