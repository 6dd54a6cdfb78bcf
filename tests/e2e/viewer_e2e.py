#!/usr/bin/env python3
"""The viewer end to end: the real binary in a real window on a virtual display of its own,
driven with the pointer and keys through xdotool as a person would drive it, and checked on
its screenshots and its console output.

Usage: viewer_e2e.py VIEWER SAMPLE_FOLDER
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

VIEWER = None
SAMPLE = None
DISPLAY = None

WINDOW_WIDTH, WINDOW_HEIGHT = 1200, 800
# The inset in GL window coordinates, origin bottom-left.
INSET_X, INSET_Y, INSET_WIDTH, INSET_HEIGHT = 13, 13, 400, 250
INSET_GREY = 26  # 0.1 of 255, rounded
# The overlay's text block: nine lines of 13 pixels from the top, 8 pixels per character.
OVERLAY = (0, 0, 8 * 40, 13 * 9 + 4)
# The notices: the two rows above the help line, right of the inset.
NOTICES = (INSET_X + INSET_WIDTH + 8, WINDOW_HEIGHT - 14 - 13 * 2, 8 * 60, 13 * 2)
FULL_WINDOW = (0, 0, WINDOW_WIDTH, WINDOW_HEIGHT)
FRAME_WAIT = 0.4  # seconds: a frame of the software renderer on a busy machine
PATIENCE = 15  # seconds to wait for a picture to change on a busy machine
MODE_LASTS = 1.2  # seconds over which a drawing mode must keep showing


def setUpModule():
    global DISPLAY
    DISPLAY = VirtualDisplay(1600, 1000).__enter__()


def tearDownModule():
    DISPLAY.__exit__(None, None, None)


def xdotool(*arguments):
    return subprocess.run(["xdotool"] + [str(a) for a in arguments], env=DISPLAY.environment(),
                          check=True, stdout=subprocess.PIPE, text=True,
                          timeout=20).stdout.strip()


def is_yellow(pixel):
    r, g, b = pixel
    return r > 120 and g > 120 and abs(r - g) < 40 and b < 0.5 * min(r, g)


def has_yellow(pixel):
    """Yellow, alone or blended over the red or green axis line it crosses."""
    r, g, b = pixel
    return r > 100 and g > 100 and b < 60


def is_black(pixel):
    return max(pixel) < 12


def is_white(pixel):
    return min(pixel) > 200


def is_inset_grey(pixel):
    return all(abs(c - INSET_GREY) <= 1 for c in pixel)


class Viewer:
    """One run of the viewer in a working folder, with its console captured to files."""

    def __init__(self, folder, arguments=(), ready=None, environment=None):
        """ready: whether a screenshot shows the first frames; by default, the inset's grey.
        environment: variables to add to the display's."""
        self.folder = folder
        self.log = tempfile.TemporaryDirectory(prefix="viewer-e2e-")
        self.out_path = os.path.join(self.log.name, "stdout")
        self.err_path = os.path.join(self.log.name, "stderr")
        # The pointer waits outside the window so the viewer sees no motion before we move it.
        xdotool("mousemove", 1590, 990)
        env = DISPLAY.environment()
        env.update(environment or {})
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([VIEWER] + list(arguments), cwd=folder, env=env,
                                            stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        self.window = self._find_window()
        # The first frames have been drawn once the inset's grey is there.
        self.wait_for(ready or (lambda shot: fraction(shot.inset(), is_inset_grey) > 0.5))

    def _find_window(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("the viewer ended early with status %d: %s"
                                     % (self.process.returncode, self.stderr()))
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", re.escape(VIEWER) + "$"],
                env=DISPLAY.environment(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                text=True)
            windows = found.stdout.split()
            if windows:
                return windows[0]
            time.sleep(0.1)
        raise AssertionError("the viewer's window did not appear")

    def stdout(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def geometry(self):
        text = xdotool("getwindowgeometry", self.window)
        x, y = map(int, re.search(r"Position: (\d+),(\d+)", text).groups())
        width, height = map(int, re.search(r"Geometry: (\d+)x(\d+)", text).groups())
        return x, y, width, height

    def screenshot(self):
        time.sleep(FRAME_WAIT)
        return WindowShot(screen.take(DISPLAY.environment()), self.geometry())

    def wait_for(self, condition):
        """The first screenshot that meets condition, or the last one taken."""
        deadline = time.monotonic() + PATIENCE
        shot = self.screenshot()
        while not condition(shot) and time.monotonic() < deadline:
            shot = self.screenshot()
        return shot

    def settled(self, region):
        """A crop of the window once two screenshots in a row agree on it: every key press
        has been drawn."""
        previous = None
        for _ in range(PATIENCE):
            crop = self.screenshot().crop(*region)
            if crop == previous:
                break
            previous = crop
        return crop

    def crop_after(self, region, previous=None, expected=None):
        """A crop of the window once it differs from previous or equals expected: a frame
        follows each input at once, but a loaded machine may take a while to draw it."""
        if expected is not None:
            return self.wait_for(lambda shot: shot.crop(*region) == expected).crop(*region)
        return self.wait_for(lambda shot: shot.crop(*region) != previous).crop(*region)

    def point(self, x, y):
        """Moves the pointer to window pixel (x, y), origin top-left, as a hand would."""
        xdotool("mousemove", "--window", self.window, x, y)

    def press(self, key):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", key)

    def wait(self, seconds=10):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.cleanup()


class WindowShot:
    """A screenshot seen through the window's client area, origin top-left."""

    def __init__(self, shot, geometry):
        self.shot = shot
        self.left, self.top, self.width, self.height = geometry

    def pixel(self, x, y):
        return self.shot.pixel(self.left + x, self.top + y)

    def region(self, left, top, width, height):
        return self.shot.region(self.left + left, self.top + top, width, height)

    def crop(self, left, top, width, height):
        return self.shot.crop_bytes(self.left + left, self.top + top, width, height)

    def inset(self):
        """The inset's pixels: GL rectangle (13, 13, 400, 250), turned into image rows."""
        top = self.height - INSET_Y - INSET_HEIGHT
        return self.region(INSET_X, top, INSET_WIDTH, INSET_HEIGHT)


def yellow_and_blocks(inset):
    """The inset's yellow pixels, and how many of them start a solid 2 by 2 yellow block:
    a filled model has many, 6-pixel points some, one-pixel lines hardly any."""
    yellow = {k for k, p in enumerate(inset) if is_yellow(p)}
    blocks = sum(1 for k in yellow
                 if k + 1 in yellow and k + INSET_WIDTH in yellow and k + INSET_WIDTH + 1 in yellow)
    return len(yellow), blocks


def fraction(pixels, predicate):
    return sum(1 for p in pixels if predicate(p)) / max(len(pixels), 1)


def count(pixels, predicate):
    return sum(1 for p in pixels if predicate(p))


def console_counts(text):
    """The summary's triangle count and the analysis's three counts, as printed."""
    lines = text.splitlines()
    counts = {}
    for label in ("Triangle Count: ", "triangles: ", "Edge Count: ", "Hard Edges Count: "):
        matching = [i for i, line in enumerate(lines) if line.startswith(label)]
        counts[label] = (matching, [int(lines[i][len(label):]) for i in matching])
    return lines, counts


class ViewerChecks:
    """Checks that hold with and without a model; the subclasses start the viewer."""

    viewer = None
    expected_triangles = 0
    expected_edges = 0
    expected_hard_edges = 0

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()

    def test_window_is_1200_by_800_at_100_100_titled_with_the_program_path(self):
        self.assertEqual(xdotool("getwindowname", self.viewer.window), VIEWER)
        self.assertEqual(self.viewer.geometry(), (100, 100, WINDOW_WIDTH, WINDOW_HEIGHT))

    def test_console_prints_the_summary_then_the_three_counts(self):
        text = self.viewer.stdout()
        self.assertTrue(text.startswith("===== ObjModel =====\n"), text[:200])
        lines, counts = console_counts(text)
        positions = []
        for label, value in (("Triangle Count: ", self.expected_triangles),
                             ("triangles: ", self.expected_triangles),
                             ("Edge Count: ", self.expected_edges),
                             ("Hard Edges Count: ", self.expected_hard_edges)):
            where, values = counts[label]
            self.assertEqual(values, [value], label)
            positions.append(where[0])
        self.assertEqual(positions, sorted(positions))
        # The three analysis lines close the output; the summary's empty line precedes them.
        self.assertEqual(lines[-3:], ["triangles: %d" % self.expected_triangles,
                                      "Edge Count: %d" % self.expected_edges,
                                      "Hard Edges Count: %d" % self.expected_hard_edges])
        self.assertEqual(lines[-4], "")

    def test_black_window_with_grey_inset_in_the_lower_left(self):
        shot = self.viewer.screenshot()
        inset_top = WINDOW_HEIGHT - INSET_Y - INSET_HEIGHT
        # Inside: the inset's own grey dominates. Just outside its rectangle: none of it.
        self.assertGreater(fraction(shot.inset(), is_inset_grey), 0.5)
        inner_ring = (shot.region(INSET_X, inset_top, INSET_WIDTH, 1)
                      + shot.region(INSET_X + INSET_WIDTH - 1, inset_top, 1, INSET_HEIGHT))
        outer_ring = (shot.region(INSET_X, inset_top - 1, INSET_WIDTH, 1)
                      + shot.region(INSET_X + INSET_WIDTH, inset_top, 1, INSET_HEIGHT)
                      + shot.region(INSET_X - 1, inset_top, 1, INSET_HEIGHT)
                      + shot.region(INSET_X, inset_top + INSET_HEIGHT, INSET_WIDTH, 1))
        self.assertGreater(fraction(inner_ring, is_inset_grey), 0.5)
        self.assertEqual(count(outer_ring, is_inset_grey), 0)
        # The full window between the grid lines is black.
        self.assertGreater(fraction(shot.region(700, 100, 400, 200), is_black), 0.6)

    def test_yellow_crosshair_at_the_window_centre(self):
        shot = self.viewer.screenshot()
        centre_x, centre_row = WINDOW_WIDTH // 2, WINDOW_HEIGHT // 2
        # The left and lower arms, where only the grid's red and green axis lines run at
        # the start; smoothed lines that fall between two pixel rows cover both.
        left_arm = [shot.pixel(x, y) for x in range(centre_x - 48, centre_x - 6)
                    for y in (centre_row - 1, centre_row)]
        lower_arm = [shot.pixel(x, y) for y in range(centre_row + 6, centre_row + 48)
                     for x in (centre_x - 1, centre_x)]
        self.assertGreaterEqual(count(left_arm, has_yellow), 40)
        self.assertGreaterEqual(count(lower_arm, has_yellow), 40)
        # It ends 50 pixels from the centre, where the axis line goes on red alone.
        beyond = [shot.pixel(x, y) for x in range(centre_x - 70, centre_x - 55)
                  for y in (centre_row - 1, centre_row)]
        self.assertEqual(count(beyond, has_yellow), 0)


class WithTheSampleModel(ViewerChecks, unittest.TestCase):
    expected_triangles = 432
    expected_edges = 648
    expected_hard_edges = 240

    @classmethod
    def setUpClass(cls):
        cls.viewer = Viewer(SAMPLE)

    def test_00_nothing_on_standard_error(self):
        self.assertEqual(self.viewer.stderr(), "")

    def test_model_drawn_half_transparent_yellow_with_black_hard_edges(self):
        inset = self.viewer.screenshot().inset()
        # Yellow blended with the grey behind it, and black lines drawn over it; without the
        # model only the line of sight is yellow there and nothing is black.
        self.assertGreater(count(inset, is_yellow), 1000)
        self.assertGreater(count(inset, is_black), 40)
        translucent = [p for p in inset if is_yellow(p) and max(p) < 235]
        self.assertGreater(len(translucent), 800)

    def test_d_modes_last_until_the_next_press_and_three_presses_restore_the_start(self):
        viewer = self.viewer
        inset = (INSET_X, WINDOW_HEIGHT - INSET_Y - INSET_HEIGHT, INSET_WIDTH, INSET_HEIGHT)
        start = viewer.screenshot()
        start_yellow, start_blocks = yellow_and_blocks(start.inset())
        previous = start.crop(*inset)
        seen = {}
        for mode in ("lines", "points"):
            viewer.press("d")
            first = viewer.wait_for(lambda shot: shot.crop(*inset) != previous)
            picture = first.crop(*inset)
            self.assertTrue(picture != previous, "no change after d for " + mode)
            # Every frame for over a second shows the mode: the picture stays as it is.
            began = time.monotonic()
            while time.monotonic() - began < MODE_LASTS:
                self.assertTrue(viewer.screenshot().crop(*inset) == picture,
                                mode + " did not last")
            seen[mode] = yellow_and_blocks(first.inset())
            previous = picture
        # Lines: the model's outline, few yellow pixels and hardly a solid 2 by 2 block.
        # Points: 6-pixel squares at the corners, more solid than lines, less than the fill.
        lines_yellow, lines_blocks = seen["lines"]
        points_yellow, points_blocks = seen["points"]
        self.assertLess(lines_yellow, 0.5 * start_yellow)
        self.assertLess(lines_blocks, 0.2 * start_blocks)
        self.assertLess(points_yellow, 0.75 * start_yellow)
        self.assertGreater(points_blocks, 2 * lines_blocks)
        self.assertLess(points_blocks, 0.5 * start_blocks)
        viewer.press("d")
        before = start.crop(*inset)
        self.assertTrue(viewer.crop_after(inset, expected=before) == before,
                        "three presses did not bring back the start picture")

    def test_overlay_follows_pointer_and_keys_and_r_resets_it(self):
        viewer = self.viewer
        start = viewer.screenshot().crop(*OVERLAY)
        steps = [("pointer", lambda: viewer.point(100, 200)),
                 ("+", lambda: viewer.press("plus")),
                 ("left arrow", lambda: viewer.press("Left")),
                 ("z", lambda: viewer.press("z")),
                 ("r", lambda: viewer.press("r"))]
        previous = start
        for what, act in steps:
            act()
            now = viewer.crop_after(OVERLAY, previous=previous)
            self.assertNotEqual(now, previous, "the overlay did not change after " + what)
            previous = now
        # Back at pixel (0, 0) the pointer shows "Mouse: (0, 0)" again, and r undoes the
        # angles it set: the overlay is the one of the start, to the pixel.
        viewer.point(0, 0)
        turned = viewer.crop_after(OVERLAY, previous=previous)
        self.assertNotEqual(turned, start)
        viewer.press("r")
        self.assertEqual(viewer.crop_after(OVERLAY, expected=start), start)

    def test_zz_escape_ends_the_process_with_status_0(self):
        self.viewer.press("Escape")
        self.assertEqual(self.viewer.wait(), 0)


class WithoutAModel(ViewerChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.empty = tempfile.TemporaryDirectory(prefix="viewer-e2e-empty-")
        cls.viewer = Viewer(cls.empty.name)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.empty.cleanup()

    def test_00_the_read_failure_goes_to_standard_error(self):
        err = self.viewer.stderr()
        self.assertIn("camera.obj", err)
        self.assertNotIn(err.strip(), self.viewer.stdout())

    def test_inset_has_no_model_and_no_hard_edges(self):
        inset = self.viewer.screenshot().inset()
        self.assertEqual(count(inset, is_black), 0)
        self.assertLess(count(inset, is_yellow), 400)

    def test_yz_after_a_resize_the_inset_stays_and_the_crosshair_moves_to_the_centre(self):
        viewer = self.viewer
        xdotool("windowsize", "--sync", viewer.window, 1400, 600)
        shot = viewer.wait_for(lambda s: fraction(s.inset(), is_inset_grey) > 0.5)
        self.assertEqual((shot.width, shot.height), (1400, 600))
        inset_top = shot.height - INSET_Y - INSET_HEIGHT
        self.assertGreater(fraction(shot.inset(), is_inset_grey), 0.5)
        above = shot.region(INSET_X, inset_top - 1, INSET_WIDTH, 1)
        self.assertEqual(count(above, is_inset_grey), 0)
        left_arm = [shot.pixel(x, y) for x in range(700 - 48, 700 - 6) for y in (299, 300)]
        self.assertGreaterEqual(count(left_arm, has_yellow), 40)

    def test_zz_escape_ends_the_process_with_status_0(self):
        self.viewer.press("Escape")
        self.assertEqual(self.viewer.wait(), 0)


USAGE = "usage: %s [GLUT options] [--scene SCENE.obj] [MODEL.obj]"


class CommandLine(unittest.TestCase):
    """Help and usage errors: answered before any window opens, so without a display."""

    def run_viewer(self, *arguments):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        return subprocess.run([VIEWER] + list(arguments), env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=20)

    def test_help_prints_the_usage_line_and_the_controls_and_exits_0(self):
        for option in ("-h", "--help"):
            with self.subTest(option):
                done = self.run_viewer(option)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                lines = done.stdout.splitlines()
                self.assertEqual(lines[0], USAGE % VIEWER)
                self.assertTrue(any(line.startswith("--scene SCENE.obj") for line in lines))
                for key in ("arrow keys", "[, ]", "d ", "f ", "r ", "v ", "Esc"):
                    self.assertTrue(any(line.startswith("  " + key) for line in lines), key)

    def test_an_unknown_option_or_a_second_model_is_a_one_line_usage_error(self):
        for arguments in (["-x"], ["a.obj", "b.obj"], ["-geometry"], ["a.obj", "--scene"],
                          ["--scene="]):
            with self.subTest(arguments):
                done = self.run_viewer(*arguments)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertTrue(done.stderr.startswith(VIEWER + ": "), done.stderr)
                self.assertIn(USAGE % VIEWER, done.stderr)


# A closed box of 100 by 100 by 100 millimetres, 200 to 300 mm in front of its origin, as a
# scan in millimetres would be, wound counter-clockwise from outside, with its library.
FAR_BOX = """mtllib box.mtl
v -50 -50 200
v 50 -50 200
v 50 50 200
v -50 50 200
v -50 -50 300
v 50 -50 300
v 50 50 300
v -50 50 300
usemtl grey
f 1 3 2
f 1 4 3
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 4 8 7
f 4 7 3
f 1 5 8
f 1 8 4
f 2 3 7
f 2 7 6
"""


class WithAFarModelNamedOnTheCommandLine(unittest.TestCase):
    """A model named relative to the working folder, with its library beside it: read with
    it, drawn at the camera's pose in its own units (out of sight), and framed by f."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="viewer-e2e-far-")
        os.mkdir(os.path.join(cls.folder.name, "scans"))
        with open(os.path.join(cls.folder.name, "scans", "box.obj"), "w") as f:
            f.write(FAR_BOX)
        with open(os.path.join(cls.folder.name, "scans", "box.mtl"), "w") as f:
            f.write("newmtl grey\nKd 0.5 0.5 0.5\n")
        cls.viewer = Viewer(cls.folder.name, ["scans/box.obj"])

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.folder.cleanup()

    def test_the_model_and_its_library_are_read(self):
        self.assertEqual(self.viewer.stderr(), "")
        lines, counts = console_counts(self.viewer.stdout())
        self.assertEqual(counts["Triangle Count: "][1], [12])
        self.assertEqual(lines[-3:], ["triangles: 12", "Edge Count: 18", "Hard Edges Count: 12"])
        self.assertIn("Material Count: 1", lines)

    def test_f_frames_the_model_and_a_second_f_restores_the_picture(self):
        viewer = self.viewer
        inset = (INSET_X, WINDOW_HEIGHT - INSET_Y - INSET_HEIGHT, INSET_WIDTH, INSET_HEIGHT)
        start = viewer.screenshot()
        # In its own units the box sits 200 mm behind the camera: not in the inset.
        self.assertEqual(count(start.inset(), is_black), 0)
        self.assertLess(count(start.inset(), is_yellow), 400)
        viewer.press("f")
        framed = viewer.wait_for(lambda shot: shot.crop(*inset) != start.crop(*inset))
        # Fitted, it is the sample's size at the camera's pose: yellow, outlined in black.
        self.assertGreater(count(framed.inset(), is_yellow), 1000)
        self.assertGreater(count(framed.inset(), is_black), 40)
        # And a status line says the fit is on.
        self.assertEqual(count(start.region(*NOTICES), is_white), 0)
        self.assertGreater(count(viewer.screenshot().region(*NOTICES), is_white), 20)
        viewer.press("f")
        before = start.crop(*FULL_WINDOW)
        self.assertTrue(viewer.crop_after(FULL_WINDOW, expected=before) == before,
                        "a second f did not bring back the picture")


class WithAModelThatHoldsNoTriangles(unittest.TestCase):
    """A model named on the command line, relative to the working folder, that reads but
    holds nothing to draw: the console says so on standard error, the window opens."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="viewer-e2e-named-")
        os.mkdir(os.path.join(cls.folder.name, "models"))
        with open(os.path.join(cls.folder.name, "models", "notes.obj"), "w") as f:
            f.write("# exported without geometry\n")
        # A camera.obj in the working folder must not be read once a model is named.
        shutil.copy(os.path.join(SAMPLE, "camera.obj"), cls.folder.name)
        cls.viewer = Viewer(cls.folder.name, ["-geometry", "1200x800+100+100",
                                              "models/notes.obj"])

    @classmethod
    def tearDownClass(cls):
        cls.viewer.close()
        cls.folder.cleanup()

    def test_standard_error_names_the_file_and_standard_output_shows_zero_counts(self):
        self.assertEqual(self.viewer.stderr(), "models/notes.obj holds no triangles, so there "
                                               "is no model to show\n")
        lines, counts = console_counts(self.viewer.stdout())
        self.assertEqual(lines[0], "===== ObjModel =====")
        self.assertEqual(lines[-3:], ["triangles: 0", "Edge Count: 0", "Hard Edges Count: 0"])

    def test_window_keeps_the_program_path_as_title_and_shows_no_model(self):
        self.assertEqual(xdotool("getwindowname", self.viewer.window), VIEWER)
        shot = self.viewer.screenshot()
        inset = shot.inset()
        self.assertEqual(count(inset, is_black), 0)
        self.assertLess(count(inset, is_yellow), 400)
        # The window says why: one line above the help line.
        self.assertGreater(count(shot.region(*NOTICES), is_white), 20)


def main():
    global VIEWER, SAMPLE
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    VIEWER = os.path.abspath(sys.argv[1])
    SAMPLE = os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            print("missing %s (tools/install-deps.sh test installs it)" % tool, file=sys.stderr)
            return 1
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
