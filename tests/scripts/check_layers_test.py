#!/usr/bin/env python3
"""The layer check over small trees made in a temporary folder."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        # A clean base: the controller may use modules, modules only core.
        self.write("core/Base.h", "#pragma once\n")
        self.write("modules/Module.h", '#pragma once\n#include "core/Base.h"\n')
        self.write("frontend/Controller.h", '#pragma once\n#include "modules/Module.h"\n')
        self.write("frontend/Controller.cpp", '#include "frontend/Controller.h"\n#include "Controller.h"\n')

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_a_tree_that_keeps_the_order_passes(self):
        code, output = self.run_check()
        self.assertEqual(code, 0, output)

    def test_includes_of_a_later_layer(self):
        upward = '#include "frontend/Controller.h"\n'
        cases = [
            # (name, exceptions file, passes, expected text)
            ("not listed", None, False, 'modules/Module.cpp:3: #include "frontend/Controller.h" reaches frontend/'),
            ("listed for its file", "modules/Module.cpp frontend/Controller.h the module holds it\n", True, ""),
            ("listed for its folder", "modules/ frontend/Controller.h modules hold the controller\n", True, ""),
            ("listed for another file", "modules/Other.cpp frontend/Controller.h elsewhere\n", False,
             "add the meeting point to scripts/layer-exceptions.txt"),
            ("listed for another header", "modules/ frontend/Other.h something else\n", False, "reaches frontend/"),
            ("listed without a reason", "modules/ frontend/Controller.h\n", False, "needs the including folder"),
            ("folder name as a prefix only", "mod frontend/Controller.h not a folder\n", False, "reaches frontend/"),
        ]
        for name, exceptions, passes, expected in cases:
            with self.subTest(name):
                self.write("modules/Module.cpp", '#include "modules/Module.h"\n// a comment\n' + upward)
                path = os.path.join(self.root, "scripts", "layer-exceptions.txt")
                if os.path.exists(path):
                    os.remove(path)
                if exceptions is not None:
                    self.write("scripts/layer-exceptions.txt", "# header comment\n\n" + exceptions)
                code, output = self.run_check()
                self.assertEqual(code == 0, passes, output)
                self.assertIn(expected, output)

    def test_small_trees(self):
        quiet = textwrap.dedent("""\
            #include "core/Base.h"
            #include <frontend/System.h>
            // #include "frontend/Controller.h"
            /* a block
            #include "frontend/Controller.h"
            */
            #include "generated/BinaryData.h"
        """)
        cases = [
            # (name, files added to the base tree, passes, expected text)
            ("system, commented and unknown includes are not counted", {"core/Quiet.cpp": quiet}, True, ""),
            ("a relative include counts as the folder it reaches",
             {"core/Near.cpp": '#include "../frontend/Controller.h"\n'}, False, "core/Near.cpp:1:"),
            ("folders of one layer include each other",
             {"css/Sheet.h": '#include "markdown/Text.h"\n', "markdown/Text.h": '#include "dialogs/Page.h"\n',
              "dialogs/Page.h": "#pragma once\n"}, True, ""),
            ("an exception that no include uses",
             {"scripts/layer-exceptions.txt": "modules/ frontend/Controller.h modules hold the controller\n"}, False,
             "layer-exceptions.txt:1: no include of frontend/Controller.h from modules/ is left"),
        ]
        for name, files, passes, expected in cases:
            with self.subTest(name):
                for path, text in files.items():
                    self.write(path, text)
                code, output = self.run_check()
                for path in files:
                    os.remove(os.path.join(self.root, path))
                self.assertEqual(code == 0, passes, output)
                self.assertIn(expected, output)

    def test_loops_of_includes(self):
        cases = [
            ("two files", {"modules/A.h": "modules/B.h", "modules/B.h": "modules/A.h"}, "include each other:"),
            ("three files", {"modules/A.h": "modules/B.h", "modules/B.h": "modules/C.h", "modules/C.h": "modules/A.h"},
             "include each other in a loop of 3 files"),
        ]
        for name, includes, expected in cases:
            with self.subTest(name):
                for path in ("modules/A.h", "modules/B.h", "modules/C.h"):
                    full = os.path.join(self.root, path)
                    if os.path.exists(full):
                        os.remove(full)
                for path, included in includes.items():
                    self.write(path, f'#pragma once\n#include "{included}"\n')
                code, output = self.run_check()
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)
                self.assertIn("modules/A.h (line 2) -> modules/B.h", output)

    def test_list_prints_every_include_of_a_later_layer(self):
        self.write("core/Up.cpp", '#include "modules/Module.h"\n#include "frontend/Controller.h"\n')
        self.write("scripts/layer-exceptions.txt", "core/ modules/Module.h listed\n")
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.root, "--list"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn("core/Up.cpp:1: modules/Module.h", done.stdout)
        self.assertIn("core/Up.cpp:2: frontend/Controller.h", done.stdout)
        self.assertIn("2 includes of a later layer", done.stdout)


if __name__ == "__main__":
    unittest.main()
