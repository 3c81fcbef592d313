#!/usr/bin/env python3
"""The file-local name check finds clashes within a batch, nothing across batches, and passes on
the tree; its batches are the ones the build makes.

Argument (optional): the build folder, whose generated batch sources are compared with the
check's choice of batch."""
import io
import os
import re
import sys
import unittest
from contextlib import redirect_stdout

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_file_local_names  # noqa: E402

PLANTED = os.path.join(ROOT, "tests", "sdk", "planted_local_names")
BUILD = None


def tree_folders():
    """Every folder the build batches, without the planted trees of the checks' own tests."""
    folders = [os.path.join(ROOT, f) for f in ("src", "localservice", "apps")]
    for name in sorted(os.listdir(os.path.join(ROOT, "tests"))):
        path = os.path.join(ROOT, "tests", name)
        if os.path.isdir(path):
            folders.append(path)
    return folders


class FileLocalNamesTest(unittest.TestCase):
    def test_names_shared_within_a_batch_are_reported_with_their_places(self):
        clashes = check_file_local_names.scan([PLANTED])
        found = {name: [os.path.relpath(p, PLANTED) for p in places] for (_, _, name), places in clashes.items()}
        # A redefinition, an overload of another signature and a macro left defined; gamma.cpp's
        # copies are in another batch, the undefined macro, the member definition, the
        # prototype, the pointer variable and the function's own variable are no clash.
        self.assertEqual(found, {
            "kLimit": ["alpha.cpp:11", "zeta.cpp:9"],
            "idOf": ["alpha.cpp:21", "zeta.cpp:13"],
            "#define PLANTED_FLAG": ["alpha.cpp:5", "zeta.cpp:4"],
        })

    def test_the_planted_folder_fails_the_check(self):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_file_local_names.main(["check", PLANTED])
        self.assertEqual(status, 1)
        self.assertIn("idOf is local to more than one file of batch 3", out.getvalue())

    def test_the_source_tree_passes(self):
        clashes = check_file_local_names.scan(tree_folders(), skip=("planted_local_names", "planted_names"))
        self.assertFalse(clashes, "\n".join(f"{name} in batch {batch} of {os.path.relpath(folder, ROOT)}: "
                                            + ", ".join(os.path.relpath(p, ROOT) for p in places)
                                            for (folder, batch, name), places in sorted(clashes.items())))

    @unittest.skipUnless(BUILD or len(sys.argv) > 1, "no build folder given")
    def test_the_build_makes_the_same_batches(self):
        build = BUILD or sys.argv[1]
        compared = 0
        for root, _, files in os.walk(build):
            for name in files:
                m = re.fullmatch(r"unity_batch(\d+)_cxx\.cxx", name)
                if not m:
                    continue
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    for source in re.findall(r'#include "([^"]+)"', f.read()):
                        self.assertEqual(check_file_local_names.batch_of(os.path.basename(source)),
                                         int(m.group(1)), source)
                        compared += 1
        if compared == 0:
            self.skipTest("the build makes no batches")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        BUILD = sys.argv.pop(1)
    unittest.main()
