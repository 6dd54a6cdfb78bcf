#!/usr/bin/env python3
"""The objmodel tool as its users run it: every case starts the real program on real files
in a temporary folder and checks its exit status, standard output, standard error and the
files it leaves behind.

Usage: cli_test.py --tool OBJMODEL --source SOURCE_DIR [--startup-check STARTUP_CHECK]
       [unittest arguments]
"""
import argparse
import json
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = None
SOURCE = None
STARTUP_CHECK = None

# Two triangles folded 20 degrees along their shared edge (2-3), positions only: smoothing
# at 30 degrees joins the shared corners, at 10 degrees keeps them apart.
FOLDED = """v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0.36397
f 1 2 3
f 2 4 3
"""

# One triangle with a normal, for where transforms send positions and normals.
TRIANGLE = """v 0 0 0
v 1 0 0
v 0 1 0
vn 0 0 1
f 1//1 2//1 3//1
"""

# A closed cube of twelve triangles wound outwards, with one material: twelve edges at
# 90 degrees and six face diagonals at 0.
CUBE = """mtllib cube.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
g box
usemtl red
f 1 4 3
f 1 3 2
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 2 3 7
f 2 7 6
f 3 4 8
f 3 8 7
f 4 1 5
f 4 5 8
"""
CUBE_MTL = """newmtl red
Ka 0.1 0.2 0.3
Kd 0.8 0 0
Ks 0.5 0.5 0.5
Ns 96.078431
d 0.5
map_Kd textures/red brick.png
"""

# Same data through different reference texts: the reader keeps six vertices, welding
# merges them to four.
DUPLICATED = """v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
vn 0 0 1
f 1//1 2//1 3//1
f -2//-1 -3//-1 4//1
"""


def grid(cells):
    """A flat grid of cells x cells quads as triangles, big enough to outgrow small limits."""
    lines = ["v %d %d 0" % (x, y) for y in range(cells + 1) for x in range(cells + 1)]
    lines.append("vn 0 0 1")
    for y in range(cells):
        for x in range(cells):
            a = y * (cells + 1) + x + 1
            b, c, d = a + 1, a + cells + 2, a + cells + 1
            lines.append("f %d//1 %d//1 %d//1" % (a, b, c))
            lines.append("f %d//1 %d//1 %d//1" % (a, c, d))
    return "\n".join(lines) + "\n"


def run(*arguments, cwd=None, limit_file_bytes=None, stdout=subprocess.PIPE):
    """Runs the tool; returns (status, stdout, stderr) with the streams as text."""
    def limit():
        # A full disk: writes past the limit fail with EFBIG instead of killing the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_bytes, limit_file_bytes))

    result = subprocess.run([TOOL] + [str(a) for a in arguments], cwd=cwd, stdout=stdout,
                            stderr=subprocess.PIPE,
                            preexec_fn=limit if limit_file_bytes is not None else None,
                            timeout=60)
    decode = lambda data: data.decode("utf-8", "replace") if data is not None else ""
    return result.returncode, decode(result.stdout), decode(result.stderr)


def parse_summary(text):
    """The model summary's text as a dict: counts, box text, groups and materials."""
    lines = text.split("\n")
    summary = {"groups": [], "materials": []}
    labels = {"Triangle Count: ": "triangleCount", "   Index Count: ": "indexCount",
              "   Group Count: ": "groupCount", "Material Count: ": "materialCount",
              "  Vertex Count: ": "vertexCount", "  Normal Count: ": "normalCount",
              "TexCoord Count: ": "texCoordCount"}
    group_labels = {"    Group Name: ": "name", " Material Name: ": "material",
                    "   Index Count: ": "indexCount", "  Index Offset: ": "indexOffset"}
    material_labels = {"     Name: ": "name", "  Texture: ": "texture", "  Ambient: ": "ambient",
                       "  Diffuse: ": "diffuse", " Specular: ": "specular",
                       "Shininess: ": "shininess"}
    block = None
    for line in lines[1:]:
        if line.startswith("[Group "):
            block = {}
            summary["groups"].append(block)
            table = group_labels
            continue
        if line.startswith("[Material "):
            block = {}
            summary["materials"].append(block)
            table = material_labels
            continue
        if block is None:
            if line.startswith("  Bounding Box: "):
                summary["box"] = line[len("  Bounding Box: "):]
            for label, key in labels.items():
                if line.startswith(label):
                    summary[key] = int(line[len(label):])
            continue
        for label, key in table.items():
            if line.startswith(label):
                block[key] = line[len(label):]
                break
    return summary


def edge_counts(text):
    """The three counts the viewer prints after the summary."""
    found = re.search(r"triangles: (\d+)\nEdge Count: (\d+)\nHard Edges Count: (\d+)\n\Z", text)
    assert found, "no edge counts at the end of:\n" + text
    return tuple(int(n) for n in found.groups())


def as_float(value):
    """A JSON number as the single-precision float it was written from."""
    return struct.unpack("f", struct.pack("f", value))[0]


def c_general(value):
    """A float as an output stream prints it by default (%g, 6 significant digits)."""
    return "%g" % as_float(value)


class Folder(unittest.TestCase):
    """Each test gets a temporary folder of its own."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="objmodel-cli-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, text):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def snapshot(self):
        """Every file of the folder with its bytes (links by what they point to)."""
        files = {}
        for root, _, names in os.walk(self.folder):
            for name in names:
                path = os.path.join(root, name)
                relative = os.path.relpath(path, self.folder)
                if os.path.islink(path):
                    files[relative] = "-> " + os.readlink(path)
                else:
                    with open(path, "rb") as f:
                        files[relative] = f.read()
        return files

    def info_json(self, path, *options):
        status, out, err = run("info", path, "--json", *options)
        self.assertEqual(status, 0, err)
        return json.loads(out)


class CommandLine(Folder):
    def test_help_and_version_go_to_standard_output_and_succeed(self):
        for arguments, expected in [(["--help"], "Usage: objmodel"),
                                    (["-h"], "Usage: objmodel"),
                                    (["info", "--help"], "Usage: objmodel info"),
                                    (["check", "--help"], "Usage: objmodel check"),
                                    (["convert", "--help"], "Usage: objmodel convert")]:
            with self.subTest(arguments=arguments):
                status, out, err = run(*arguments)
                self.assertEqual((status, err), (0, ""))
                self.assertIn(expected, out)
        status, out, err = run("--help")
        for command in ("info", "check", "convert"):
            self.assertIn(command, out)
        status, out, err = run("--version")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^objmodel \d+\.\d+\.\d+\n$")

    def test_help_and_version_that_cannot_be_written_fail(self):
        for arguments in (["--help"], ["convert", "--help"], ["--version"]):
            with self.subTest(arguments=arguments), open("/dev/full", "wb") as full:
                status, _, err = run(*arguments, stdout=full)
                self.assertEqual((status, err),
                                 (1, "objmodel: Failed to write to standard output.\n"))

    def test_usage_errors_exit_2_with_a_message_and_write_nothing(self):
        model = self.write("in.obj", TRIANGLE)
        out = self.path("out.obj")
        cases = [
            ("no command", []),
            ("unknown command", ["show", model]),
            ("unknown option", ["info", model, "--colour"]),
            ("info without a file", ["info"]),
            ("info with two files", ["info", model, model]),
            ("angle not a number", ["info", model, "--angle", "steep"]),
            ("angle NaN", ["info", model, "--angle", "nan"]),
            ("angle above 180", ["info", model, "--angle", "181"]),
            ("angle negative", ["info", model, "--angle", "-1"]),
            ("check without files", ["check"]),
            ("convert without OUT", ["convert", model]),
            ("smooth without an angle", ["convert", model, out, "--smooth"]),
            ("smooth infinite", ["convert", model, out, "--smooth", "inf"]),
            ("translate with two numbers", ["convert", model, out, "--translate", "1", "2"]),
            ("translate beyond a float", ["convert", model, out, "--translate", "1e39", "0",
                                          "0"]),
            ("rotate about w", ["convert", model, out, "--rotate", "w", "90"]),
            ("rotate without an angle", ["convert", model, out, "--rotate", "x"]),
            ("rotate by NaN", ["convert", model, out, "--rotate", "x", "nan"]),
            ("scale 0", ["convert", model, out, "--scale", "0"]),
            ("scale smaller than a float", ["convert", model, out, "--scale", "1e-50"]),
            ("scale not a number", ["convert", model, out, "--scale", "twice"]),
        ]
        for what, arguments in cases:
            with self.subTest(what):
                status, stdout, stderr = run(*arguments)
                self.assertEqual(status, 2, stderr)
                self.assertEqual(stdout, "")
                self.assertTrue(stderr.startswith("objmodel: "), stderr)
                self.assertIn("--help", stderr)
                self.assertFalse(os.path.exists(out))

    def test_control_characters_in_arguments_do_not_reach_the_terminal(self):
        status, _, err = run("info", "--angle", "\x1b[2J")
        self.assertEqual(status, 2)
        self.assertNotIn("\x1b", err)
        self.assertIn("\\x1b[2J", err)

    def test_negative_numbers_are_values_not_options(self):
        model = self.write("in.obj", TRIANGLE)
        status, _, err = run("convert", model, self.path("out.obj"), "--translate", "-1", "-2",
                             "-3", "--rotate", "z", "-90", "--scale", "-2")
        self.assertEqual(status, 0, err)


class Info(Folder):
    def test_prints_the_summary_and_edge_counts_exactly(self):
        self.write("cube.mtl", CUBE_MTL)
        model = self.write("cube.obj", CUBE)
        status, out, err = run("info", model)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, """===== ObjModel =====
Triangle Count: 12
   Index Count: 36
  Bounding Box: (0.000, 0.000, 0.000) - (1.000, 1.000, 1.000)
   Group Count: 1
Material Count: 1
  Vertex Count: 8
  Normal Count: 8
TexCoord Count: 0

[Group 0]
    Group Name: box
 Material Name: red
   Index Count: 36
  Index Offset: 0

[Material 0]
     Name: red
  Texture: textures/red brick.png
  Ambient: (0.1, 0.2, 0.3, 0.5)
  Diffuse: (0.8, 0, 0, 0.5)
 Specular: (0.5, 0.5, 0.5, 0.5)
Shininess: 96.0784

triangles: 12
Edge Count: 18
Hard Edges Count: 12
""")

    def test_repeats_the_viewers_console_output(self):
        if STARTUP_CHECK is None:
            self.skipTest("built without the viewer")
        sample = os.path.join(SOURCE, "sample")
        viewer = subprocess.run([STARTUP_CHECK, sample], stdout=subprocess.PIPE, text=True)
        status, out, err = run("info", os.path.join(sample, "camera.obj"))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, viewer.stdout)

    def test_angle_sets_the_hard_edge_threshold(self):
        model = self.write("cube.obj", CUBE)
        for options, hard in [([], 12), (["--angle", "90"], 12), (["--angle", "90.1"], 12),
                              (["--angle", "90.2"], 0), (["--angle", "0"], 18),
                              (["--angle", "180"], 0)]:
            with self.subTest(options=options):
                status, out, _ = run("info", model, *options)
                self.assertEqual(status, 0)
                self.assertEqual(edge_counts(out), (12, 18, hard))
                self.assertEqual(self.info_json(model, *options)["edges"]["hardEdges"], hard)

    def test_missing_broken_and_unreadable_files_exit_1_with_the_readers_message(self):
        broken = self.write("broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n")
        os.mkdir(self.path("folder.obj"))
        for what, path, message in [
                ("missing", self.path("none.obj"),
                 "objmodel: Failed to open a OBJ file to read: " + self.path("none.obj")),
                ("index past the positions", broken, "broken.obj line 5: 9"),
                ("a folder", self.path("folder.obj"), "Failed to open a OBJ file to read")]:
            for options in ([], ["--json"]):
                with self.subTest(what, options=options):
                    status, out, err = run("info", path, *options)
                    self.assertEqual(status, 1)
                    self.assertEqual(out, "")
                    self.assertIn(message, err)
                    self.assertTrue(err.startswith("objmodel: "))
                    self.assertEqual(err.count("\n"), 1)

    def test_a_missing_library_is_a_warning(self):
        model = self.write("cube.obj", CUBE)  # no cube.mtl beside it
        status, out, err = run("info", model)
        self.assertEqual(status, 0)
        self.assertEqual(err, "objmodel: warning: Failed to open a MTL file to read: %s\n"
                         "objmodel: warning: Undefined material in cube.obj: red\n"
                         % self.path("cube.mtl"))
        self.assertIn("Material Count: 0\n", out)
        document = self.info_json(model)
        self.assertEqual(document["warnings"],
                         ["Failed to open a MTL file to read: " + self.path("cube.mtl"),
                          "Undefined material in cube.obj: red"])

    def test_a_failed_standard_output_is_an_error(self):
        model = self.write("cube.obj", CUBE)
        for options in ([], ["--json"]):
            with self.subTest(options=options), open("/dev/full", "wb") as full:
                status, _, err = run("info", model, *options, stdout=full)
                self.assertEqual(status, 1)
                self.assertIn("objmodel: Failed to write to standard output", err)


class InfoJson(Folder):
    def check_against_summary(self, path):
        """info --json holds the same facts as the summary and the edge lines of info."""
        status, text, _ = run("info", path)
        self.assertEqual(status, 0)
        summary = parse_summary(text)
        document = self.info_json(path)
        for key in ("triangleCount", "indexCount", "groupCount", "materialCount",
                    "vertexCount", "normalCount", "texCoordCount"):
            self.assertEqual(document[key], summary[key], key)
        self.assertEqual(len(document["groups"]), summary["groupCount"])
        self.assertEqual(len(document["materials"]), summary["materialCount"])

        # The box to 3 decimals; JSON has no infinity or NaN, they come as null.
        def fixed(value):
            return r"(-?inf|-?nan)" if value is None else re.escape("%.3f" % as_float(value))
        box = document["boundingBox"]
        if box is None:  # no vertices: the summary prints the reader's start values
            self.assertEqual(document["vertexCount"], 0)
        else:
            self.assertRegex(summary["box"], "^\\(%s\\) - \\(%s\\)$" % (
                ", ".join(fixed(v) for v in box["min"]),
                ", ".join(fixed(v) for v in box["max"])))

        for group, printed in zip(document["groups"], summary["groups"]):
            self.assertEqual(
                (group["name"], group["material"], str(group["indexCount"]),
                 str(group["indexOffset"])),
                (printed["name"], printed["material"], printed["indexCount"],
                 printed["indexOffset"]))
        for material, printed in zip(document["materials"], summary["materials"]):
            self.assertEqual((material["name"], material["texture"]),
                             (printed["name"], printed["texture"]))
            for colour in ("ambient", "diffuse", "specular"):
                self.assertEqual(len(material[colour]), 4)
                self.assertEqual(printed[colour],
                                 "(%s)" % ", ".join(c_general(v) for v in material[colour]))
            self.assertEqual(printed["shininess"], c_general(material["shininess"]))

        edges = document["edges"]
        self.assertEqual(edge_counts(text),
                         (edges["triangles"], edges["edges"], edges["hardEdges"]))
        self.assertEqual(edges["hardEdgeDegrees"], 70)
        return document

    def test_matches_the_summary_on_exported_and_shipped_models(self):
        for path in (os.path.join(SOURCE, "sample", "camera.obj"),
                     os.path.join(SOURCE, "tests", "fixtures", "exported_cube.obj"),
                     os.path.join(SOURCE, "tests", "fixtures", "exported_polygons.obj"),
                     os.path.join(SOURCE, "tests", "hostile", "nan_and_infinite.obj"),
                     os.path.join(SOURCE, "tests", "hostile", "empty.obj")):
            with self.subTest(path=os.path.basename(path)):
                self.check_against_summary(path)

    def test_a_model_without_vertices_has_no_box_and_a_warning(self):
        for name, text in [("points.obj", "v 1 2 3\n"), ("lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n"),
                           ("empty.obj", "")]:
            with self.subTest(name):
                path = self.write(name, text)
                document = self.check_against_summary(path)
                self.assertIsNone(document["boundingBox"])
                self.assertEqual(document["groups"], [])
                self.assertEqual(document["warnings"], ["No triangles in " + name])
                # The summary itself stays as the viewer prints it; the warning goes to
                # standard error.
                status, out, err = run("info", path)
                self.assertEqual(status, 0)
                self.assertIn("  Bounding Box: (340282346638528859811704183484516925440.000", out)
                self.assertEqual(err, "objmodel: warning: No triangles in %s\n" % name)

    def test_names_with_quotes_backslashes_controls_and_utf8_stay_valid_json(self):
        self.write("names.mtl", 'newmtl say"hi"\nnewmtl back\\slash\nmap_Kd caf\u00e9.png\n')
        model = self.write("names.obj", "mtllib names.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                           'g a"b\\c\td\x01\nusemtl say"hi"\nf 1 2 3\n'
                           "g \u00e9t\u00e9_\U0001F600\nusemtl back\\slash\nf 1 2 3\n")
        document = self.check_against_summary(model)
        self.assertEqual([g["name"] for g in document["groups"]],
                         ['a"b\\c\td\x01', "\u00e9t\u00e9_\U0001F600"])
        self.assertEqual([m["name"] for m in document["materials"]],
                         ['say"hi"', "back\\slash"])
        self.assertEqual(document["materials"][1]["texture"], "caf\u00e9.png")

    def test_bytes_that_are_not_utf8_become_replacement_characters(self):
        model = self.write("latin1.obj", b"v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                           b"g caf\xe9_\xc0\x80_\xed\xa0\x80_\xf4\x90\x80\x80_\xe2\x82\nf 1 2 3\n")
        status, out, _ = run("info", model, "--json")
        self.assertEqual(status, 0)
        name = json.loads(out)["groups"][0]["name"]
        # Latin-1, an overlong NUL, a surrogate, past U+10FFFF, cut short: a U+FFFD a byte.
        self.assertEqual(name, "caf\ufffd_\ufffd\ufffd_\ufffd\ufffd\ufffd_"
                         "\ufffd\ufffd\ufffd\ufffd_\ufffd\ufffd")


class Check(Folder):
    def test_one_line_per_file_and_status_0_when_every_file_reads(self):
        self.write("cube.mtl", CUBE_MTL)
        paths = [self.write("cube.obj", CUBE), self.write("triangle.obj", TRIANGLE)]
        status, out, err = run("check", *paths)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            paths[0] + ": triangles 12, vertices 8, groups 1, materials 1",
            paths[1] + ": triangles 1, vertices 3, groups 1, materials 0"])
        # Quiet: only what fails is printed.
        self.assertEqual(run("check", "--quiet", *paths), (0, "", ""))

    def test_a_file_that_holds_no_triangles_fails(self):
        good = self.write("triangle.obj", TRIANGLE)
        cases = {
            "empty.obj": b"",
            "points.obj": b"v 0 0 0\nv 1 0 0\nv 0 1 0\n",
            "lines.obj": b"v 0 0 0\nv 1 0 0\nl 1 2\n",
            "utf16.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n".encode("utf-16"),
        }
        paths = [self.write(name, data) for name, data in cases.items()]
        for options in ([], ["--quiet"], ["--strict"]):
            with self.subTest(options=options):
                status, out, err = run("check", *options, good, *paths)
                self.assertEqual(status, 1)
                self.assertEqual(out, "" if options == ["--quiet"] else
                                 good + ": triangles 1, vertices 3, groups 1, materials 0\n")
                self.assertEqual(err.splitlines(),
                                 ["%s: error: No triangles in %s" % (path, name)
                                  for path, name in zip(paths, cases)])

    def test_a_failed_file_gets_the_readers_message_and_status_1(self):
        good = self.write("good.obj", TRIANGLE)
        broken = self.write("broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/1/1/1\n")
        missing = self.path("missing.obj")
        status, out, err = run("check", good, broken, missing, good)
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), [good + ": triangles 1, vertices 3, groups 1, "
                                            "materials 0"] * 2)
        self.assertEqual(err.splitlines(), [
            broken + ": error: Invalid face reference in broken.obj line 4: 3/1/1/1",
            missing + ": error: Failed to open a OBJ file to read: " + missing +
            ": No such file or directory"])

    def test_a_warning_fails_only_with_strict(self):
        model = self.write("cube.obj", CUBE)
        warning = ("Failed to open a MTL file to read: " + self.path("cube.mtl") +
                   "; Undefined material in cube.obj: red")
        status, out, err = run("check", model)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "%s: triangles 12, vertices 8, groups 1, materials 0 "
                         "(warning: %s)\n" % (model, warning))
        status, out, err = run("check", "--strict", model)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "%s: error: %s\n" % (model, warning))

    def test_control_characters_in_names_keep_one_line_per_file(self):
        missing = self.path("two\nlines\x1b[31m.obj")
        status, out, err = run("check", missing)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.count("\n"), 1)
        self.assertNotIn("\x1b", err)
        self.assertIn("two\\nlines\\x1b[31m.obj: error:", err)


class Convert(Folder):
    def convert(self, source_text, *options, texcoords_name=None):
        """Converts a model written from source_text; returns the output's info document."""
        source = self.write("in.obj", source_text)
        out = self.path("out.obj")
        status, stdout, err = run("convert", source, out, *options)
        self.assertEqual((status, stdout, err), (0, "", ""))
        return self.info_json(out)

    def assertClose(self, actual, expected):
        self.assertEqual(len(actual), len(expected))
        for a, e in zip(actual, expected):
            self.assertAlmostEqual(a, e, places=5, msg="%s != %s" % (actual, expected))

    def test_a_plain_conversion_keeps_geometry_groups_and_materials(self):
        source = os.path.join(SOURCE, "tests", "fixtures", "exported_cube.obj")
        shutil.copy(source, self.path("in.obj"))
        shutil.copy(source[:-4] + ".mtl", self.path("exported_cube.mtl"))
        before = self.info_json(self.path("in.obj"))
        status, _, err = run("convert", self.path("in.obj"), self.path("out.obj"))
        self.assertEqual((status, err), (0, ""))
        after = self.info_json(self.path("out.obj"))
        self.assertEqual(after["warnings"], [])
        for key in ("triangleCount", "indexCount", "groupCount", "materialCount",
                    "vertexCount", "boundingBox", "groups", "edges"):
            self.assertEqual(after[key], before[key], key)
        self.assertEqual(after["texCoordCount"], after["vertexCount"])  # kept, as IN has them
        for material, original in zip(after["materials"], before["materials"]):
            # Alpha is not written; colours and shininess are, to six digits.
            for colour in ("ambient", "diffuse", "specular"):
                self.assertClose(material[colour][:3], original[colour][:3])
            self.assertEqual((material["name"], material["texture"], material["shininess"]),
                             (original["name"], original["texture"], original["shininess"]))
        self.assertTrue(os.path.isfile(self.path("out.mtl")))

    def test_texcoords_are_kept_unless_dropped(self):
        source = os.path.join(SOURCE, "tests", "fixtures", "exported_cube.obj")
        shutil.copy(source[:-4] + ".mtl", self.path("exported_cube.mtl"))
        with open(source) as f:
            text = f.read()
        for options in ([], ["--texcoords"]):
            with self.subTest(options=options):
                document = self.convert(text, *options)
                self.assertEqual(document["texCoordCount"], document["vertexCount"])
                self.assertIn(b"\nvt 0.625 0.5\n", self.read("out.obj"))
        self.assertEqual(self.convert(text, "--no-texcoords")["texCoordCount"], 0)
        self.assertNotIn(b"\nvt ", self.read("out.obj"))
        # Without texture coordinates in IN there are none to keep.
        self.assertEqual(self.convert(TRIANGLE)["texCoordCount"], 0)

    def test_weld_merges_vertices_with_equal_data(self):
        self.assertEqual(self.info_json(self.write("dup.obj", DUPLICATED))["vertexCount"], 6)
        for options, vertices in [([], 6), (["--weld"], 4)]:
            with self.subTest(options=options):
                document = self.convert(DUPLICATED, *options)
                self.assertIn(b"#   Vertex Count: %d\n" % vertices, self.read("out.obj"))
                self.assertEqual(document["triangleCount"], 2)
                self.assertEqual(document["boundingBox"], {"min": [0, 0, 0], "max": [1, 1, 0]})

    def test_smooth_joins_faces_within_the_angle_in_the_order_given(self):
        for options, vertices, normal_lines in [
                ([], 4, 2), (["--smooth", "30"], 4, 3), (["--smooth", "10"], 6, 2),
                (["--smooth", "10", "--smooth", "30"], 4, 3),
                (["--smooth", "30", "--smooth", "10"], 6, 2),
                (["--smooth", "30", "--weld"], 4, 3)]:
            with self.subTest(options=options):
                document = self.convert(FOLDED, *options)
                self.assertEqual(document["vertexCount"], vertices)
                self.assertEqual(self.read("out.obj").count(b"\nvn "), normal_lines)

    def test_transforms_apply_in_the_order_given(self):
        for options, low, high in [
                (["--translate", "1", "0", "0"], [1, 0, 0], [2, 1, 0]),
                (["--scale", "2"], [0, 0, 0], [2, 2, 0]),
                (["--rotate", "x", "90"], [0, 0, 0], [1, 0, 1]),
                (["--rotate", "y", "90"], [0, 0, -1], [0, 1, 0]),
                (["--rotate", "z", "90"], [-1, 0, 0], [0, 1, 0]),
                (["--translate", "1", "0", "0", "--rotate", "z", "90"], [-1, 1, 0], [0, 2, 0]),
                (["--rotate", "z", "90", "--translate", "1", "0", "0"], [0, 0, 0], [1, 1, 0]),
                (["--scale", "2", "--translate", "1", "1", "1"], [1, 1, 1], [3, 3, 1]),
                (["--translate", "1", "1", "1", "--scale", "2"], [2, 2, 2], [4, 4, 2])]:
            with self.subTest(options=options):
                box = self.convert(TRIANGLE, *options)["boundingBox"]
                self.assertClose(box["min"], low)
                self.assertClose(box["max"], high)

    def test_rotations_turn_the_normals_with_the_positions(self):
        for axis, normal in [("x", [0, -1, 0]), ("y", [1, 0, 0]), ("z", [0, 0, 1])]:
            with self.subTest(axis=axis):
                self.convert(TRIANGLE, "--rotate", axis, "90", "--translate", "5", "5", "5")
                lines = [l for l in self.read("out.obj").decode().splitlines()
                         if l.startswith("vn ")]
                self.assertEqual(len(lines), 1)
                self.assertClose([float(v) for v in lines[0].split()[1:]], normal)

    def test_extreme_scales_keep_unit_normals(self):
        def normal_lines(*options):
            self.convert(TRIANGLE, *options, "--rotate", "x", "90")
            return [l for l in self.read("out.obj").decode().splitlines() if l.startswith("vn ")]
        turned = normal_lines()
        self.assertEqual(turned, ["vn 0 -1 -1.62921e-07"])
        # A uniform scale leaves them as they are, a negative one turns them over; at the
        # smallest float the turned block's smallest entries vanish, not the normal.
        for scale, expected in [("2e19", turned), ("1e-21", turned), ("1e-23", turned),
                                ("-3e38", ["vn 0 1 1.62921e-07"]), ("1e-45", ["vn 0 -1 0"])]:
            with self.subTest(scale=scale):
                self.assertEqual(normal_lines("--scale", scale), expected)

    def test_a_transform_beyond_the_float_range_writes_nothing(self):
        source = self.write("in.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n")
        self.write("out.obj", "old")
        before = self.snapshot()
        status, out, err = run("convert", source, self.path("out.obj"), "--scale", "3e38")
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "objmodel: The transform moves a position beyond the float range"
                              " in %s: 2 0 0\n" % self.path("out.obj"))
        self.assertEqual(self.snapshot(), before)

    def test_an_output_whose_library_line_would_not_read_back_is_refused(self):
        source = self.write("in.obj", CUBE)
        self.write("cube.mtl", CUBE_MTL)
        before = self.snapshot()
        status, out, err = run("convert", source, " sp.obj", cwd=self.folder)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "objmodel: The file name begins with white space, which its "
                              "mtllib line would drop:  sp.obj\n")
        self.assertEqual(self.snapshot(), before)

    def test_a_file_that_cannot_be_read_writes_nothing(self):
        self.write("broken.obj", "v 0 0 0\nf 1 2 3\n")
        for name in ("broken.obj", "missing.obj"):
            with self.subTest(name=name):
                before = self.snapshot()
                status, out, err = run("convert", self.path(name), self.path("out.obj"))
                self.assertEqual((status, out), (1, ""))
                self.assertTrue(err.startswith("objmodel: "), err)
                self.assertEqual(self.snapshot(), before)


class Refusals(Folder):
    """Nothing is written when OUT or its library would replace IN or one of IN's
    libraries, however the path is spelled or linked."""

    def setUp(self):
        super().setUp()
        self.write("cube.obj", CUBE)
        self.write("cube.mtl", CUBE_MTL)
        self.write("other.mtl", "newmtl blue\nKd 0 0 1\n")
        self.write("two.obj", "mtllib other.mtl\nmtllib cube.mtl\n" + CUBE)
        os.mkdir(self.path("elsewhere"))

    def assertRefused(self, source, out, what):
        before = self.snapshot()
        status, stdout, err = run("convert", source, out, cwd=self.folder)
        self.assertEqual((status, stdout), (1, ""), err)
        self.assertIn(what, err)
        self.assertIn("nothing was written", err)
        self.assertEqual(self.snapshot(), before)

    def test_refuses_to_replace_the_input(self):
        os.link(self.path("cube.obj"), self.path("elsewhere/hard.obj"))
        os.symlink(self.path("cube.obj"), self.path("elsewhere/soft.obj"))
        for out in ("cube.obj", "./cube.obj", self.path("cube.obj"), "elsewhere/../cube.obj",
                    "elsewhere/hard.obj", "elsewhere/soft.obj"):
            with self.subTest(out=out):
                self.assertRefused("cube.obj", out, "would replace the input file")

    def test_refuses_an_output_library_that_is_the_input(self):
        self.write("model.mtl", TRIANGLE)  # an OBJ file named like a library
        os.link(self.path("cube.obj"), self.path("elsewhere/linked.mtl"))
        for source, out in [("model.mtl", "model.obj"), ("model.mtl", "model"),
                            ("cube.obj", "elsewhere/linked.obj")]:
            with self.subTest(source=source, out=out):
                self.assertRefused(source, out,
                                   "The output's material library %s would replace the input "
                                   "file" % (out.rsplit(".", 1)[0] + ".mtl"
                                             if "." in out else out + ".mtl"))

    def test_refuses_to_replace_a_library_the_input_names(self):
        os.symlink(self.path("cube.mtl"), self.path("elsewhere/cube.mtl"))
        os.link(self.path("other.mtl"), self.path("elsewhere/hard.mtl"))
        # A "." in a folder's name is no extension: dotted.d/x writes dotted.d/x.mtl.
        os.mkdir(self.path("dotted.d"))
        os.symlink(self.path("cube.mtl"), self.path("dotted.d/x.mtl"))
        for source, out in [("cube.obj", "cube.x"), ("cube.obj", "elsewhere/cube.obj"),
                            ("cube.obj", "dotted.d/x"),
                            ("two.obj", "other.obj"), ("two.obj", "cube.obj2"),
                            ("two.obj", "elsewhere/hard.obj")]:
            with self.subTest(source=source, out=out):
                self.assertRefused(source, out, "would replace a material library of the "
                                   "input")
        # OUT itself on one of the input's libraries.
        self.assertRefused("two.obj", "other.mtl", "The output file other.mtl would replace")

    def test_refuses_to_create_a_library_the_input_names_through_a_dangling_link(self):
        # dang.mtl leads (through chain.mtl, and from another folder) to nowhere.mtl, which
        # does not exist: written, it would become the input's library.
        os.symlink("chain.mtl", self.path("dang.mtl"))
        os.symlink("elsewhere/../nowhere.mtl", self.path("chain.mtl"))
        self.write("dang.obj", "mtllib dang.mtl\n" + CUBE)
        for out in ("nowhere.obj", "chain.obj", "dang.obj2", "elsewhere/../nowhere.x"):
            with self.subTest(out=out):
                self.assertRefused("dang.obj", out, "would replace a material library of "
                                   "the input")
        # A dangling link of OUT's own is replaced by the file, not followed.
        os.symlink("nowhere.mtl", self.path("elsewhere/out.mtl"))
        status, _, err = run("convert", "dang.obj", "elsewhere/out.obj", cwd=self.folder)
        self.assertEqual((status, err), (0, "objmodel: warning: Failed to open a MTL file to "
                                            "read: dang.mtl\n"))
        self.assertFalse(os.path.islink(self.path("elsewhere/out.mtl")))
        self.assertFalse(os.path.exists(self.path("nowhere.mtl")))

    def test_finds_libraries_named_anywhere_in_a_big_file(self):
        # The input is looked through in pieces of 1 MiB: the "mtllib" line falls across
        # the first boundary in every way (after it, at its start, in the keyword, in the
        # name, before it).
        piece = 1 << 20
        for offset in (12, 10, 7, 3, -20):
            with self.subTest(offset=offset):
                comment = "#" * (piece - len("mtllib oth") + offset - 1) + "\n"
                self.write("far.obj", comment + "mtllib other.mtl\n" + CUBE)
                self.assertRefused("far.obj", "other.obj", "would replace a material library")

    def test_the_same_names_in_another_folder_are_not_refused(self):
        status, _, err = run("convert", "cube.obj", "elsewhere/cube.obj", cwd=self.folder)
        # elsewhere/cube.mtl is a new file here (no link), so nothing of the input is at risk.
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read("cube.mtl"), CUBE_MTL.encode())
        self.assertTrue(os.path.isfile(self.path("elsewhere/cube.obj")))


class FailedWrites(Folder):
    """A conversion that fails leaves no partial OUT and an existing OUT as it was."""

    def setUp(self):
        super().setUp()
        self.source = self.write("in.obj", grid(40))  # 3200 triangles, about 60 kB out
        self.old_obj = b"# the previous conversion\nv 0 0 0\n"
        self.old_mtl = b"# its library\nnewmtl old\n"

    def assertFailedAndUntouched(self, out, status, err, before):
        self.assertEqual(status, 1, err)
        self.assertTrue(err.startswith("objmodel: "), err)
        self.assertEqual(self.snapshot(), before)

    def test_a_full_disk_leaves_an_existing_output_as_it_was(self):
        for existing in (True, False):
            with self.subTest(existing=existing):
                for name in ("out.obj", "out.mtl"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                if existing:
                    self.write("out.obj", self.old_obj)
                    self.write("out.mtl", self.old_mtl)
                before = self.snapshot()
                status, _, err = run("convert", self.source, self.path("out.obj"),
                                     limit_file_bytes=16384)
                self.assertFailedAndUntouched("out.obj", status, err, before)
                self.assertIn("Failed to write", err)
        # The same conversion without the limit succeeds: the limit was the only obstacle.
        status, _, err = run("convert", self.source, self.path("out.obj"))
        self.assertEqual((status, err), (0, ""))

    def test_an_output_library_that_cannot_be_replaced_leaves_the_output(self):
        self.write("out.obj", self.old_obj)
        os.mkdir(self.path("out.mtl"))
        before = self.snapshot()
        status, _, err = run("convert", self.source, self.path("out.obj"))
        self.assertFailedAndUntouched("out.obj", status, err, before)
        self.assertIn("out.mtl", err)

    def test_devices_and_folders_are_not_outputs(self):
        os.mkdir(self.path("folder.obj"))
        for out in ("/dev/full", self.path("folder.obj")):
            with self.subTest(out=out):
                before = self.snapshot()
                status, _, err = run("convert", self.source, out)
                self.assertFailedAndUntouched(out, status, err, before)
        self.assertFalse(os.path.exists("/dev/full.mtl"))

    @unittest.skipIf(os.geteuid() == 0, "permissions do not stop root")
    def test_a_folder_without_write_permission(self):
        os.mkdir(self.path("locked"))
        self.write("locked/out.obj", self.old_obj)
        os.chmod(self.path("locked"), 0o555)
        self.addCleanup(os.chmod, self.path("locked"), 0o755)
        before = self.snapshot()
        status, _, err = run("convert", self.source, self.path("locked/out.obj"))
        self.assertFailedAndUntouched("locked/out.obj", status, err, before)


def run_piped(*arguments, stdin=b"", cwd=None):
    """Runs the tool with stdin (bytes, or a file object) as standard input; returns (status,
    stdout as bytes, stderr as text)."""
    result = subprocess.run([TOOL] + [str(a) for a in arguments], cwd=cwd,
                            input=stdin if isinstance(stdin, bytes) else None,
                            stdin=None if isinstance(stdin, bytes) else stdin,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


class Pipes(Folder):
    def test_convert_from_standard_input_to_standard_output(self):
        self.write("cube.mtl", CUBE_MTL)
        with open(self.write("cube.obj", CUBE), "rb") as f:
            cube = f.read()
        status, out, err = run_piped("convert", "-", "-", "--weld", stdin=cube, cwd=self.folder)
        self.assertEqual((status, err), (0, ""))
        text = out.decode()
        self.assertTrue(text.startswith("# Generated by ObjModel. -- "))
        # No library and no line naming one; the materials of IN, found in the working
        # folder, still name the groups.
        self.assertNotIn("mtllib", text)
        self.assertIn("\nusemtl red\n", text)
        self.assertEqual(text.count("\nf "), 12)
        self.assertEqual(sorted(os.listdir(self.folder)), ["cube.mtl", "cube.obj"])
        # What it wrote reads back as a model.
        status, again, err = run_piped("convert", "-", "-", stdin=out, cwd=self.folder)
        self.assertEqual((status, err), (0, "objmodel: warning: Undefined material in stdin: red\n"))
        self.assertEqual(again.decode().count("\nf "), 12)

    def test_mtl_names_where_the_library_of_standard_output_goes(self):
        self.write("cube.mtl", CUBE_MTL)
        status, out, err = run_piped("convert", "-", "-", "--mtl", self.path("lib/out.mtl"),
                                     stdin=CUBE.encode(), cwd=self.folder)
        self.assertEqual((status, out), (1, b""))  # its folder does not exist
        self.assertIn("Failed to open a mtl file to save: %s: No such file or directory"
                      % self.path("lib/out.mtl"), err)
        os.mkdir(self.path("lib"))
        status, out, err = run_piped("convert", "-", "-", "--mtl", self.path("lib/out.mtl"),
                                     stdin=CUBE.encode(), cwd=self.folder)
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\nmtllib out.mtl\n", out)
        self.assertIn(b"\nnewmtl red\n", self.read("lib/out.mtl"))
        # --mtl that would replace a library IN names is refused; --mtl with a file OUT is
        # a usage error.
        status, out, err = run_piped("convert", "-", "-", "--mtl", self.path("cube.mtl"),
                                     stdin=CUBE.encode(), cwd=self.folder)
        self.assertEqual((status, out), (1, b""))
        self.assertIn("would replace a material library of the input", err)
        status, _, err = run_piped("convert", "-", self.path("x.obj"), "--mtl",
                                   self.path("x2.mtl"), stdin=CUBE.encode())
        self.assertEqual(status, 2, err)

    def test_info_and_check_read_standard_input(self):
        status, out, err = run_piped("info", "-", "--json", stdin=TRIANGLE.encode())
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(json.loads(out)["triangleCount"], 1)
        status, out, err = run_piped("check", "-", stdin=b"v 0 0 0\nv 1 0 0\nf 1 2 3\n")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, "-: error: Face index out of range in stdin line 3: 3\n")

    def test_a_terminal_as_standard_input_is_a_usage_error(self):
        import pty
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        try:
            for arguments in (["info", "-"], ["check", "-"], ["convert", "-", "-"]):
                with self.subTest(arguments=arguments):
                    status, out, err = run_piped(*arguments, stdin=terminal)
                    self.assertEqual((status, out), (2, b""))
                    self.assertIn("Standard input is a terminal", err)
        finally:
            os.close(terminal)


class PipelineFeatures(Folder):
    def test_vertex_colours_are_counted_and_kept(self):
        source = self.write("in.obj", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n")
        self.assertEqual(self.info_json(source)["colorCount"], 3)
        self.assertNotIn("colorCount", self.info_json(self.write("plain.obj", TRIANGLE)))
        status, _, err = run("convert", source, self.path("out.obj"))
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\nv 1 0 0 0 1 0\n", self.read("out.obj"))

    def test_exact_writes_numbers_that_read_back_as_the_same_floats(self):
        source = self.write("in.obj", "v 0.1 1.0000001 123456.79\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
        status, _, err = run("convert", source, self.path("six.obj"))
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\nv 0.1 1 123457\n", self.read("six.obj"))
        status, _, err = run("convert", source, self.path("exact.obj"), "--exact")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"\nv 0.1 1.0000001 123456.79\n", self.read("exact.obj"))

    def test_failures_to_open_say_why(self):
        os.mkdir(self.path("folder.obj"))
        locked = self.write("locked.obj", TRIANGLE)
        os.chmod(locked, 0)
        cases = [(self.path("none.obj"), "No such file or directory"),
                 (self.path("folder.obj"), "Is a directory"),
                 (self.path("none.obj/x.obj"), "No such file or directory")]
        if os.geteuid() != 0:
            cases.append((locked, "Permission denied"))
        for path, reason in cases:
            with self.subTest(path=path):
                status, _, err = run("info", path)
                self.assertEqual(status, 1)
                self.assertEqual(err, "objmodel: Failed to open a OBJ file to read: %s: %s\n"
                                 % (path, reason))
        status, _, err = run("convert", self.write("in.obj", TRIANGLE),
                             self.path("absent/out.obj"))
        self.assertEqual(status, 1)
        self.assertIn("absent/out.obj: No such file or directory", err)

    def test_an_unknown_command_names_itself_and_the_commands(self):
        status, out, err = run("show", "model.obj")
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err.splitlines()[0],
                         "objmodel: Unknown command show; the commands are info, check, convert.")

    def test_strict_fails_a_material_no_library_defines(self):
        self.write("cube.mtl", "newmtl blue\n")
        model = self.write("cube.obj", CUBE)
        status, out, err = run("check", model)
        self.assertEqual((status, err), (0, ""))
        self.assertIn("(warning: Undefined material in cube.obj: red)", out)
        status, out, err = run("check", "--strict", model)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, model + ": error: Undefined material in cube.obj: red\n")


def main():
    global TOOL, SOURCE, STARTUP_CHECK
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--startup-check")
    args, rest = parser.parse_known_args()
    TOOL, SOURCE, STARTUP_CHECK = os.path.abspath(args.tool), args.source, args.startup_check
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
