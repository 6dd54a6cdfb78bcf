// Line intersections and printing.
#include "math/Line.h"

#include <iostream>
#include <limits>

namespace
{
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
}

void Line::set(const Vector3& direction_, const Vector3& point_)
{
    direction = direction_;
    point = point_;
}

void Line::set(const Vector2& direction_, const Vector2& point_)
{
    direction = Vector3(direction_.x, direction_.y, 0.0f);
    point = Vector3(point_.x, point_.y, 0.0f);
}

void Line::set(float slope, float intercept)
{
    direction = Vector3(1.0f, slope, 0.0f);
    point = Vector3(0.0f, intercept, 0.0f);
}

Vector3 Line::intersection(const Line& other) const
{
    // With c = d1 x d2, the point p1 + t d1 lies on the other line's plane spanned by d2
    // and c when t = ((p2 - p1) x d2) . c / (c . c).
    const Vector3 c = direction.cross(other.direction);
    const float w = c.dot(c);
    if (w == 0.0f)  // exact: nearly parallel lines give a distant point, not NaN
        return Vector3(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER);
    const float t = (other.point - point).cross(other.direction).dot(c) / w;
    return point + direction * t;
}

bool Line::intersects(const Line& other) const
{
    // Exact, like intersection: only exactly parallel directions miss.
    const Vector3 c = direction.cross(other.direction);
    return !(c.x == 0.0f && c.y == 0.0f && c.z == 0.0f);
}

void Line::print() const
{
    print(std::cout);
}

void Line::print(std::ostream& out) const
{
    out << "Line\n"
        << "====\n"
        << "Direction: " << direction << "\n"
        << "    Point: " << point << std::endl;
}
