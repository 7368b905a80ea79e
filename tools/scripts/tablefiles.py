"""Reading the content tables in data/tables/, shared by the table generators
in this folder.

Each table is a CSV file with a header row naming its columns; every other
row is one record. Lists of numbers inside a cell are separated by spaces,
bit masks are written in hex ("0x1c")."""

import csv
import os
import re
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA_DIR = os.path.join(REPO, "data", "tables")


class TableError(Exception):
    pass


def fail(tool, msg):
    sys.stderr.write("%s: %s\n" % (tool, msg))
    sys.exit(1)


def read_table(name, columns, count=None, numbered=True):
    """The rows of data/tables/<name> as dicts. The header must hold exactly
    `columns`; with `numbered`, the first column must count 0, 1, 2, ...;
    with `count`, the table must have that many rows."""
    path = os.path.join(DATA_DIR, name)
    try:
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            rows = list(reader)
    except OSError as e:
        raise TableError("cannot read %s: %s" % (path, e.strerror))
    if header != list(columns):
        raise TableError("%s: header is %r, expected %r" % (name, header, list(columns)))
    out = []
    for line, row in enumerate(rows, start=2):
        if len(row) != len(columns):
            raise TableError("%s:%d: %d cells, expected %d" % (name, line, len(row), len(columns)))
        rec = dict(zip(columns, row))
        if numbered and cell_int(rec, columns[0], name, line) != len(out):
            raise TableError("%s:%d: %s %s out of order" % (name, line, columns[0], row[0]))
        rec["_where"] = "%s:%d" % (name, line)
        out.append(rec)
    if count is not None and len(out) != count:
        raise TableError("%s: %d rows, expected %d" % (name, len(out), count))
    return out


def cell_int(rec, key, name=None, line=None):
    try:
        return int(rec[key], 0)
    except ValueError:
        where = rec.get("_where") or "%s:%d" % (name, line)
        raise TableError("%s: %s is not a whole number: %r" % (where, key, rec[key]))


def cell_float(rec, key):
    try:
        return float(rec[key])
    except ValueError:
        raise TableError("%s: %s is not a number: %r" % (rec["_where"], key, rec[key]))


def cell_ints(rec, key):
    try:
        return [int(v, 0) for v in rec[key].split()]
    except ValueError:
        raise TableError("%s: %s is not a list of whole numbers: %r" % (rec["_where"], key, rec[key]))


def cell_floats(rec, key):
    try:
        return [float(v) for v in rec[key].split()]
    except ValueError:
        raise TableError("%s: %s is not a list of numbers: %r" % (rec["_where"], key, rec[key]))


def fmt_float(v):
    s = repr(float(v))
    if "e" in s:
        raise TableError("unexpected float " + s)
    return s + "f"


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def c_name(text):
    """The upper-case identifier part made of a table name: runs of anything
    but letters and digits become one underscore ("k1 pearl jammer" ->
    "K1_PEARL_JAMMER")."""
    return re.sub(r"[^A-Z0-9]+", "_", text.upper()).strip("_")


def id_names(prefix, names, qualifiers):
    """One prefixed name per row: the row's own name, or, where rows share a
    name, the name after the row's qualifier (its folder), and where that is
    shared too, the row's own name with its row number after it."""
    def counted(keys):
        seen = {}
        for k in keys:
            seen[k] = seen.get(k, 0) + 1
        return seen
    plain = [c_name(n) for n in names]
    if "" in plain:
        raise TableError("%s: row %d has no name to make an id of" % (prefix, plain.index("")))
    plain_counts = counted(plain)
    out = [p if plain_counts[p] == 1 else c_name(q) + "_" + p for p, q in zip(plain, qualifiers)]
    out_counts = counted(out)
    out = [o if out_counts[o] == 1 else "%s_%d" % (p, i) for i, (o, p) in enumerate(zip(out, plain))]
    clashes = sorted(o for o, n in counted(out).items() if n > 1)
    if clashes:
        raise TableError("%s: names made twice: %s" % (prefix, ", ".join(clashes)))
    return [prefix + o for o in out]


def id_header(note, what, names):
    """A header naming each row by its number: `what` says what the names are."""
    # Plain ints rather than an enum, so that a name stands anywhere its number
    # did (templates, ?:, brace lists) without changing a type.
    lines = [note.rstrip("\n"), "#pragma once", "", "// %s" % what]
    lines += ["constexpr int %s = %d;" % (name, i) for i, name in enumerate(names)]
    lines += [""]
    return "\n".join(lines)


def write_outputs(out, root, tool):
    """Writes {repository-relative path: text} below root (the repository by
    default)."""
    for rel, text in sorted(out.items()):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def output_root(argv, tool, usage):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        fail(tool, usage)
    return argv[1] if len(argv) == 2 else REPO
