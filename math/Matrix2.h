// Matrix2: a 2 by 2 single-precision matrix, the block type of Matrix4::invertBlockwise.
// Layout:  four floats, column-major, m[2 * column + row]: m[0], m[1] are the first column.
//          Default: the identity.
// Failure: none reported; invert() of a singular matrix (nearly dependent columns: isSingular
//          in MatrixConstants.h) gives the identity; a NaN determinant gives NaN entries.
#pragma once

#include <cassert>

class Matrix2
{
public:
    float m[4] = {1, 0, 0, 1};

    Matrix2() = default;
    // The four elements column by column: (m0, m1) is the first column.
    Matrix2(float m0, float m1, float m2, float m3)
        : m{m0, m1, m2, m3}
    {
    }

    float& operator[](int index)  // 0..3, unchecked beyond the assert
    {
        assert(index >= 0 && index < 4);
        return m[index];
    }
    float operator[](int index) const
    {
        assert(index >= 0 && index < 4);
        return m[index];
    }
    const float* get() const { return m; }

    Matrix2& identity();
    Matrix2& transpose();       // swaps m[1] and m[2]
    float determinant() const;  // m[0] m[3] - m[1] m[2]
    Matrix2& invert();          // in place, at any scale (scaleColumns); singular: identity
    float toAngle() const;      // atan2(m[1], m[0]) in degrees: the turn of the first column
};
