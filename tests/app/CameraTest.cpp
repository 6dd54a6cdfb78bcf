// The camera rules on the process-wide state: its axes, shifting, moving forward and the two
// matrices. No window and no OpenGL.
#include "tests/app/CameraFixture.h"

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

TEST_F(Camera, ModelMatrixInvertsTheViewWithOneAngleAndDriftsWithTwo)
{
    // One angle: the model in the inset looks exactly along the line of sight.
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        cameraAngle = Vector3(0, 0, 0);
        (axis == 0 ? cameraAngle.x : axis == 1 ? cameraAngle.y : cameraAngle.z) = 35;
        updateCameraMatrices();
        expectVectorNear(modelForward(), forward(), 1e-6f);
    }
    // Two angles: the rotations are applied in the same order with opposite signs, so the
    // model points somewhat away from the line of sight.
    cameraAngle = Vector3(30, 40, 0);
    updateCameraMatrices();
    expectVectorNear(forward(), Vector3(-0.5567f, -0.5f, -0.6634f), 1e-4f);
    expectVectorNear(modelForward(), Vector3(-0.6428f, -0.3830f, -0.6634f), 1e-4f);
}
}  // namespace
