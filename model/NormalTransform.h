// NormalTransform: how a transform turns surface normals, so that they stay perpendicular to
// the transformed surface. Normals go by the inverse transpose of the transform's upper-left
// 3 by 3 block and are made unit length again, whatever scale or shear the block holds; any
// finite block that can be inverted gives finite unit normals. A block that is orthonormal
// already (a rotation, a mirror) is its own inverse transpose, and its normals are turned by
// the block itself without rescaling, as they always were; with a uniform scale as well, by
// that rotation alone, so that the scale leaves them as they were.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

class NormalTransform
{
public:
    explicit NormalTransform(const Matrix4& transform);

    // The turned normal: unit length unless the block is orthonormal times a scale (then
    // as the rotation gives it) or the normal has no direction left (a zero normal, or a
    // block that flattens it away), which stays as computed.
    Vector3 apply(const Vector3& normal) const;

private:
    Matrix4 turn;                        // the rotation, upper-left 3 by 3 used, when not normalise
    double inverseTranspose[3][3] = {};  // [row][column], scaled, when normalise
    bool normalise = false;
};
