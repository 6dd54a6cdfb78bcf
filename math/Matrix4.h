// Matrix4: a 4 by 4 single-precision transform, laid out as OpenGL takes it.
// Layout:  sixteen floats, column-major, m[4 * column + row]; the translation is m[12],
//          m[13], m[14], and get() goes to glLoadMatrixf as it is. Default: the identity.
// Order:   every transform multiplies onto the left, so a chain applies to a point in
//          call order: m.translate(t).rotateX(30) moves, then turns.
// Units:   angles in degrees. Failure: none reported; a singular matrix (columns nearly
//          dependent, see isSingular) inverts to the identity in every method, a look-at
//          target at the eye gives NaN.
// Floats:  each angle becomes radians by one float product with DEG_TO_RAD and gets one
//          float sine and cosine; the arithmetic keeps a fixed order, so results are the
//          same bit for bit from build to build.
#pragma once

#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/MatrixConstants.h"
#include "math/Vector3.h"

#include <cassert>

class Matrix4
{
public:
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix4() = default;

    float& operator[](int index)  // 0..15, unchecked beyond the assert
    {
        assert(index >= 0 && index < 16);
        return m[index];
    }
    float operator[](int index) const
    {
        assert(index >= 0 && index < 16);
        return m[index];
    }
    const float* get() const { return m; }  // for glLoadMatrixf

    Matrix4& identity();

    // Transforms, each pre-multiplied: M = T * M. Row 3 stays as it is.
    Matrix4& translate(float x, float y, float z);
    Matrix4& translate(const Vector3& v);
    Matrix4& rotateX(float degrees);  // right-handed: +Y turns toward +Z
    Matrix4& rotateY(float degrees);  // +Z turns toward +X
    Matrix4& rotateZ(float degrees);  // +X turns toward +Y
    // About (x, y, z) as given: the axis is not normalised, so a non-unit axis scales.
    Matrix4& rotate(float degrees, float x, float y, float z);
    Matrix4& rotate(float degrees, const Vector3& axis);
    Matrix4& scale(float s);
    Matrix4& scale(float sx, float sy, float sz);

    // Turns the rotation part so that local +Z points from the matrix's own position
    // (m[12], m[13], m[14]) to the target; translation and row 3 stay. Not a view matrix.
    Matrix4& lookAt(const Vector3& target);
    Matrix4& lookAt(float tx, float ty, float tz);
    Matrix4& lookAt(const Vector3& target, const Vector3& up);
    Matrix4& lookAt(float tx, float ty, float tz, float ux, float uy, float uz);

    Matrix4& transpose();
    float determinant() const;  // Laplace expansion along column 0
    // Determinant of the 3 by 3 matrix given column by column.
    static float minorDeterminant(float m0, float m1, float m2, float m3, float m4, float m5,
                                  float m6, float m7, float m8);

    // Inverses, in place. Singular means |det| at most MATRIX_EPSILON times the product of
    // the column lengths (isSingular), so a scale is no singularity; a matrix with the bottom
    // row (0, 0, 0, 1) is judged by its 3 by 3 block, whatever its translation. All but
    // invertRigid judge so, on the whole matrix as given, and all make a singular one the
    // identity (invertAffine keeps the negated translation); a NaN determinant is not singular
    // and gives NaN entries. The arithmetic runs on columns scaled by powers of two
    // (scaleColumns), so no determinant overflows or underflows: 1e-10 I and 2^60 R invert.
    // invert() takes invertAffine when the bottom row is exactly (0, 0, 0, 1) and
    // invertByCofactors otherwise.
    Matrix4& invert();
    Matrix4& invertRigid();  // rotation plus translation only; no singularity test
    // Bottom row (0, 0, 0, 1) assumed and kept. A singular 3 by 3 block becomes the identity,
    // which leaves the negated translation.
    Matrix4& invertAffine();
    // By 2 by 2 blocks [P Q; R S]. Where P or S - R P^-1 Q is singular, or the blocks leave the
    // float range, the blocks give no inverse and invertByCofactors gives the result.
    Matrix4& invertBlockwise();
    Matrix4& invertByCofactors();  // adjugate / det; singular gives the identity

    Matrix3 rotationPart() const;  // the upper-left 3 by 3
    // (pitch, yaw, roll) in degrees: undoes rotateZ(roll), rotateY(yaw), rotateX(pitch) for
    // yaw and pitch in (-90, 90) and roll not near +-90. Where |a(0, 0)| < MATRIX_EPSILON
    // (yaw or roll near +-90) roll is taken as 0; m[8] is clamped to [-1, 1] before asin.
    Vector3 toEulerAngles() const;
};

// (a * b)(r, c) = sum over k of a(r, k) b(k, c): applied to a point, b acts first.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
