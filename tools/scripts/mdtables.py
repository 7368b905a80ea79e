"""Reading tables out of the design document's markdown, shared by the table
generators in this folder."""

import re
import sys


class TableError(Exception):
    pass


def fail(tool, msg):
    sys.stderr.write("%s: %s\n" % (tool, msg))
    sys.exit(1)


def section(lines, title):
    """Lines of the level-1 section whose heading ends with ': <title>'."""
    start = None
    for i, line in enumerate(lines):
        if line.startswith("# ") and line.rstrip().endswith(": " + title):
            start = i + 1
            break
    if start is None:
        raise TableError("section not found: " + title)
    end = len(lines)
    for i in range(start, len(lines)):
        if lines[i].startswith("# "):
            end = i
            break
    return lines[start:end]


def split_row(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def table_after(lines, header_start):
    """Rows of the markdown table whose header row begins with header_start."""
    for i, line in enumerate(lines):
        if line.startswith(header_start):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                rows.append(split_row(row))
            return rows
    raise TableError("table not found: " + header_start)


def numbers(text):
    return [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", text)]


def fmt_float(v):
    s = repr(float(v))
    if "e" in s:
        raise TableError("unexpected float " + s)
    return s + "f"
