"""The catalog extractor against a fixture with every call form."""

import io
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "extract_catalog_sources.py")
FIXTURE = os.path.join(HERE, "fixtures", "calls.cpp.txt")


class ExtractorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = subprocess.run([sys.executable, "-B", TOOL, "--root", os.path.dirname(FIXTURE), "calls.cpp.txt"],
                              capture_output=True, text=True, encoding="utf-8")
        cls.status = done.returncode
        cls.rows = [line.split("\t") for line in done.stdout.splitlines()]
        cls.errors = done.stderr.splitlines()

    def test_every_call_form_gives_its_key(self):
        self.assertEqual([(c, s) for c, s, _ in self.rows], sorted([
            ("", "Marked where it is defined"),
            ("month", "Jan"),
            ("@msg", "Couldn't start {name}: {reason}"),
            ("", "Plain"),
            ("", 'Qualified "quoted" \u2190 and\\ttab'),
            ("", "Adjacent literals"),
            ("", "On"),
            ("", "Many"),
            ("", "Off"),
            ("column", "Version"),
            ("@plural", "{n} app|{n} apps"),
            ("@msg", "Download cancelled"),
            ("@msg", "{name} was removed"),
            ("", 'raw "text"'),
        ]))

    def test_rows_name_where_the_text_is_used(self):
        where = {s: w for _, s, w in self.rows}
        self.assertEqual(where["Plain"], "calls.cpp.txt:15")
        self.assertEqual(where["Adjacent literals"], "calls.cpp.txt:17")

    def test_concatenation_is_reported_not_extracted(self):
        self.assertEqual(self.errors, ["calls.cpp.txt:26: t: text built by concatenation, not extracted"])
        self.assertEqual(self.status, 1)
        self.assertFalse(any("Hello" in s for _, s, _ in self.rows))

    def test_comments_and_members_are_not_calls(self):
        sources = [s for _, s, _ in self.rows]
        for text in ("in a comment", "in a block comment", "member, not a lookup"):
            self.assertNotIn(text, " ".join(sources))


if __name__ == "__main__":
    unittest.main()
