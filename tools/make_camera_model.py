#!/usr/bin/env python3
"""Writes the viewer's sample model, sample/camera.obj and sample/camera.mtl.

A small photo camera: a body with a hand grip, a lens barrel with a wider front ring and
its glass, a viewfinder hump, a flash and a shutter button. The lens looks along -Z from
the origin, the body is 1.35 units wide. Every part is a closed shell wound counter-clockwise
seen from outside, so the viewer's edge analysis finds no open edge, and the parts' rims and
corners (90 degree folds) come out as the hard edges that outline the camera, while the
cylinders' facets (11.25 degrees apart) stay smooth.

Usage: tools/make_camera_model.py [output folder, default: sample/ beside this script]
"""

import math
import os
import sys

import obj_geometry
from obj_geometry import number

SEGMENTS = 32  # facets around each cylinder
# The parts are laid out on a 1.8 unit wide body and scaled down as a whole: in the inset the
# camera's pose projects near the lower left corner, and a larger model runs off its edge.
SCALE = 0.75


class Mesh:
    """Positions, normals and faces (lists of (position, normal) number pairs, 1-based)."""

    def __init__(self):
        self.positions = []
        self.normals = []
        self.groups = []  # (name, material, faces)

    def position(self, p):
        self.positions.append(tuple(SCALE * c for c in p))
        return len(self.positions)

    def normal(self, n):
        self.normals.append(n)
        return len(self.normals)

    def group(self, name, material):
        faces = []
        self.groups.append((name, material, faces))
        return faces


def add_box(mesh, faces, lo, hi):
    """An axis-aligned box from corner lo to corner hi, one flat normal per side."""
    corner = {}
    for ix in (0, 1):
        for iy in (0, 1):
            for iz in (0, 1):
                p = (lo[0] if ix == 0 else hi[0], lo[1] if iy == 0 else hi[1],
                     lo[2] if iz == 0 else hi[2])
                corner[(ix, iy, iz)] = mesh.position(p)
    # Each side: its outward normal and its four corners counter-clockwise seen from outside.
    sides = [
        ((1, 0, 0), [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]),
        ((-1, 0, 0), [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)]),
        ((0, 1, 0), [(0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)]),
        ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
        ((0, 0, 1), [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),
        ((0, 0, -1), [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)]),
    ]
    for outward, quad in sides:
        n = mesh.normal(outward)
        ids = [corner[c] for c in quad]
        check_winding(mesh, ids, outward)
        faces.append([(i, n) for i in ids])


def add_cylinder(mesh, faces, centre, axis, radius, length, cap_faces=None):
    """A closed cylinder from centre along axis ("x", "y" or "z" with a sign) for length.

    Smooth radial normals on the side, flat caps as fans around a centre point. cap_faces,
    when given, receives the far cap (the lens glass) instead of faces.
    """
    sign = -1.0 if axis.startswith("-") else 1.0
    k = "xyz".index(axis[-1])
    u, v = [(1, 2), (2, 0), (0, 1)][k]  # u x v = axis, so rings run counter-clockwise

    def point(angle, t):
        p = list(centre)
        p[u] += radius * math.cos(angle)
        p[v] += radius * math.sin(angle) * sign
        p[k] += sign * t
        return tuple(p)

    def radial(angle):
        n = [0.0, 0.0, 0.0]
        n[u] = math.cos(angle)
        n[v] = math.sin(angle) * sign
        return tuple(n)

    angles = [2 * math.pi * i / SEGMENTS for i in range(SEGMENTS)]
    near = [mesh.position(point(a, 0.0)) for a in angles]
    far = [mesh.position(point(a, length)) for a in angles]
    side_normals = [mesh.normal(radial(a)) for a in angles]
    for i in range(SEGMENTS):
        j = (i + 1) % SEGMENTS
        quad = [(near[i], side_normals[i]), (near[j], side_normals[j]),
                (far[j], side_normals[j]), (far[i], side_normals[i])]
        check_winding(mesh, [q[0] for q in quad], radial(angles[i] + math.pi / SEGMENTS))
        faces.append(quad)

    direction = [0.0, 0.0, 0.0]
    direction[k] = sign
    direction = tuple(direction)
    back = tuple(-d for d in direction)
    near_centre = mesh.position(tuple(centre))
    far_point = list(centre)
    far_point[k] += sign * length
    far_centre = mesh.position(tuple(far_point))
    near_normal = mesh.normal(back)
    far_normal = mesh.normal(direction)
    far_target = faces if cap_faces is None else cap_faces
    for i in range(SEGMENTS):
        j = (i + 1) % SEGMENTS
        near_triangle = [near_centre, near[j], near[i]]
        far_triangle = [far_centre, far[i], far[j]]
        check_winding(mesh, near_triangle, back)
        check_winding(mesh, far_triangle, direction)
        faces.append([(p, near_normal) for p in near_triangle])
        far_target.append([(p, far_normal) for p in far_triangle])


def check_winding(mesh, ids, outward):
    """Fails unless the polygon's corners run counter-clockwise around `outward`."""
    obj_geometry.check_winding([mesh.positions[i - 1] for i in ids], outward)


def build():
    mesh = Mesh()
    body = mesh.group("body", "body_leather")
    add_box(mesh, body, (-0.9, -0.5, -0.3), (0.9, 0.5, 0.3))
    grip = mesh.group("grip", "body_leather")
    add_box(mesh, grip, (0.45, -0.45, -0.45), (0.82, 0.38, -0.25))
    viewfinder = mesh.group("viewfinder", "body_metal")
    add_box(mesh, viewfinder, (-0.28, 0.45, -0.22), (0.28, 0.78, 0.24))
    flash = mesh.group("flash", "flash_white")
    add_box(mesh, flash, (-0.82, 0.45, -0.28), (-0.45, 0.62, -0.02))
    button = mesh.group("button", "body_metal")
    add_cylinder(mesh, button, (0.55, 0.45, 0.05), "y", 0.08, 0.14)
    lens = mesh.group("lens", "lens_metal")
    add_cylinder(mesh, lens, (0.0, -0.02, -0.25), "-z", 0.34, 0.5)
    glass = mesh.group("glass", "lens_glass")
    ring = mesh.group("lens_ring", "lens_metal")
    add_cylinder(mesh, ring, (0.0, -0.02, -0.7), "-z", 0.4, 0.16, cap_faces=glass)
    return mesh


MATERIALS = """\
# Materials of the viewer's sample camera, written by tools/make_camera_model.py.
newmtl body_leather
Ka 0.05 0.05 0.05
Kd 0.12 0.12 0.13
Ks 0.2 0.2 0.2
Ns 16

newmtl body_metal
Ka 0.1 0.1 0.1
Kd 0.55 0.56 0.58
Ks 0.9 0.9 0.9
Ns 96

newmtl flash_white
Ka 0.2 0.2 0.2
Kd 0.92 0.92 0.88
Ks 0.5 0.5 0.5
Ns 32

newmtl lens_metal
Ka 0.05 0.05 0.05
Kd 0.2 0.2 0.22
Ks 0.8 0.8 0.8
Ns 64

newmtl lens_glass
Ka 0 0 0.05
Kd 0.1 0.15 0.3
Ks 1 1 1
Ns 128
d 0.6
"""


def write(mesh, folder):
    obj_path = os.path.join(folder, "camera.obj")
    mtl_path = os.path.join(folder, "camera.mtl")
    with open(mtl_path, "w", newline="\n") as out:
        out.write(MATERIALS)
    triangles = 0
    with open(obj_path, "w", newline="\n") as out:
        out.write("# A photo camera, the viewer's sample model, written by "
                  "tools/make_camera_model.py.\n")
        out.write("# The lens looks along -Z from the origin; units are arbitrary.\n")
        out.write("mtllib camera.mtl\n")
        for p in mesh.positions:
            out.write("v %s %s %s\n" % tuple(number(c) for c in p))
        for n in mesh.normals:
            out.write("vn %s %s %s\n" % tuple(number(c) for c in n))
        for name, material, faces in mesh.groups:
            out.write("g %s\nusemtl %s\n" % (name, material))
            for face in faces:
                out.write("f " + " ".join("%d//%d" % corner for corner in face) + "\n")
                triangles += len(face) - 2
    return obj_path, triangles


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "sample")
    os.makedirs(folder, exist_ok=True)
    path, triangles = write(build(), folder)
    print("wrote %s: %d triangles" % (os.path.normpath(path), triangles))


if __name__ == "__main__":
    main()
