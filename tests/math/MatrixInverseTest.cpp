// The four Matrix4 inverses and their dispatcher, Matrix3, Matrix2 and the Euler angles.
#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const Matrix4 IDENTITY;
const float NAN_F = std::numeric_limits<float>::quiet_NaN();
// The random matrices are well conditioned with elements up to 10, so a product with the
// inverse comes within a few float steps of 10 of the identity.
const float INVERSE_TOLERANCE = 1e-5f * 10;

using Inverse = Matrix4& (Matrix4::*)();

void expectInverts(const Matrix4& a, Inverse inverse)
{
    Matrix4 inverted = a;
    Matrix4& result = (inverted.*inverse)();
    EXPECT_EQ(&result, &inverted);
    expectMatrixNear(a * inverted, IDENTITY, INVERSE_TOLERANCE);
    expectMatrixNear(inverted * a, IDENTITY, INVERSE_TOLERANCE);
}

TEST(Matrix4Inverse, RigidInvertsRandomRotationsWithTranslation)
{
    RandomMatrices random;
    for (int n = 0; n < 50; ++n)
    {
        SCOPED_TRACE(n);
        expectInverts(random.rigid(), &Matrix4::invertRigid);
    }
}

TEST(Matrix4Inverse, AffineInvertsRandomAffineTransforms)
{
    RandomMatrices random;
    for (int n = 0; n < 50; ++n)
    {
        SCOPED_TRACE(n);
        const Matrix4 a = random.affine();
        expectInverts(a, &Matrix4::invertAffine);
        expectInverts(a, &Matrix4::invert);
        expectInverts(random.rigid(), &Matrix4::invertAffine);
    }
}

TEST(Matrix4Inverse, BlockwiseAndCofactorsInvertRandomGeneralMatrices)
{
    RandomMatrices random;
    for (int n = 0; n < 50; ++n)
    {
        SCOPED_TRACE(n);
        const Matrix4 a = random.general();
        expectInverts(a, &Matrix4::invertBlockwise);
        expectInverts(a, &Matrix4::invertByCofactors);
        expectInverts(a, &Matrix4::invert);
        Matrix4 blockwise = a, cofactors = a;
        expectMatrixNear(blockwise.invertBlockwise(), cofactors.invertByCofactors(), 1e-6f);
    }
}

TEST(Matrix4Inverse, RigidTransposesTheRotationAndLeavesTheBottomRow)
{
    // No singularity test and no scaling removed: a scale of 2 stays, it is not inverted.
    Matrix4 scaled;
    scaled.scale(2).translate(1, 2, 3);
    scaled.m[3] = 0.5f;
    scaled.m[15] = 4;
    scaled.invertRigid();
    expectMatrixEq(scaled, matrixOf({2, 0, 0, 0.5f, 0, 2, 0, 0, 0, 0, 2, 0, -2, -4, -6, 4}));
}

TEST(Matrix4Inverse, SingularMatricesBecomeTheIdentity)
{
    struct Case
    {
        const char* what;
        Matrix4 matrix;
        Inverse inverse;
    };
    // Columns 1 and 3 equal.
    const Matrix4 equalColumns = matrixOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 5, 6, 7, 8});
    // [I I; I I]: P is regular, S~ = I - I I^-1 I = 0.
    const Matrix4 singularSchur = matrixOf({1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1});
    // [0 I; I I] is regular, but P = 0 becomes the identity, and then S~ = I - I = 0.
    const Matrix4 singularP = matrixOf({0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1});
    Matrix4 zero;
    zero.scale(0);
    zero.m[15] = 0;
    Matrix4 tiny;  // determinant 1e-6 in every method's arithmetic
    tiny.scale(0.01f, 0.01f, 0.01f);
    const Case cases[] = {
        {"cofactors, two equal columns", equalColumns, &Matrix4::invertByCofactors},
        {"cofactors, zero matrix", zero, &Matrix4::invertByCofactors},
        {"cofactors, determinant 1e-6", tiny, &Matrix4::invertByCofactors},
        {"blockwise, two equal columns", equalColumns, &Matrix4::invertBlockwise},
        {"blockwise, singular S~", singularSchur, &Matrix4::invertBlockwise},
        {"blockwise, singular P and then S~", singularP, &Matrix4::invertBlockwise},
        {"invert, two equal columns", equalColumns, &Matrix4::invert},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4 a = c.matrix;
        expectMatrixEq((a.*c.inverse)(), IDENTITY);
    }
    // The cofactor method inverts that [0 I; I I] all the same.
    expectInverts(singularP, &Matrix4::invertByCofactors);
}

TEST(Matrix4Inverse, SingularityThresholdIsInclusive)
{
    // diag(d, 1, 1, 1): the determinant is d exactly, in every method.
    const float justAbove = std::nextafter(MATRIX_EPSILON, 1.0f);
    for (Inverse inverse : {&Matrix4::invertByCofactors, &Matrix4::invertAffine})
    {
        Matrix4 atThreshold;
        atThreshold.m[0] = MATRIX_EPSILON;
        atThreshold.m[12] = 3;
        Matrix4 above = atThreshold;
        above.m[0] = justAbove;
        (atThreshold.*inverse)();
        EXPECT_EQ(atThreshold.m[0], 1.0f);
        (above.*inverse)();
        EXPECT_EQ(above.m[0], 1.0f / justAbove);
        EXPECT_FLOAT_EQ(above.m[12], -3.0f / justAbove);
    }
}

TEST(Matrix4Inverse, AffineWithASingularBlockKeepsTheNegatedTranslation)
{
    Matrix4 a;
    a.scale(0, 1, 1).translate(1, 2, 3);
    a.invertAffine();
    expectMatrixEq(a, matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));
}

// Which path invert() took shows on a matrix whose 3 by 3 block is singular: the affine
// path keeps the negated translation, the cofactor path gives the whole identity.
TEST(Matrix4Inverse, InvertTakesTheAffinePathOnlyForBottomRowExactly0001)
{
    struct Case
    {
        const char* what;
        int element;  // of the bottom row, set to value
        float value;
        bool affine;
    };
    const Case cases[] = {
        {"bottom row (0, 0, 0, 1)", 15, 1, true},
        {"m[15] = 2", 15, 2, false},
        {"m[15] one step above 1", 15, std::nextafter(1.0f, 2.0f), false},
        {"m[3] = 1e-30", 3, 1e-30f, false},
        {"m[7] = -1", 7, -1, false},
        {"m[11] = 0.5", 11, 0.5f, false},
        {"m[3] = -0 still counts as 0", 3, -0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4 a;
        a.scale(0, 1, 1).translate(1, 2, 3);
        a.m[c.element] = c.value;
        a.invert();
        Matrix4 expected;
        if (c.affine)
            expected.translate(-1, -2, -3);
        expectMatrixEq(a, expected);
    }

    // With a regular block and m[15] = 2, the cofactor path gives the true inverse, which
    // the affine path (bottom row unchanged) could not.
    RandomMatrices random;
    Matrix4 a = random.affine();
    a.m[15] = 2;
    Matrix4 inverted = a;
    inverted.invert();
    EXPECT_FLOAT_EQ(inverted.m[15], 0.5f);
    expectMatrixNear(a * inverted, IDENTITY, INVERSE_TOLERANCE);
}

TEST(Matrix4Inverse, NanDeterminantIsNotSingular)
{
    for (Inverse inverse : {&Matrix4::invertByCofactors, &Matrix4::invertAffine,
                            &Matrix4::invertBlockwise, &Matrix4::invert})
    {
        Matrix4 a;
        a.m[5] = NAN_F;
        (a.*inverse)();
        EXPECT_TRUE(std::isnan(a.m[0])) << "the identity would have m[0] = 1";
    }
}

TEST(Matrix4, RotationPartIsTheUpperLeftBlock)
{
    Matrix4 a;
    for (int i = 0; i < 16; ++i)
        a.m[i] = float(i);
    const Matrix3 r = a.rotationPart();
    const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r[i], expected[i]) << i;
}

Matrix4 fromEulerAngles(float pitch, float yaw, float roll)
{
    Matrix4 a;
    a.rotateZ(roll).rotateY(yaw).rotateX(pitch);
    return a;
}

TEST(Matrix4, EulerAnglesRoundTrip)
{
    // Yaw and pitch inside (-90, 90), roll anywhere but near +-90.
    const Vector3 angles[] = {
        {10, 20, 30},         {0, 0, 0},    {-45, 60, -120}, {89, -89, 1},  {-30, 5, 179},
        {0.5f, -0.25f, -170}, {70, 45, 45}, {-80, -10, 100}, {15, 85, -60},
    };
    for (const Vector3& expected : angles)
    {
        SCOPED_TRACE(testing::Message() << "(pitch, yaw, roll) = " << expected);
        const Matrix4 a = fromEulerAngles(expected.x, expected.y, expected.z);
        // Near yaw +-90 asin is steep: 89 degrees comes back within about 0.01.
        expectVectorNear(a.toEulerAngles(), expected, std::fabs(expected.y) > 80 ? 0.01f : 2e-4f);
        // Matrix3 reads the same logical elements of its own layout.
        EXPECT_EQ(a.rotationPart().toEulerAngles(), a.toEulerAngles());
    }
    EXPECT_EQ(IDENTITY.toEulerAngles(), Vector3(0, 0, 0));
}

TEST(Matrix4, EulerAnglesEdgeCases)
{
    // Yaw beyond 90: a(2, 2) < 0 folds asin's result to the other side.
    EXPECT_NEAR(fromEulerAngles(0, 120, 0).toEulerAngles().y, 120, 1e-4f);
    EXPECT_NEAR(fromEulerAngles(0, -120, 0).toEulerAngles().y, -120, 1e-4f);

    // |a(0, 0)| < MATRIX_EPSILON: roll is taken as 0 and pitch reads a(1, 0), a(1, 1).
    Matrix4 gimbal = matrixOf({0, 0.6f, -0.8f, 0, 0, 0.8f, 0.6f, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    Vector3 angles = gimbal.toEulerAngles();
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_NEAR(angles.x, std::atan2(0.6f, 0.8f) * RAD_TO_DEG, 1e-5f);
    EXPECT_NEAR(angles.y, 90, 1e-3f);

    // Roll 90 puts a(0, 0) under the threshold as well (cos 90 degrees is about -4e-8 in
    // float): roll comes back 0 and pitch as atan2(a(1, 0), a(1, 1)), 90 here, not 20.
    angles = fromEulerAngles(20, 0, 90).toEulerAngles();
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_NEAR(angles.x, 90, 1e-4f);

    // No clamping: asin of 1.5 is NaN.
    Matrix4 stretched;
    stretched.m[8] = 1.5f;
    EXPECT_TRUE(std::isnan(stretched.toEulerAngles().y));
}

TEST(Matrix3, BasicOperations)
{
    // Columns (1, 0, 5), (2, 1, 6), (3, 4, 0): determinant 1.
    Matrix3 a(1, 0, 5, 2, 1, 6, 3, 4, 0);
    EXPECT_EQ(a.determinant(), 1.0f);
    EXPECT_EQ(a[3], 2.0f);
    a[3] = 7;
    EXPECT_EQ(a.get()[3], 7.0f);
    Matrix3 b(0, 1, 2, 3, 4, 5, 6, 7, 8);
    Matrix3& transposed = b.transpose();
    EXPECT_EQ(&transposed, &b);
    const float expected[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b[i], expected[i]) << i;
    b.identity();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b[i], Matrix3().m[i]) << i;
    EXPECT_EQ(Matrix3().m[4], 1.0f);
}

TEST(Matrix3, InvertGivesTheInverseOrTheIdentity)
{
    // Integer inverse: that of columns (1, 0, 5), (2, 1, 6), (3, 4, 0), determinant 1.
    Matrix3 a(1, 0, 5, 2, 1, 6, 3, 4, 0);
    a.invert();
    const float expected[9] = {-24, 20, -5, 18, -15, 4, 5, -4, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], expected[i]) << i;

    Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);  // column 1 is twice column 0
    singular.invert();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], Matrix3().m[i]) << i;

    Matrix3 tiny(0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f);  // determinant 1e-6
    tiny.invert();
    EXPECT_EQ(tiny[0], 1.0f);

    Matrix3 nan(1, 0, 0, 0, NAN_F, 0, 0, 0, 1);
    nan.invert();
    EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(Matrix3, EulerAnglesReadTheColumnMajorLayout)
{
    // rotateZ(30) as a Matrix3, column by column.
    const float c = std::cos(30 * DEG_TO_RAD), s = std::sin(30 * DEG_TO_RAD);
    expectVectorNear(Matrix3(c, s, 0, -s, c, 0, 0, 0, 1).toEulerAngles(), {0, 0, 30}, 1e-4f);
    // rotateX(30): pitch.
    expectVectorNear(Matrix3(1, 0, 0, 0, c, s, 0, -s, c).toEulerAngles(), {30, 0, 0}, 1e-4f);
}

TEST(Matrix2, BasicOperations)
{
    Matrix2 a(1, 2, 3, 4);  // columns (1, 2) and (3, 4)
    EXPECT_EQ(a.determinant(), 1.0f * 4 - 2 * 3);
    a.transpose();
    EXPECT_EQ(a[1], 3.0f);
    EXPECT_EQ(a[2], 2.0f);
    Matrix2& reset = a.identity();
    EXPECT_EQ(&reset, &a);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.get()[i], Matrix2().m[i]) << i;
}

TEST(Matrix2, Invert)
{
    struct Case
    {
        const char* what;
        Matrix2 matrix, inverse;
    };
    const float justAbove = std::nextafter(MATRIX_EPSILON, 1.0f);
    const Case cases[] = {
        {"integer", {1, 2, 3, 4}, {-2, 1, 1.5f, -0.5f}},
        {"determinant 1e-6", {0.001f, 0, 0, 0.001f}, {}},
        {"determinant -1e-6", {0.001f, 0, 0, -0.001f}, {}},
        {"determinant exactly the threshold", {MATRIX_EPSILON, 0, 0, 1}, {}},
        {"just above the threshold", {justAbove, 0, 0, 1}, {1 / justAbove, 0, 0, 1}},
        {"zero", {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix2 a = c.matrix;
        Matrix2& result = a.invert();
        EXPECT_EQ(&result, &a);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a[i], c.inverse[i]) << i;
    }
    Matrix2 nan(NAN_F, 0, 0, 1);
    nan.invert();
    EXPECT_TRUE(std::isnan(nan[0]));
}

TEST(Matrix2, ToAngleIsTheTurnOfTheFirstColumn)
{
    for (float degrees : {0.0f, 30.0f, 90.0f, 179.0f, -45.0f, -150.0f})
    {
        SCOPED_TRACE(degrees);
        const float c = std::cos(degrees * DEG_TO_RAD), s = std::sin(degrees * DEG_TO_RAD);
        EXPECT_NEAR(Matrix2(c, s, -s, c).toAngle(), degrees, 1e-4f);
    }
    EXPECT_NEAR(Matrix2(-1, 0, 0, -1).toAngle(), 180, 1e-4f);
    EXPECT_EQ(Matrix2(2, 0, 0, 1).toAngle(), 0.0f);
}
}  // namespace
