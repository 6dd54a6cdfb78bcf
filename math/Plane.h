// Plane: the plane a x + b y + c z + d = 0, with normal = (a, b, c) of any length.
// Layout:  six floats: normal, d, then two values derived from them that every constructor
//          and setter recomputes: normalLength = |normal| and originDistance = -d /
//          normalLength, the signed distance of the plane from the origin. Default: z = 0.
// Failure: none reported; a line parallel to the plane, or two parallel planes, give NaN
//          results, and a zero normal gives non-finite derived values and distances.
#pragma once

#include "math/Line.h"
#include "math/Vector3.h"

#include <ostream>

struct Plane
{
    Vector3 normal{0, 0, 1};   // (a, b, c), any length
    float d = 0;               // constant term
    float normalLength = 1;    // |normal|
    float originDistance = 0;  // -d / normalLength

    Plane() = default;
    Plane(float a, float b, float c, float d_) { set(a, b, c, d_); }
    // The plane through point with this normal: d = -(normal . point).
    Plane(const Vector3& normal_, const Vector3& point) { set(normal_, point); }

    void set(float a, float b, float c, float d_);
    void set(const Vector3& normal_, const Vector3& point);

    // Signed: positive on the side the normal points to.
    float distanceTo(const Vector3& p) const;
    // Scales the equation to a unit normal; no guard against a zero normal.
    void normalize();

    // Where the line meets the plane; a line parallel to it or lying in it (normal .
    // direction exactly 0) gives (NaN, NaN, NaN), a nearly parallel one a distant point.
    Vector3 intersection(const Line& line) const;
    // The common line, its point the one nearest the origin; parallel planes (normals'
    // cross product exactly 0) give a line of six NaN values.
    Line intersection(const Plane& other) const;
    bool intersects(const Line& line) const;    // normal . direction != 0 (true for NaN)
    bool intersects(const Plane& other) const;  // normals' cross product not exactly 0

    // "Plane(a, b, c, d)" and a line end, then a flush; the derived values are not printed.
    void print() const;  // to standard output
    void print(std::ostream& out) const;
};
