#!/usr/bin/env python3
"""Takes the README's screenshots of the viewer: runs it on the sample model in a virtual
display (Xvfb, Mesa's software renderer), turns the camera a little with the pointer, and
writes the window's 1200 by 800 pixels as a PNG. With --scene, the sample figure in that
scene (the README's second screenshot is of sample/scene/room.obj).

Usage: tools/take_screenshot.py [--scene SCENE.obj] [VIEWER] [OUTPUT]
       defaults: build/release/app/viewer (tools/viewer.sh builds it), docs/screenshot.png,
       with a scene docs/screenshot-scene.png
Needs the Debian packages xvfb, xdotool and x11-apps (xwd).
"""

import os
import subprocess
import sys
import time

from png_writer import write_png

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import screen  # noqa: E402
from xvfb import VirtualDisplay  # noqa: E402

WINDOW = (100, 100, 1200, 800)  # where the viewer puts itself on a display with no manager
KEYS = [("plus", 25), ("Right", 8), ("Up", 3)]
# In a scene the camera starts in front of it: a little turn and a few steps into it.
SCENE_POINTER = (640, 380)
SCENE_KEYS = [("plus", 20)]


def main():
    arguments = sys.argv[1:]
    scene = None
    if arguments[:1] == ["--scene"] and len(arguments) > 1:
        scene = os.path.abspath(arguments[1])
        arguments = arguments[2:]
    viewer = os.path.abspath(arguments[0] if arguments
                             else os.path.join(ROOT, "build", "release", "app", "viewer"))
    default_output = "screenshot-scene.png" if scene else "screenshot.png"
    output = arguments[1] if len(arguments) > 1 else os.path.join(ROOT, "docs", default_output)
    if not os.access(viewer, os.X_OK):
        print("no viewer at %s: build it first (tools/viewer.sh)" % viewer, file=sys.stderr)
        return 1
    with VirtualDisplay(1600, 1000) as display:
        env = display.environment()
        process = subprocess.Popen([viewer] + (["--scene", scene] if scene else []),
                                   cwd=os.path.join(ROOT, "sample"), env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            left, top, width, height = WINDOW
            # A little to the right of and above the centre: the view turns right and up,
            # and the camera in the inset turns with it. Then the keys move it a little
            # forward and up, toward the middle of the inset.
            pointer = SCENE_POINTER if scene else (760, 330)
            subprocess.run(["xdotool", "mousemove", str(left + pointer[0]), str(top + pointer[1])],
                           env=env, check=True)
            for key, times in SCENE_KEYS if scene else KEYS:
                subprocess.run(["xdotool", "key", "--repeat", str(times), "--delay", "20", key],
                               env=env, check=True)
            time.sleep(1)
            shot = screen.take(env)
        finally:
            process.kill()
            process.wait()
    rows = []
    for y in range(top, top + height):
        row = bytearray()
        for x in range(left, left + width):
            row.extend(shot.pixel(x, y))
        rows.append(bytes(row))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    write_png(output, width, height, rows)
    print("wrote %s" % output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
