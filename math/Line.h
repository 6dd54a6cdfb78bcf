// Line: an infinite line through `point` along `direction`, six floats in that order.
// The direction keeps the length it was given; nothing here normalises it.
// Failure: none reported; the intersection of parallel lines is (NaN, NaN, NaN).
#pragma once

#include "math/Vector2.h"
#include "math/Vector3.h"

#include <ostream>

struct Line
{
    Vector3 direction;  // any length, not normalised
    Vector3 point;      // one point of the line

    Line() = default;  // all zeros: no direction
    Line(const Vector3& direction_, const Vector3& point_)
        : direction(direction_)
        , point(point_)
    {
    }
    // The two-dimensional line in the plane z = 0.
    Line(const Vector2& direction_, const Vector2& point_) { set(direction_, point_); }
    // y = slope x + intercept in the plane z = 0: direction (1, slope, 0), point (0, intercept, 0).
    Line(float slope, float intercept) { set(slope, intercept); }

    void set(const Vector3& direction_, const Vector3& point_);
    void set(const Vector2& direction_, const Vector2& point_);
    void set(float slope, float intercept);

    // The common point of two crossing lines; for skew lines, the point of this line
    // nearest to the other. Parallel directions (exactly) give (NaN, NaN, NaN).
    Vector3 intersection(const Line& other) const;
    // False exactly when the directions' cross product is (0, 0, 0); true for skew lines.
    bool intersects(const Line& other) const;

    // "Line", "====", "Direction: (x, y, z)", "    Point: (x, y, z)", each on its own line,
    // in the stream's current float format; flushes the stream after the last line.
    void print() const;  // to standard output
    void print(std::ostream& out) const;
};
