#include "model/NormalTransform.h"

#include "model/ObjModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far the columns of an orthonormal block may stray from unit length and from right
// angles through float rounding: composed rotations stay within a few 1e-7.
constexpr float ORTHONORMAL_TOLERANCE = 1e-5f;

float block(const Matrix4& m, int row, int column)
{
    return m[4 * column + row];
}
}  // namespace

NormalTransform::NormalTransform(const Matrix4& transform)
{
    bool orthonormal = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float dot = 0.0f;
            for (int r = 0; r < 3; ++r)
                dot += block(transform, r, i) * block(transform, r, j);
            orthonormal =
                orthonormal && std::fabs(dot - (i == j ? 1.0f : 0.0f)) <= ORTHONORMAL_TOLERANCE;
        }
    if (orthonormal)
    {
        for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            matrix[index] = transform[index];
        return;
    }

    // The inverse transpose is the cofactor matrix over the determinant. Only its direction
    // counts, since normals are made unit again: the cofactors are scaled by their largest
    // magnitude (so that large scales do not overflow) and take the determinant's sign (so
    // that a mirror still turns normals as it turns the surface). A singular block keeps
    // its cofactors: a flattening scale then sends normals to the plane's own normal.
    const float a = block(transform, 0, 0), b = block(transform, 0, 1), c = block(transform, 0, 2);
    const float d = block(transform, 1, 0), e = block(transform, 1, 1), f = block(transform, 1, 2);
    const float g = block(transform, 2, 0), h = block(transform, 2, 1), i = block(transform, 2, 2);
    const float cofactors[3][3] = {
        {e * i - f * h, f * g - d * i, d * h - e * g},
        {c * h - b * i, a * i - c * g, b * g - a * h},
        {b * f - c * e, c * d - a * f, a * e - b * d},
    };
    const float determinant = a * cofactors[0][0] + b * cofactors[0][1] + c * cofactors[0][2];
    float largest = 0.0f;
    for (const auto& row : cofactors)
        for (float value : row)
            largest = std::max(largest, std::fabs(value));
    const float scale = largest > 0.0f && std::isfinite(largest)
                            ? (determinant < 0.0f ? -1.0f : 1.0f) / largest
                            : 1.0f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[4 * column + row] = cofactors[row][column] * scale;
    normalise = true;
}

Vector3 NormalTransform::apply(const Vector3& normal) const
{
    Vector3 turned = ObjModel::transformPoint(matrix, normal);
    if (!normalise)
        return turned;
    const float length = std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    if (length > 0.0f && std::isfinite(length))
        turned = {turned.x / length, turned.y / length, turned.z / length};
    return turned;
}
