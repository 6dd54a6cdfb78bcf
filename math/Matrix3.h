// Matrix3: a 3 by 3 single-precision matrix, the rotation-and-scale block of a Matrix4
// (Matrix4::rotationPart) and the block that Matrix4::invertAffine inverts.
// Layout:  nine floats, column-major, m[3 * column + row]. Default: the identity.
// Failure: none reported; invert() of a singular matrix (nearly dependent columns: isSingular
//          in MatrixConstants.h) gives the identity; a NaN determinant gives NaN entries.
#pragma once

#include "math/Vector3.h"

#include <cassert>

class Matrix3
{
public:
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    Matrix3() = default;
    // The nine elements column by column: (m0, m1, m2) is the first column.
    Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }

    float& operator[](int index)  // 0..8, unchecked beyond the assert
    {
        assert(index >= 0 && index < 9);
        return m[index];
    }
    float operator[](int index) const
    {
        assert(index >= 0 && index < 9);
        return m[index];
    }
    const float* get() const { return m; }

    Matrix3& identity();
    Matrix3& transpose();  // swaps m[1]/m[3], m[2]/m[6], m[5]/m[7]
    // Expansion along column 0; inline, as Matrix4::invertByCofactors takes sixteen of them.
    float determinant() const
    {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
    }
    Matrix3& invert();  // adjugate / det in place, at any scale; singular: identity
    // (pitch, yaw, roll) in degrees, read as Matrix4::toEulerAngles reads its upper-left
    // 3 by 3; m[6] is clamped to [-1, 1] before asin, so rounding past 1 gives no NaN yaw.
    Vector3 toEulerAngles() const;
};
