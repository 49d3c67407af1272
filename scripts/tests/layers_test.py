#!/usr/bin/env python3
"""The layer check on small trees: what it lets pass, what fails it, and what the allowlist excuses."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "layers")

# A tree with a module per layer that uses only what lies below it.
BASE = {
    "platform/win/include/win/windef.h": "#pragma once\n",
    "platform/win/CMakeLists.txt": "add_library(win SHARED src/win.cpp)\ntarget_include_directories(win PUBLIC include)\n",
    "platform/win/src/win.cpp": '#include "win/windef.h"\n',
    "common/viewer_settings/include/viewer_settings/dvr_info.h": '#pragma once\n#include "win/windef.h"\n',
    "common/viewer_settings/CMakeLists.txt":
        "add_library(viewer_settings STATIC src/a.cpp)\ntarget_include_directories(viewer_settings PUBLIC include)\n"
        "target_link_libraries(viewer_settings PUBLIC win)\n",
    "common/viewer_settings/src/a.cpp": '#include "viewer_settings/dvr_info.h"\n',
    "viewer/engine/agent/include/agent/agent.h": '#pragma once\n#include "viewer_settings/dvr_info.h"\n',
    "viewer/engine/agent/CMakeLists.txt":
        "add_library(dvr_agent STATIC src/agent.cpp)\ntarget_include_directories(dvr_agent PUBLIC include)\n"
        "target_link_libraries(dvr_agent PUBLIC viewer_settings)\n",
    "viewer/engine/agent/src/agent.cpp": '#include "agent/agent.h"\n',
    "viewer/control/maindlg/include/maindlg/dlg.h": '#pragma once\n#include "agent/agent.h"\n',
    "viewer/control/maindlg/CMakeLists.txt":
        "add_library(viewer_main_dialog STATIC src/dlg.cpp)\n"
        "target_include_directories(viewer_main_dialog PUBLIC include)\n"
        "target_link_libraries(viewer_main_dialog PUBLIC dvr_agent\n    PRIVATE win)\n",
    "viewer/control/maindlg/src/dlg.cpp": '#include "maindlg/dlg.h"\n',
    "tools/recorder-sim/include/sim/recorder.h": '#pragma once\n#include "maindlg/dlg.h"\n',
    "tools/recorder-sim/CMakeLists.txt":
        "add_library(recorder_sim STATIC src/r.cpp)\ntarget_include_directories(recorder_sim PUBLIC include)\n"
        "target_link_libraries(recorder_sim PUBLIC viewer_main_dialog)\n",
    "tools/recorder-sim/src/r.cpp": '#include "sim/recorder.h"\n',
    "viewer/engine/agent/tests/agent_test.cpp": '#include "sim/recorder.h"\n#include "agent/agent.h"\n',
}


class LayersTest(unittest.TestCase):
    def run_on(self, changes, allow=None):
        with tempfile.TemporaryDirectory() as root:
            for name, text in {**BASE, **changes}.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            if allow is not None:
                os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
                with open(os.path.join(root, "scripts", "layers-allow.txt"), "w", encoding="utf-8") as f:
                    f.write(allow)
            done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_downward_edges_and_tools_pass(self):
        code, out = self.run_on({})
        self.assertEqual(code, 0, out)
        self.assertIn("0 against the order", out)

    def test_edges_against_the_order_fail_and_are_all_named(self):
        cases = [
            # (changed files, what the report names)
            ({"viewer/engine/agent/src/agent.cpp": '#include "agent/agent.h"\n#include "maindlg/dlg.h"\n'},
             ["viewer/engine -> viewer/control runs up: viewer/engine/agent/src/agent.cpp:2"]),
            ({"common/viewer_settings/src/a.cpp": '#include "agent/agent.h"\n'},
             ["common -> viewer/engine runs up: common/viewer_settings/src/a.cpp:1"]),
            ({"viewer/engine/agent/CMakeLists.txt":
              "add_library(dvr_agent STATIC src/agent.cpp)\ntarget_include_directories(dvr_agent PUBLIC include)\n"
              "target_link_libraries(dvr_agent PUBLIC viewer_settings\n    PRIVATE viewer_main_dialog)\n"},
             ["viewer/engine -> viewer/control runs up: viewer/engine/agent/CMakeLists.txt:3: dvr_agent links "
              "viewer_main_dialog"]),
            ({"viewer/control/maindlg/src/dlg.cpp": '#include "maindlg/dlg.h"\n#include "sim/recorder.h"\n'},
             ["viewer/control -> tools uses a tool: viewer/control/maindlg/src/dlg.cpp:2"]),
            # Two at once: both are printed.
            ({"viewer/engine/agent/src/agent.cpp": '#include "maindlg/dlg.h"\n',
              "platform/win/src/win.cpp": '#include "viewer_settings/dvr_info.h"\n'},
             ["viewer/engine/agent/src/agent.cpp:1", "platform/win -> common runs up: platform/win/src/win.cpp:1"]),
        ]
        for changes, expected in cases:
            with self.subTest(expected=expected[0]):
                code, out = self.run_on(changes)
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_the_allowlist_excuses_its_edges_only_and_names_stale_entries(self):
        upward = {"viewer/engine/agent/src/agent.cpp": '#include "agent/agent.h"\n#include "maindlg/dlg.h"\n'}
        code, out = self.run_on(upward, allow="# being removed\nviewer/engine/agent -> viewer/control/maindlg\n")
        self.assertEqual(code, 0, out)
        self.assertIn("known (layers-allow.txt): viewer/engine -> viewer/control", out)

        code, out = self.run_on(upward, allow="viewer/engine/livesave -> viewer/control\n")
        self.assertEqual(code, 1, out)
        self.assertIn("scripts/layers-allow.txt:1: matches no edge any more", out)


if __name__ == "__main__":
    unittest.main()
