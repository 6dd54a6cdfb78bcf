#!/usr/bin/env python3
"""The viewer with a scene, end to end: the real binary on a virtual display with --scene,
driven with keys, checked on screenshots and console output. The scene is written here: a
back wall textured with an image red in its top half and blue in its bottom half (which
shows the texture's orientation), a green box, a half-transparent blue pane, a panel whose
image is missing, and four small magenta markers that span the box's front face, whose
shape is the window's: at the start camera they sit on the corner rays of the view volume.

Usage: scene_e2e.py VIEWER SAMPLE_FOLDER [SCENE_FOLDER]
       SCENE_FOLDER: the shipped sample scene's (room.obj), checked too when it is there
"""

import math
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_e2e  # noqa: E402
from viewer_e2e import (FULL_WINDOW, INSET_HEIGHT, INSET_WIDTH, INSET_X, INSET_Y,  # noqa: E402
                        NOTICES, OVERLAY, WINDOW_HEIGHT, WINDOW_WIDTH, Viewer, count, fraction,
                        is_inset_grey, is_white, is_yellow)
from xvfb import VirtualDisplay  # noqa: E402

SAMPLE_SCENE = None

FULL_FOV_DEGREES = 100
ASPECT = WINDOW_WIDTH / WINDOW_HEIGHT
# The box's front face is 12 by 8 at z = 2, the window's shape; the wall is at z = -2.
HALF_X, HALF_Y, FRONT_Z, BACK_Z = 6.0, 4.0, 2.0, -2.0
MARKER = 0.4
INSET = (INSET_X, WINDOW_HEIGHT - INSET_Y - INSET_HEIGHT, INSET_WIDTH, INSET_HEIGHT)


# A quad is its four corners, counter-clockwise from its lower left one, and its material;
# written as two triangles with texture coordinates 0 to 1 from the first corner.
def quad(corners, material):
    return (corners, material)


def box_quads(x0, x1, y0, y1, z0, z1, material):
    return [quad([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], material),
            quad([(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)], material),
            quad([(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)], material),
            quad([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], material),
            quad([(x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1)], material),
            quad([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)], material)]


def scene_quads():
    m = MARKER
    quads = [quad([(-HALF_X, -HALF_Y, BACK_Z), (HALF_X, -HALF_Y, BACK_Z),
                   (HALF_X, HALF_Y, BACK_Z), (-HALF_X, HALF_Y, BACK_Z)], "wall"),
             quad([(1.5, 0.5, 1), (4.5, 0.5, 1), (4.5, 3, 1), (1.5, 3, 1)], "glass"),
             quad([(-4.5, 0.5, -1.5), (-2, 0.5, -1.5), (-2, 3, -1.5), (-4.5, 3, -1.5)],
                  "painted")]
    quads += box_quads(-1, 1, -1, 1, BACK_Z, 0, "green")
    for sx in (-1, 1):
        for sy in (-1, 1):
            x0, x1 = sorted((sx * HALF_X, sx * (HALF_X - m)))
            y0, y1 = sorted((sy * HALF_Y, sy * (HALF_Y - m)))
            quads.append(quad([(x0, y0, FRONT_Z), (x1, y0, FRONT_Z), (x1, y1, FRONT_Z),
                               (x0, y1, FRONT_Z)], "marker"))
    return quads


def write_obj(path, quads, library):
    lines = ["mtllib %s" % library, "vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    faces = []
    current = None
    for k, (corners, material) in enumerate(quads):
        for x, y, z in corners:
            lines.append("v %g %g %g" % (x, y, z))
        if material != current:
            faces.append("usemtl %s" % material)
            current = material
        a = 4 * k + 1
        faces.append("f %d/1 %d/2 %d/3" % (a, a + 1, a + 2))
        faces.append("f %d/1 %d/3 %d/4" % (a, a + 2, a + 3))
    with open(path, "w") as f:
        f.write("\n".join(lines + faces) + "\n")


RED, BLUE = (230, 30, 30), (30, 30, 230)


def write_png(path, width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw)))
        out.write(chunk(b"IEND", b""))


def write_scene(folder):
    write_obj(os.path.join(folder, "corner.obj"), scene_quads(), "corner.mtl")
    with open(os.path.join(folder, "corner.mtl"), "w") as f:
        f.write("newmtl wall\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nmap_Kd maps/halves.png\n"
                "newmtl green\nKa 0 0.8 0\nKd 0 0.8 0\nKs 0 0 0\n"
                "newmtl glass\nKa 0.2 0.4 1\nKd 0.2 0.4 1\nKs 0 0 0\nd 0.5\n"
                "newmtl painted\nKa 1 0.5 0\nKd 1 0.5 0\nKs 0 0 0\nmap_Kd missing.png\n"
                "newmtl marker\nKa 1 0 1\nKd 1 0 1\nKs 0 0 0\n")
    os.mkdir(os.path.join(folder, "maps"))
    # The file's top rows are red: in the picture the wall's top half must be red.
    write_png(os.path.join(folder, "maps", "halves.png"), 16, 16,
              lambda x, y: RED if y < 8 else BLUE)
    return os.path.join(folder, "corner.obj")


def start_distance():
    """The viewer's start: the front face fits the window, the eye on the +z side."""
    tan_y = math.tan(math.radians(FULL_FOV_DEGREES / 2))
    half_depth = (FRONT_Z - BACK_Z) / 2
    return half_depth + max(HALF_Y / tan_y, HALF_X / (tan_y * ASPECT))


def window_pixel(x, y, z):
    """Column and row (origin top-left) of a world point seen by the start camera."""
    centre_z = (FRONT_Z + BACK_Z) / 2
    depth = centre_z + start_distance() - z
    tan_y = math.tan(math.radians(FULL_FOV_DEGREES / 2))
    ndc_x = x / depth / (tan_y * ASPECT)
    ndc_y = y / depth / tan_y
    return (int((ndc_x + 1) / 2 * WINDOW_WIDTH), int((1 - ndc_y) / 2 * WINDOW_HEIGHT))


def is_red(p):
    return p[0] > 120 and p[1] < 70 and p[2] < 70


def is_blue(p):
    return p[2] > 120 and p[0] < 70 and p[1] < 70


def is_green(p):
    return p[1] > 100 and p[0] < 50 and p[2] < 50


def is_magenta(p):
    return p[0] > 120 and p[2] > 120 and p[1] < 50


def is_orange(p):
    return p[0] > 150 and 50 < p[1] < 0.75 * p[0] and p[2] < 40


def around(shot, column, row, radius=3):
    return [shot.pixel(x, y) for x in range(column - radius, column + radius + 1)
            for y in range(row - radius, row + radius + 1)]


def scene_is_drawn(shot):
    return fraction(around(shot, *window_pixel(0.5, 0.5, 0)), is_green) > 0.9


def setUpModule():
    viewer_e2e.DISPLAY = VirtualDisplay(1600, 1000).__enter__()


def tearDownModule():
    viewer_e2e.DISPLAY.__exit__(None, None, None)


class WithAScene(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="viewer-e2e-scene-")
        cls.scene = write_scene(cls.folder.name)
        cls.viewer = Viewer(viewer_e2e.SAMPLE, ["--scene", cls.scene], ready=scene_is_drawn)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.folder.cleanup()

    def settled(self, region=FULL_WINDOW):
        return self.viewer.settled(region)

    def test_00_console_has_the_figure_then_the_scene_and_the_missing_image(self):
        out = self.viewer.stdout()
        lines = out.splitlines()
        heading = "===== Scene: %s =====" % self.scene
        self.assertIn(heading, lines)
        at = lines.index(heading)
        # The figure's lines are today's, ending with the three counts, and come first.
        self.assertEqual(lines[at - 3:at], ["triangles: 432", "Edge Count: 648",
                                            "Hard Edges Count: 240"])
        self.assertEqual(lines[at + 1], "===== ObjModel =====")
        self.assertIn("Material Count: 5", lines[at:])
        err = self.viewer.stderr().splitlines()
        self.assertEqual(len(err), 1, err)
        self.assertIn("missing.png", err[0])
        self.assertIn("painted", err[0])

    def test_full_window_shows_the_materials_and_the_texture_upright(self):
        shot = self.viewer.screenshot()
        # Points of the wall that the grid in the z = 0 plane in front of it leaves clear.
        checks = [("wall top, red", (0.7, 3.5, BACK_Z), is_red),
                  ("wall bottom, blue", (2.5, -3.5, BACK_Z), is_blue),
                  ("green box", (0.5, 0.5, 0), is_green),
                  ("panel without its image, in its own colour", (-3.2, 1.7, -1.5), is_orange)]
        for what, point, predicate in checks:
            with self.subTest(what):
                pixels = around(shot, *window_pixel(*point))
                self.assertGreater(fraction(pixels, predicate), 0.9, pixels[:3])
        # The pane lets the wall through: red and blue mixed, neither alone.
        pane = around(shot, *window_pixel(3, 1.7, 1))
        for r, g, b in pane:
            self.assertTrue(r > 60 and b > 60, (r, g, b))

    def test_markers_on_the_corner_rays_show_at_the_windows_corners(self):
        shot = self.viewer.screenshot()
        # The overlay's text covers the top left corner, the inset the bottom left one.
        for what, column, row in (("top right", WINDOW_WIDTH - 3, 2),
                                  ("bottom right", WINDOW_WIDTH - 3, WINDOW_HEIGHT - 3)):
            with self.subTest(what):
                self.assertTrue(is_magenta(shot.pixel(column, row)), shot.pixel(column, row))
                # And inward along the diagonal, the marker ends within its own size.
                inner = window_pixel(HALF_X - 2 * MARKER, HALF_Y - 2 * MARKER, FRONT_Z)
                self.assertFalse(is_magenta(shot.pixel(inner[0], inner[1])))

    def test_inset_shows_the_scene_and_v_toggles_the_view_volume(self):
        start = self.settled(INSET)
        inset = self.viewer.screenshot().inset()
        self.assertGreater(count(inset, is_red), 200)
        self.assertGreater(count(inset, is_green), 20)
        yellow = count(inset, is_yellow)
        self.viewer.press("v")
        hidden = self.viewer.crop_after(INSET, previous=start)
        self.assertNotEqual(hidden, start, "v did not hide the view volume")
        # The four rays and the rectangle: many yellow pixels beyond the line of sight's.
        self.assertGreater(yellow - count(self.viewer.screenshot().inset(), is_yellow), 100)
        notices = self.viewer.screenshot().region(*NOTICES)
        self.assertGreater(count(notices, is_white), 20, "no status line says it is off")
        self.viewer.press("v")
        self.assertEqual(self.viewer.crop_after(INSET, expected=start), start)

    def test_brackets_change_the_step_and_say_so_and_r_resets_the_camera(self):
        viewer = self.viewer
        start = self.settled()
        start_notices = self.settled(NOTICES)
        self.assertEqual(count(viewer.screenshot().region(*NOTICES), is_white), 0)
        # Two steps of 0.1 forward show the same numbers as one step of 0.2.
        viewer.press("plus")
        viewer.press("plus")
        two_small = self.settled(OVERLAY)
        self.assertNotEqual(two_small, start)
        viewer.press("r")
        self.assertEqual(viewer.crop_after(FULL_WINDOW, expected=start), start)
        viewer.press("bracketright")
        self.assertNotEqual(viewer.crop_after(NOTICES, previous=start_notices), start_notices,
                            "] did not show the changed step")
        viewer.press("plus")
        self.assertEqual(viewer.crop_after(OVERLAY, expected=two_small), two_small)
        viewer.press("r")
        viewer.press("bracketleft")
        # The step is back at its start value: no status line, and the start picture.
        self.assertEqual(viewer.crop_after(FULL_WINDOW, expected=start), start)

    def test_zz_escape_ends_the_process_with_status_0(self):
        self.viewer.press("Escape")
        self.assertEqual(self.viewer.wait(), 0)


class WithFilesThatShowNothing(unittest.TestCase):
    """A folder named as the scene and a figure that is not there: each is named in the
    window, with its reason, on a line of its own; the viewer runs on."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="viewer-e2e-noscene-")
        os.mkdir(os.path.join(cls.folder.name, "room.obj"))
        cls.viewer = Viewer(viewer_e2e.SAMPLE,
                            ["--scene=" + os.path.join(cls.folder.name, "room.obj"),
                             os.path.join(cls.folder.name, "absent.obj")])

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.folder.cleanup()

    def test_the_reasons_are_on_standard_error_and_in_the_window_and_the_viewer_runs_on(self):
        err = self.viewer.stderr().splitlines()
        self.assertEqual(len(err), 2, err)
        self.assertIn("absent.obj", err[0])
        self.assertIn("room.obj", err[1])
        self.assertNotIn("Scene", self.viewer.stdout())
        shot = self.viewer.screenshot()
        self.assertGreater(fraction(shot.inset(), is_inset_grey), 0.5)
        left, top, width, _ = NOTICES
        for row, what in ((top + 13, "the figure"), (top, "the scene")):
            self.assertGreater(count(shot.region(left, row, width, 13), is_white), 20, what)
        self.viewer.press("Escape")
        self.assertEqual(self.viewer.wait(), 0)


def is_checker_light(p):
    return min(p) > 150 and max(p) - min(p) < 50


def is_checker_dark(p):
    return 35 < p[0] < 120 and p[0] <= p[1] <= p[2] and p[2] - p[0] < 40


def hue(p):
    """Which of red, green, blue or teal a clearly coloured pixel is, else None."""
    r, g, b = p
    if r > 2 * max(g, b) and r > 80:
        return "red"
    if g > 1.5 * max(r, b) and g > 80:
        return "green"
    if b > 1.5 * max(r, g) and b > 80:
        return "blue"
    if g > 2 * r and b > 2 * r and g > 60 and b > 60:
        return "teal"
    return None


class WithTheSampleScene(unittest.TestCase):
    """The shipped room, seen from above at the start: its floor's checker shows its two
    colours, its crates, cabinet and ball theirs, in the full window and the inset."""

    @classmethod
    def setUpClass(cls):
        if SAMPLE_SCENE is None or not os.path.exists(SAMPLE_SCENE):
            raise unittest.SkipTest("no sample scene")
        cls.viewer = Viewer(viewer_e2e.SAMPLE, ["--scene", SAMPLE_SCENE],
                            ready=lambda shot: fraction(shot.inset(), is_inset_grey) < 0.9)

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()

    def test_the_room_is_drawn_in_its_colours_in_both_views_without_a_complaint(self):
        self.assertEqual(self.viewer.stderr(), "")
        shot = self.viewer.screenshot()
        # The floor, 40 by 40 around the origin, seen from above, fills the window's middle.
        floor = shot.region(460, 250, 280, 290)
        self.assertGreater(fraction(floor, is_checker_light), 0.1)
        self.assertGreater(fraction(floor, is_checker_dark), 0.1)
        full = shot.region(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT)
        hues = {}
        for p in full:
            h = hue(p)
            if h is not None:
                hues[h] = hues.get(h, 0) + 1
        for h in ("red", "green", "blue", "teal"):
            self.assertGreater(hues.get(h, 0), 200, "%s: %r" % (h, hues))
        inset = shot.inset()
        self.assertGreater(count(inset, is_checker_light), 200)
        self.assertGreater(count(inset, lambda p: hue(p) == "red"), 20)
        self.assertGreater(count(inset, is_yellow), 300, "no view volume in the inset")


def main():
    global SAMPLE_SCENE
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    if len(sys.argv) == 4:
        SAMPLE_SCENE = os.path.abspath(os.path.join(sys.argv.pop(), "room.obj"))
    return viewer_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
