#pragma once
#include "math/Vector2.h"
#include "math/Vector3.h"
// TODO(math): Line
struct Line
{
    Vector3 direction;
    Vector3 point;
    Line() = default;
    Line(const Vector3& direction_, const Vector3& point_) : direction(direction_), point(point_) {}
};
