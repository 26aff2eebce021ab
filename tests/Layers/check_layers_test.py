#!/usr/bin/env python3
"""The layer check on small trees: it passes on layers and names the folders of every fault."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from script_on_tree import run_on_tree  # noqa: E402

SCRIPT = sys.argv.pop(1)


# The layers of the small trees, top to bottom, as the README lists them.
README = """## Layout

```
TalmoraDesktop/        the application
  Top/             the top
  C/               a folder
TalmoraCore/       the core
  High/            above Low
  A/               a folder
  B/               a folder
  Low/             the lowest
Platform/          the seams
tests/             not a library
```
"""


def check(files, readme=README):
    tree = dict(files)
    if readme is not None:
        tree["README.md"] = readme
    return run_on_tree(SCRIPT, tree)


class CheckLayersTest(unittest.TestCase):
    def test_layers_pass(self):
        status, output = check({
            "Platform/Seam.h": "",
            "Platform/linux/Real.h": '#include "Seam.h"\n',
            "Platform/Seam.cpp": '#include "linux/Real.h"\n',
            "TalmoraCore/Low/A.h": '#include "Seam.h"\n#include <vector>\n',
            "TalmoraCore/High/B.cpp": '#include "Low/A.h"\n#include "B.moc"\n',
            "TalmoraDesktop/Top/C.h": '#include "Low/A.h"\n',
        })
        self.assertEqual((status, output), (0, ""))

    def test_faults_fail_naming_folders(self):
        cases = {
            "two folders in a cycle": ({
                "TalmoraCore/A/X.h": '#include "B/Y.h"\n',
                "TalmoraCore/B/Y.h": '#include "A/X.h"\n',
            }, ["TalmoraCore/B uses TalmoraCore/A, listed above it, e.g. "
                "TalmoraCore/B/Y.h -> TalmoraCore/A/X.h"]),
            "an include up the order without a cycle": ({
                "TalmoraCore/Low/X.h": '#include "High/Y.h"\n',
                "TalmoraCore/High/Y.h": "",
            }, ["TalmoraCore/Low uses TalmoraCore/High, listed above it"]),
            "up across libraries": ({
                "Platform/Seam.h": '#include "C/Z.h"\n',
                "TalmoraDesktop/C/Z.h": "",
            }, ["Platform uses TalmoraDesktop/C, listed above it"]),
            "a folder the layout does not list": ({
                "TalmoraCore/Unlisted/X.h": '#include "Low/A.h"\n',
                "TalmoraCore/Low/A.h": "",
            }, ["TalmoraCore/Unlisted is not listed in the README's Layout"]),
            "no file": ({
                "TalmoraCore/A/X.h": '#include "A/Gone.h"\n',
            }, ['TalmoraCore/A/X.h: "A/Gone.h" matches no file']),
            "more than one file": ({
                "TalmoraCore/A/X.h": "",
                "TalmoraDesktop/A/X.h": "",
                "TalmoraDesktop/C/Y.h": '#include "A/X.h"\n',
            }, ['"A/X.h" matches more than one file']),
        }
        for name, (files, expected) in cases.items():
            with self.subTest(name):
                status, output = check(files)
                self.assertEqual(status, 1)
                for line in expected:
                    self.assertIn(line, output)

    def test_without_a_layout_nothing_passes(self):
        files = {"TalmoraCore/Low/A.h": ""}
        for name, readme in {"no README": None, "no Layout block": "# Talmora\n"}.items():
            with self.subTest(name):
                status, output = check(files, readme)
                self.assertEqual(status, 1)
                self.assertIn("README.md", output)


if __name__ == "__main__":
    unittest.main()
