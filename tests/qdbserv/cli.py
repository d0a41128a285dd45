#!/usr/bin/python3
"""corvane-db: commands, outputs and exit statuses.

Usage: cli.py CORVANE_DB
"""
import os
import subprocess
import sys
import tempfile

TOOL = None
FAILURES = []


def run(*args, stdin=None):
    p = subprocess.run([TOOL] + list(args), input=stdin.encode() if stdin is not None else None,
                       capture_output=True)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def check(what, cond, detail=""):
    if not cond:
        FAILURES.append("%s %s" % (what, detail))


def expect_run(args, status=0, stdout=None, stderr_has=None, stdin=None):
    code, out, err = run(*args, stdin=stdin)
    label = " ".join(os.path.basename(a) for a in args)
    check(label + ": status", code == status, "%d (wanted %d): %s" % (code, status, err.strip()))
    if stdout is not None:
        check(label + ": output", out == stdout, "\n  got    %r\n  wanted %r" % (out, stdout))
    for text in stderr_has or []:
        check(label + ": message", text in err, "%r lacks %r" % (err, text))
    return out


def main():
    global TOOL
    TOOL = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        t = os.path.join(tmp, "people.dbf")
        x = os.path.join(tmp, "people.ndx")

        out = expect_run(["--help"])
        for word in ["create", "info", "dump", "append", "read", "delete", "index create", "index keys",
                     "index add", "index remove", "index find", "--stdin", "--read", "--csv", "--date", "Exit status"]:
            check("--help mentions " + word, word in out)

        # Usage errors: status 2.
        for args in [[], ["frob"], ["create", t], ["create", t, "NAME"], ["create", t, "NAME:C"],
                     ["create", t, "NAME:C:x"], ["read", t], ["read", t, "0"], ["read", t, "abc"],
                     ["index"], ["index", "create", x, "K", "C"], ["index", "frob", x], ["--bogus", "info", t]]:
            expect_run(args, status=2, stderr_has=["corvane-db:"])

        expect_run(["create", t, "NAME:C:10", "AGE:N:3", "PAY:N:8:2", "BORN:D", "OK:L"])
        expect_run(["info", t], stdout=None)
        info = run("info", t)[1].splitlines()
        check("info header", info[0] == "table: " + t and info[1] == "version: 0x03" and
              info[3] == "records: 0" and info[4] == "header length: 194" and info[5] == "record length: 31" and
              info[6] == "fields: 5", repr(info))
        check("info fields", info[7:] == ["NAME\tC\t10\t0", "AGE\tN\t3\t0", "PAY\tN\t8\t2", "BORN\tD\t8\t0",
                                          "OK\tL\t1\t0"], repr(info[7:]))
        expect_run(["append", t, "Ann", "42", "1234.5", "19800229", "T"])
        expect_run(["append", t, "Bob", "7", "", "", "f"])
        expect_run(["append", t, "Cy", "1", "2"], status=2, stderr_has=["3 values for 5 fields"])
        expect_run(["append", t, "Cy", "1000", "1", "", ""], status=1, stderr_has=["AGE", "N(3,0)"])
        expect_run(["append", t, "Cy", "1", "1", "19810229", ""], status=1, stderr_has=["BORN", "not a date"])
        expect_run(["append", t, "Cy", "1", "1", "", "x"], status=1, stderr_has=["OK", "T or F"])
        expect_run(["append", t, "Cy", "1", "1", "", "", ""], status=2)
        # Bulk input: records up to a bad line are kept; the bad line is named.
        expect_run(["append", t, "--stdin"], status=1, stderr_has=["line 3:", "PAY"],
                   stdin="Dee\t3\t0.5\t20000101\tT\nEd\t4\t\t\t\nFay\t5\tmany\t\t\nGus\t6\t\t\t\n")
        expect_run(["delete", t, "2"])
        expect_run(["dump", t], stdout="Ann\t42\t1234.50\t19800229\tT\n*\tBob\t7\t\t\tF\n"
                                       "Dee\t3\t0.50\t20000101\tT\nEd\t4\t\t\t\n")
        expect_run(["dump", t, "--csv"], stdout="deleted,NAME,AGE,PAY,BORN,OK\r\n,Ann,42,1234.50,19800229,T\r\n"
                                                "*,Bob,7,,,F\r\n,Dee,3,0.50,20000101,T\r\n,Ed,4,,,\r\n")
        expect_run(["read", t, "3"], stdout="Dee\t3\t0.50\t20000101\tT\n")
        expect_run(["read", t, "9"], status=1, stderr_has=["result 3", "extended code 401"])
        expect_run(["dump", os.path.join(tmp, "missing.dbf")], status=1, stderr_has=["result 1", "extended code 202"])
        with open(os.path.join(tmp, "junk.dbf"), "wb") as f:
            f.write(b"\x30" + b"\0" * 100)
        expect_run(["info", os.path.join(tmp, "junk.dbf")], status=1, stderr_has=["result 2", "extended code 204"])

        # Indexes.
        expect_run(["index", "create", x, "NAME", "C", "101"], status=1, stderr_has=["extended code 1302"])
        expect_run(["index", "create", x, "NAME", "C", "10"])
        expect_run(["index", "add", x, "Dee", "3"])
        expect_run(["index", "add", x, "--stdin"], stdin="Ann\t1\nEd\t4\nBob\t2\n")
        expect_run(["index", "add", x, "--stdin"], status=1, stderr_has=["line 2:"], stdin="Zed\t9\nbad line\n")
        expect_run(["index", "add", x, "a-name-too-long", "5"], status=1, stderr_has=["longer than 10"])
        expect_run(["index", "keys", x], stdout="Ann\t1\nBob\t2\nDee\t3\nEd\t4\nZed\t9\n")
        expect_run(["index", "find", x, "Dee"], stdout="3\n")
        expect_run(["index", "find", x, "Cy"], status=1, stderr_has=["result 8", "extended code 2602"])
        expect_run(["index", "remove", x, "Zed", "9"])
        expect_run(["index", "remove", x, "Zed", "9"], status=1, stderr_has=["result 7", "extended code 1702"])
        expect_run(["index", "find", x, "--stdin"], stdin="Ed\nCy\nAnn\n", stdout="4\n\n1\n")
        expect_run(["index", "find", x, "--stdin", "--read", t], stdin="Bob\nnobody\nAnn\n",
                   stdout="2\t*\tBob\t7\t\t\tF\n\n1\tAnn\t42\t1234.50\t19800229\tT\n")
        expect_run(["index", "find", x, "Ann", "--read", t], status=2)

        n = os.path.join(tmp, "pay.ndx")
        expect_run(["index", "create", n, "PAY", "N", "0"])
        expect_run(["index", "add", n, "--stdin"], stdin="1234.5\t1\n-3\t2\n0.25\t3\n1e5\t4\n", status=1,
                   stderr_has=["line 4:", "not a number"])
        expect_run(["index", "keys", n], stdout="-3\t2\n0.25\t3\n1234.5\t1\n")
        expect_run(["index", "find", n, "0.250"], stdout="3\n")

        d = os.path.join(tmp, "born.ndx")
        expect_run(["index", "create", d, "BORN", "D", "8"])
        expect_run(["index", "add", d, "--stdin", "--date"], stdin="19800229\t1\n20000101\t3\n19991231\t5\n")
        expect_run(["index", "add", d, "20230229", "6", "--date"], status=1, stderr_has=["not a date"])
        expect_run(["index", "keys", d, "--date"], stdout="19800229\t1\n19991231\t5\n20000101\t3\n")
        expect_run(["index", "keys", d], stdout="2444299\t1\n2451544\t5\n2451545\t3\n")

        # Options stand before or after the file; "--" ends them.
        expect_run(["dump", "--csv", t], stdout=run("dump", t, "--csv")[1])
        expect_run(["--stats", "read", t, "3"], stdout="Dee\t3\t0.50\t20000101\tT\n")
        expect_run(["read", t, "3", "--stats"], stdout="Dee\t3\t0.50\t20000101\tT\n", stderr_has=["file calls"])
        expect_run(["index", "keys", "--date", d], stdout="19800229\t1\n19991231\t5\n20000101\t3\n")
        expect_run(["index", "find", "--stdin", x, "--read", t], stdin="Ed\n", stdout="4\tEd\t4\t\t\t\n")
        o = os.path.join(tmp, "opts.dbf")
        expect_run(["create", o, "TEXT:C:8"])
        expect_run(["append", "--stdin", o], stdin="a\nb\n")
        expect_run(["append", o, "--", "--x"])
        expect_run(["dump", o], stdout="a\nb\n--x\n")
        for args in [["info", o, "--csv"], ["dump", o, "--date"], ["dump", o, "--bogus"], ["append", o, "--stdin", "v"],
                     ["index", "find", x, "--stdin", "--read"], ["index", "create", "--date", x, "K", "C", "5"]]:
            expect_run(args, status=2, stderr_has=["corvane-db:"])

        # Tables as other tools write them.
        def table_bytes(path):
            with open(path, "rb") as f:
                return bytearray(f.read())

        def write_bytes(path, b):
            with open(path, "wb") as f:
                f.write(bytes(b))

        # The year byte: 1900 + the byte, whatever it is.
        y = os.path.join(tmp, "year.dbf")
        expect_run(["create", y, "A:C:1"])
        for byte, year in [(0, "1900"), (125, "2025"), (255, "2155")]:
            b = table_bytes(y)
            b[1:4] = bytes([byte, 2, 28])
            write_bytes(y, b)
            check("info year %d" % byte, run("info", y)[1].splitlines()[2] == "updated: %s-02-28" % year,
                  run("info", y)[1])

        # An 11-character name without a NUL is shown whole.
        e = os.path.join(tmp, "eleven.dbf")
        expect_run(["create", e, "SHORT:C:3", "B:C:1"])
        b = table_bytes(e)
        b[32:43] = b"ABCDEFGHIJK"
        write_bytes(e, b)
        expect_run(["append", e, "xyz", "q"])
        check("info eleven", run("info", e)[1].splitlines()[7:] == ["ABCDEFGHIJK\tC\t3\t0", "B\tC\t1\t0"],
              run("info", e)[1])
        expect_run(["dump", e, "--csv"], stdout="deleted,ABCDEFGHIJK,B\r\n,xyz,q\r\n")

        # F (floating numeric) fields take numbers as N fields do.
        fl = os.path.join(tmp, "float.dbf")
        expect_run(["create", fl, "X:N:8:2", "NAME:C:2"])
        b = table_bytes(fl)
        b[32 + 11] = ord("F")
        write_bytes(fl, b)
        expect_run(["append", fl, "-3.5", "ab"])
        expect_run(["append", fl, "12", ""])
        expect_run(["append", fl, "many", ""], status=1, stderr_has=["X", "F(8,2)"])
        check("F field bytes", table_bytes(fl)[32 * 3 + 2:] == b" " + b"   -3.50ab" + b" " + b"   12.00  " + b"\x1a", table_bytes(fl))
        expect_run(["dump", fl], stdout="-3.50\tab\n12.00\t\n")
        expect_run(["info", fl], stdout=None)
        check("info F", run("info", fl)[1].splitlines()[7] == "X\tF\t8\t2", run("info", fl)[1])

        # A header length that does not fit the descriptors is refused, and
        # nothing is written through it.
        h = os.path.join(tmp, "header.dbf")
        expect_run(["create", h, "NAME:C:4"])
        expect_run(["append", h, "--stdin"], stdin="one\ntwo\n")
        for length in [0, 32, 64, 97]:
            b = table_bytes(h)
            b[8:10] = length.to_bytes(2, "little")
            write_bytes(h, b)
            for args in [["dump", h], ["append", h, "new"], ["delete", h, "1"]]:
                expect_run(args, status=1, stderr_has=["result 2", "extended code 207", "header length"])
            check("header length %d: file unchanged" % length, table_bytes(h) == b)

        # More fields than the engine takes.
        m = os.path.join(tmp, "many.dbf")
        n = 282
        b = bytearray(32 * (n + 1) + 3)
        b[0] = 3
        b[8:10] = (32 * (n + 1) + 2).to_bytes(2, "little")
        b[10:12] = (n + 1).to_bytes(2, "little")
        for i in range(n):
            d = 32 + 32 * i
            name = b"F%d" % i
            b[d:d + len(name)] = name
            b[d + 11] = ord("C")
            b[d + 16] = 1
        b[32 * (n + 1)] = 0x0D
        b[-1] = 0x1A
        write_bytes(m, b)
        expect_run(["info", m], status=1, stderr_has=["result 1", "extended code 208", "more fields than the engine"])

        # The statistics option reports the library's file calls.
        code, _, err = run("--stats", "index", "find", x, "--stdin", stdin="Ann\n" * 100)
        check("--stats", code == 0 and "library file calls:" in err, err)

    if FAILURES:
        print("\n".join(FAILURES))
        print("corvane-db: %d checks failed" % len(FAILURES))
        sys.exit(1)
    print("corvane-db: all checks passed")


if __name__ == "__main__":
    main()
