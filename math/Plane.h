#pragma once
#include "math/Line.h"
// TODO(math): Plane
struct Plane
{
    Vector3 normal{0, 0, 1};
    float d = 0;
    float normalLength = 1;
    float originDistance = 0;
    Plane() = default;
    Plane(const Vector3& normal, const Vector3& point);
    Vector3 intersection(const Line& line) const;
};
