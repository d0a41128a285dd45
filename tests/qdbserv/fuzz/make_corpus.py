#!/usr/bin/python3
"""Writes the fuzz corpus: sound tables and indexes made with corvane-db,
the rounded-entry fixture and a few damaged variants, each packed as
2-byte length + .dbf + .ndx.

Usage: make_corpus.py CORVANE_DB
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    tool = sys.argv[1]
    out = os.path.join(HERE, "corpus")
    with tempfile.TemporaryDirectory() as tmp:
        def cdb(*args, stdin=None):
            subprocess.run([tool] + list(args), input=stdin, text=True, check=True)

        def read(name):
            with open(os.path.join(tmp, name), "rb") as f:
                return f.read()

        def pack(name, dbf, ndx):
            with open(os.path.join(out, name), "wb") as f:
                f.write(len(dbf).to_bytes(2, "little") + dbf + ndx)

        t = os.path.join(tmp, "t.dbf")
        cdb("create", t, "KEY:C:8", "AMT:N:6:2", "DAY:D", "OK:L", "NOTE:M")
        cdb("append", t, "--stdin", stdin="".join("k%03d\t%d.5\t20240101\tT\t\n" % (i, i) for i in range(40)))
        cdb("delete", t, "3")
        n = os.path.join(tmp, "n.ndx")
        cdb("index", "create", n, "AMT", "N", "8")
        cdb("index", "add", n, "--stdin", stdin="".join("%d\t%d\n" % ((i * 37) % 101, i + 1) for i in range(100)))
        c = os.path.join(tmp, "c.ndx")
        cdb("index", "create", c, "KEY", "C", "60")
        cdb("index", "add", c, "--stdin", stdin="".join("k%03d\t%d\n" % ((i * 7) % 60, i + 1) for i in range(60)))
        e = os.path.join(tmp, "e.dbf")
        cdb("create", e, "NAME:C:10")
        empty_index = os.path.join(tmp, "e.ndx")
        cdb("index", "create", empty_index, "NAME", "C", "10")

        table, numeric, chars = read("t.dbf"), read("n.ndx"), read("c.ndx")
        with open(os.path.join(HERE, "..", "fixtures", "rounded_entry.ndx"), "rb") as f:
            rounded = f.read()
        pack("table_numeric_index", table, numeric)
        pack("table_deep_char_index", table, chars)
        pack("empty_table_66_bytes", read("e.dbf")[:-1], read("e.ndx"))
        pack("rounded_entry_index", read("e.dbf"), rounded)
        # Damaged: counts, page numbers and a cycle.
        bad = bytearray(table)
        bad[4:8] = (0xFFFFFF00).to_bytes(4, "little")
        pack("table_count_beyond_file", bytes(bad), b"")
        bad = bytearray(numeric)
        root = int.from_bytes(bad[0:4], "little")
        bad[root * 512 + 4 + 16:root * 512 + 4 + 20] = root.to_bytes(4, "little")
        pack("index_cycle", b"", bytes(bad))
        bad = bytearray(chars)
        bad[512] = 200
        pack("index_count_too_large", b"", bytes(bad))


if __name__ == "__main__":
    main()
