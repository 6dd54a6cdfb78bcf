// The scene's fitting rules: the start camera and the inset see the whole box and no more
// than needed, the planes keep the box from any eye, the steps follow the scene's size, and
// the view volume's corners are where the full window's projection puts its corners.
#include "app/AppState.h"
#include "app/Camera.h"
#include "app/SceneFit.h"
#include "tests/app/Boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Normalised device coordinates of p through projection * view (x, y and the depth w).
struct Projected
{
    float x, y, w;
};
Projected project(const Matrix4& projection, const Matrix4& view, const Vector3& p)
{
    const Matrix4 m = projection * view;
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, w};
}

// The largest |x| or |y| of the points in device coordinates; every point in front of the eye.
float widestReach(const Matrix4& projection, const Matrix4& view, const Vector3* points,
                  std::size_t count)
{
    float widest = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const Projected p = project(projection, view, points[k]);
        EXPECT_GT(p.w, 0) << "point " << k << " behind the eye";
        widest = std::max({widest, std::fabs(p.x), std::fabs(p.y)});
    }
    return widest;
}

const struct
{
    const char* what;
    BoundingBox b;
} SCENES[] = {
    {"a room of 10 by 3 by 8 around the origin", box(-5, 5, 0, 3, -4, 4)},
    {"a tall tower far from the origin", box(100, 102, -50, 150, 30, 31)},
    {"a wide flat floor", box(-20, 20, 0, 0, -20, 20)},
    {"a scan in millimetres", box(-500, 500, -300, 300, 1000, 1600)},
};

TEST(SceneFit, TheStartCameraSeesTheWholeBoxJustFillingTheWindow)
{
    for (const double aspect : {1.5, 0.5, 3.0})
    {
        for (const auto& s : SCENES)
        {
            SCOPED_TRACE(testing::Message() << s.what << ", aspect " << aspect);
            const StartCamera start = sceneStartCamera(s.b, aspect);
            const Vector3 centre = boxCentre(s.b);
            // On the +z side of the centre, looking down -z at it.
            EXPECT_FLOAT_EQ(start.position.x, centre.x);
            EXPECT_FLOAT_EQ(start.position.y, centre.y);
            EXPECT_FLOAT_EQ(start.position.z, centre.z + start.distance);

            Matrix4 view;
            view.identity();
            view.translate(-start.position);
            Matrix4 projection;
            setPerspective(projection, FULL_WINDOW_FOV_DEGREES, aspect, sceneNearPlane(s.b),
                           sceneFarPlane(s.b, start.position));
            const std::array<Vector3, 8> corners = boxCorners(s.b);
            const float reach = widestReach(projection, view, corners.data(), corners.size());
            EXPECT_LE(reach, 1.0f + 1e-5f);
            EXPECT_GT(reach, 0.999f) << "farther than the box needs";
        }
    }
}

TEST(SceneFit, TheInsetKeepsItsDirectionAndSeesTheBoxAndTheCamera)
{
    for (const auto& s : SCENES)
    {
        SCOPED_TRACE(s.what);
        const StartCamera start = sceneStartCamera(s.b, 1.5);
        const Matrix4 view = sceneInsetView(s.b, start.position);
        // The rotation of the fixed third-person view, whatever the scene.
        Matrix4 fixed;
        fixed.identity();
        fixed.rotateY(-35);
        fixed.rotateX(30);
        for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_FLOAT_EQ(view[k], fixed[k]) << "entry " << k;

        std::array<Vector3, 9> points;
        const std::array<Vector3, 8> corners = boxCorners(s.b);
        std::copy(corners.begin(), corners.end(), points.begin());
        points[8] = start.position;
        Matrix4 projection;
        setPerspective(projection, INSET_FOV_DEGREES, INSET_ASPECT, sceneNearPlane(s.b), 1e7f);
        const float reach = widestReach(projection, view, points.data(), points.size());
        EXPECT_LE(reach, 1.0f);
        EXPECT_GT(reach, 0.9f) << "farther than the box and the camera need";
        // It looks at the box's centre: that lands in the middle of the inset.
        const Projected centre = project(projection, view, boxCentre(s.b));
        EXPECT_NEAR(centre.x, 0, 1e-5f);
        EXPECT_NEAR(centre.y, 0, 1e-5f);
    }
}

TEST(SceneFit, PlanesKeepTheBoxFromAnEyeInsideOrOutsideIt)
{
    const BoundingBox room = box(-5, 5, 0, 3, -4, 4);
    EXPECT_FLOAT_EQ(sceneNearPlane(room), 0.1f);  // 1/100 of the largest side
    for (const Vector3& eye : {Vector3(0, 1.5f, 0), Vector3(4.9f, 0.1f, -3.9f),
                               Vector3(0, 1.5f, 30), Vector3(-200, 80, 5)})
    {
        SCOPED_TRACE(testing::Message() << eye);
        const float farZ = sceneFarPlane(room, eye);
        for (const Vector3& corner : boxCorners(room))
            EXPECT_GT(farZ, (corner - eye).length());
    }
    // Extra points to keep push the far plane out to them.
    const Vector3 eye(0, 0, 0);
    const Vector3 far(0, 0, -100);
    EXPECT_GT(sceneFarPlane(room, eye, &far, 1), 100.0f);
}

TEST(SceneFit, StepsAndFigureFollowTheLargestSide)
{
    const struct
    {
        const char* what;
        BoundingBox b;
        float size;
    } cases[] = {
        {"10 units wide", box(-5, 5, 0, 3, -4, 4), 10},
        {"1000 units deep", box(0, 1, 0, 1, -1000, 0), 1000},
        {"a flat floor", box(-20, 20, 0, 0, -10, 10), 40},
        // All in one point: the rules fall back to a size of 1 rather than a step of 0.
        {"one point", box(3, 3, 3, 3, 3, 3), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(sceneSize(c.b), c.size);
        EXPECT_FLOAT_EQ(sceneMoveStep(c.b), c.size / 100);
        EXPECT_FLOAT_EQ(sceneFigureSize(c.b), c.size / 20);
        EXPECT_GT(sceneNearPlane(c.b), 0);
        EXPECT_LE(sceneNearPlane(c.b), c.size / 100);
    }
}

// The corner rays of the steered camera, at any pose and window shape, meet the full
// window's corners: a point on one shows at that corner of the picture.
class ViewVolume : public testing::Test
{
protected:
    void SetUp() override { resetCamera(); }
    void TearDown() override { resetCamera(); }
};

TEST_F(ViewVolume, CornersLandOnTheFullWindowsCorners)
{
    const struct
    {
        Vector3 position, angles;
        int width, height;
        float depth;
    } poses[] = {
        {{0, 0, 10}, {0, 0, 0}, 1200, 800, 10},
        {{1, -2, 3}, {30, 40, 0}, 1200, 800, 4},
        {{-5, 2, 7}, {-20, 75, 15}, 1600, 600, 25},
        {{0, 0, 0}, {89, -10, -30}, 500, 900, 0.5f},
    };
    // Lower left, lower right, upper right, upper left, in device coordinates.
    const float expected[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& pose : poses)
    {
        SCOPED_TRACE(testing::Message() << pose.position << pose.angles);
        windowWidth = pose.width;
        windowHeight = pose.height;
        cameraPosition = pose.position;
        cameraAngle = pose.angles;
        updateCameraMatrices();
        const CameraAxes axes = cameraAxes();
        const std::array<Vector3, 4> corners =
            viewVolumeCorners(cameraPosition, axes.right, axes.up, axes.forward(),
                              FULL_WINDOW_FOV_DEGREES, fullWindowAspect(), pose.depth);
        Matrix4 projection;
        setPerspective(projection, FULL_WINDOW_FOV_DEGREES, fullWindowAspect(), 0.1f, 1000);
        for (int k = 0; k < 4; ++k)
        {
            const Projected p = project(projection, viewMatrix, corners[static_cast<std::size_t>(k)]);
            EXPECT_NEAR(p.x, expected[k][0], 1e-4f) << "corner " << k;
            EXPECT_NEAR(p.y, expected[k][1], 1e-4f) << "corner " << k;
            EXPECT_NEAR(p.w, pose.depth, 1e-4f * pose.depth) << "corner " << k;
        }
    }
    windowWidth = 1200;
    windowHeight = 800;
}
}  // namespace
