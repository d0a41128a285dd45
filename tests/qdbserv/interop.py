#!/usr/bin/python3
"""Interoperability of qdbserv's files with other dBASE tools.

Usage: interop.py CORVANE_DB CASE

Cases:
  tables_to_peers   tables written through qdbserv read back identically by
                    python3-dbf, shapelib's dbfdump and Perl's XBase
  memo_to_peers     a table with a memo field opens in the three peers
  index_to_peers    indexes written through qdbserv walk in the same order
                    in Perl's XBase::Index
  peers_to_tables   tables written by the three peers (empty ones included)
                    read correctly through qdbserv, and stay readable by the
                    peers after qdbserv appends to them

Runs with Debian's python3 (the dbf module is python3-dbf). A case whose
peers are not installed is skipped (exit status 77) with a message naming
them.
"""
import datetime
import importlib
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile

TOOL = None
dbf = None  # python3-dbf, imported once it is known to be there

SKIPPED = 77


def have_python_dbf():
    return importlib.util.find_spec("dbf") is not None


def have_shapelib():
    return all(shutil.which(tool) for tool in ("dbfdump", "dbfcreate", "dbfadd"))


def have_perl_xbase():
    if shutil.which("perl") is None:
        return False
    return subprocess.run(["perl", "-MXBase", "-MXBase::Index", "-e", "1"], capture_output=True).returncode == 0


# Each peer: how to tell it is there, and the Debian package that brings it.
PEERS = {
    "python3-dbf": (have_python_dbf, "python3-dbf"),
    "shapelib": (have_shapelib, "shapelib"),
    "Perl XBase": (have_perl_xbase, "libdbd-xbase-perl"),
}
CASE_PEERS = {
    "tables_to_peers": ["python3-dbf", "shapelib", "Perl XBase"],
    "memo_to_peers": ["python3-dbf", "shapelib", "Perl XBase"],
    "index_to_peers": ["Perl XBase"],
    "peers_to_tables": ["python3-dbf", "shapelib", "Perl XBase"],
}


def run(args, stdin=None, check=True):
    p = subprocess.run(args, input=stdin, capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(args), p.returncode, p.stderr))
    return p.stdout


def cdb(*args, stdin=None):
    return run([TOOL] + list(args), stdin=stdin)


def perl(script, *args):
    return run(["perl", "-MXBase", "-MXBase::Index", "-e", script] + list(args))


def expect(what, got, wanted):
    if got == wanted:
        return
    if isinstance(got, list) and isinstance(wanted, list):
        at = next((i for i, (g, w) in enumerate(zip(got, wanted)) if g != w), min(len(got), len(wanted)))
        raise AssertionError("%s: %d items, %d wanted; first difference at %d:\n  got    %r\n  wanted %r" % (
            what, len(got), len(wanted), at, got[at:at + 3], wanted[at:at + 3]))
    raise AssertionError("%s:\n  got    %r\n  wanted %r" % (what, got, wanted))


# Records as text values in field order: KEY C(14), AMT N(10,2), DAY D, OK L.
ROWS = [
    ["alpha", "12.50", "20240229", "T"],
    ["beta", "-3.00", "19991231", "F"],
    ["gamma", "0.00", "", "T"],
    ["", "1234567.89", "20000101", ""],
    ["comma, q\"uote", "7.00", "21001231", "F"],
]
DELETED = {2}  # record numbers (1-based)
FIELDS = ["KEY:C:14", "AMT:N:10:2", "DAY:D", "OK:L"]


def make_table(path):
    cdb("create", path, *FIELDS)
    cdb("append", path, "--stdin", stdin="".join("\t".join(r) + "\n" for r in ROWS))
    for n in DELETED:
        cdb("delete", path, str(n))


def python_values(row):
    key, amt, day, ok = row
    date = datetime.date(int(day[:4]), int(day[4:6]), int(day[6:])) if day else None
    logical = {"T": True, "F": False}.get(ok)
    return [key, float(amt), date, logical]


def case_tables_to_peers(tmp):
    path = os.path.join(tmp, "q.dbf")
    make_table(path)
    data = open(path, "rb").read()
    expect("file ends with 0x1A", data[-1], 0x1A)
    expect("record count in the header", int.from_bytes(data[4:8], "little"), len(ROWS))

    # python3-dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    expect("python3-dbf field names", [f.upper() for f in t.field_names], ["KEY", "AMT", "DAY", "OK"])
    got = []
    for rec in t:
        key, amt, day, ok = list(rec)
        got.append([key.rstrip(), amt, day, ok, dbf.is_deleted(rec)])
    t.close()
    wanted = [python_values(r) + [i + 1 in DELETED] for i, r in enumerate(ROWS)]
    expect("python3-dbf records", got, wanted)

    # shapelib's dbfdump, raw values, one field a line
    out = run(["dbfdump", "-r", "-m", path])
    records = []
    for block in out.split("Record:")[1:]:
        values = {}
        for line in block.strip().splitlines()[1:]:
            if ":" in line:
                name, _, value = line.partition(":")
                values[name.strip()] = value[1:] if value.startswith(" ") else value
        records.append([values["KEY"].rstrip(), values["AMT"].strip(), values["DAY"].strip(), values["OK"].strip(),
                        "(DELETED)" in block])
    wanted = [[r[0], r[1], r[2], r[3], i + 1 in DELETED] for i, r in enumerate(ROWS)]
    expect("dbfdump records", records, wanted)

    # Perl XBase: the deleted flag, then the fields
    out = perl('my $t = XBase->new($ARGV[0]) or die XBase->errstr;'
               'for my $i (0 .. $t->last_record) { my @r = $t->get_record($i);'
               ' print join("|", map { defined $_ ? $_ : "" } @r), "\\n" }', path)
    got = [line.split("|") for line in out.splitlines()]
    wanted = []
    for i, (key, amt, day, ok) in enumerate(ROWS):
        logical = {"T": "1", "F": "0"}.get(ok, "")
        wanted.append(["1" if i + 1 in DELETED else "0", key, str(float(amt)).rstrip("0").rstrip("."), day, logical])
    got = [[g[0], g[1], g[2].rstrip("0").rstrip(".") if "." in g[2] else g[2], g[3], g[4]] for g in got]
    expect("Perl XBase records", got, wanted)


def case_memo_to_peers(tmp):
    path = os.path.join(tmp, "m.dbf")
    cdb("create", path, "NAME:C:10", "NOTES:M")
    cdb("append", path, "Ann", "")
    expect("memo file", os.path.getsize(os.path.join(tmp, "m.dbt")), 512)
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    expect("python3-dbf reads the memo table", [list(r)[0].rstrip() for r in t], ["Ann"])
    t.close()
    out = perl('my $t = XBase->new($ARGV[0]) or die XBase->errstr; print $t->last_record + 1, "\\n"', path)
    expect("Perl XBase reads the memo table", out.strip(), "1")
    out = run(["dbfdump", "-r", "-m", path])
    if "Ann" not in out:
        raise AssertionError("dbfdump cannot read the memo table: " + out)


def walk_with_perl(path):
    out = perl('my $x = XBase::Index->new($ARGV[0]) or die XBase->errstr; $x->prepare_select;'
               'while (my ($k, $v) = $x->fetch) { print "$k\\t$v\\n" }', path)
    return [tuple(line.rsplit("\t", 1)) for line in out.splitlines()]


def case_index_to_peers(tmp):
    rng = random.Random(6)
    # Character keys with duplicates, added in random order: several levels.
    chars = os.path.join(tmp, "c.ndx")
    cdb("index", "create", chars, "NAME", "C", "12")
    words = ["%s%04d" % (rng.choice(["ab", "cd", "ef", "zz"]), rng.randrange(300)) for _ in range(3000)]
    cdb("index", "add", chars, "--stdin", stdin="".join("%s\t%d\n" % (w, i + 1) for i, w in enumerate(words)))
    for i in range(1, 40, 7):
        cdb("index", "remove", chars, words[i - 1], str(i))
    ours = [tuple(line.split("\t")) for line in cdb("index", "keys", chars).splitlines()]
    peer = [(k.rstrip(), v) for k, v in walk_with_perl(chars)]
    expect("character keys in key order", peer, ours)
    expect("all character keys", len(ours), 3000 - len(range(1, 40, 7)))

    nums = os.path.join(tmp, "n.ndx")
    cdb("index", "create", nums, "AMT", "N", "8")
    values = [rng.randrange(-5000, 5000) / 4 for _ in range(2500)]
    cdb("index", "add", nums, "--stdin", stdin="".join("%s\t%d\n" % (v, i + 1) for i, v in enumerate(values)))
    ours = [(float(k), v) for k, v in (line.split("\t") for line in cdb("index", "keys", nums).splitlines())]
    peer = [(float(k), v) for k, v in walk_with_perl(nums)]
    expect("numeric keys in key order", peer, ours)
    expect("numeric keys sorted", [k for k, _ in ours], sorted(values))


def case_peers_to_tables(tmp):
    wanted_dump = []
    for i, (key, amt, day, ok) in enumerate(ROWS):
        line = "\t".join([key, amt, day, ok])
        wanted_dump.append(("*\t" if i + 1 in DELETED else "") + line)

    # python3-dbf
    p = os.path.join(tmp, "py.dbf")
    t = dbf.Table(p, "KEY C(14); AMT N(10,2); DAY D; OK L", dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for row in ROWS:
        t.append(tuple(python_values(row)))
    for n in DELETED:
        dbf.delete(t[n - 1])
    t.close()
    # python3-dbf and Perl XBase write an unknown logical as '?'.
    wanted_py = [line + "?" if line.endswith("\t") else line for line in wanted_dump]
    expect("python3-dbf table through qdbserv", cdb("dump", p).splitlines(), wanted_py)

    # Perl XBase
    x = os.path.join(tmp, "pl.dbf")
    perl('my $t = XBase->create(name => $ARGV[0], field_names => ["KEY","AMT","DAY","OK"],'
         ' field_types => ["C","N","D","L"], field_lengths => [14,10,8,1], field_decimals => [0,2,0,0])'
         ' or die XBase->errstr;'
         'my @rows = ([0,"alpha",12.5,"20240229",1],[1,"beta",-3,"19991231",0],[0,"gamma",0,undef,1],'
         ' [0,"",1234567.89,"20000101",undef],[0,"comma, q\\"uote",7,"21001231",0]);'
         'my $i = 0; for my $r (@rows) { $t->set_record($i, @$r[1..4]); $t->delete_record($i) if $r->[0]; $i++ }'
         '$t->close;', x)
    expect("Perl XBase table through qdbserv", cdb("dump", x).splitlines(), wanted_py)

    # shapelib (C and N fields only)
    s = os.path.join(tmp, "sh.dbf")
    run(["dbfcreate", s, "-s", "KEY", "14", "-n", "AMT", "10", "2"])
    for key, amt, _, _ in ROWS[:3]:
        run(["dbfadd", s, key, amt])
    expect("shapelib table through qdbserv", cdb("dump", s).splitlines(),
           ["\t".join(r[:2]) for r in ROWS[:3]])

    # Empty one-field tables as each peer writes them (65 or 66 bytes).
    empties = {}
    e = os.path.join(tmp, "e_py.dbf")
    t = dbf.Table(e, "NAME C(10)", dbf_type="db3")
    t.close()
    empties["python3-dbf"] = e
    e = os.path.join(tmp, "e_pl.dbf")
    perl('XBase->create(name => $ARGV[0], field_names => ["NAME"], field_types => ["C"],'
         ' field_lengths => [10], field_decimals => [0]) or die XBase->errstr;', e)
    empties["Perl XBase"] = e
    e = os.path.join(tmp, "e_sh.dbf")
    run(["dbfcreate", e, "-s", "NAME", "10"])
    empties["shapelib"] = e
    for peer, e in empties.items():
        info = cdb("info", e)
        if "records: 0" not in info:
            raise AssertionError("%s's empty table (%d bytes): %s" % (peer, os.path.getsize(e), info))
        cdb("append", e, "added")
        expect("%s's table after an append" % peer, cdb("dump", e).splitlines(), ["added"])

    # Peers read the tables qdbserv appended to.
    cdb("append", p, "omega", "5.25", "20260101", "T")
    t = dbf.Table(p)
    t.open(dbf.READ_ONLY)
    expect("python3-dbf after a qdbserv append", [list(r)[0].rstrip() for r in t][-1], "omega")
    expect("python3-dbf record count", len(t), len(ROWS) + 1)
    t.close()
    cdb("append", x, "omega", "5.25", "20260101", "T")
    out = perl('my $t = XBase->new($ARGV[0]) or die; my @r = $t->get_record($t->last_record); print "$r[1]\\n"', x)
    expect("Perl XBase after a qdbserv append", out.strip(), "omega")
    out = run(["dbfdump", "-r", empties["shapelib"]])
    if "added" not in out:
        raise AssertionError("dbfdump after a qdbserv append: " + out)


def main():
    global TOOL, dbf
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv[1])
    case = globals().get("case_" + sys.argv[2])
    if case is None or sys.argv[2] not in CASE_PEERS:
        sys.exit("unknown case " + sys.argv[2])
    missing = [p for p in CASE_PEERS[sys.argv[2]] if not PEERS[p][0]()]
    if missing:
        print("interop %s: skipped: %s not installed (Debian: %s)" % (
            sys.argv[2], ", ".join(missing), " ".join(PEERS[p][1] for p in missing)))
        sys.exit(SKIPPED)
    if "python3-dbf" in CASE_PEERS[sys.argv[2]]:
        dbf = importlib.import_module("dbf")
    with tempfile.TemporaryDirectory() as tmp:
        case(tmp)
    print("interop %s: passed" % sys.argv[2])


if __name__ == "__main__":
    main()
