#!/usr/bin/env python3
"""Writes the viewer's sample scene: sample/scene/room.obj, room.mtl and checker.png.

A room in the units of the sample camera (sample/camera.obj, 1.35 units wide), at about
10 cm a unit: a 4 by 4 metre floor with a checker texture, two walls 2.5 m high on its -x
and -y sides, a wooden table with a ball on it, boxes and a cabinet in distinct colours,
and a low table whose top is a half-transparent glass pane. z is up; the floor covers the
viewer's grid (x and y from -20 to 20) with its top just below z = 0, so that the grid,
the axes and the line of sight's hit point on z = 0 stay visible on it. Every part is a
closed shell wound counter-clockwise seen from outside, with the file's own normals: flat
on the boxes' sides, smooth on the legs and the ball.

The texture coordinates follow the OBJ convention (v = 0 at the image's bottom row) and
span the floor once: u from 0 at x = -20 to 1 at x = 20, v from 0 at y = -20 to 1 at
y = 20. The image's top-left square is marked in magenta, so the mark lies at the floor's
corner (-20, 20) when the image is the right way up, and anywhere else when it is not.

Usage: tools/make_scene_model.py [output folder, default: sample/scene/ beside this script]
"""

import math
import os
import sys

from obj_geometry import check_winding, number
from png_writer import write_png

HALF = 20.0  # the floor runs from -HALF to HALF in x and y
FLOOR_TOP = -0.05
FLOOR_BOTTOM = -0.3
WALL_HEIGHT = 25.0
WALL_THICKNESS = 1.5
# The floor's and walls' sides are cut into squares at most this wide, so that the viewer's
# per-vertex lighting has vertices to shade across them.
TILE = 2.5
SEGMENTS = 16  # facets around a table leg
BALL_SLICES, BALL_STACKS = 24, 12

TEXTURE_SIZE = 256
CHECKER_SQUARES = 8  # per side of the image: 5 units each on the floor
LIGHT = (225, 225, 215)
DARK = (70, 80, 95)
MARK = (200, 40, 150)


class Mesh:
    """Positions, texture coordinates, normals and faces: lists of (position, texture
    coordinate or None, normal) number triples, 1-based, shared when their values are."""

    def __init__(self):
        self.positions, self.tex_coords, self.normals = [], [], []
        self.numbers = ({}, {}, {})
        self.groups = []  # (name, material, faces)

    def _number(self, kind, values, table):
        key = tuple(number(v) for v in values)
        if key not in self.numbers[kind]:
            table.append(key)
            self.numbers[kind][key] = len(table)
        return self.numbers[kind][key]

    def position(self, p):
        return self._number(0, p, self.positions)

    def tex_coord(self, uv):
        return self._number(1, uv, self.tex_coords)

    def normal(self, n):
        return self._number(2, n, self.normals)

    def group(self, name, material):
        faces = []
        self.groups.append((name, material, faces))
        return faces


def add_face(mesh, faces, points, normals, uv=None):
    """One polygon; normals one per corner; uv maps a point to its texture coordinate."""
    faces.append([(mesh.position(p), mesh.tex_coord(uv(p)) if uv else None, mesh.normal(n))
                  for p, n in zip(points, normals)])


def add_box(mesh, faces, lo, hi, tile=None, uv=None):
    """An axis-aligned box from corner lo to corner hi, one flat normal per side, each side
    cut into squares at most tile wide when tile is given."""
    for axis in range(3):
        for side in (0, 1):
            # u x v points out of the box on this side, so the quads run counter-clockwise.
            u, v = ((axis + 1) % 3, (axis + 2) % 3) if side else ((axis + 2) % 3, (axis + 1) % 3)
            outward = [0.0, 0.0, 0.0]
            outward[axis] = 1.0 if side else -1.0
            cuts = [1 if tile is None else max(1, math.ceil((hi[k] - lo[k]) / tile - 1e-9))
                    for k in (u, v)]

            def point(i, j):
                p = [0.0, 0.0, 0.0]
                p[axis] = hi[axis] if side else lo[axis]
                p[u] = lo[u] + (hi[u] - lo[u]) * i / cuts[0]
                p[v] = lo[v] + (hi[v] - lo[v]) * j / cuts[1]
                return tuple(p)

            for i in range(cuts[0]):
                for j in range(cuts[1]):
                    quad = [point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)]
                    check_winding(quad, outward)
                    add_face(mesh, faces, quad, [tuple(outward)] * 4, uv)


def add_leg(mesh, faces, x, y, radius, bottom, top):
    """A closed upright cylinder: smooth radial normals on the side, flat caps as fans."""
    angles = [2 * math.pi * k / SEGMENTS for k in range(SEGMENTS)]
    ring = [(x + radius * math.cos(a), y + radius * math.sin(a)) for a in angles]
    for k in range(SEGMENTS):
        m = (k + 1) % SEGMENTS
        quad = [(*ring[k], bottom), (*ring[m], bottom), (*ring[m], top), (*ring[k], top)]
        radial = [(math.cos(angles[k]), math.sin(angles[k]), 0.0),
                  (math.cos(angles[m]), math.sin(angles[m]), 0.0)]
        middle = angles[k] + math.pi / SEGMENTS
        check_winding(quad, (math.cos(middle), math.sin(middle), 0.0))
        add_face(mesh, faces, quad, [radial[0], radial[1], radial[1], radial[0]])
        up = [(x, y, top), (*ring[k], top), (*ring[m], top)]
        down = [(x, y, bottom), (*ring[m], bottom), (*ring[k], bottom)]
        check_winding(up, (0, 0, 1))
        check_winding(down, (0, 0, -1))
        add_face(mesh, faces, up, [(0.0, 0.0, 1.0)] * 3)
        add_face(mesh, faces, down, [(0.0, 0.0, -1.0)] * 3)


def add_ball(mesh, faces, centre, radius):
    """A sphere of slices and stacks with smooth normals; triangles at the poles."""
    def direction(stack, slice_):
        theta = math.pi * stack / BALL_STACKS  # from the top pole down
        phi = 2 * math.pi * slice_ / BALL_SLICES
        return (math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi),
                math.cos(theta))

    def corner(stack, slice_):
        d = direction(stack, slice_)
        return tuple(c + radius * e for c, e in zip(centre, d)), d

    for stack in range(BALL_STACKS):
        for slice_ in range(BALL_SLICES):
            corners = [corner(stack, slice_), corner(stack + 1, slice_),
                       corner(stack + 1, slice_ + 1), corner(stack, slice_ + 1)]
            if stack == 0:
                corners = corners[:3]  # the top pole: one corner, not two
            elif stack == BALL_STACKS - 1:
                corners = corners[:2] + corners[3:]  # the bottom pole
            points = [p for p, _ in corners]
            middle = direction(stack + 0.5, slice_ + 0.5)
            check_winding(points, middle)
            add_face(mesh, faces, points, [n for _, n in corners])


def floor_uv(p):
    return ((p[0] + HALF) / (2 * HALF), (p[1] + HALF) / (2 * HALF))


def build():
    mesh = Mesh()
    add_box(mesh, mesh.group("floor", "floor_checker"), (-HALF, -HALF, FLOOR_BOTTOM),
            (HALF, HALF, FLOOR_TOP), TILE, floor_uv)
    outside = -HALF - WALL_THICKNESS
    add_box(mesh, mesh.group("wall_back", "wall_paint"), (outside, outside, FLOOR_BOTTOM),
            (HALF, -HALF, WALL_HEIGHT), TILE)
    add_box(mesh, mesh.group("wall_left", "wall_paint"), (outside, -HALF, FLOOR_BOTTOM),
            (-HALF, HALF, WALL_HEIGHT), TILE)

    # A dining table, 1.6 by 0.9 m and 0.75 m high, with a ball on it.
    table = mesh.group("table", "table_wood")
    add_box(mesh, table, (-17.0, -14.5, 7.1), (-1.0, -5.5, 7.5))
    for x in (-16.0, -2.0):
        for y in (-13.5, -6.5):
            add_leg(mesh, table, x, y, 0.35, FLOOR_TOP, 7.1)
    add_ball(mesh, mesh.group("ball", "ball_teal"), (-5.0, -9.0, 9.0), 1.5)

    # Two crates stacked by the back wall, a tall cabinet by the left one.
    add_box(mesh, mesh.group("crate_big", "crate_red"), (8.0, -19.5, FLOOR_TOP),
            (14.0, -13.5, 5.95))
    add_box(mesh, mesh.group("crate_small", "crate_green"), (9.0, -18.5, 5.95),
            (13.5, -14.0, 10.45))
    add_box(mesh, mesh.group("cabinet", "cabinet_blue"), (-19.5, 4.0, FLOOR_TOP),
            (-15.0, 10.0, 12.0))

    # A low table: a glass top on two metal stands, the floor seen through it from above.
    stands = mesh.group("low_table_stands", "stand_metal")
    for x in (1.0, 10.6):
        add_box(mesh, stands, (x, 5.5, FLOOR_TOP), (x + 0.4, 10.5, 4.0))
    add_box(mesh, mesh.group("low_table_glass", "glass_pane"), (0.5, 5.0, 4.0), (11.5, 11.0, 4.2))
    return mesh


MATERIALS = """\
# Materials of the viewer's sample scene, written by tools/make_scene_model.py.
newmtl floor_checker
Ka 0.2 0.2 0.2
Kd 1 1 1
Ks 0.1 0.1 0.1
Ns 8
map_Kd checker.png

newmtl wall_paint
Ka 0.16 0.16 0.17
Kd 0.78 0.8 0.84
Ks 0.05 0.05 0.05
Ns 4

newmtl table_wood
Ka 0.11 0.06 0.03
Kd 0.55 0.3 0.14
Ks 0.3 0.3 0.3
Ns 24

newmtl ball_teal
Ka 0.01 0.11 0.11
Kd 0.05 0.55 0.55
Ks 0.8 0.8 0.8
Ns 96

newmtl crate_red
Ka 0.16 0.02 0.02
Kd 0.8 0.12 0.1
Ks 0.2 0.2 0.2
Ns 16

newmtl crate_green
Ka 0.03 0.12 0.04
Kd 0.15 0.6 0.22
Ks 0.2 0.2 0.2
Ns 16

newmtl cabinet_blue
Ka 0.03 0.06 0.15
Kd 0.15 0.28 0.75
Ks 0.4 0.4 0.4
Ns 32

newmtl stand_metal
Ka 0.11 0.11 0.12
Kd 0.55 0.56 0.6
Ks 0.9 0.9 0.9
Ns 80

newmtl glass_pane
Ka 0.1 0.13 0.15
Kd 0.6 0.8 0.9
Ks 1 1 1
Ns 128
d 0.35
"""


def checker_rows():
    """The texture's rows, top to bottom: CHECKER_SQUARES squares a side, light and dark,
    the top-left one marked."""
    square = TEXTURE_SIZE // CHECKER_SQUARES
    rows = []
    for y in range(TEXTURE_SIZE):
        row = bytearray()
        for x in range(TEXTURE_SIZE):
            i, j = x // square, y // square
            row.extend(MARK if i == j == 0 else LIGHT if (i + j) % 2 == 0 else DARK)
        rows.append(bytes(row))
    return rows


def write(mesh, folder):
    obj_path = os.path.join(folder, "room.obj")
    with open(os.path.join(folder, "room.mtl"), "w", newline="\n") as out:
        out.write(MATERIALS)
    write_png(os.path.join(folder, "checker.png"), TEXTURE_SIZE, TEXTURE_SIZE, checker_rows())
    triangles = 0
    with open(obj_path, "w", newline="\n") as out:
        out.write("# A room, the viewer's sample scene, written by tools/make_scene_model.py.\n")
        out.write("# Units of sample/camera.obj, about 10 cm each; z is up.\n")
        out.write("mtllib room.mtl\n")
        for p in mesh.positions:
            out.write("v %s %s %s\n" % p)
        for t in mesh.tex_coords:
            out.write("vt %s %s\n" % t)
        for n in mesh.normals:
            out.write("vn %s %s %s\n" % n)
        for name, material, faces in mesh.groups:
            out.write("g %s\nusemtl %s\n" % (name, material))
            for face in faces:
                out.write("f " + " ".join("%d/%s/%d" % (p, "" if t is None else t, n)
                                          for p, t, n in face) + "\n")
                triangles += len(face) - 2
    return obj_path, triangles


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "sample", "scene")
    os.makedirs(folder, exist_ok=True)
    path, triangles = write(build(), folder)
    print("wrote %s: %d triangles" % (os.path.normpath(path), triangles))


if __name__ == "__main__":
    main()
