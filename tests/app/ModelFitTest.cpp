// The f key's fit: which box becomes which, and which boxes are left as they are.
#include "app/ModelFit.h"
#include "tests/app/Boxes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
// Moves `from` through m and checks each coordinate on its own, so a failure names the axis. A
// tolerance of 0 demands an exact result.
void expectPoint(const Matrix4& m, const Vector3& from, const Vector3& to, float tolerance)
{
    const Vector3 moved = ObjModel::transformPoint(m, from);
    EXPECT_NEAR(moved.x, to.x, tolerance);
    EXPECT_NEAR(moved.y, to.y, tolerance);
    EXPECT_NEAR(moved.z, to.z, tolerance);
}

// The scale is 1.35 over the largest side, the same on each axis. The scan's sides are 100, 50 and
// 100, so the scale is 0.0135 and its half sides 50, 25 and 50 become 0.675, 0.3375 and 0.675. In
// the last case the width, 6e38, exceeds FLT_MAX, so a plain float subtraction would give
// infinity.
TEST(ModelFit, CentresTheBoxAndScalesItsLargestSideTo135)
{
    // The box's maximum corner lands at `corner`, its minimum at -corner.
    const struct
    {
        const char* what;
        BoundingBox b;
        Vector3 corner;
        float tolerance;
    } cases[] = {
        {"the sample: already 1.35 wide, only moved",
         box(-0.675f, 0.675f, -0.375f, 0.585f, -0.645f, 0.225f), Vector3(0.675f, 0.48f, 0.435f),
         1e-6f},
        {"a scan in millimetres, far from its origin", box(-50, 50, -20, 30, 200, 300),
         Vector3(0.675f, 0.3375f, 0.675f), 1e-6f},
        {"tall and thin", box(0, 0.001f, 0, 1000, 0, 0.001f), Vector3(6.75e-7f, 0.675f, 6.75e-7f),
         1e-6f},
        {"near the float range", box(-3e38f, 3e38f, 0, 1, 0, 1), Vector3(0.675f, 0, 0), 1e-5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Matrix4 fit = modelFitMatrix(c.b);
        // Two opposite corners landing at plus and minus the same point fix both the centre and
        // the scale.
        expectPoint(fit, Vector3(c.b.maxX, c.b.maxY, c.b.maxZ), c.corner, c.tolerance);
        expectPoint(fit, Vector3(c.b.minX, c.b.minY, c.b.minZ), -c.corner, c.tolerance);
    }
}

TEST(ModelFit, AZeroSizeBoxIsOnlyMovedAndABoxWithoutVerticesOrFiniteBoundsIsLeft)
{
    const Matrix4 point = modelFitMatrix(box(2, 2, -3, -3, 5, 5));
    expectPoint(point, Vector3(2, -3, 5), Vector3(0, 0, 0), 0);
    // A point one unit from the centre stays one unit away, which shows the scale is 1.
    expectPoint(point, Vector3(3, -3, 5), Vector3(1, 0, 0), 0);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        BoundingBox b;
    } unchanged[] = {
        {"no vertices: the sentinels",
         box(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX)},
        {"an infinite bound", box(0, inf, 0, 1, 0, 1)},
        {"a NaN bound", box(0, 1, nan, 1, 0, 1)},
    };
    Matrix4 identity;
    identity.identity();
    for (const auto& c : unchanged)
    {
        SCOPED_TRACE(c.what);
        const Matrix4 fit = modelFitMatrix(c.b);
        // Entries are compared exactly, and a NaN entry fails too because NaN equals nothing.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(fit[k], identity[k]) << "entry " << k;
    }
}
}  // namespace
