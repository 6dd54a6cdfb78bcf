// Line and Plane: construction, distances, intersections and printing.
#include "math/Line.h"
#include "math/Plane.h"
#include "tests/math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace
{
// Checks lines, held as a direction and a point, and planes, held as normal . p + d = 0 with two
// derived lengths, on hand-worked cases and on random ones. Both types report parallel input in
// the same way: the intersection comes back with NaN in its coordinates and intersects() is false,
// so callers get no exception. Random cases come from a fixed seed and compare with a tolerance,
// while cases whose numbers involve no rounding compare exactly. The print tests write through a
// stream buffer that counts flushes, since the text alone cannot show one.
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// NaN is unequal to itself, so comparing with an expected line could never pass; each vector is
// tested for NaN instead.
void expectLineAllNan(const Line& line)
{
    expectAllNan(line.direction);
    expectAllNan(line.point);
}

// A string buffer that counts flushes, to tell a line end with a flush from a bare "\n".
class FlushCountingBuffer : public std::stringbuf
{
public:
    int flushes = 0;

protected:
    // Flushing a std::ostream, as std::endl does, reaches the buffer through pubsync(), which
    // calls this override. Writing a plain newline does not.
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};

TEST(Line, ConstructorsAndSetters)
{
    // Slope and intercept: y = 2x + 1 advances by (1, 2, 0) and passes through (0, 1, 0). A
    // vertical line has no such form and needs one of the vector constructors.
    const Line slope(2, 1);
    EXPECT_EQ(slope.direction, Vector3(1, 2, 0));
    EXPECT_EQ(slope.point, Vector3(0, 1, 0));

    // The direction comes first and the point second; two-dimensional input gets z = 0.
    const Line planar(Vector2(3, -4), Vector2(5, 6));
    EXPECT_EQ(planar.direction, Vector3(3, -4, 0));
    EXPECT_EQ(planar.point, Vector3(5, 6, 0));

    const Line spatial(Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_EQ(spatial.direction, Vector3(1, 2, 3));  // kept as given, not normalised
    EXPECT_EQ(spatial.point, Vector3(4, 5, 6));

    // One object goes through all three overloads in turn, so a component left over from the
    // previous call would show.
    Line line;
    line.set(-0.5f, 7);
    EXPECT_EQ(line.direction, Vector3(1, -0.5f, 0));
    EXPECT_EQ(line.point, Vector3(0, 7, 0));
    line.set(Vector2(1, 1), Vector2(2, 3));
    EXPECT_EQ(line.direction, Vector3(1, 1, 0));
    EXPECT_EQ(line.point, Vector3(2, 3, 0));
    line.set(Vector3(0, 0, 2), Vector3(-1, -2, -3));
    EXPECT_EQ(line.direction, Vector3(0, 0, 2));
    EXPECT_EQ(line.point, Vector3(-1, -2, -3));
}

TEST(Line, IntersectionOfCrossingAndSkewLines)
{
    const Line first(Vector3(1, 0, 0), Vector3(0, 0, 0));
    const Line crossing(Vector3(0, 1, 0), Vector3(5, 3, 0));
    EXPECT_EQ(first.intersection(crossing), Vector3(5, 0, 0));
    EXPECT_TRUE(first.intersects(crossing));

    // Skew: the point of the first line nearest to the second, and still "intersects".
    const Line skew(Vector3(0, 1, 0), Vector3(5, 3, 2));
    // The first line runs along x at z = 0, the second along y at x = 5 and z = 2. They pass 2
    // apart, and their common perpendicular meets the first line at x = 5.
    EXPECT_EQ(first.intersection(skew), Vector3(5, 0, 0));
    EXPECT_TRUE(first.intersects(skew));

    // Seen from the other line, the nearest point lies on it.
    expectVectorNear(skew.intersection(first), Vector3(5, 0, 2), 1e-6f);
}

TEST(Line, IntersectionOfRandomCrossingLinesIsTheCommonPoint)
{
    RandomMatrices random;
    for (int n = 0; n < 50; ++n)
    {
        SCOPED_TRACE(n);
        const Vector3 common(random.uniform(-5, 5), random.uniform(-5, 5), random.uniform(-5, 5));
        // The fixed 1 in z here and in x of d2 keeps both directions from being zero. The lines
        // could be parallel only if d1.x * d2.z were 1, which components between -1 and 1 reach
        // only at their ends.
        const Vector3 d1(random.uniform(-1, 1), random.uniform(-1, 1), 1);
        const Vector3 d2(1, random.uniform(-1, 1), random.uniform(-1, 1));
        // Points some way along each line from the common point; directions not unit.
        const Line a(d1 * 3, common + d1 * random.uniform(-4, 4));
        const Line b(d2, common - d2 * random.uniform(-4, 4));
        expectVectorNear(a.intersection(b), common, 2e-5f);
        expectVectorNear(b.intersection(a), common, 2e-5f);
    }
}

TEST(Line, ParallelLinesGiveNan)
{
    // (2, 4, 6) is exactly twice (1, 2, 3), so the cross product of the directions is zero without
    // any rounding, which the exact test relies on.
    const Line a(Vector3(1, 2, 3), Vector3(0, 0, 0));
    const Line b(Vector3(2, 4, 6), Vector3(1, 0, 0));
    expectAllNan(a.intersection(b));
    EXPECT_FALSE(a.intersects(b));
    // The same line also counts as parallel.
    expectAllNan(a.intersection(a));
    EXPECT_FALSE(a.intersects(a));
    // A zero direction is parallel to everything.
    const Line none(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_FALSE(none.intersects(a));

    // The test is exact: nearly parallel lines meet far away instead.
    const Line nearly(Vector3(1, 2, 3.001f), Vector3(1, 0, 0));
    // The cross product of the directions is about (0.002, -0.001, 0), small but not zero. The
    // nearest point lies about 600 steps of a's direction away, hence the loose lower bound on the
    // length.
    EXPECT_TRUE(a.intersects(nearly));
    const Vector3 far = a.intersection(nearly);
    EXPECT_FALSE(std::isnan(far.x));
    EXPECT_GT(far.length(), 100);
}

TEST(Line, PrintsFourLinesInTheStreamsFormatAndFlushes)
{
    const Line line(Vector3(1, 2, 3), Vector3(4, 5, 6));
    FlushCountingBuffer buffer;
    std::ostream out(&buffer);
    line.print(out);
    EXPECT_EQ(buffer.str(), "Line\n====\nDirection: (1, 2, 3)\n    Point: (4, 5, 6)\n");
    // Four lines of text but one flush: only the last line end may flush.
    EXPECT_EQ(buffer.flushes, 1);

    std::ostringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(1);
    // The caller's flags and precision must reach the numbers. 0.25 is exactly halfway between two
    // one-digit results and goes to the even one, 0.2, and 1e6 is written out instead of as 1e+06.
    Line(Vector3(0.25f, -1, 1e6f), Vector3(0, 0, 0)).print(fixed);
    EXPECT_EQ(fixed.str(),
              "Line\n====\nDirection: (0.2, -1.0, 1000000.0)\n    Point: (0.0, 0.0, 0.0)\n");
}

TEST(Line, PrintWritesToStandardOutput)
{
    testing::internal::CaptureStdout();
    Line(Vector3(1, 2, 3), Vector3(4, 5, 6)).print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Line\n====\nDirection: (1, 2, 3)\n    Point: (4, 5, 6)\n");
}

TEST(Plane, DefaultIsZEqualsZero)
{
    const Plane plane;
    EXPECT_EQ(plane.normal, Vector3(0, 0, 1));
    EXPECT_EQ(plane.d, 0.0f);
    EXPECT_EQ(plane.normalLength, 1.0f);
    EXPECT_EQ(plane.originDistance, 0.0f);
    EXPECT_EQ(plane.distanceTo(Vector3(5, -3, 2)), 2.0f);
}

TEST(Plane, FromNormalAndPoint)
{
    // d is -(normal . point) = -(0 * 1 + 3 * 2 + 4 * 2) = -14, the normal's length is sqrt(9 + 16)
    // = 5, and originDistance is -d / length = 14 / 5 = 2.8.
    const Plane plane(Vector3(0, 3, 4), Vector3(1, 2, 2));
    EXPECT_EQ(plane.normal, Vector3(0, 3, 4));
    EXPECT_EQ(plane.d, -14.0f);
    EXPECT_EQ(plane.normalLength, 5.0f);
    EXPECT_FLOAT_EQ(plane.originDistance, 2.8f);
    EXPECT_EQ(plane.distanceTo(Vector3(1, 2, 2)), 0.0f);
    // (1, 5, 6) is the plane's point plus the normal: (3 * 5 + 4 * 6 - 14) / 5 = 5. The division
    // by the length is what turns the result into a true distance.
    EXPECT_EQ(plane.distanceTo(Vector3(1, 5, 6)), 5.0f);  // one normal length further out

    Plane set;
    set.set(Vector3(0, 3, 4), Vector3(1, 2, 2));
    EXPECT_EQ(set.normal, plane.normal);
    EXPECT_EQ(set.d, plane.d);
    EXPECT_EQ(set.normalLength, plane.normalLength);
    EXPECT_EQ(set.originDistance, plane.originDistance);
}

TEST(Plane, FromCoefficientsWithDistanceAndNormalize)
{
    Plane plane(0, 3, 4, -10);
    EXPECT_EQ(plane.normalLength, 5.0f);
    EXPECT_EQ(plane.originDistance, 2.0f);
    EXPECT_EQ(plane.distanceTo(Vector3(0, 0, 0)), -2.0f);  // the origin is behind the normal
    // The point lies 4 along the unit normal (0, 0.6, 0.8) and the plane 2 along it, which leaves
    // 2.
    EXPECT_EQ(plane.distanceTo(Vector3(0, 0.6f * 4, 0.8f * 4)), 2.0f);

    // Normalising divides all four coefficients by 5. The plane stays where it is, so
    // originDistance keeps its 2 while d goes from -10 to -2.
    plane.normalize();
    EXPECT_FLOAT_EQ(plane.normal.x, 0);
    EXPECT_FLOAT_EQ(plane.normal.y, 0.6f);
    EXPECT_FLOAT_EQ(plane.normal.z, 0.8f);
    EXPECT_EQ(plane.d, -2.0f);
    EXPECT_EQ(plane.normalLength, 1.0f);
    EXPECT_EQ(plane.originDistance, 2.0f);

    Plane set;
    set.set(1, 0, 0, 4);
    EXPECT_EQ(set.normal, Vector3(1, 0, 0));
    EXPECT_EQ(set.d, 4.0f);
    // originDistance is signed: the plane x = -4 lies against its normal as seen from the origin.
    EXPECT_EQ(set.originDistance, -4.0f);
}

TEST(Plane, ZeroNormalGivesNonFiniteValues)
{
    // A zero normal describes no plane. Its length of 0 ends up as a divisor and the results are
    // infinite or NaN without any error being raised, so a caller has to check for this input
    // itself.
    Plane plane(0, 0, 0, 1);
    EXPECT_EQ(plane.normalLength, 0.0f);
    EXPECT_FALSE(std::isfinite(plane.originDistance));
    EXPECT_FALSE(std::isfinite(plane.distanceTo(Vector3(1, 2, 3))));
    plane.normalize();
    EXPECT_FALSE(std::isfinite(plane.d));
}

TEST(Plane, IntersectionWithALine)
{
    struct Case
    {
        const char* what;
        Plane plane;
        Line line;
        Vector3 expected;
    };
    // In the second case x and y stay 1, so 3 * 1 + 4z = 14 gives z = 2.75. In the third, z runs
    // from -1 in steps of 4 and reaches 3 after one step, with x at 2. In the last, z = 0 lies 5
    // steps backwards from (0, 0, 5): a line extends both ways from its point.
    const Case cases[] = {
        {"down onto z = 0", Plane(Vector3(0, 0, 1), Vector3(0, 0, 0)),
         Line(Vector3(0, 0, -1), Vector3(1, 1, 10)), Vector3(1, 1, 0)},
        {"down onto 3y + 4z = 14", Plane(Vector3(0, 3, 4), Vector3(1, 2, 2)),
         Line(Vector3(0, 0, -1), Vector3(1, 1, 10)), Vector3(1, 1, 2.75f)},
        {"the line's point behind, direction not unit", Plane(Vector3(0, 0, 1), Vector3(0, 0, 3)),
         Line(Vector3(2, 0, 4), Vector3(0, 0, -1)), Vector3(2, 0, 3)},
        {"default plane", Plane(), Line(Vector3(1, 1, 1), Vector3(0, 0, 5)), Vector3(-5, -5, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.plane.intersection(c.line), c.expected);
        EXPECT_TRUE(c.plane.intersects(c.line));
    }
}

TEST(Plane, LineParallelToThePlaneGivesNan)
{
    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 0));
    const Line above(Vector3(1, 0, 0), Vector3(1, 1, 10));
    // What decides is that normal . direction is 0. Whether the line runs 10 above the plane or
    // inside it makes no difference, so a line within the plane also counts as not intersecting.
    expectAllNan(ground.intersection(above));
    EXPECT_FALSE(ground.intersects(above));
    const Line within(Vector3(1, 1, 0), Vector3(3, 0, 0));  // lies in the plane
    expectAllNan(ground.intersection(within));
    EXPECT_FALSE(ground.intersects(within));

    // Exact test: nearly parallel gives a distant point, not NaN.
    const Line nearly(Vector3(1, 0, -1e-6f), Vector3(0, 0, 10));
    const Vector3 far = ground.intersection(nearly);
    // Falling 10 at 1e-6 per step takes 1e7 steps in x. Floats of that size are 1 apart, so the
    // tolerance has to be absolute and large.
    EXPECT_NEAR(far.x, 1e7f, 1e2f);
    EXPECT_TRUE(ground.intersects(nearly));

    // A NaN product counts as "intersects".
    EXPECT_TRUE(ground.intersects(Line(Vector3(0, 0, NAN_F), Vector3(0, 0, 0))));
}

TEST(Plane, IntersectionOfTwoPlanes)
{
    // The planes z = 2 and x = 3. The direction is the cross product of the normals, (0, 0, 1) x
    // (1, 0, 0) = (0, 1, 0), so swapping the planes would reverse it.
    const Plane z2(0, 0, 1, -2), x3(1, 0, 0, -3);
    EXPECT_TRUE(z2.intersects(x3));
    const Line line = z2.intersection(x3);
    EXPECT_EQ(line.direction, Vector3(0, 1, 0));
    EXPECT_EQ(line.point, Vector3(3, 0, 2));
}

TEST(Plane, IntersectionOfRandomPlanesLiesOnBothNearestTheOrigin)
{
    RandomMatrices random;
    for (int n = 0; n < 50; ++n)
    {
        SCOPED_TRACE(n);
        // The coefficient fixed at 1 keeps each normal at least 1 long, away from the zero normal.
        const Plane a(random.uniform(-2, 2), random.uniform(-2, 2), 1, random.uniform(-5, 5));
        const Plane b(1, random.uniform(-2, 2), random.uniform(-2, 2), random.uniform(-5, 5));
        const Line line = a.intersection(b);
        EXPECT_NEAR(a.distanceTo(line.point), 0, 1e-5f);
        EXPECT_NEAR(b.distanceTo(line.point), 0, 1e-5f);
        EXPECT_NEAR(line.direction.dot(a.normal), 0, 1e-5f);
        EXPECT_NEAR(line.direction.dot(b.normal), 0, 1e-5f);
        // Nearest the origin: the point is orthogonal to the direction.
        EXPECT_NEAR(line.point.dot(line.direction), 0, 1e-4f);
    }
}

TEST(Plane, ParallelPlanesGiveALineOfNan)
{
    // z = 2 and z = 5, the second with a normal that is reversed and three times as long: neither
    // sign nor length may hide that they are parallel.
    const Plane z2(0, 0, 1, -2), z5(0, 0, -3, 15);
    expectLineAllNan(z2.intersection(z5));
    EXPECT_FALSE(z2.intersects(z5));
    expectLineAllNan(z2.intersection(z2));
    EXPECT_FALSE(z2.intersects(z2));
}

TEST(Plane, PrintsTheEquationAndFlushes)
{
    FlushCountingBuffer buffer;
    std::ostream out(&buffer);
    Plane plane(Vector3(0, 3, 4), Vector3(1, 2, 2));
    plane.print(out);
    EXPECT_EQ(buffer.str(), "Plane(0, 3, 4, -14)\n");  // the derived values are not printed
    EXPECT_EQ(buffer.flushes, 1);

    std::ostringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    // This constructor takes the four coefficients as they are, so 1/3 is d itself and prints as
    // 0.33 at the stream's precision.
    Plane(0.5f, -1, 0, 1.0f / 3).print(fixed);
    EXPECT_EQ(fixed.str(), "Plane(0.50, -1.00, 0.00, 0.33)\n");

    testing::internal::CaptureStdout();
    plane.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Plane(0, 3, 4, -14)\n");
}
}  // namespace
