#!/usr/bin/env python3
"""The camera's figure in the inset looks where the camera looks: the real viewer on a virtual
display, turned with the pointer and rolled with the z key to a pose with pitch, yaw and roll
all non-zero, then checked on the inset's screenshot: the tip of the figure's forward axis
(its blue point) lies on the yellow line of sight drawn from the eye.

Usage: camera_figure_e2e.py VIEWER SAMPLE_FOLDER
"""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_e2e  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

# Pointer (350, 700) in the 1200 by 800 window: yaw 25, pitch 30 degrees; 60 presses of z:
# roll 60. At this pose a figure turned by the view's rotations in the wrong order points
# 17 pixels off the line at its tip.
POINTER = (350, 700)
ROLL_PRESSES = 60
# The figure sits at the eye, (0, 0, 10), in the left part of the inset, away from the world
# axes at the origin, whose z axis is blue too.
FIGURE_COLUMNS = 150
TOLERANCE_PIXELS = 3


def is_axis_blue(pixel):
    r, g, b = pixel
    return b > 150 and r < 60 and g < 60


def is_line_yellow(pixel):
    """The line of sight near the eye: brighter than the grid lines (about 100 at most)."""
    r, g, b = pixel
    return r > 120 and g > 120 and abs(r - g) < 30 and b < 0.5 * min(r, g)


def inset_rows(shot):
    pixels = shot.inset()
    width = viewer_e2e.INSET_WIDTH
    return [pixels[row * width:(row + 1) * width] for row in range(viewer_e2e.INSET_HEIGHT)]


class CameraFigure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay(1600, 1000).__enter__()
        viewer_e2e.DISPLAY = cls.display
        cls.viewer = viewer_e2e.Viewer(viewer_e2e.SAMPLE)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.display.__exit__(None, None, None)

    def settled_inset(self):
        """The inset once two screenshots in a row agree: every key press has been drawn."""
        previous = None
        for _ in range(viewer_e2e.PATIENCE):
            rows = inset_rows(self.viewer.screenshot())
            if rows == previous:
                break
            previous = rows
        return rows

    def test_the_forward_axis_lies_on_the_line_of_sight(self):
        self.viewer.point(*POINTER)
        turned = self.settled_inset()
        viewer_e2e.xdotool("windowfocus", "--sync", self.viewer.window)
        viewer_e2e.xdotool("key", *(["z"] * ROLL_PRESSES))
        rows = self.settled_inset()
        self.assertNotEqual(rows, turned, "the z key did not roll the figure")

        tip = [(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row[:FIGURE_COLUMNS])
               if is_axis_blue(pixel)]
        self.assertGreaterEqual(len(tip), 12, "the forward axis's tip is not in the inset")
        tip_x = sum(x for x, _ in tip) / len(tip)
        tip_y = sum(y for _, y in tip) / len(tip)

        # The line of sight leaves the figure upward and to the right at this pose: its
        # pixels above the tip, weighted by brightness, fitted as x = x0 + slope * (y - y0).
        line = [(x, y, rows[y][x][0])
                for y in range(max(0, int(tip_y) - 80), int(tip_y) - 10)
                for x in range(max(0, int(tip_x) - 10), min(len(rows[0]), int(tip_x) + 90))
                if is_line_yellow(rows[y][x])]
        self.assertGreaterEqual(len(line), 20, "the line of sight is not in the inset")
        weight = sum(w for _, _, w in line)
        y0 = sum(y * w for _, y, w in line) / weight
        x0 = sum(x * w for x, _, w in line) / weight
        slope = (sum(w * (y - y0) * (x - x0) for x, y, w in line)
                 / sum(w * (y - y0) ** 2 for _, y, w in line))

        def distance(x, y):
            return abs(x - (x0 + slope * (y - y0))) / math.sqrt(1 + slope * slope)

        self.assertLess(max(distance(x, y) for x, y, _ in line), 2,
                        "the yellow pixels above the tip are not one line")
        self.assertLess(distance(tip_x, tip_y), TOLERANCE_PIXELS,
                        "the forward axis's tip at (%.1f, %.1f) is off the line of sight"
                        % (tip_x, tip_y))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    # Sets the viewer and sample folder, checks for the X tools and runs this file's tests.
    return viewer_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
