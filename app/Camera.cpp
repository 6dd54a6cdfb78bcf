// The camera rules: its two matrices, the target, its axes, shifting and moving forward.
#include "app/Camera.h"

#include "app/AppState.h"
#include "app/SceneFit.h"

CameraAxes cameraAxes()
{
    return {{viewMatrix[0], viewMatrix[4], viewMatrix[8]},
            {viewMatrix[1], viewMatrix[5], viewMatrix[9]},
            {viewMatrix[2], viewMatrix[6], viewMatrix[10]}};
}

void updateCameraMatrices()
{
    const float pitch = cameraAngle.x;
    const float yaw = cameraAngle.y;
    const float roll = cameraAngle.z;

    // The view's inverse: its rotations undone in the reverse order, then its translation,
    // so the model in the inset sits where the camera is and looks where it looks. The
    // order matters as soon as two angles are non-zero.
    cameraModelMatrix.identity();
    cameraModelMatrix.rotateX(-pitch);
    cameraModelMatrix.rotateY(yaw);
    cameraModelMatrix.rotateZ(-roll);
    cameraModelMatrix.translate(cameraPosition);

    viewMatrix.identity();
    viewMatrix.translate(-cameraPosition);
    viewMatrix.rotateZ(roll);
    viewMatrix.rotateY(-yaw);
    viewMatrix.rotateX(pitch);

    cameraTarget = cameraPosition - cameraAxes().back * cameraDistance;
}

void resetCamera()
{
    if (sceneShown)
    {
        const StartCamera start = sceneStartCamera(scene.boundingBox, fullWindowAspect());
        cameraDistance = start.distance;
        cameraPosition = start.position;
        cameraTarget = boxCentre(scene.boundingBox);
    }
    else
    {
        cameraDistance = 10.0f;
        cameraPosition = Vector3(0, 0, 10);
        cameraTarget = Vector3(0, 0, 0);
    }
    cameraAngle = Vector3(0, 0, 0);
    updateCameraMatrices();
}

void shiftCamera(float left, float up)
{
    const CameraAxes axes = cameraAxes();
    cameraPosition += axes.up * up - axes.right * left;
    cameraTarget = cameraPosition - axes.back * cameraDistance;
}

void moveCameraForward(float delta)
{
    const Vector3 forward = cameraAxes().forward();
    cameraPosition += forward * delta;
    cameraTarget = cameraPosition + forward * cameraDistance;
}
