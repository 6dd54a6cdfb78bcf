// The pointer and key callbacks, and the OpenGL state of the d key's drawing modes. The
// crosshair switches the depth test back on and the hard edges set fill again in every frame,
// so drawModel applies the mode again each frame: it lasts on the model until the next press.
// Every callback that changes what a frame shows ends by asking for one.
#include "app/Input.h"

#include "app/AppState.h"
#include "app/Camera.h"
#include "app/Window.h"

#include <GL/gl.h>

#include <cstdlib>

namespace
{
constexpr float DEGREES_PER_PIXEL = 0.1f;
constexpr float ROLL_STEP_DEGREES = 1.0f;

// Arrow keys, indexed by the GLUT code minus 100: left, up, right, down, in steps (moveStep).
constexpr int FIRST_ARROW_KEY = 100;
constexpr float ARROW_LEFT_STEPS[4] = {1.0f, 0.0f, -1.0f, 0.0f};
constexpr float ARROW_UP_STEPS[4] = {0.0f, 1.0f, 0.0f, -1.0f};

constexpr unsigned char ESCAPE_KEY = 27;
}  // namespace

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
    requestRedraw();
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    switch (key)
    {
    case ESCAPE_KEY:
        std::exit(0);
    case '+':
    case '=':
        moveCameraForward(moveStep);
        updateCameraMatrices();
        break;
    case '-':
    case '_':
        moveCameraForward(-moveStep);
        updateCameraMatrices();
        break;
    case 'd':
    case 'D':
        drawMode = (drawMode + 1) % 3;
        applyDrawMode(drawMode);
        break;
    case 'f':
    case 'F':
        fitModel = !fitModel;
        break;
    case 'r':
    case 'R':
        resetCamera();
        fitModel = false;
        break;
    case 'v':
    case 'V':
        viewVolumeShown = !viewVolumeShown;
        break;
    case '[':
        moveStep /= 2;
        break;
    case ']':
        moveStep *= 2;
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
        return;  // nothing changed, so no frame
    }
    requestRedraw();
}

void onSpecialKey(int key, int /*x*/, int /*y*/)
{
    // Any other special key moves nothing but still recomputes the target and matrices.
    const int arrow = key - FIRST_ARROW_KEY;
    if (arrow >= 0 && arrow <= 3)
        shiftCamera(ARROW_LEFT_STEPS[arrow] * moveStep, ARROW_UP_STEPS[arrow] * moveStep);
    else
        shiftCamera(0, 0);
    updateCameraMatrices();
    requestRedraw();
}

void applyDrawMode(int mode)
{
    switch (mode)
    {
    case 0:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        break;
    case 1:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        break;
    case 2:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        break;
    default:
        break;
    }
}
