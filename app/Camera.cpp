// The camera rules: its two matrices, the target, shifting, moving forward, and the
// pointer and key callbacks. No OpenGL here: the one GL state change of the keys, the
// drawing mode, goes through applyDrawMode.
#include "app/Camera.h"

#include "app/AppState.h"

#include <cstdlib>

namespace
{
// Axes of the steered camera in world coordinates, read from the current viewMatrix.
Vector3 rightAxis()
{
    return {viewMatrix[0], viewMatrix[4], viewMatrix[8]};
}
Vector3 upAxis()
{
    return {viewMatrix[1], viewMatrix[5], viewMatrix[9]};
}
Vector3 backAxis()
{
    return {viewMatrix[2], viewMatrix[6], viewMatrix[10]};
}

constexpr float DEGREES_PER_PIXEL = 0.1f;
constexpr float MOVE_STEP = 0.1f;
constexpr float ROLL_STEP_DEGREES = 1.0f;

// Arrow keys, indexed by the GLUT code minus 100: left, up, right, down.
constexpr int FIRST_ARROW_KEY = 100;
constexpr float ARROW_LEFT[4] = {0.1f, 0.0f, -0.1f, 0.0f};
constexpr float ARROW_UP[4] = {0.0f, 0.1f, 0.0f, -0.1f};

constexpr unsigned char ESCAPE_KEY = 27;
}  // namespace

void updateCameraMatrices()
{
    const float pitch = cameraAngle.x;
    const float yaw = cameraAngle.y;
    const float roll = cameraAngle.z;

    // Both use the order Z, Y, X with opposite signs, so the model matrix is the view's
    // inverse only while at most one angle is non-zero. That is how the inset has always
    // placed the model; it is kept.
    cameraModelMatrix.identity();
    cameraModelMatrix.rotateZ(-roll);
    cameraModelMatrix.rotateY(yaw);
    cameraModelMatrix.rotateX(-pitch);
    cameraModelMatrix.translate(cameraPosition);

    viewMatrix.identity();
    viewMatrix.translate(-cameraPosition);
    viewMatrix.rotateZ(roll);
    viewMatrix.rotateY(-yaw);
    viewMatrix.rotateX(pitch);

    cameraTarget = cameraPosition - backAxis() * cameraDistance;
}

void resetCamera()
{
    cameraDistance = 10.0f;
    cameraPosition = Vector3(0, 0, 10);
    cameraTarget = Vector3(0, 0, 0);
    cameraAngle = Vector3(0, 0, 0);
    updateCameraMatrices();
}

void shiftCamera(float left, float up)
{
    cameraPosition += upAxis() * up - rightAxis() * left;
    cameraTarget = cameraPosition - backAxis() * cameraDistance;
}

void moveCameraForward(float delta)
{
    const Vector3 forward = -backAxis();
    cameraPosition += forward * delta;
    cameraTarget = cameraPosition + forward * cameraDistance;
}

void onPassiveMotion(int x, int y)
{
    // Absolute, not incremental: the window centre is straight ahead. Right of the centre
    // turns the view right (negative yaw), below it tilts the view down (positive pitch).
    cameraAngle.y =
        -(static_cast<float>(x) - static_cast<float>(windowWidth) * 0.5f) * DEGREES_PER_PIXEL;
    cameraAngle.x =
        (static_cast<float>(y) - static_cast<float>(windowHeight) * 0.5f) * DEGREES_PER_PIXEL;
    mouseX = static_cast<float>(x);
    mouseY = static_cast<float>(y);
    updateCameraMatrices();
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    switch (key)
    {
    case ESCAPE_KEY:
        std::exit(0);
    case '+':
    case '=':
        moveCameraForward(MOVE_STEP);
        updateCameraMatrices();
        break;
    case '-':
    case '_':
        moveCameraForward(-MOVE_STEP);
        updateCameraMatrices();
        break;
    case 'd':
    case 'D':
        drawMode = (drawMode + 1) % 3;
        applyDrawMode(drawMode);
        break;
    case 'r':
    case 'R':
        resetCamera();
        break;
    case 'x':
    case 'X':
        cameraAngle.z -= ROLL_STEP_DEGREES;
        updateCameraMatrices();
        break;
    case 'z':
    case 'Z':
        cameraAngle.z += ROLL_STEP_DEGREES;
        updateCameraMatrices();
        break;
    default:
        break;
    }
}

void onSpecialKey(int key, int /*x*/, int /*y*/)
{
    // Any other special key moves nothing but still recomputes the target and matrices.
    const int arrow = key - FIRST_ARROW_KEY;
    if (arrow >= 0 && arrow <= 3)
        shiftCamera(ARROW_LEFT[arrow], ARROW_UP[arrow]);
    else
        shiftCamera(0, 0);
    updateCameraMatrices();
}
