// Matrix4 layout, the transforms, the product, look-at, transpose and determinant.
#include "math/Matrix4.h"

#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks Matrix4 as sixteen floats in column-major order, where row r of column c is m[4 * c + r]
// and the translation sits in m[12] to m[14]. The transforms change the matrix in place and
// multiply from the left, so a chain acts on a point in call order, whereas in a product the right
// factor acts first. Results are compared with hand-worked values, by where transformPoint sends a
// point, or between two routes to the same matrix. IDENTITY relies on the default constructor,
// which the first test pins down, and tests copy GENERAL before changing it.
const Matrix4 IDENTITY;

// Bottom row (0.5, -1, 2, 3) and distinct entries everywhere: a transform that touched row 3,
// or mixed up rows and columns, shows up on it.
const Matrix4 GENERAL = matrixOf({2, -1, 0.5f, 0.5f, 3, 4, -2, -1, 1, 0.25f, 5, 2, -3, 7, 6, 3});

// Indices 3, 7, 11 and 15 are row 3 of the four columns. The comparison is exact because a
// transform should leave these elements alone, not recompute them.
void expectBottomRowOf(const Matrix4& actual, const Matrix4& original)
{
    for (int i : {3, 7, 11, 15})
        EXPECT_EQ(actual.m[i], original.m[i]) << "bottom row element m[" << i << "]";
}

TEST(Matrix4, DefaultIsTheIdentityInColumnMajorOrder)
{
    const Matrix4 a;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], (i == 0 || i == 5 || i == 10 || i == 15) ? 1.0f : 0.0f) << i;
    // Compares addresses: get() must hand out the array itself, not a copy.
    EXPECT_EQ(a.get(), a.m);
    // A further data member or a virtual function in Matrix4 would make it larger and stop the
    // build here.
    static_assert(sizeof(Matrix4) == 16 * sizeof(float), "handed to glLoadMatrixf as it is");
}

TEST(Matrix4, IdentityResetsEveryElement)
{
    Matrix4 a = GENERAL;
    Matrix4& result = a.identity();
    // The returned reference must be the same object, or the later calls of a chain would change a
    // copy.
    EXPECT_EQ(&result, &a);
    expectMatrixEq(a, IDENTITY);
}

TEST(Matrix4, ElementAccessReadsAndWritesTheArray)
{
    Matrix4 a;
    a[13] = 7;
    EXPECT_EQ(a.m[13], 7.0f);
    // Reading through a const reference selects the const overload of operator[].
    const Matrix4& constant = a;
    EXPECT_EQ(constant[13], 7.0f);
    EXPECT_EQ(a.get()[13], 7.0f);
}

// The view matrix of the inset's third-person camera.
TEST(Matrix4, InsetViewMatrixToFiveDecimals)
{
    Matrix4 view;
    // Following the translation column: (2, 3, 0) turns about Y to (1.6383, 3, 1.1472), then about
    // X to (1.6383, 2.0245, 2.4935), and the last step lowers z by 15 to -12.5065. The order
    // matters, since each call also acts on the offsets gathered so far.
    view.translate(2, 3, 0).rotateY(-35).rotateX(30).translate(0, 0, -15);
    const float expected[16] = {0.81915f, -0.28679f, 0.49673f,   0,         0,        0.86603f,
                                0.5f,     0,         -0.57358f,  -0.40958f, 0.70941f, 0,
                                1.63830f, 2.02450f,  -12.50654f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view.m[i], expected[i], 0.000005f) << "element m[" << i << "]";
}

TEST(Matrix4, TranslateAddsTheOffsetScaledByTheBottomRow)
{
    // Bottom row (0, 0, 0, 1): only the translation changes, exactly.
    Matrix4 a;
    a.translate(1, -2, 3.5f);
    expectMatrixEq(a, matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3.5f, 1}));

    Matrix4 bottomTwo;
    // With 2 in the corner the offset counts twice: m[12] = 0 + 1 * 2. An implementation that
    // merely added the offset to the last column would give 1.
    bottomTwo.m[15] = 2;
    Matrix4 expected = bottomTwo;
    expected.m[12] = 2;
    expectMatrixEq(bottomTwo.translate(1, 0, 0), expected);

    Matrix4 withM3;
    withM3.m[3] = 1;
    expected = withM3;
    expected.m[0] = 2;   // a(0, 0) += 1 a(3, 0)
    expected.m[12] = 1;  // a(0, 3) += 1 a(3, 3)
    expectMatrixEq(withM3.translate(1, 0, 0), expected);

    // Two copies are needed because translate changes the matrix it is called on.
    Matrix4 fromFloats = GENERAL, fromVector = GENERAL;
    expectMatrixEq(fromVector.translate(Vector3(1, -2, 3.5f)), fromFloats.translate(1, -2, 3.5f));
}

TEST(Matrix4, RotateXBy90OnTheIdentity)
{
    Matrix4 a;
    a.rotateX(90);
    // DEG_TO_RAD lies above pi / 180, so 90 x DEG_TO_RAD is about 1.2e-7 past pi / 2 and its
    // float cosine is about -1.6e-7. The exact value pins the float conversion: a double
    // pi / 180 would give about -4.4e-8 here.
    const float c = std::cos(90.0f * DEG_TO_RAD);
    EXPECT_NEAR(c, -1.6e-7f, 0.1e-7f);
    EXPECT_EQ(a.m[5], c);
    // So close to pi / 2 the sine differs from 1 by less than a float can show, so it is exactly 1
    // while the cosine's error stays visible. m[6] is row 2 of column 1 and m[9] is row 1 of
    // column 2; exchanging their signs would reverse the turn.
    EXPECT_EQ(a.m[6], 1.0f);
    EXPECT_EQ(a.m[9], -1.0f);
    EXPECT_EQ(a.m[10], c);
    for (int i : {0, 15})
        EXPECT_EQ(a.m[i], 1.0f);
    for (int i : {1, 2, 3, 4, 7, 8, 11, 12, 13, 14})
        EXPECT_EQ(a.m[i], 0.0f) << i;
}

// Right-handed rotations, by where a quarter turn sends the unit axes.
TEST(Matrix4, AxisRotationsAreRightHanded)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets one table cover the three rotations; each case applies its own
        // to a fresh identity.
        Matrix4& (Matrix4::*rotation)(float);
        Vector3 from, to;
    };
    const Case cases[] = {
        {"rotateX turns +Y to +Z", &Matrix4::rotateX, {0, 1, 0}, {0, 0, 1}},
        {"rotateX turns +Z to -Y", &Matrix4::rotateX, {0, 0, 1}, {0, -1, 0}},
        {"rotateX keeps +X", &Matrix4::rotateX, {1, 0, 0}, {1, 0, 0}},
        {"rotateY turns +Z to +X", &Matrix4::rotateY, {0, 0, 1}, {1, 0, 0}},
        {"rotateY turns +X to -Z", &Matrix4::rotateY, {1, 0, 0}, {0, 0, -1}},
        {"rotateY keeps +Y", &Matrix4::rotateY, {0, 1, 0}, {0, 1, 0}},
        {"rotateZ turns +X to +Y", &Matrix4::rotateZ, {1, 0, 0}, {0, 1, 0}},
        {"rotateZ turns +Y to -X", &Matrix4::rotateZ, {0, 1, 0}, {-1, 0, 0}},
        {"rotateZ keeps +Z", &Matrix4::rotateZ, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4 a;
        (a.*c.rotation)(90);
        expectVectorNear(transformPoint(a, c.from), c.to, 1e-6f);
    }
}

// A chain of calls applies its transforms to a point in call order.
TEST(Matrix4, ChainAppliesTransformsInCallOrder)
{
    Matrix4 moveThenTurn;
    moveThenTurn.translate(1, 0, 0).rotateZ(90);
    // (1, 0, 0) moves to (2, 0, 0), which turns to (0, 2, 0).
    expectVectorNear(transformPoint(moveThenTurn, {1, 0, 0}), {0, 2, 0}, 1e-6f);

    Matrix4 turnThenMove;
    turnThenMove.rotateZ(90).translate(1, 0, 0);
    // (1, 0, 0) turns to (0, 1, 0), which moves to (1, 1, 0).
    expectVectorNear(transformPoint(turnThenMove, {1, 0, 0}), {1, 1, 0}, 1e-6f);

    Matrix4 three;
    three.scale(2, 1, 1).rotateY(90).translate(0, 5, 0);
    // (1, 0, 0) -> (2, 0, 0) -> (0, 0, -2) -> (0, 5, -2).
    expectVectorNear(transformPoint(three, {1, 0, 0}), {0, 5, -2}, 1e-6f);
}

// Each transform is the product of its own matrix (built from the identity) on the left.
// The extra terms of the product are exact zeros, so the results agree to the bit.
TEST(Matrix4, EveryTransformPreMultipliesAndKeepsTheBottomRow)
{
    struct Case
    {
        const char* what;
        void (*apply)(Matrix4&);
    };
    const Case cases[] = {
        {"translate", [](Matrix4& a) { a.translate(1.5f, -2, 0.25f); }},
        {"rotateX", [](Matrix4& a) { a.rotateX(33); }},
        {"rotateY", [](Matrix4& a) { a.rotateY(-71); }},
        {"rotateZ", [](Matrix4& a) { a.rotateZ(200); }},
        {"rotate", [](Matrix4& a) { a.rotate(50, 0.3f, -0.5f, 0.8f); }},
        {"scale", [](Matrix4& a) { a.scale(2, -3, 0.5f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same call runs twice. On the identity it leaves its own matrix in transform; on
        // GENERAL it must then equal transform * GENERAL, which fails if a method multiplies from
        // the right.
        Matrix4 transform;
        c.apply(transform);
        Matrix4 a = GENERAL;
        c.apply(a);
        expectMatrixEq(a, transform * GENERAL);
        // Each transform's own bottom row is (0, 0, 0, 1), so multiplying from the left reproduces
        // row 3 of GENERAL.
        expectBottomRowOf(a, GENERAL);
    }
}

TEST(Matrix4, ProductAppliesTheRightFactorFirst)
{
    Matrix4 turn, move;
    turn.rotateZ(90);
    move.translate(1, 0, 0);
    // These are the two chains of the previous order test written as products: the transform
    // called first there stands on the right here.
    expectVectorNear(transformPoint(turn * move, {1, 0, 0}), {0, 2, 0}, 1e-6f);
    expectVectorNear(transformPoint(move * turn, {1, 0, 0}), {1, 1, 0}, 1e-6f);

    expectMatrixEq(GENERAL * IDENTITY, GENERAL);
    expectMatrixEq(IDENTITY * GENERAL, GENERAL);
}

TEST(Matrix4, ProductSumsRowTimesColumn)
{
    // Small integers: every product and sum is exact.
    Matrix4 a, b;
    for (int i = 0; i < 16; ++i)
    {
        // a counts from 1 to 16 down its columns. b repeats -2, 0, 2, -1, 1, and as that cycle of
        // five does not fit columns of four, no two columns of b are alike and a mix-up of columns
        // shows.
        a.m[i] = float(i + 1);
        b.m[i] = float((i * 7) % 5 - 2);
    }
    const Matrix4 product = a * b;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            // A plain reference product: k walks along the row of a in steps of 4 and down the
            // column of b in steps of 1.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * k + row] * b.m[4 * column + k];
            EXPECT_EQ(product.m[4 * column + row], sum) << "row " << row << ", column " << column;
        }
    // Element (1, 0) by hand: row 1 of a is (2, 6, 10, 14), column 0 of b is (-2, 0, 2, -1).
    EXPECT_EQ(product.m[1], -4.0f + 0 + 20 - 14);
}

TEST(Matrix4, RotateAboutAUnitAxisEqualsTheAxisRotations)
{
    Matrix4 general, axis;
    expectMatrixEq(general.rotate(37, 1, 0, 0), axis.rotateX(37));
    // Both matrices hold the previous rotation by now; without the reset the turns would add up
    // and the next comparison would cover a combination of axes.
    general.identity();
    axis.identity();
    expectMatrixEq(general.rotate(37, 0, 1, 0), axis.rotateY(37));
    general.identity();
    axis.identity();
    expectMatrixEq(general.rotate(37, 0, 0, 1), axis.rotateZ(37));

    general = GENERAL;
    axis = GENERAL;
    // The general rotation computes the axis's own diagonal element as (1 - c) y y + c, which need
    // not round to exactly 1 for every angle. Multiplied into the entries of GENERAL that can
    // leave a small difference, so this comparison has a tolerance.
    expectMatrixNear(general.rotate(-123, 0, 1, 0), axis.rotateY(-123), 1e-5f);

    Matrix4 fromVector = GENERAL, fromFloats = GENERAL;
    expectMatrixEq(fromVector.rotate(20, Vector3(1, 2, 3)), fromFloats.rotate(20, 1, 2, 3));
}

TEST(Matrix4, RotateUsesTheAxisLengthAsGiven)
{
    // rotate does not normalise the axis. With (2, 0, 0) the product x x is 4 where a unit axis
    // has 1, so points on the axis are stretched as well as turned. A caller who wants a pure
    // rotation has to pass a unit axis.
    Matrix4 doubled, unit;
    doubled.rotate(37, 2, 0, 0);
    unit.rotateX(37);
    // a(0, 0) = (1 - c) x x + c = 4 - 3c, about 1.60 rather than 1.
    const float c = std::cos(37 * DEG_TO_RAD);
    EXPECT_NE(doubled.m[0], unit.m[0]);
    EXPECT_FLOAT_EQ(doubled.m[0], 4 - 3 * c);
    expectVectorNear(transformPoint(doubled, {1, 0, 0}), {4 - 3 * c, 0, 0}, 1e-6f);
}

TEST(Matrix4, RotateAboutTheDiagonalCyclesTheAxes)
{
    // k makes (k, k, k) a unit vector, 3 * k * k = 1, as rotate requires. A third of a turn about
    // this diagonal sends X to Y, Y to Z and Z to X.
    const float k = 1 / std::sqrt(3.0f);
    Matrix4 a;
    a.rotate(120, k, k, k);
    expectVectorNear(transformPoint(a, {1, 0, 0}), {0, 1, 0}, 1e-6f);
    expectVectorNear(transformPoint(a, {0, 1, 0}), {0, 0, 1}, 1e-6f);
    expectVectorNear(transformPoint(a, {0, 0, 1}), {1, 0, 0}, 1e-6f);
}

TEST(Matrix4, ScaleMultipliesRowsIncludingTheTranslation)
{
    Matrix4 a;
    // Scaling after moving also scales the offset: (1, 2, 3) becomes (2, -2, 1.5).
    a.translate(1, 2, 3).scale(2, -1, 0.5f);
    expectMatrixEq(a, matrixOf({2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 2, -2, 1.5f, 1}));
    Matrix4 uniform = GENERAL, three = GENERAL;
    expectMatrixEq(uniform.scale(3), three.scale(3, 3, 3));
}

TEST(Matrix4, LookAtSpecialCasesAlongTheYAxis)
{
    struct Case
    {
        const char* what;
        Vector3 target, column0, column1, column2;
    };
    // Seen from (1, 2, 3) the targets lie 7 up, 11 down, 10 along -Z and 10 along +X, and column2
    // is that direction at unit length. Straight up and down, +Y is parallel to the view and
    // cannot define a sideways axis, so for these two the left axis is fixed at +X.
    const Case cases[] = {
        {"straight up", {1, 9, 3}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"straight down", {1, -9, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"along -Z", {1, 2, -7}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"along +X", {11, 2, 3}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting from GENERAL shows whether lookAt replaces all nine rotation elements, not just
        // adjusts an identity. The position it looks from is read out of m[12] to m[14], so these
        // are set first.
        Matrix4 a = GENERAL;
        a.m[12] = 1;
        a.m[13] = 2;
        a.m[14] = 3;
        const Matrix4 before = a;
        a.lookAt(c.target);
        EXPECT_EQ(Vector3(a.m[0], a.m[1], a.m[2]), c.column0);
        EXPECT_EQ(Vector3(a.m[4], a.m[5], a.m[6]), c.column1);
        EXPECT_EQ(Vector3(a.m[8], a.m[9], a.m[10]), c.column2);
        for (int i : {3, 7, 11, 12, 13, 14, 15})
            EXPECT_EQ(a.m[i], before.m[i]) << "m[" << i << "] is not part of the rotation";
    }
}

TEST(Matrix4, LookAtPointsLocalZAtTheTargetWithAnOrthonormalFrame)
{
    Matrix4 a;
    // The way from (1, 2, 3) to (4, -2, 15) is (3, -4, 12), of length 13. Forward is therefore
    // that vector over 13, and the local point (0, 0, 13) lands on the target itself.
    a.translate(1, 2, 3).lookAt(4, -2, 15);
    const Vector3 left(a.m[0], a.m[1], a.m[2]), up(a.m[4], a.m[5], a.m[6]),
        forward(a.m[8], a.m[9], a.m[10]);
    expectVectorNear(forward, Vector3(3, -4, 12) * (1 / 13.0f), 1e-6f);
    EXPECT_NEAR(left.length(), 1, 1e-6f);
    EXPECT_NEAR(up.length(), 1, 1e-6f);
    EXPECT_NEAR(left.dot(up), 0, 1e-6f);
    EXPECT_NEAR(left.dot(forward), 0, 1e-6f);
    EXPECT_NEAR(left.y, 0, 1e-7f);  // left is horizontal: +Y is the up direction
    EXPECT_GT(up.y, 0);
    EXPECT_NEAR(a.determinant(), 1, 1e-5f);  // right-handed: left x up = forward
    // The model's local +Z, one unit out, lies on the way to the target.
    expectVectorNear(transformPoint(a, {0, 0, 13}), {4, -2, 15}, 1e-5f);

    Matrix4 vector = a, floats = a;
    expectMatrixEq(vector.lookAt(Vector3(-3, 1, 2)), floats.lookAt(-3, 1, 2));
}

TEST(Matrix4, LookAtWithUpDirectionBuildsAnOrthonormalFrameInItsPlane)
{
    Matrix4 a;
    // The given up direction is neither of unit length nor at right angles to the view, so lookAt
    // has to derive its own up axis from it. The cross product of the given direction with forward
    // is the normal of the plane they span, and the derived axis may have no part along it.
    a.translate(1, 2, 3).lookAt(Vector3(4, -2, 15), Vector3(0.3f, 2, 0.1f));
    const Vector3 left(a.m[0], a.m[1], a.m[2]), up(a.m[4], a.m[5], a.m[6]),
        forward(a.m[8], a.m[9], a.m[10]);
    EXPECT_NEAR(up.length(), 1, 1e-6f);
    EXPECT_NEAR(left.dot(up), 0, 1e-6f);
    EXPECT_NEAR(up.dot(forward), 0, 1e-6f);
    // Up stays in the plane of forward and the given up direction.
    EXPECT_NEAR(up.dot(Vector3(0.3f, 2, 0.1f).cross(forward)), 0, 1e-6f);

    Matrix4 vector = a, floats = a;
    expectMatrixEq(vector.lookAt(Vector3(-3, 1, 2), Vector3(0, 0, 1)),
                   floats.lookAt(-3, 1, 2, 0, 0, 1));
    // Without an up direction lookAt takes +Y, so passing (0, 1, 0) must give the same frame. That
    // holds for a slanted view like this one; only the overload without up treats a vertical view
    // specially.
    Matrix4 defaultUp = a, givenUp = a;
    expectMatrixNear(givenUp.lookAt(Vector3(9, 4, -5), Vector3(0, 1, 0)),
                     defaultUp.lookAt(Vector3(9, 4, -5)), 1e-6f);
}

TEST(Matrix4, LookAtDegenerateInputGivesNan)
{
    Matrix4 atItself;
    // The direction from a point to itself is zero and has no unit vector. The nine rotation
    // elements become NaN with no error raised, while the translation survives.
    atItself.translate(1, 2, 3).lookAt(1, 2, 3);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_TRUE(std::isnan(atItself.m[i])) << i;
    EXPECT_EQ(atItself.m[12], 1.0f);

    // Without the special case, an up direction along the view gives NaN.
    Matrix4 parallelUp;
    // The target lies straight above the origin, so the view and the up direction are parallel and
    // their cross product, which would give the sideways axis, is zero.
    parallelUp.lookAt(Vector3(0, 5, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(std::isnan(parallelUp.m[0]));
}

TEST(Matrix4, TransposeSwapsRowsAndColumns)
{
    Matrix4 a;
    for (int i = 0; i < 16; ++i)
        a.m[i] = float(i);
    Matrix4& result = a.transpose();
    EXPECT_EQ(&result, &a);
    // Element 1, row 1 of column 0, changes places with element 4, row 0 of column 1; the diagonal
    // 0, 5, 10, 15 stays.
    expectMatrixEq(a, matrixOf({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));

    Matrix4 b = GENERAL;
    Matrix4 product = b * a;
    // Copies, because transpose works in place. The identity checked is (b a)^T = a^T b^T, with
    // the factors in reverse order.
    Matrix4 transposedA = a, transposedB = b;
    expectMatrixNear(product.transpose(), transposedA.transpose() * transposedB.transpose(), 1e-4f);
}

TEST(Matrix4, Determinant)
{
    EXPECT_EQ(IDENTITY.determinant(), 1.0f);
    Matrix4 a;
    a.scale(2, 3, 4).translate(5, 6, 7).rotateZ(30);
    // Moving and turning keep volumes, so only the scale counts: 2 * 3 * 4 = 24.
    EXPECT_NEAR(a.determinant(), 24, 1e-4f);

    Matrix4 permuted;  // columns 0 and 1 swapped: the sign flips
    permuted.m[0] = 0;
    permuted.m[1] = 1;
    permuted.m[4] = 1;
    permuted.m[5] = 0;
    EXPECT_EQ(permuted.determinant(), -1.0f);

    // Integers: exact. Expanded by hand along row 3, whose only non-zero element is 2.
    const Matrix4 integer = matrixOf({1, 0, 3, 0, 2, 1, 0, 0, 0, 4, 1, 0, 5, 6, 7, 2});
    // Striking out row 3 and column 3 leaves a block with determinant 1 * 1 + 3 * 8 = 25, so the
    // result is 50. The 5, 6 and 7 in column 3 drop out.
    EXPECT_EQ(integer.determinant(), 2.0f * (1 * (1 - 0) - 0 + 3 * (8 - 0)));

    RandomMatrices random;
    for (int n = 0; n < 20; ++n)
    {
        const Matrix4 x = random.general(), y = random.general();
        // The determinant of a product is the product of the determinants. Diagonals near 5 give
        // values in the hundreds and products of the order of 1e5, so the tolerance is relative to
        // the expected value.
        const float expected = x.determinant() * y.determinant();
        EXPECT_NEAR((x * y).determinant(), expected, 1e-5f * std::fabs(expected));
    }
}

TEST(Matrix4, MinorDeterminantReadsNineFloatsColumnByColumn)
{
    // Called without a matrix: the nine values are all it works on. A diagonal block gives the
    // product of its diagonal, 1 * 2 * 3.
    EXPECT_EQ(Matrix4::minorDeterminant(1, 0, 0, 0, 2, 0, 0, 0, 3), 6.0f);
    // Columns (1, 0, 5), (2, 1, 6), (3, 4, 0).
    EXPECT_EQ(Matrix4::minorDeterminant(1, 0, 5, 2, 1, 6, 3, 4, 0), 1.0f);
    // The first two columns are both (1, 2, 3), so the determinant vanishes, and with small
    // integers it does so exactly.
    EXPECT_EQ(Matrix4::minorDeterminant(1, 2, 3, 1, 2, 3, 0, 1, 4), 0.0f);
}
}  // namespace
