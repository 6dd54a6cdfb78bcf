// Plane construction, distances, intersections and printing. The intersections use only
// normal and d; normalLength and originDistance serve distanceTo and the readers of the fields.
#include "math/Plane.h"

#include <iostream>
#include <limits>

namespace
{
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Exact, on purpose: nearly parallel normals still give a (distant) common line.
bool isExactlyZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}  // namespace

void Plane::set(float a, float b, float c, float d_)
{
    normal = Vector3(a, b, c);
    d = d_;
    normalLength = normal.length();
    originDistance = -d / normalLength;
}

void Plane::set(const Vector3& normal_, const Vector3& point)
{
    normal = normal_;
    normalLength = normal.length();
    const float normalDotPoint = normal.dot(point);
    d = -normalDotPoint;
    originDistance = normalDotPoint / normalLength;
}

float Plane::distanceTo(const Vector3& p) const
{
    return (normal.dot(p) + d) / normalLength;
}

void Plane::normalize()
{
    const float inverseLength = 1.0f / normalLength;
    normal = normal * inverseLength;
    d *= inverseLength;
    normalLength = 1.0f;
    originDistance = -d;
}

Vector3 Plane::intersection(const Line& line) const
{
    const float e = normal.dot(line.direction);
    if (e == 0.0f)  // exact, on purpose: see the header
        return Vector3(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
    const float t = -(normal.dot(line.point) + d) / e;
    return line.point + line.direction * t;
}

Line Plane::intersection(const Plane& other) const
{
    const Vector3 v = normal.cross(other.normal);
    if (isExactlyZero(v))
    {
        const Vector3 nan(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
        return Line(nan, nan);
    }
    // (d2 n1 - d1 n2) x v / (v . v) lies on both planes and is orthogonal to v, so it is
    // the point of the common line nearest to the origin.
    const Vector3 w = (normal * other.d - other.normal * d).cross(v);
    const float vv = v.dot(v);
    return Line(v, Vector3(w.x / vv, w.y / vv, w.z / vv));
}

bool Plane::intersects(const Line& line) const
{
    return normal.dot(line.direction) != 0.0f;
}

bool Plane::intersects(const Plane& other) const
{
    return !isExactlyZero(normal.cross(other.normal));
}

void Plane::print() const
{
    print(std::cout);
}

void Plane::print(std::ostream& out) const
{
    out << "Plane(" << normal.x << ", " << normal.y << ", " << normal.z << ", " << d << ")"
        << std::endl;
}
