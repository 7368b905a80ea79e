#!/usr/bin/env python3
"""The regeneration check fails, and says where, for each way the committed
tables can fall out of step with data/tables/: an edited table, a hand-edited
or missing output, and a table the generators cannot read.

Each case works on a scratch copy of the generators and the tables whose
outputs were just written there, so the repository is never touched.

Usage: check_generated_test.py REPO_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = None
GENERATORS = ["gen_puzzle_tables.py", "gen_asset_tables.py", "gen_award_tables.py"]


def run(args, cwd):
    return subprocess.run([sys.executable] + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True, timeout=120)


def replace_in(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        raise AssertionError("%r not in %s" % (old, path))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


class CheckGeneratedTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="kelvo-check-generated-test-")
        shutil.copytree(os.path.join(REPO, "tools", "scripts"), os.path.join(self.scratch, "tools", "scripts"))
        shutil.copytree(os.path.join(REPO, "data", "tables"), os.path.join(self.scratch, "data", "tables"))
        for gen in GENERATORS:
            result = run([os.path.join("tools", "scripts", gen)], self.scratch)
            self.assertEqual(result.returncode, 0, result.stdout)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def path(self, rel):
        return os.path.join(self.scratch, rel)

    def check(self):
        return run([os.path.join("tools", "scripts", "check_generated.py")], self.scratch)

    def test_fresh_outputs_pass(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("12 generated files match", result.stdout)

    def test_each_drift_fails_naming_the_file(self):
        audio = "code/puzzle/app/kelvoAudioTables_gen.cpp"
        tiles = "code/puzzle/rules/kelvoTileCodes_gen.h"
        awards = "code/puzzle/rules/kelvoAwardIds_gen.h"
        cases = [
            ("a table cell changed", lambda: replace_in(self.path("data/tables/sounds.csv"),
                                                        "2,,collect_drop,0.8,", "2,,collect_drop,0.9,"),
             [audio + ": differs", '+    {"", "collect_drop", 0.9f']),
            ("an award renamed", lambda: replace_in(self.path("data/tables/awards.csv"),
                                                    "k1 magpie", "k1 jackdaw"),
             [awards + ": differs", "+constexpr int KELVOAWARD_K1_JACKDAW = 0;",
              "code/puzzle/app/kelvoAwardDefs_gen.cpp: differs"]),
            ("an output edited by hand", lambda: replace_in(self.path(tiles), "KELVOOBJ_HERO = 49",
                                                            "KELVOOBJ_HERO = 50"),
             [tiles + ": differs", "-  KELVOOBJ_HERO = 50,"]),
            ("an output missing", lambda: os.remove(self.path(audio)),
             [audio + ": generated, but not in the repository"]),
            ("a table header renamed", lambda: replace_in(self.path("data/tables/tiers.csv"),
                                                          "unlockPrice", "price"),
             ["gen_puzzle_tables.py failed", "tiers.csv: header is"]),
            ("a row out of order", lambda: replace_in(self.path("data/tables/textures.csv"), "\n3,", "\n4,"),
             ["gen_asset_tables.py failed", "textures.csv:5: texture 4 out of order"]),
            ("a number that is not one", lambda: replace_in(self.path("data/tables/levels.csv"),
                                                            "0,link,316,", "0,link,31x6,"),
             ["gen_puzzle_tables.py failed", "levels.csv:2: nameStrId is not a whole number"]),
        ]
        for what, spoil, expected in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                spoil()
                result = self.check()
                self.assertEqual(result.returncode, 1, result.stdout)
                for text in expected:
                    self.assertIn(text, result.stdout)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write("usage: check_generated_test.py REPO_DIR\n")
        sys.exit(2)
    REPO = os.path.abspath(sys.argv.pop(1))
    unittest.main()
