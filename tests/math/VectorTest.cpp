/*
 * Checks how Vector3, and briefly Vector2, behaves as a value: memory layout, arithmetic,
 * products, normalising, comparison and text output. Each test builds its own vectors, so the
 * tests can run in any order. Operands are mostly picked so that results are exact in binary
 * floating point, which lets EXPECT_EQ compare without tolerance. Equality and ordering are both
 * held to the last bit, with the two zeros equal.
 */
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <sstream>
#include <type_traits>
#include <vector>

namespace
{
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(Vector3, IsThreeConsecutiveFloatsThatOpenGlCanRead)
{
    static_assert(std::is_standard_layout_v<Vector3>);
    static_assert(std::is_trivially_copyable_v<Vector3>);
    EXPECT_EQ(offsetof(Vector3, x), 0u);
    EXPECT_EQ(offsetof(Vector3, y), sizeof(float));
    EXPECT_EQ(offsetof(Vector3, z), 2 * sizeof(float));

    // An array of vectors is read as one array of floats.
    const std::vector<Vector3> points = {{1, 2, 3}, {4, 5, 6}};
    // The offsets alone would not show padding after z, but this walk does: floats[4] must be
    // points[1].y, which is 5, and padding would shift it.
    const float* floats = &points[0].x;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(floats[i], float(i + 1));
}

TEST(Vector3, DefaultsToZero)
{
    const Vector3 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    const Vector2 w;
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, 0.0f);
    EXPECT_EQ(Vector2(1.5f, -2), Vector2(1.5f, -2));
}

TEST(Vector3, ArithmeticIsComponentWise)
{
    const Vector3 a(1, 2, 3), b(0.5f, -4, 8);
    EXPECT_EQ(a + b, Vector3(1.5f, -2, 11));
    EXPECT_EQ(a - b, Vector3(0.5f, 6, -5));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a * 2.5f, Vector3(2.5f, 5, 7.5f));
    EXPECT_EQ(a * 0.0f, Vector3(0, 0, 0));
}

TEST(Vector3, CompoundAssignmentChangesInPlaceAndReturnsTheVector)
{
    Vector3 a(1, 2, 3);
    // The non-const reference would not bind to a returned temporary, and the address check rules
    // out a reference to some other vector.
    Vector3& sum = (a += Vector3(1, 1, 1));
    EXPECT_EQ(&sum, &a);
    EXPECT_EQ(a, Vector3(2, 3, 4));
    Vector3& difference = (a -= Vector3(2, 0, 8));
    EXPECT_EQ(&difference, &a);
    EXPECT_EQ(a, Vector3(0, 3, -4));
}

TEST(Vector3, DotCrossAndLength)
{
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Right-handed: x cross y is z, and the order of the factors flips the sign.
    EXPECT_EQ(x.cross(y), z);
    EXPECT_EQ(y.cross(z), x);
    EXPECT_EQ(z.cross(x), y);
    EXPECT_EQ(y.cross(x), -z);

    const Vector3 a(1, 2, 3), b(-2, 0.5f, 4);
    // 1 * -2 + 2 * 0.5 + 3 * 4 = 11, and the x of the cross product is 2 * 4 - 3 * 0.5 = 6.5.
    EXPECT_EQ(a.dot(b), 11.0f);
    const Vector3 c = a.cross(b);
    EXPECT_EQ(c, Vector3(6.5f, -10, 4.5f));
    EXPECT_EQ(c.dot(a), 0.0f);  // orthogonal to both factors
    EXPECT_EQ(c.dot(b), 0.0f);
    EXPECT_EQ(a.cross(a), Vector3(0, 0, 0));

    EXPECT_EQ(Vector3(3, 4, 12).length(), 13.0f);
    EXPECT_EQ(Vector3().length(), 0.0f);
}

TEST(Vector3, NormalizeScalesToUnitLengthInPlace)
{
    Vector3 v(3, 0, -4);
    Vector3& result = v.normalize();
    EXPECT_EQ(&result, &v);
    // The length is 5, and 3 / 5 has no exact float, so a few units in the last place are allowed.
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
}

TEST(Vector3, NormalizingZeroOrNanGivesNan)
{
    Vector3 zero;
    // The zero vector is no special case: dividing by its length of 0 gives NaN, so a caller that
    // may hold one must test the length first.
    expectAllNan(zero.normalize());
    Vector3 partlyNan(1, NAN_F, 0);
    expectAllNan(partlyNan.normalize());
}

TEST(Vector3, EqualityIsExact)
{
    const float one = 1.0f;
    const float nextAfterOne = std::nextafter(one, 2.0f);
    EXPECT_FALSE(Vector3(one, 0, 0) == Vector3(nextAfterOne, 0, 0));
    EXPECT_TRUE(Vector3(one, 0, 0) != Vector3(nextAfterOne, 0, 0));
    EXPECT_TRUE(Vector3(0.0f, 0, 0) == Vector3(-0.0f, 0, 0));
    // NaN differs from itself, so a vector holding one is unequal even to its copy.
    EXPECT_FALSE(Vector3(NAN_F, 0, 0) == Vector3(NAN_F, 0, 0));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 4));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 5, 3));
}

TEST(Vector3, OrdersLexicographicallyByXThenYThenZ)
{
    struct Case
    {
        const char* what;
        Vector3 a, b;
        // Both false means neither sorts first, which an ordered container takes as the same key.
        bool aLess, bLess;
    };
    const float one = 1.0f, nextAfterOne = std::nextafter(1.0f, 2.0f);
    const Case cases[] = {
        {"x decides", {1, 9, 9}, {2, 0, 0}, true, false},
        {"equal x, y decides", {1, 2, 9}, {1, 3, 0}, true, false},
        {"equal x and y, z decides", {1, 2, 3}, {1, 2, 4}, true, false},
        {"equal", {1, 2, 3}, {1, 2, 3}, false, false},
        {"last bit of z", {1, 2, one}, {1, 2, nextAfterOne}, true, false},
        {"negative zero equals zero", {-0.0f, 0, 0}, {0.0f, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a < c.b, c.aLess);
        EXPECT_EQ(c.b < c.a, c.bLess);
    }
}

TEST(Vector3, KeysAnOrderedMapWithoutTolerance)
{
    std::multimap<Vector3, int> corners;
    corners.emplace(Vector3(1, 0, 0), 0);
    corners.emplace(Vector3(0, 5, 0), 1);
    corners.emplace(Vector3(1, 0, 0), 2);
    corners.emplace(Vector3(1, 0, std::nextafter(0.0f, 1.0f)), 3);
    EXPECT_EQ(corners.count(Vector3(1, 0, 0)), 2u);
    std::vector<int> order;
    for (const auto& entry : corners)
        order.push_back(entry.second);
    // Key (0, 5, 0) sorts first by x. Equal keys keep their insertion order, so 0 comes before 2,
    // and the smallest positive z puts 3 last.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2, 3}));
}

TEST(Vector3, StreamsAsParenthesisedTripleInTheStreamsFormat)
{
    std::ostringstream out;
    out << Vector3(1, 2.5f, -3) << "|" << Vector3(1.0f / 3.0f, 1e7f, 0);
    EXPECT_EQ(out.str(), "(1, 2.5, -3)|(0.333333, 1e+07, 0)");

    std::ostringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    fixed << Vector3(1, -0.125f, 2);
    // -0.125 is an exact tie at two decimals, and the expected text has the even digit.
    EXPECT_EQ(fixed.str(), "(1.00, -0.12, 2.00)");
}
}  // namespace
