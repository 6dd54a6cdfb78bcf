// The camera rules on the process-wide state: its axes, shifting, moving forward and the two
// matrices. No window and no OpenGL.
#include "tests/app/CameraFixture.h"

#include <cmath>
#include <cstring>

namespace
{
Vector3 forward()
{
    return cameraAxes().forward();
}

// The model matrix's -Z axis: where the model in the inset looks.
Vector3 modelForward()
{
    return -Vector3(cameraModelMatrix[8], cameraModelMatrix[9], cameraModelMatrix[10]);
}

using Camera = CameraFixture;

TEST_F(Camera, MovingForwardFollowsATurnedView)
{
    cameraAngle.y = -90;  // looking along +x
    updateCameraMatrices();
    moveCameraForward(2);
    expectVectorNear(cameraPosition, Vector3(2, 0, 10), 1e-5f);
    expectVectorNear(cameraTarget, Vector3(12, 0, 10), 1e-5f);
}

TEST_F(Camera, ShiftingARolledCameraMovesAlongItsOwnAxes)
{
    cameraAngle.z = 90;  // rolled a quarter turn: its up axis is world +x, its left +y
    updateCameraMatrices();
    shiftCamera(0, 1);
    expectVectorNear(cameraPosition, Vector3(1, 0, 10), 1e-6f);
    shiftCamera(1, 0);
    expectVectorNear(cameraPosition, Vector3(1, 1, 10), 1e-6f);
}

TEST_F(Camera, ModelMatrixIsTheInverseOfTheViewAtEveryPose)
{
    // Angles past a quarter turn, past a half turn and past a full one, on both sides.
    const float angles[] = {-200, -90, -35, 0, 12.5f, 30, 40, 90, 135, 400};
    const Vector3 positions[] = {{0, 0, 10}, {-3.5f, 7, 0.25f}, {120, -80, 45}};
    for (const Vector3& position : positions)
        for (float pitch : angles)
            for (float yaw : angles)
                for (float roll : angles)
                {
                    cameraPosition = position;
                    cameraAngle = Vector3(pitch, yaw, roll);
                    updateCameraMatrices();
                    const Matrix4 product = viewMatrix * cameraModelMatrix;
                    // Rotation entries are sums of products of unit-sized floats; the
                    // translation carries the rounding of the position's size.
                    const float translationTolerance =
                        4e-6f *
                        (1 + std::fabs(position.x) + std::fabs(position.y) + std::fabs(position.z));
                    for (int k = 0; k < 16; ++k)
                    {
                        const float identity = k % 5 == 0 ? 1.0f : 0.0f;
                        const float tolerance = k >= 12 ? translationTolerance : 2e-6f;
                        ASSERT_NEAR(product[k], identity, tolerance)
                            << "entry " << k << " at pitch " << pitch << ", yaw " << yaw
                            << ", roll " << roll << ", eye " << position.x << ", " << position.y
                            << ", " << position.z;
                    }
                }
}

TEST_F(Camera, TheModelLooksAlongTheLineOfSight)
{
    // Pitch 30 and yaw 40: the pose where the model used to point 8 degrees away.
    cameraAngle = Vector3(30, 40, 0);
    updateCameraMatrices();
    expectVectorNear(forward(), Vector3(-0.5567f, -0.5f, -0.6634f), 1e-4f);
    expectVectorNear(modelForward(), forward(), 1e-6f);
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        cameraAngle = Vector3(0, 0, 0);
        (axis == 0 ? cameraAngle.x : axis == 1 ? cameraAngle.y : cameraAngle.z) = 35;
        updateCameraMatrices();
        expectVectorNear(modelForward(), forward(), 1e-6f);
    }
}

TEST_F(Camera, AtTheStartPoseTheModelMatrixOnlyMovesTheModelToTheEye)
{
    // All angles 0: the inset's start picture depends on these sixteen floats, bit for bit
    // (no -0 among the zeros).
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(std::memcmp(&cameraModelMatrix[k], &expected[k], sizeof(float)), 0)
            << "entry " << k << ": " << cameraModelMatrix[k];
}
}  // namespace
