#!/usr/bin/env python3
"""The viewer started on every hostile file as camera.obj: whatever the file holds, the
window opens and shows the rest of the scene (the inset's grey, the crosshair), the process
is still alive after a second of frames drawn for pointer moves, and Esc ends it with
status 0.

Usage: hostile_viewer_test.py VIEWER HOSTILE_FOLDER
"""

import math
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_e2e as e2e  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

HOSTILE = None
ALIVE_WAIT = 1.0  # seconds of frames the viewer must survive
POINTER_MOVES = 10  # frames are drawn on demand: each move asks for one


def generated_models():
    """Files too large to commit, as HostileFilesTest writes them."""
    triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
    mebibyte = "x" * (1 << 20)
    corners = 10000
    polygon = "".join("v %f %f 0\n" % (math.cos(2 * math.pi * k / corners),
                                       math.sin(2 * math.pi * k / corners))
                      for k in range(corners))
    polygon += "f " + " ".join(str(k + 1) for k in range(corners)) + "\n"
    return {"comment_1mib.obj": "#" + mebibyte + "\n" + triangle,
            "group_name_1mib.obj": "g " + mebibyte + "\n" + triangle,
            "face_10000.obj": polygon}


def prepare_folder(folder, model_bytes):
    """camera.obj with every hostile library beside it, and the libraries that are not
    files: folder.mtl a directory, pipe.mtl a FIFO, locked.mtl unreadable."""
    for name in os.listdir(HOSTILE):
        if name.endswith(".mtl"):
            shutil.copy(os.path.join(HOSTILE, name), folder)
    os.mkdir(os.path.join(folder, "folder.mtl"))
    os.mkfifo(os.path.join(folder, "pipe.mtl"))
    locked = os.path.join(folder, "locked.mtl")
    if os.geteuid() == 0:
        os.symlink("locked.mtl", locked)  # root reads any file; a link loop opens for no one
    else:
        with open(locked, "w") as f:
            f.write("newmtl red\n")
        os.chmod(locked, 0)
    with open(os.path.join(folder, "camera.obj"), "wb") as f:
        f.write(model_bytes)


class HostileModels(unittest.TestCase):
    def check_viewer_on(self, model_bytes):
        with tempfile.TemporaryDirectory(prefix="hostile-viewer-") as folder:
            prepare_folder(folder, model_bytes)
            viewer = e2e.Viewer(folder)
            try:
                for move in range(POINTER_MOVES):
                    viewer.point(500 + 20 * move, 300)
                    time.sleep(ALIVE_WAIT / POINTER_MOVES)
                self.assertIsNone(viewer.process.poll(), "the viewer ended: " + viewer.stderr())
                shot = viewer.screenshot()
                self.assertGreater(e2e.fraction(shot.inset(), e2e.is_inset_grey), 0.3,
                                   "the inset's grey is missing")
                centre_x, centre_row = e2e.WINDOW_WIDTH // 2, e2e.WINDOW_HEIGHT // 2
                left_arm = [shot.pixel(x, y) for x in range(centre_x - 48, centre_x - 6)
                            for y in (centre_row - 1, centre_row)]
                self.assertGreaterEqual(e2e.count(left_arm, e2e.has_yellow), 40,
                                        "the crosshair is missing")
                lines = viewer.stdout().splitlines()
                self.assertTrue(lines and lines[-1].startswith("Hard Edges Count: "), lines[-3:])
                viewer.press("Escape")
                self.assertEqual(viewer.wait(), 0)
            finally:
                viewer.close()

    def test_committed_files(self):
        names = sorted(n for n in os.listdir(HOSTILE) if n.endswith(".obj"))
        self.assertTrue(names)
        for name in names:
            with self.subTest(name):
                with open(os.path.join(HOSTILE, name), "rb") as f:
                    self.check_viewer_on(f.read())

    def test_generated_files(self):
        for name, text in generated_models().items():
            with self.subTest(name):
                self.check_viewer_on(text.encode())


def main():
    global HOSTILE
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    e2e.VIEWER = os.path.abspath(sys.argv[1])
    HOSTILE = os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            print("missing %s (tools/install-deps.sh test installs it)" % tool, file=sys.stderr)
            return 1
    with VirtualDisplay(1600, 1000) as display:
        e2e.DISPLAY = display
        program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
