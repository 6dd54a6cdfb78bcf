// Matrix4 operations. Every transform pre-multiplies: it recombines rows 0 to 2 of all four
// columns, the translation column included, and leaves row 3 as it is. The float arithmetic
// is written out term by term, in a fixed order, so that results stay bit for bit the same.
#include "math/Matrix4.h"

#include <cmath>

namespace
{
// Sine and cosine of an angle in degrees, one call each; the conversion is a float product.
void sinCos(float degrees, float& s, float& c)
{
    const float radians = degrees * DEG_TO_RAD;
    s = std::sin(radians);
    c = std::cos(radians);
}
}  // namespace

Matrix4& Matrix4::identity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix4& Matrix4::translate(float x, float y, float z)
{
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        a[0] += x * a[3];
        a[1] += y * a[3];
        a[2] += z * a[3];
    }
    return *this;
}

Matrix4& Matrix4::translate(const Vector3& v) { return translate(v.x, v.y, v.z); }

Matrix4& Matrix4::rotateX(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        const float a1 = a[1], a2 = a[2];
        a[1] = c * a1 - s * a2;
        a[2] = s * a1 + c * a2;
    }
    return *this;
}

Matrix4& Matrix4::rotateY(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        const float a0 = a[0], a2 = a[2];
        a[0] = c * a0 + s * a2;
        a[2] = -s * a0 + c * a2;
    }
    return *this;
}

Matrix4& Matrix4::rotateZ(float degrees)
{
    float s, c;
    sinCos(degrees, s, c);
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        const float a0 = a[0], a1 = a[1];
        a[0] = c * a0 - s * a1;
        a[1] = s * a0 + c * a1;
    }
    return *this;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b)
{
    Matrix4 product;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            product.m[4 * column + row] =
                a.m[row] * b.m[4 * column] + a.m[4 + row] * b.m[4 * column + 1] +
                a.m[8 + row] * b.m[4 * column + 2] + a.m[12 + row] * b.m[4 * column + 3];
    return product;
}
