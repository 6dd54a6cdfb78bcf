#!/usr/bin/env python3
"""The viewer started without --scene draws and prints exactly what it always has: its
console output and its window's pixels, at the start and after the pointer and the keys
of the original controls, compared byte for byte with those recorded from the viewer
before scenes existed (tests/e2e/golden/, written by --write from that build).

Usage: unchanged_e2e.py VIEWER SAMPLE_FOLDER [--write]
"""

import os
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_e2e  # noqa: E402
from viewer_e2e import WINDOW_HEIGHT, WINDOW_WIDTH, Viewer, xdotool  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
WRITE = False
# The pictures compared, each after the steps before it: (name, keys, pointer or None).
STEPS = [("start", [], None),
         ("turned", [], (700, 300)),
         ("moved", ["plus", "plus", "plus", "Left", "Up", "z", "z", "x"], None),
         ("lines", ["d"], None),
         ("reset", ["d", "d", "r"], (600, 400))]


def rgb(shot):
    """The window's pixels as RGB bytes, row by row: the same whatever the display's format."""
    return bytes(channel for pixel in shot.region(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT)
                 for channel in pixel)


def golden_path(name):
    return os.path.join(GOLDEN, name)


class StartedWithoutAScene(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay(1600, 1000).__enter__()
        viewer_e2e.DISPLAY = cls.display
        cls.viewer = Viewer(viewer_e2e.SAMPLE)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.display.__exit__(None, None, None)

    def settled(self):
        self.viewer.settled((0, 0, WINDOW_WIDTH, WINDOW_HEIGHT))
        return rgb(self.viewer.screenshot())

    def compare(self, name, data):
        path = golden_path(name)
        if WRITE:
            os.makedirs(GOLDEN, exist_ok=True)
            with open(path, "wb") as f:
                f.write(zlib.compress(data, 9))
            return
        with open(path, "rb") as f:
            expected = zlib.decompress(f.read())
        if data != expected:
            differing = sum(1 for k in range(0, len(data), 3) if data[k:k + 3] != expected[k:k + 3])
            self.fail("%s: %d of %d pixels differ from the recorded picture"
                      % (name, differing, len(data) // 3))

    def test_console_and_every_picture_are_the_recorded_ones(self):
        self.compare("stdout", self.viewer.stdout().encode())
        self.compare("stderr", self.viewer.stderr().encode())
        for name, keys, pointer in STEPS:
            with self.subTest(name):
                if pointer is not None:
                    self.viewer.point(*pointer)
                if keys:
                    xdotool("windowfocus", "--sync", self.viewer.window)
                    xdotool("key", "--delay", "50", *keys)
                self.compare(name + ".rgb.z", self.settled())


def main():
    global WRITE
    if "--write" in sys.argv:
        sys.argv.remove("--write")
        WRITE = True
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return viewer_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
