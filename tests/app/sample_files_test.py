#!/usr/bin/env python3
"""The committed samples are what their generators write: tools/make_camera_model.py and
tools/make_scene_model.py run into a temporary folder and every file compared byte for byte
with sample/ and sample/scene/; and the scene's checker image, decoded, is two colours with
a third marking its top-left square, the corner that shows the image's orientation.

Usage: sample_files_test.py SOURCE_FOLDER
"""

import filecmp
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SOURCE = None


def read_png_rows(path):
    """The rows of an 8-bit RGB PNG without interlacing or filters, as our writer makes."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert (depth, colour_type) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    raw = zlib.decompress(compressed)
    stride = 1 + 3 * width
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(row[0] == 0 for row in rows), "a filtered row"
    return [[tuple(row[1 + 3 * x:4 + 3 * x]) for x in range(width)] for row in rows]


class SampleFiles(unittest.TestCase):
    def test_the_committed_samples_are_what_the_generators_write(self):
        for script, folder, names in (
                ("make_camera_model.py", "sample", ["camera.obj", "camera.mtl"]),
                ("make_scene_model.py", os.path.join("sample", "scene"),
                 ["room.obj", "room.mtl", "checker.png"])):
            with self.subTest(script), tempfile.TemporaryDirectory() as written:
                subprocess.run([sys.executable, os.path.join(SOURCE, "tools", script), written],
                               check=True, stdout=subprocess.DEVNULL)
                self.assertEqual(sorted(os.listdir(written)), sorted(names))
                for name in names:
                    self.assertTrue(filecmp.cmp(os.path.join(written, name),
                                                os.path.join(SOURCE, folder, name),
                                                shallow=False), name + " differs")

    def test_the_checker_has_two_colours_and_a_marked_top_left_square(self):
        rows = read_png_rows(os.path.join(SOURCE, "sample", "scene", "checker.png"))
        square = len(rows) // 8
        self.assertEqual((len(rows), len(rows[0])), (8 * square, 8 * square))

        def colour_of(i, j):
            pixels = {rows[y][x] for y in range(j * square, (j + 1) * square)
                      for x in range(i * square, (i + 1) * square)}
            self.assertEqual(len(pixels), 1, "square %d, %d is not one colour" % (i, j))
            return pixels.pop()

        colours = {(i, j): colour_of(i, j) for i in range(8) for j in range(8)}
        mark = colours.pop((0, 0))
        by_parity = [{c for (i, j), c in colours.items() if (i + j) % 2 == parity}
                     for parity in (0, 1)]
        self.assertEqual([len(by_parity[0]), len(by_parity[1])], [1, 1])
        self.assertEqual(len(by_parity[0] | by_parity[1] | {mark}), 3)

def main():
    global SOURCE
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    SOURCE = os.path.abspath(sys.argv.pop())
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
