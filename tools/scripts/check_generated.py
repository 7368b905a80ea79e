#!/usr/bin/env python3
"""Regenerates every generated table into a scratch folder and compares it
with the committed copy.

Usage: check_generated.py [REPO_DIR]

Fails (exit 1) when a generator fails, or when a file it writes differs from
the one in REPO_DIR (default: the repository holding this script), naming
each such file with the first lines that differ. A difference means a table
in data/tables/ or a generator changed without the output being rewritten:
run the generators (`make generate`) and commit what they write.
"""

import difflib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATORS = ["gen_puzzle_tables.py", "gen_asset_tables.py", "gen_award_tables.py"]
SHOWN_DIFF_LINES = 20


def written_files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            yield os.path.relpath(path, root)


def compare(rel, fresh_path, committed_path):
    """Lines describing how the committed file differs, empty when equal."""
    with open(fresh_path, "rb") as f:
        fresh = f.read()
    try:
        with open(committed_path, "rb") as f:
            committed = f.read()
    except OSError:
        return ["%s: generated, but not in the repository" % rel]
    if fresh == committed:
        return []
    diff = difflib.unified_diff(committed.decode("utf-8", "replace").splitlines(),
                                fresh.decode("utf-8", "replace").splitlines(),
                                "committed/" + rel, "generated/" + rel, lineterm="", n=1)
    lines = list(diff)
    shown = lines[:SHOWN_DIFF_LINES]
    if len(lines) > SHOWN_DIFF_LINES:
        shown.append("... %d more diff lines" % (len(lines) - SHOWN_DIFF_LINES))
    return ["%s: differs from what its generator writes" % rel] + shown


def main():
    if len(sys.argv) > 2:
        sys.stderr.write("usage: check_generated.py [REPO_DIR]\n")
        return 1
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) == 2 else os.path.join(HERE, "..", ".."))
    problems = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="kelvo-generated-") as scratch:
        for gen in GENERATORS:
            run = subprocess.run([sys.executable, os.path.join(HERE, gen), scratch], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, universal_newlines=True, timeout=120)
            if run.returncode != 0:
                problems.append("%s failed (exit %d):\n%s" % (gen, run.returncode, run.stdout.rstrip()))
        for rel in sorted(written_files(scratch)):
            checked += 1
            problems.extend(compare(rel, os.path.join(scratch, rel), os.path.join(repo, rel)))
    if checked == 0 and not problems:
        problems.append("the generators wrote nothing")
    for line in problems:
        print(line)
    if problems:
        print("regenerate with `make generate` and commit the result")
        return 1
    print("%d generated files match their tables" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
