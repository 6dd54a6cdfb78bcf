"""What the sample generators share: vector arithmetic, the winding check of their closed
shells, and the number format of the OBJ files they write."""


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def check_winding(points, outward):
    """Fails unless the polygon's corners run counter-clockwise around `outward`."""
    face_normal = cross(sub(points[1], points[0]), sub(points[2], points[0]))
    if dot(face_normal, outward) <= 0:
        raise AssertionError("face wound the wrong way: %r" % (points,))


def number(value):
    """Up to six decimals, without trailing zeros or a negative zero."""
    text = "%.6f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text
