// The four Matrix4 inverses and their dispatcher, Matrix3, Matrix2 and the Euler angles.
#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

Matrix4 scaledBy(Matrix4 a, float s)
{
    for (float& element : a.m)
        element *= s;
    return a;
}

// Singular for one method is singular for all, at any scale: none of these is affine, so every
// method gives the identity.
TEST(Matrix4Inverse, SingularMatricesBecomeTheIdentity)
{
    struct Case
    {
        const char* what;
        Matrix4 matrix;
    };
    // Columns 1 and 3 equal.
    const Matrix4 equalColumns = matrixOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 5, 6, 7, 8});
    // Columns 1 and 2 equal; P is regular, and S~, exactly singular, rounds to about
    // [5.96e-8 2.667; 0 6], whose columns look independent.
    const Matrix4 noisySchur = matrixOf({-3, -3, -1, 0, 1, 2, 1, 2, 1, 2, 1, 2, 1, -2, 1, 0});
    Matrix4 nearlyEqual = noisySchur;  // column 2 one float step off column 1
    nearlyEqual.m[8] = std::nextafter(1.0f, 2.0f);
    // [I I; I I]: P is regular, S~ = I - I I^-1 I = 0.
    const Matrix4 singularSchur = matrixOf({1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1});
    // Column 2 the sum of columns 0 and 1; and columns in arithmetic progression (rank 2).
    const Matrix4 sum = matrixOf({1, 2, 0, 1, 0, 1, 3, 1, 1, 3, 3, 2, 2, 0, 1, 5});
    const Matrix4 rankTwo = matrixOf({1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7});
    Matrix4 zeroRow = noisySchur;  // row 1 zero, columns otherwise independent
    zeroRow.m[8] = 5;
    for (int column = 0; column < 4; ++column)
        zeroRow.m[4 * column + 1] = 0;
    Matrix4 zero;
    zero.scale(0);
    zero.m[15] = 0;
    const Case cases[] = {
        {"two equal columns", equalColumns},
        {"two equal columns, S~ of rounding noise", noisySchur},
        {"the same scaled by 1e-10", scaledBy(noisySchur, 1e-10f)},
        {"the same scaled by 1e10", scaledBy(noisySchur, 1e10f)},
        {"two columns one float step apart", nearlyEqual},
        {"singular S~", singularSchur},
        {"a column the sum of two", sum},
        {"rank 2", rankTwo},
        {"a zero row", zeroRow},
        {"zero matrix (singular P)", zero},
    };
    for (const Case& c : cases)
        for (Inverse inverse :
             {&Matrix4::invertByCofactors, &Matrix4::invertBlockwise, &Matrix4::invert})
        {
            SCOPED_TRACE(c.what);
            Matrix4 a = c.matrix;
            expectMatrixEq((a.*inverse)(), IDENTITY);
        }
}

// Integer matrices with a repeated column: in about a quarter of them the complement of the
// blocks rounds to a regular-looking one, whose inverse would be noise of up to 1.7e7.
TEST(Matrix4Inverse, RepeatedColumnsAreSingularForEveryMethod)
{
    RandomMatrices random;
    for (int n = 0; n < 2000; ++n)
    {
        Matrix4 a;
        for (float& element : a.m)
            element = std::round(random.uniform(-5.5f, 5.5f));
        const int from = n % 4, to = (from + 1 + n / 4 % 3) % 4;
        for (int row = 0; row < 4; ++row)
            a.m[4 * to + row] = a.m[4 * from + row];
        SCOPED_TRACE(testing::Message() << "matrix " << n << ": " << testing::PrintToString(a));
        for (Inverse inverse :
             {&Matrix4::invertByCofactors, &Matrix4::invertBlockwise, &Matrix4::invert})
        {
            Matrix4 inverted = a;
            (inverted.*inverse)();
            if (inverse == &Matrix4::invert && a.m[3] == 0 && a.m[7] == 0 && a.m[11] == 0 &&
                a.m[15] == 1)
                inverted.m[12] = inverted.m[13] = inverted.m[14] = 0;  // the affine path
            expectMatrixEq(inverted, IDENTITY);
        }
    }
}

// Scales where the determinant leaves the float range although the inverse does not: 1e-10 I
// has determinant 1e-40, 2^60 R has 2^240. Every method gives the inverse.
TEST(Matrix4Inverse, ExtremeScalesInvert)
{
    struct Case
    {
        const char* what;
        Matrix4 matrix, inverse;
        // Elements agree within 1e-6 of their own size plus 1e-6 of this (for the rounding of
        // a rotation's zeros); 0 for diagonal matrices, which invert to the float step.
        float inverseSize;
    };
    Matrix4 turn;  // R: rotateX(30), rotateY(-50), rotateZ(110); R^-1 = R^T to the float step
    turn.rotateX(30).rotateY(-50).rotateZ(110);
    Matrix4 turnBack = turn;
    turnBack.transpose();
    const float big = 0x1p60f, small = 0x1p-60f;
    // Only the upper-left block scaled: bottom row (0, 0, 0, 1), the affine path.
    const auto blockScaled = [](Matrix4 a, float s) -> Matrix4 { return a.scale(s); };
    const Matrix4 columns =
        matrixOf({1e-30f, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1e-20f, 0, 0, 0, 0, 1e20f});
    const Matrix4 columnsInverse =
        matrixOf({1e30f, 0, 0, 0, 0, 1e-30f, 0, 0, 0, 0, 1e20f, 0, 0, 0, 0, 1e-20f});
    const Case cases[] = {
        {"1e-10 I", scaledBy(IDENTITY, 1e-10f), scaledBy(IDENTITY, 1 / 1e-10f), 0},
        {"1e10 I", scaledBy(IDENTITY, 1e10f), scaledBy(IDENTITY, 1 / 1e10f), 0},
        {"block 1e-10 I", blockScaled(IDENTITY, 1e-10f), blockScaled(IDENTITY, 1 / 1e-10f), 0},
        {"block 1e10 I", blockScaled(IDENTITY, 1e10f), blockScaled(IDENTITY, 1 / 1e10f), 0},
        {"block 1e-30 I", blockScaled(IDENTITY, 1e-30f), blockScaled(IDENTITY, 1 / 1e-30f), 0},
        {"2^-60 R", scaledBy(turn, small), scaledBy(turnBack, big), big},
        {"2^60 R", scaledBy(turn, big), scaledBy(turnBack, small), small},
        {"block 2^-60 R", blockScaled(turn, small), blockScaled(turnBack, big), big},
        {"block 2^60 R", blockScaled(turn, big), blockScaled(turnBack, small), small},
        {"columns from 1e-30 to 1e30", columns, columnsInverse, 0},
    };
    for (const Case& c : cases)
        for (Inverse inverse : {&Matrix4::invert, &Matrix4::invertByCofactors,
                                &Matrix4::invertBlockwise, &Matrix4::invertAffine})
        {
            SCOPED_TRACE(c.what);
            if (inverse == &Matrix4::invertAffine && c.matrix.m[15] != 1)
                continue;  // not affine
            Matrix4 a = c.matrix;
            (a.*inverse)();
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(a.m[i], c.inverse.m[i],
                            1e-6f * (std::fabs(c.inverse.m[i]) + c.inverseSize))
                    << "element m[" << i << "]";
        }
}

// A scale by 2^k is exact in binary, and so is the scaling inside the inverses: the inverse of
// 2^k A is 2^-k times that of A, bit for bit, wherever both stay clear of subnormals.
TEST(Matrix4Inverse, PowerOfTwoScalesChangeNoBit)
{
    RandomMatrices random;
    for (int n = 0; n < 200; ++n)
    {
        const Matrix4 general = random.general(), affine = random.affine();
        for (int exponent : {-96, -61, -20, 1, 33, 60, 96})
        {
            SCOPED_TRACE(testing::Message() << "matrix " << n << ", 2^" << exponent);
            for (Inverse inverse :
                 {&Matrix4::invert, &Matrix4::invertByCofactors, &Matrix4::invertBlockwise})
            {
                Matrix4 expected = general, a = scaledBy(general, std::ldexp(1.0f, exponent));
                (expected.*inverse)();
                (a.*inverse)();
                expectMatrixEq(a, scaledBy(expected, std::ldexp(1.0f, -exponent)));
            }
            // The block scaled, the translation not: rows 0 to 2 of the inverse scale back.
            for (Inverse inverse : {&Matrix4::invert, &Matrix4::invertAffine})
            {
                Matrix4 expected = affine, a = affine;
                for (int column = 0; column < 3; ++column)
                    for (int row = 0; row < 3; ++row)
                        a.m[4 * column + row] = std::ldexp(a.m[4 * column + row], exponent);
                (expected.*inverse)();
                (a.*inverse)();
                expected.scale(std::ldexp(1.0f, -exponent));
                expectMatrixEq(a, expected);
            }
        }
    }
}

TEST(Matrix4Inverse, BlockwiseWithASingularPTakesTheGeneralInverse)
{
    // [0 I; I I] is regular, its inverse is [-I I; I 0], but its block P is 0: the blocks
    // cannot give the inverse, the cofactors do.
    const Matrix4 zeroP = matrixOf({0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1});
    const Matrix4 expected = matrixOf({-1, 0, 1, 0, 0, -1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0});
    for (Inverse inverse : {&Matrix4::invertBlockwise, &Matrix4::invertByCofactors})
    {
        Matrix4 a = zeroP;
        expectMatrixEq((a.*inverse)(), expected);
    }
    // P with two equal columns, the rest regular: a permutation of the rows of a diagonal.
    const Matrix4 dependentP = matrixOf({1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 0, 0});
    expectInverts(dependentP, &Matrix4::invertBlockwise);
}

// A symmetric frustum as the viewer builds its projections: m[15] = 0, so the cofactor path.
Matrix4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ)
{
    const float top = nearZ * std::tan(fovYDegrees / 2 * DEG_TO_RAD);
    Matrix4 a;
    a.m[0] = nearZ / (top * aspect);
    a.m[5] = nearZ / top;
    a.m[10] = -(farZ + nearZ) / (farZ - nearZ);
    a.m[11] = -1;
    a.m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    a.m[15] = 0;
    return a;
}

// What the viewer builds is far from singular for every method: the singularity rule never
// turns one of them into the identity, and the inverse is the arithmetic it always was.
TEST(Matrix4Inverse, TheViewersMatricesInvert)
{
    struct Case
    {
        const char* what;
        Matrix4 matrix;
    };
    Matrix4 insetView;
    insetView.translate(2, 3, 0).rotateY(-35).rotateX(30).translate(0, 0, -15);
    Matrix4 cameraView;  // a pose with pitch, yaw and roll, 20 units out
    cameraView.translate(-3, 4, -20).rotateZ(25).rotateY(-40).rotateX(30);
    Matrix4 turned;
    turned.rotateX(90).rotateY(-90).rotateZ(180);
    Matrix4 moved;
    moved.translate(0.5f, -250, 1000);
    const Matrix4 fullWindow = perspective(100, 1.5f, 1, 1000);
    const Matrix4 inset = perspective(60, 1.6f, 1, 1000);
    const Case cases[] = {
        {"inset view", insetView},
        {"camera view", cameraView},
        {"quarter turns", turned},
        {"translation", moved},
        {"full-window projection", fullWindow},
        {"inset projection", inset},
        {"inset projection times view", inset * insetView},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool affine = c.matrix.m[15] == 1;
        for (Inverse inverse : {&Matrix4::invert, &Matrix4::invertByCofactors,
                                &Matrix4::invertBlockwise, &Matrix4::invertAffine})
        {
            if (inverse == &Matrix4::invertAffine && !affine)
                continue;
            Matrix4 a = c.matrix;
            (a.*inverse)();
            // Translations up to 1000 enter the product: a few float steps of 1000.
            expectMatrixNear(c.matrix * a, IDENTITY, 1e-4f);
        }
    }
}

// A small determinant of its own is no singularity: the scale of a model in metres drawn in
// centimetres, or one axis squashed, inverts like any other transform.
TEST(Matrix4Inverse, SmallScalesInvert)
{
    struct Case
    {
        const char* what;
        Matrix4 matrix;
    };
    Matrix4 uniform;  // determinant 8e-6 in the 3 by 3 block, 8e-6 in the whole
    uniform.scale(0.02f);
    Matrix4 moved = uniform;
    moved.translate(5, -3, 2);
    Matrix4 tiny;  // determinant 1e-12 in the block
    tiny.scale(1e-4f).rotateX(30).rotateZ(-70);
    Matrix4 squashed;  // diag(1e-5, 1, 1, 1): once exactly the old absolute threshold
    squashed.scale(MATRIX_EPSILON, 1, 1);
    Matrix4 projective = moved;  // the cofactor path
    projective.m[11] = 0.25f;
    const Case cases[] = {
        {"uniform scale 0.02", uniform},
        {"scale 0.02 and a translation", moved},
        {"scale 1e-4 and turns", tiny},
        {"one axis scaled by 1e-5", squashed},
        {"scale 0.02, translation and a projective row", projective},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4 expected = c.matrix;
        expected.invertByCofactors();
        EXPECT_NE(expected.m[0], 1.0f) << "judged singular";
        expectMatrixNear(c.matrix * expected, IDENTITY, INVERSE_TOLERANCE);
        float largest = 0;
        for (float element : expected.m)
            largest = std::max(largest, std::fabs(element));
        for (Inverse inverse :
             {&Matrix4::invert, &Matrix4::invertAffine, &Matrix4::invertBlockwise})
        {
            if (inverse == &Matrix4::invertAffine && c.matrix.m[11] != 0)
                continue;  // not affine
            Matrix4 a = c.matrix;
            (a.*inverse)();
            expectMatrixNear(a, expected, 1e-5f * largest);
        }
    }
    // The inverse of a uniform scale by 0.02 is the scale by 50, to the float step.
    Matrix4 a = uniform;
    a.invert();
    EXPECT_FLOAT_EQ(a.m[0], 50);
    EXPECT_FLOAT_EQ(a.m[10], 50);
}

// Singular means nearly dependent columns: |det| at most MATRIX_EPSILON times the product of
// the column lengths, whatever the scale. Columns (1, 0), (1, r) in the upper-left corner of
// an identity: the determinant is r exactly, the lengths' product just above 1.
TEST(Matrix4Inverse, SingularityIsJudgedAgainstTheColumnLengths)
{
    struct Case
    {
        const char* what;
        float scale, r;
        bool singular;
    };
    const Case cases[] = {
        {"r at the threshold", 1, MATRIX_EPSILON, true},
        {"r one float step above", 1, std::nextafter(MATRIX_EPSILON, 1.0f), false},
        {"r half the threshold, all scaled by 0.01", 0.01f, MATRIX_EPSILON / 2, true},
        {"r twice the threshold, all scaled by 0.01", 0.01f, MATRIX_EPSILON * 2, false},
        {"r twice the threshold, all scaled by 100", 100, MATRIX_EPSILON * 2, false},
    };
    for (const Case& c : cases)
        for (Inverse inverse : {&Matrix4::invertByCofactors, &Matrix4::invertAffine,
                                &Matrix4::invertBlockwise, &Matrix4::invert})
        {
            SCOPED_TRACE(c.what);
            Matrix4 a;
            a.m[4] = 1;
            a.m[5] = c.r;
            a.scale(c.scale);
            if (inverse != &Matrix4::invertAffine)
                a.m[15] = c.scale;
            const Matrix4 original = a;
            (a.*inverse)();
            if (c.singular)
                expectMatrixEq(a, IDENTITY);
            else
                expectMatrixNear(original * a, IDENTITY, 1e-5f);
        }
}

// A translation brings the columns of an affine matrix no nearer to dependent (subtracting the
// block's columns turns it into (0, 0, 0, 1)): every method judges it by its 3 by 3 block, as
// invertAffine does, however far it moves. Block columns (1, 0, 0), (1, r, 0), (0, 0, 1).
TEST(Matrix4Inverse, AnAffineMatrixIsJudgedByItsBlock)
{
    for (float r : {2 * MATRIX_EPSILON, MATRIX_EPSILON / 2})
        for (float distance : {0.0f, 10.0f, 1000.0f})
        {
            SCOPED_TRACE(testing::Message() << "r " << r << ", moved by " << distance);
            Matrix4 a;
            a.m[4] = 1;
            a.m[5] = r;
            a.translate(distance, -distance, 0.5f * distance);
            const bool singular = r < MATRIX_EPSILON;
            for (Inverse inverse : {&Matrix4::invert, &Matrix4::invertAffine,
                                    &Matrix4::invertByCofactors, &Matrix4::invertBlockwise})
            {
                Matrix4 inverted = a;
                (inverted.*inverse)();
                if (!singular)
                    expectMatrixNear(a * inverted, IDENTITY, 1e-5f * (1 + distance));
                else if (inverse == &Matrix4::invert || inverse == &Matrix4::invertAffine)
                    expectMatrixEq(inverted,
                                   Matrix4().translate(-distance, distance, -0.5f * distance));
                else
                    expectMatrixEq(inverted, IDENTITY);
            }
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
        // Two zero columns in the block: singular whatever the bottom row holds.
        Matrix4 a;
        a.scale(0, 0, 1).translate(1, 2, 3);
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

    // Ten turns of 9 degrees: rounding puts a(0, 2) just past 1, and asin of that would be
    // NaN; clamped, it reads as the 90 degrees it is.
    Matrix4 turned;
    for (int i = 0; i < 10; ++i)
        turned.rotateY(9);
    EXPECT_GT(turned.m[8], 1.0f) << "the fixture no longer rounds past 1";
    angles = turned.toEulerAngles();
    EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.z)) << angles;
    EXPECT_FLOAT_EQ(angles.y, 90);
    EXPECT_EQ(turned.rotationPart().toEulerAngles(), angles);

    // Any argument past 1 is clamped; a NaN element still gives a NaN yaw.
    Matrix4 stretched;
    stretched.m[8] = 1.5f;
    EXPECT_FLOAT_EQ(stretched.toEulerAngles().y, 90);
    stretched.m[8] = -1.5f;
    EXPECT_FLOAT_EQ(stretched.toEulerAngles().y, -90);
    stretched.m[8] = NAN_F;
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

    // Determinant 1e-6, but orthogonal columns: a scale, which inverts.
    Matrix3 tiny(0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f);
    tiny.invert();
    EXPECT_FLOAT_EQ(tiny[0], 100);
    EXPECT_FLOAT_EQ(tiny[8], 100);
    EXPECT_EQ(tiny[1], 0.0f);

    // Columns (1, 0, 0), (1, 1e-5, 0), (0, 0, 1): nearly dependent, the identity.
    Matrix3 flat(1, 0, 0, 1, MATRIX_EPSILON, 0, 0, 0, 1);
    flat.invert();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(flat[i], Matrix3().m[i]) << i;

    Matrix3 nan(1, 0, 0, 0, NAN_F, 0, 0, 0, 1);
    nan.invert();
    EXPECT_TRUE(std::isnan(nan[0]));
}

// The determinant of 1e-13 I is 1e-39, whose reciprocal is no float; that of 1e13 I is none.
TEST(Matrix3, ExtremeScalesInvert)
{
    const Matrix3 turn = Matrix4().rotateX(30).rotateY(-50).rotateZ(110).rotationPart();
    Matrix3 turnBack = turn;
    turnBack.transpose();
    for (float scale : {1e-13f, 1e13f, 0x1p-60f, 0x1p60f, 1e-30f})
        for (bool turned : {false, true})
        {
            SCOPED_TRACE(testing::Message() << scale << (turned ? " R" : " I"));
            Matrix3 a = turned ? turn : Matrix3(), expected = turned ? turnBack : Matrix3();
            for (int i = 0; i < 9; ++i)
            {
                a[i] *= scale;
                expected[i] /= scale;
            }
            a.invert();
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(a[i], expected[i], 1e-6f / scale) << i;
        }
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
    // Singular: |det| at most MATRIX_EPSILON times the product of the column lengths.
    const float justAbove = std::nextafter(MATRIX_EPSILON, 1.0f);
    const Case cases[] = {
        {"integer", {1, 2, 3, 4}, {-2, 1, 1.5f, -0.5f}},
        {"scale 1/1024, determinant under 1e-6", {0x1p-10f, 0, 0, 0x1p-10f}, {1024, 0, 0, 1024}},
        {"mirror, determinant -1/4", {0.5f, 0, 0, -0.5f}, {2, 0, 0, -2}},
        {"columns (1, 0), (1, 1e-5)", {1, 0, 1, MATRIX_EPSILON}, {}},
        {"columns (1, 0), (1, just above 1e-5)",
         {1, 0, 1, justAbove},
         {1, 0, -1 / justAbove, 1 / justAbove}},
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
    // Determinants 1e-40 and 1e40, out of float range; columns of 1e-30 and 1e30.
    const Case extremes[] = {
        {"1e-20 I", {1e-20f, 0, 0, 1e-20f}, {1e20f, 0, 0, 1e20f}},
        {"1e20 I", {1e20f, 0, 0, 1e20f}, {1e-20f, 0, 0, 1e-20f}},
        {"columns of 1e-30 and 1e30", {0, 1e-30f, 1e30f, 0}, {0, 1e-30f, 1e30f, 0}},
        {"2^-70 times a turn",
         {0.6f * 0x1p-70f, 0.8f * 0x1p-70f, -0.8f * 0x1p-70f, 0.6f * 0x1p-70f},
         {0.6f * 0x1p70f, -0.8f * 0x1p70f, 0.8f * 0x1p70f, 0.6f * 0x1p70f}},
    };
    for (const Case& c : extremes)
    {
        SCOPED_TRACE(c.what);
        Matrix2 a = c.matrix;
        a.invert();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(a[i], c.inverse[i]) << i;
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
