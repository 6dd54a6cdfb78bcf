// Matrix4 operations. Every transform pre-multiplies: it recombines rows 0 to 2 of all four
// columns, the translation column included, and leaves row 3 as it is. The float arithmetic
// is written out term by term, in a fixed order, so that results stay bit for bit the same.
#include "math/Matrix4.h"

#include <cmath>
#include <utility>

namespace
{
// Sine and cosine of an angle in degrees, one call each; the conversion is a float product.
void sinCos(float degrees, float& s, float& c)
{
    const float radians = degrees * DEG_TO_RAD;
    s = std::sin(radians);
    c = std::cos(radians);
}

// Columns 0, 1 and 2 of the rotation part: the local X (left), Y (up) and Z (forward) axes.
void setAxes(float* m, const Vector3& left, const Vector3& up, const Vector3& forward)
{
    m[0] = left.x;
    m[1] = left.y;
    m[2] = left.z;
    m[4] = up.x;
    m[5] = up.y;
    m[6] = up.z;
    m[8] = forward.x;
    m[9] = forward.y;
    m[10] = forward.z;
}

// Determinant of the 3 by 3 minor of m without the given row and column, its remaining rows
// and columns kept in order.
float minorWithout(const float* m, int skippedRow, int skippedColumn)
{
    // Row or column i of the minor is i of m, or i + 1 from the skipped one on: no branches.
    const int rows[3] = {skippedRow <= 0, 1 + (skippedRow <= 1), 2 + (skippedRow <= 2)};
    const int columns[3] = {skippedColumn <= 0, 1 + (skippedColumn <= 1), 2 + (skippedColumn <= 2)};
    float minor[9];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            minor[3 * column + row] = m[4 * columns[column] + rows[row]];
    return Matrix4::minorDeterminant(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5],
                                     minor[6], minor[7], minor[8]);
}

// Laplace expansion along column 0.
float determinantOf(const float* m, const float minorsOfColumn0[4])
{
    return m[0] * minorsOfColumn0[0] - m[1] * minorsOfColumn0[1] + m[2] * minorsOfColumn0[2] -
           m[3] * minorsOfColumn0[3];
}

// The block arithmetic of invertBlockwise; each element summed in index order.
Matrix2 operator*(const Matrix2& a, const Matrix2& b)
{
    return Matrix2(a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
                   a[1] * b[2] + a[3] * b[3]);
}

Matrix2 operator-(const Matrix2& a, const Matrix2& b)
{
    return Matrix2(a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]);
}

Matrix2 operator-(const Matrix2& a)
{
    return Matrix2(-a[0], -a[1], -a[2], -a[3]);
}

// Exact comparisons: only a bottom row of exactly (0, 0, 0, 1) is affine.
bool isAffine(const float* m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// The one singularity test of every inverse, on the matrix with its columns scaled
// (scaleColumns), of which det is the determinant. An affine matrix is judged by its 3 by 3
// block, as invertAffine judges it: subtracting multiples of the first three columns from the
// translation column, which keeps the determinant, turns that column into (0, 0, 0, 1), so
// however long the translation it brings the columns no nearer to dependent.
bool isSingularScaled(const Matrix4& scaled, bool affine, float det)
{
    if (affine)
    {
        // Row 3 of the first three columns is 0, so they were scaled as the block alone is.
        const Matrix3 block = scaled.rotationPart();
        return isSingular(block.determinant(), block.m, 3);
    }
    return isSingular(det, scaled.m, 4);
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

Matrix4& Matrix4::translate(const Vector3& v)
{
    return translate(v.x, v.y, v.z);
}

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

Matrix4& Matrix4::rotate(float degrees, float x, float y, float z)
{
    float s, c;
    sinCos(degrees, s, c);
    const float k = 1.0f - c;
    // The axis is used as given: a non-unit axis gives a matrix that is not a rotation.
    const float r00 = k * x * x + c, r01 = k * x * y - s * z, r02 = k * x * z + s * y;
    const float r10 = k * x * y + s * z, r11 = k * y * y + c, r12 = k * y * z - s * x;
    const float r20 = k * x * z - s * y, r21 = k * y * z + s * x, r22 = k * z * z + c;
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        const float a0 = a[0], a1 = a[1], a2 = a[2];
        a[0] = r00 * a0 + r01 * a1 + r02 * a2;
        a[1] = r10 * a0 + r11 * a1 + r12 * a2;
        a[2] = r20 * a0 + r21 * a1 + r22 * a2;
    }
    return *this;
}

Matrix4& Matrix4::rotate(float degrees, const Vector3& axis)
{
    return rotate(degrees, axis.x, axis.y, axis.z);
}

Matrix4& Matrix4::scale(float s)
{
    return scale(s, s, s);
}

Matrix4& Matrix4::scale(float sx, float sy, float sz)
{
    for (int column = 0; column < 4; ++column)
    {
        float* a = m + 4 * column;
        a[0] *= sx;
        a[1] *= sy;
        a[2] *= sz;
    }
    return *this;
}

Matrix4& Matrix4::lookAt(const Vector3& target)
{
    const Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();  // no guard: a target at the position gives NaN axes

    // +Y is the up direction unless the forward axis is (nearly) +Y or -Y itself; then the
    // up direction is the one that keeps the left axis at +X.
    Vector3 up(0.0f, 1.0f, 0.0f);
    if (std::fabs(forward.x) < MATRIX_EPSILON && std::fabs(forward.z) < MATRIX_EPSILON)
        up = (forward.y > 0.0f) ? Vector3(0.0f, 0.0f, -1.0f) : Vector3(0.0f, 0.0f, 1.0f);

    Vector3 left = up.cross(forward);
    left.normalize();
    // Forward and left are unit and orthogonal, so up comes out unit: not normalised again.
    setAxes(m, left, forward.cross(left), forward);
    return *this;
}

Matrix4& Matrix4::lookAt(float tx, float ty, float tz)
{
    return lookAt(Vector3(tx, ty, tz));
}

Matrix4& Matrix4::lookAt(const Vector3& target, const Vector3& upDirection)
{
    const Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();
    // No special case here: an up direction parallel to forward gives NaN axes.
    Vector3 left = upDirection.cross(forward);
    left.normalize();
    Vector3 up = forward.cross(left);
    up.normalize();
    setAxes(m, left, up, forward);
    return *this;
}

Matrix4& Matrix4::lookAt(float tx, float ty, float tz, float ux, float uy, float uz)
{
    return lookAt(Vector3(tx, ty, tz), Vector3(ux, uy, uz));
}

Matrix4& Matrix4::transpose()
{
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
    return *this;
}

float Matrix4::minorDeterminant(float m0, float m1, float m2, float m3, float m4, float m5,
                                float m6, float m7, float m8)
{
    return Matrix3(m0, m1, m2, m3, m4, m5, m6, m7, m8).determinant();
}

float Matrix4::determinant() const
{
    const float minors[4] = {minorWithout(m, 0, 0), minorWithout(m, 1, 0), minorWithout(m, 2, 0),
                             minorWithout(m, 3, 0)};
    return determinantOf(m, minors);
}

Matrix4& Matrix4::invert()
{
    if (isAffine(m))
        return invertAffine();
    return invertByCofactors();
}

Matrix4& Matrix4::invertRigid()
{
    const float x = m[12], y = m[13], z = m[14];
    // The new translation is minus the transposed rotation times the old translation,
    // that is, minus the old columns dotted with it.
    m[12] = -(m[0] * x + m[1] * y + m[2] * z);
    m[13] = -(m[4] * x + m[5] * y + m[6] * z);
    m[14] = -(m[8] * x + m[9] * y + m[10] * z);
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
    return *this;
}

Matrix4& Matrix4::invertAffine()
{
    Matrix3 r = rotationPart();
    r.invert();  // a singular block becomes the identity, and so does the rotation part
    const float x = m[12], y = m[13], z = m[14];
    m[0] = r[0];
    m[1] = r[1];
    m[2] = r[2];
    m[4] = r[3];
    m[5] = r[4];
    m[6] = r[5];
    m[8] = r[6];
    m[9] = r[7];
    m[10] = r[8];
    m[12] = -(r[0] * x + r[3] * y + r[6] * z);
    m[13] = -(r[1] * x + r[4] * y + r[7] * z);
    m[14] = -(r[2] * x + r[5] * y + r[8] * z);
    return *this;
}

Matrix4& Matrix4::invertBlockwise()
{
    // [P Q; R S] with 2 by 2 blocks; with P' the inverse of P, S - R P' Q is the Schur
    // complement of P, and the inverse is assembled from P' and the complement's inverse.
    // Judged on the whole matrix first: the complement of a singular one can come out of the
    // rounding looking regular (a column of noise), and its inverse would be noise too.
    Matrix4 scaled = *this;
    int exponents[4];
    scaleColumns(scaled.m, 4, exponents);
    if (isSingularScaled(scaled, isAffine(m), scaled.determinant()))
        return identity();
    const float* a = scaled.m;
    Matrix2 p(a[0], a[1], a[4], a[5]);
    const Matrix2 q(a[8], a[9], a[12], a[13]);
    const Matrix2 r(a[2], a[3], a[6], a[7]);
    const Matrix2 s(a[10], a[11], a[14], a[15]);

    // The blocks need a regular P and a regular complement, which a regular matrix need not
    // give ([0 I; I I]): the general inverse then gives the result.
    if (isSingular(p.determinant(), p.m, 2))
        return invertByCofactors();
    p.invert();
    const Matrix2 pq = p * q;
    const Matrix2 rp = r * p;
    const Matrix2 schur = s - rp * q;
    if (isSingular(schur.determinant(), schur.m, 2))
        return invertByCofactors();
    Matrix2 sInverse = schur;
    sInverse.invert();

    const Matrix2 rNew = -sInverse * rp;
    const Matrix2 qNew = pq * -sInverse;
    const Matrix2 pNew = p - pq * rNew;

    Matrix4 result;
    result.m[0] = pNew[0];
    result.m[1] = pNew[1];
    result.m[4] = pNew[2];
    result.m[5] = pNew[3];
    result.m[8] = qNew[0];
    result.m[9] = qNew[1];
    result.m[12] = qNew[2];
    result.m[13] = qNew[3];
    result.m[2] = rNew[0];
    result.m[3] = rNew[1];
    result.m[6] = rNew[2];
    result.m[7] = rNew[3];
    result.m[10] = sInverse[0];
    result.m[11] = sInverse[1];
    result.m[14] = sInverse[2];
    result.m[15] = sInverse[3];
    // Regular as the matrix is, a P or complement near singular can still carry the blocks
    // past the float range, where the cofactors stay within it.
    for (float element : result.m)
        if (!std::isfinite(element))
            return invertByCofactors();
    *this = result;
    unscaleRows(m, 4, exponents);
    return *this;
}

Matrix4& Matrix4::invertByCofactors()
{
    Matrix4 scaled = *this;  // see scaleColumns: no overflow or underflow in det or 1 / det
    int exponents[4];
    scaleColumns(scaled.m, 4, exponents);
    float minors[16];  // minors[4c + r]: the minor without row r and column c
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            minors[4 * column + row] = minorWithout(scaled.m, row, column);

    const float det = determinantOf(scaled.m, minors);
    if (isSingularScaled(scaled, isAffine(m), det))
        return identity();

    // Element (r, c) of the inverse is the cofactor of element (c, r) over det.
    const float inverseDet = 1.0f / det;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            const float cofactor =
                ((row + column) % 2 == 0) ? minors[4 * row + column] : -minors[4 * row + column];
            m[4 * column + row] = cofactor * inverseDet;
        }
    unscaleRows(m, 4, exponents);
    return *this;
}

Matrix3 Matrix4::rotationPart() const
{
    return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}

Vector3 Matrix4::toEulerAngles() const
{
    return rotationPart().toEulerAngles();
}
