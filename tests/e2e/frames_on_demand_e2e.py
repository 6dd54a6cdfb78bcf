#!/usr/bin/env python3
"""Frames on demand: the real viewer on a virtual display with its frames counted by a
preloaded stand-in for glutSwapBuffers. Idle, it draws no frame; each change (pointer, keys,
a resize, an expose) draws frames until the picture is up and then none again; and the frame
drawn after a change is the picture that every later frame draws, so what stays on screen
is what a viewer redrawing all the time would show.

Usage: frames_on_demand_e2e.py VIEWER SAMPLE_FOLDER FRAME_COUNTER_LIBRARY
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_e2e as e2e  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

COUNTER_LIBRARY = None
SETTLED = 0.5  # seconds without a frame after which the viewer counts as idle
IDLE = 2.0  # seconds over which an idle viewer must draw nothing
WHOLE_WINDOW = (0, 0, e2e.WINDOW_WIDTH, e2e.WINDOW_HEIGHT)


class FramesOnDemand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay(1600, 1000).__enter__()
        e2e.DISPLAY = cls.display
        cls.counts = tempfile.TemporaryDirectory(prefix="viewer-frames-")
        cls.counter = os.path.join(cls.counts.name, "frames")
        cls.viewer = e2e.Viewer(e2e.SAMPLE, environment={"LD_PRELOAD": COUNTER_LIBRARY,
                                                         "FRAME_COUNTER_FILE": cls.counter})

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.counts.cleanup()
        cls.display.__exit__(None, None, None)

    def frames(self):
        return os.path.getsize(self.counter) if os.path.exists(self.counter) else 0

    def settled_frames(self):
        """The count once no frame has come for SETTLED seconds (or the last one, when the
        viewer keeps drawing for longer than the harness's patience)."""
        deadline = time.monotonic() + e2e.PATIENCE
        count = self.frames()
        while time.monotonic() < deadline:
            time.sleep(SETTLED)
            now = self.frames()
            if now == count:
                break
            count = now
        return count

    def frames_after(self, act):
        """Runs act and returns how many frames it drew, once they have stopped coming."""
        before = self.settled_frames()
        act()
        deadline = time.monotonic() + e2e.PATIENCE
        while self.frames() == before and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.settled_frames() - before

    def test_an_idle_viewer_draws_no_frame(self):
        start = self.settled_frames()
        self.assertGreater(start, 0, "no frame counted: the stand-in was not loaded")
        time.sleep(IDLE)
        self.assertEqual(self.frames(), start, "frames drawn while nothing changed")

    def test_each_change_draws_its_picture_which_the_next_frame_draws_again(self):
        viewer = self.viewer
        # F1 moves nothing, so the frame it asks for is the one a viewer drawing all the time
        # would show next: the picture a change leaves must be that one, pixel for pixel.
        events = [("pointer", lambda: viewer.point(300, 250)),
                  ("z", lambda: viewer.press("z")),
                  ("+", lambda: viewer.press("plus")),
                  ("left arrow", lambda: viewer.press("Left")),
                  ("f", lambda: viewer.press("f")),
                  ("f again", lambda: viewer.press("f")),
                  ("d: lines", lambda: viewer.press("d")),
                  ("d: points", lambda: viewer.press("d")),
                  ("d: fill", lambda: viewer.press("d")),
                  ("r", lambda: viewer.press("r"))]
        for what, act in events:
            with self.subTest(what):
                self.assertGreater(self.frames_after(act), 0, "no frame after " + what)
                after = viewer.screenshot().crop(*WHOLE_WINDOW)
                self.assertGreater(self.frames_after(lambda: viewer.press("F1")), 0)
                again = viewer.screenshot().crop(*WHOLE_WINDOW)
                self.assertTrue(after == again,
                                "the frame after %s differs from the next one" % what)

    def test_a_key_that_changes_nothing_draws_no_frame(self):
        before = self.settled_frames()
        self.viewer.press("q")
        time.sleep(IDLE)
        self.assertEqual(self.frames(), before)

    def test_a_resize_and_an_expose_redraw_the_window(self):
        viewer = self.viewer
        window = viewer.window
        # The pointer outside, so that no motion at another size turns the camera.
        e2e.xdotool("mousemove", 1590, 990)
        self.settled_frames()
        start = viewer.screenshot().crop(*WHOLE_WINDOW)
        self.assertGreater(self.frames_after(
            lambda: e2e.xdotool("windowsize", "--sync", window, 1000, 600)), 0)
        self.assertGreater(self.frames_after(
            lambda: e2e.xdotool("windowsize", "--sync", window, e2e.WINDOW_WIDTH,
                                e2e.WINDOW_HEIGHT)), 0)
        self.assertTrue(viewer.screenshot().crop(*WHOLE_WINDOW) == start,
                        "the picture after the size came back differs")

        def unmap_and_map():
            e2e.xdotool("windowunmap", "--sync", window)
            e2e.xdotool("windowmap", "--sync", window)

        # Mapped again, the window's contents are gone until the viewer draws them anew.
        self.assertGreater(self.frames_after(unmap_and_map), 0)
        self.assertTrue(viewer.screenshot().crop(*WHOLE_WINDOW) == start,
                        "the picture after the expose differs")


def main():
    global COUNTER_LIBRARY
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    COUNTER_LIBRARY = os.path.abspath(sys.argv.pop())
    # Sets the viewer and sample folder, checks for the X tools and runs this file's tests.
    return e2e.main()


if __name__ == "__main__":
    sys.exit(main())
