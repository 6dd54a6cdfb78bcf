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
    Matrix2 scaled = *this;  // see scaleColumns: no overflow or underflow in det or 1 / det
    int exponents[2];
    scaleColumns(scaled.m, 2, exponents);
    const float det = scaled.determinant();
    if (isSingular(det, scaled.m, 2))
        return identity();
    const float inverseDet = 1.0f / det;
    m[0] = scaled[3] * inverseDet;
    m[1] = -scaled[1] * inverseDet;
    m[2] = -scaled[2] * inverseDet;
    m[3] = scaled[0] * inverseDet;
    unscaleRows(m, 2, exponents);
    return *this;
}

float Matrix2::toAngle() const
{
    return std::atan2(m[1], m[0]) * RAD_TO_DEG;
}
