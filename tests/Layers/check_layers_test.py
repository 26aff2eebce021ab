#!/usr/bin/env python3
"""The layer check on small trees: it passes on layers and names the folders of every fault."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from script_on_tree import run_on_tree  # noqa: E402

SCRIPT = sys.argv.pop(1)


def check(files):
    return run_on_tree(SCRIPT, files)


class CheckLayersTest(unittest.TestCase):
    def test_layers_pass(self):
        status, output = check({
            "Platform/Seam.h": "",
            "Platform/linux/Real.h": '#include "Seam.h"\n',
            "Platform/Seam.cpp": '#include "linux/Real.h"\n',
            "TalmoraCore/Low/A.h": '#include "Seam.h"\n#include <vector>\n',
            "TalmoraCore/High/B.cpp": '#include "Low/A.h"\n#include "B.moc"\n',
            "TalmoraMac/Top/C.h": '#include "Low/A.h"\n',
        })
        self.assertEqual((status, output), (0, ""))

    def test_faults_fail_naming_folders(self):
        cases = {
            "two folders": ({
                "TalmoraCore/A/X.h": '#include "B/Y.h"\n',
                "TalmoraCore/B/Y.h": '#include "A/X.h"\n',
            }, ["folders in a cycle: TalmoraCore/A, TalmoraCore/B"]),
            "three folders across libraries": ({
                "TalmoraCore/A/X.h": '#include "B/Y.h"\n',
                "TalmoraCore/B/Y.h": '#include "C/Z.h"\n',
                "TalmoraMac/C/Z.h": '#include "A/X.h"\n',
            }, ["folders in a cycle: TalmoraCore/A, TalmoraCore/B, TalmoraMac/C"]),
            "no file": ({
                "TalmoraCore/A/X.h": '#include "A/Gone.h"\n',
            }, ['TalmoraCore/A/X.h: "A/Gone.h" matches no file']),
            "more than one file": ({
                "TalmoraCore/A/X.h": "",
                "TalmoraMac/A/X.h": "",
                "TalmoraMac/B/Y.h": '#include "A/X.h"\n',
            }, ['"A/X.h" matches more than one file']),
        }
        for name, (files, expected) in cases.items():
            with self.subTest(name):
                status, output = check(files)
                self.assertEqual(status, 1)
                for line in expected:
                    self.assertIn(line, output)


if __name__ == "__main__":
    unittest.main()
