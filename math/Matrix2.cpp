// Matrix2 operations, in the float arithmetic order of the formulas in Matrix2.h.
#include "math/Matrix2.h"

#include "math/MatrixConstants.h"

#include <cmath>

Matrix2& Matrix2::identity()
{
    m[0] = 1.0f;
    m[1] = 0.0f;
    m[2] = 0.0f;
    m[3] = 1.0f;
    return *this;
}

Matrix2& Matrix2::transpose()
{
    const float m1 = m[1];
    m[1] = m[2];
    m[2] = m1;
    return *this;
}

float Matrix2::determinant() const
{
    return m[0] * m[3] - m[1] * m[2];
}

Matrix2& Matrix2::invert()
{
    const float det = determinant();
    if (isSingular(det, m, 2))
        return identity();
    const float inverseDet = 1.0f / det;
    const float m0 = m[0];
    m[0] = m[3] * inverseDet;
    m[1] = -m[1] * inverseDet;
    m[2] = -m[2] * inverseDet;
    m[3] = m0 * inverseDet;
    return *this;
}

float Matrix2::toAngle() const
{
    return std::atan2(m[1], m[0]) * RAD_TO_DEG;
}
