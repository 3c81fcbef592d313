#!/usr/bin/env python3
"""The unique-name check reports the planted duplicate, nothing else, and passes on the tree."""
import io
import os
import sys
import unittest
from contextlib import redirect_stdout

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_unique_names  # noqa: E402

PLANTED = os.path.join(ROOT, "tests", "sdk", "planted_names")


class UniqueNamesTest(unittest.TestCase):
    def test_the_planted_duplicate_is_reported_with_both_places(self):
        duplicates = check_unique_names.scan([PLANTED])
        self.assertEqual(sorted(duplicates), ["melvo::AppDelegatePort"])
        places = duplicates["melvo::AppDelegatePort"]
        self.assertEqual(sorted(os.path.relpath(p, PLANTED) for p in places),
                         [os.path.join("one", "ports.h:6"), os.path.join("two", "launch.cpp:9")])

    def test_the_planted_tree_fails_the_check(self):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_unique_names.main(["check", PLANTED])
        self.assertEqual(status, 1)
        self.assertIn("melvo::AppDelegatePort is defined more than once", out.getvalue())

    def test_nested_and_qualified_names_are_told_apart(self):
        names = [name for name, _ in check_unique_names.definitions(os.path.join(PLANTED, "one", "ports.h"))]
        self.assertEqual(names, ["melvo::AppDelegatePort", "melvo::Holder", "melvo::Holder::Slot",
                                 "melvo::platform::Entry", "other::AppDelegatePort"])

    def test_the_source_tree_passes(self):
        folders = [os.path.join(ROOT, f) for f in ("src", "localservice", "apps")]
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_unique_names.main(["check"] + folders)
        self.assertEqual(status, 0, out.getvalue())


if __name__ == "__main__":
    unittest.main()
