// Matrix3 operations, in the float arithmetic order of the formulas in Matrix3.h.
#include "math/Matrix3.h"

#include "math/MatrixConstants.h"

#include <algorithm>
#include <cmath>
#include <utility>

Matrix3& Matrix3::identity()
{
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3& Matrix3::transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return *this;
}

Matrix3& Matrix3::invert()
{
    Matrix3 scaled = *this;  // see scaleColumns: no overflow or underflow in det or 1 / det
    int exponents[3];
    scaleColumns(scaled.m, 3, exponents);
    const float det = scaled.determinant();
    if (isSingular(det, scaled.m, 3))
        return identity();

    // The adjugate: element (r, c) is the cofactor of element (c, r).
    const float* s = scaled.m;
    const float adjugate[9] = {
        s[4] * s[8] - s[5] * s[7], s[7] * s[2] - s[8] * s[1], s[1] * s[5] - s[2] * s[4],
        s[5] * s[6] - s[3] * s[8], s[0] * s[8] - s[2] * s[6], s[2] * s[3] - s[0] * s[5],
        s[3] * s[7] - s[4] * s[6], s[6] * s[1] - s[7] * s[0], s[0] * s[4] - s[1] * s[3],
    };
    const float inverseDet = 1.0f / det;
    for (int i = 0; i < 9; ++i)
        m[i] = adjugate[i] * inverseDet;
    unscaleRows(m, 3, exponents);
    return *this;
}

Vector3 Matrix3::toEulerAngles() const
{
    // a(r, c) is m[3c + r]. The matrix rotateZ(roll), then rotateY(yaw), then
    // rotateX(pitch) has first row (cy cz, -cy sz, sy) and third column (sy, -sx cy, cx cy).
    // Rounding can carry a(0, 2) of a pure rotation just past 1 (ten rotateY(9) give
    // 1.00000036), where asin would be NaN; clamping keeps a NaN element NaN.
    float yaw = std::asin(std::clamp(m[6], -1.0f, 1.0f)) * RAD_TO_DEG;
    // asin gives -90..90; a negative a(2, 2) means the forward axis points backwards.
    if (m[8] < 0.0f)
        yaw = (yaw >= 0.0f) ? 180.0f - yaw : -180.0f - yaw;

    float pitch, roll;
    if (m[0] > -MATRIX_EPSILON && m[0] < MATRIX_EPSILON)
    {
        // Yaw near +-90 degrees: pitch and roll then turn about one axis and only their
        // sum (or difference) is defined, so roll is taken as 0.
        roll = 0.0f;
        pitch = std::atan2(m[1], m[4]) * RAD_TO_DEG;
    }
    else
    {
        roll = std::atan2(-m[3], m[0]) * RAD_TO_DEG;
        pitch = std::atan2(-m[7], m[8]) * RAD_TO_DEG;
    }
    return Vector3(pitch, yaw, roll);
}
