#!/usr/bin/python3
"""qdbserv (through corvane-db's --stdin forms) against python3-dbf on one
workload, side by side in one run.

Steps, each on 100 000 records of about 60 bytes (KEY C(20), NAME C(20),
AMOUNT N(10,2), DAY D, FLAG L):
  append   append every record to a new table
  index    add every record's key, in record order (the keys are random), to
           a new index; python3-dbf builds its index in memory
  search   100 000 random searches for existing keys, each followed by
           reading the record found
  scan     read every record in order

qdbserv is timed as whole corvane-db processes (start-up included), with the
input prepared beforehand; python3-dbf is timed around the operation inside
this process. Each step runs --runs times; the medians and their ratio
(qdbserv / python3-dbf) are printed, with the read and write system calls
per record or key of each side (qdbserv's as reported by corvane-db --stats,
python3-dbf's from /proc/self/io around the step).

Usage: run_bench.py [--corvane-db PATH] [--records N] [--runs N]
Needs Debian's python3 with python3-dbf: run it as /usr/bin/python3.
"""
import argparse
import datetime
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import dbf
except ImportError:
    sys.exit("run_bench.py: the reference, python3-dbf, is not installed (Debian: python3-dbf)")

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def io_calls():
    values = {}
    with open("/proc/self/io") as f:
        for line in f:
            name, _, value = line.partition(":")
            values[name] = int(value)
    return values["syscr"], values["syscw"]


def make_rows(n, rng):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    rows = []
    for _ in range(n):
        key = "".join(rng.choice(letters) for _ in range(20))
        name = "".join(rng.choice(letters) for _ in range(rng.randrange(5, 20)))
        amount = rng.randrange(-10_000_000, 10_000_000) / 100
        day = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(30000))
        rows.append((key, name, amount, day, rng.random() < 0.5))
    return rows


def run_tool(tool, args, stdin_path=None):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    start = time.perf_counter()
    p = subprocess.run([tool, "--stats"] + args, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    if p.returncode != 0:
        sys.exit("corvane-db %s failed: %s" % (" ".join(args), p.stderr))
    reads = writes = 0
    for line in p.stderr.splitlines():
        if line.startswith("library file calls:"):
            parts = line.split(":")[1].replace(",", "").split()
            reads, writes = int(parts[0]), int(parts[2])
    return elapsed, reads, writes


def qdbserv_steps(tool, work, inputs):
    table, index = os.path.join(work, "q.dbf"), os.path.join(work, "q.ndx")
    for path in (table, index):
        if os.path.exists(path):
            os.remove(path)
    subprocess.run([tool, "create", table, "KEY:C:20", "NAME:C:20", "AMOUNT:N:10:2", "DAY:D", "FLAG:L"], check=True)
    subprocess.run([tool, "index", "create", index, "KEY", "C", "20"], check=True)
    return {
        "append": run_tool(tool, ["append", table, "--stdin"], inputs["append"]),
        "index": run_tool(tool, ["index", "add", index, "--stdin"], inputs["index"]),
        "search": run_tool(tool, ["index", "find", index, "--stdin", "--read", table], inputs["search"]),
        "scan": run_tool(tool, ["dump", table]),
    }


def timed(step):
    r0, w0 = io_calls()
    start = time.perf_counter()
    result = step()
    elapsed = time.perf_counter() - start
    r1, w1 = io_calls()
    return (elapsed, r1 - r0 - 1, w1 - w0), result


def python_steps(work, rows, probes):
    path = os.path.join(work, "p.dbf")
    if os.path.exists(path):
        os.remove(path)
    out = {}

    def append():
        t = dbf.Table(path, "KEY C(20); NAME C(20); AMOUNT N(10,2); DAY D; FLAG L", dbf_type="db3")
        t.open(dbf.READ_WRITE)
        for row in rows:
            t.append(row)
        t.close()

    out["append"], _ = timed(append)
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    out["index"], idx = timed(lambda: t.create_index(lambda rec: rec.key))

    def search():
        found = 0
        for key in probes:
            records = idx.search(match=(key,))
            if records:
                tuple(records[0])
                found += 1
        return found

    out["search"], found = timed(search)
    if found != len(probes):
        sys.exit("python3-dbf found %d of %d keys" % (found, len(probes)))
    out["scan"], _ = timed(lambda: sum(1 for rec in t if tuple(rec)))
    t.close()
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--corvane-db", default=os.path.join(ROOT, "build", "release", "bin", "corvane-db"))
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    tool = os.path.abspath(args.corvane_db)
    if not os.path.exists(tool):
        sys.exit("no corvane-db at %s: build it with scripts/build release" % tool)

    rng = random.Random(2026)
    rows = make_rows(args.records, rng)
    probes = [rows[rng.randrange(len(rows))][0] for _ in range(args.records)]
    steps = ["append", "index", "search", "scan"]
    times = {(side, s): [] for side in ("qdbserv", "python3-dbf") for s in steps}
    calls = {}
    with tempfile.TemporaryDirectory() as work:
        inputs = {name: os.path.join(work, name + ".txt") for name in ("append", "index", "search")}
        with open(inputs["append"], "w") as f:
            for key, name, amount, day, flag in rows:
                f.write("%s\t%s\t%.2f\t%s\t%s\n" % (key, name, amount, day.strftime("%Y%m%d"), "T" if flag else "F"))
        with open(inputs["index"], "w") as f:
            f.writelines("%s\t%d\n" % (row[0], i + 1) for i, row in enumerate(rows))
        with open(inputs["search"], "w") as f:
            f.writelines(key + "\n" for key in probes)
        for run in range(args.runs):
            for side, result in (("qdbserv", qdbserv_steps(tool, work, inputs)),
                                 ("python3-dbf", python_steps(work, rows, probes))):
                for s in steps:
                    elapsed, reads, writes = result[s]
                    times[(side, s)].append(elapsed)
                    calls[(side, s)] = (reads, writes)
            print("run %d of %d done" % (run + 1, args.runs), file=sys.stderr)

    n = args.records
    print("%d records, %d runs; medians in seconds; ratio = qdbserv / python3-dbf (target <= 0.20)" % (n, args.runs))
    print("%-8s %10s %12s %8s   %-22s %-22s" % ("step", "qdbserv", "python3-dbf", "ratio",
                                               "qdbserv reads/writes", "python3-dbf reads/writes"))
    for s in steps:
        q = statistics.median(times[("qdbserv", s)])
        p = statistics.median(times[("python3-dbf", s)])
        qr, qw = calls[("qdbserv", s)]
        pr, pw = calls[("python3-dbf", s)]
        print("%-8s %10.3f %12.3f %8.3f   %-22s %-22s" % (
            s, q, p, q / p, "%d/%d (%.3f/%.3f)" % (qr, qw, qr / n, qw / n), "%d/%d (%.3f/%.3f)" % (pr, pw, pr / n, pw / n)))
    print("(reads/writes: read and write system calls on the files in the step, and per record or key)")


if __name__ == "__main__":
    main()
