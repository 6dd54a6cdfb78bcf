// The pointer and key callbacks on the process-wide state, without a window: pointer to yaw
// and pitch, shifting, moving forward, roll, reset and the drawing-mode cycle.
#include "app/Input.h"

#include "tests/app/CameraFixture.h"

#include <GL/freeglut_std.h>

namespace
{
Vector3 forward()
{
    return cameraAxes().forward();
}

using Input = CameraFixture;

TEST_F(Input, PointerSetsYawAndPitchFromTheWindowCentre)
{
    struct Case
    {
        int x, y;
        float yaw, pitch;
    };
    const Case cases[] = {
        {600, 400, 0.0f, 0.0f},
        {0, 0, 60.0f, -40.0f},
        {1199, 799, -59.9f, 39.9f},
        {700, 300, -10.0f, -10.0f},
    };
    cameraAngle.z = 7;  // the pointer leaves roll alone
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pointer " << c.x << ", " << c.y);
        onPassiveMotion(c.x, c.y);
        EXPECT_FLOAT_EQ(cameraAngle.y, c.yaw);
        EXPECT_FLOAT_EQ(cameraAngle.x, c.pitch);
        EXPECT_EQ(cameraAngle.z, 7.0f);
        EXPECT_EQ(mouseX, static_cast<float>(c.x));
        EXPECT_EQ(mouseY, static_cast<float>(c.y));
        // The target follows the new view, 10 units ahead.
        expectVectorNear(cameraTarget, cameraPosition + forward() * 10.0f, 1e-5f);
    }
}

TEST_F(Input, PointerRightOfCentreTurnsTheViewRightAndBelowItTiltsItDown)
{
    onPassiveMotion(1200, 400);  // yaw -60
    EXPECT_GT(forward().x, 0.8f);
    onPassiveMotion(600, 800);  // pitch 40
    EXPECT_LT(forward().y, -0.6f);
}

TEST_F(Input, ResetPlacesTheEyeTenUnitsUpTheZAxisLookingAtTheOrigin)
{
    onPassiveMotion(10, 20);
    onKeyboard('+', 0, 0);
    onKeyboard('z', 0, 0);
    onSpecialKey(GLUT_KEY_LEFT, 0, 0);
    onKeyboard('r', 0, 0);

    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
    EXPECT_EQ(cameraTarget, Vector3(0, 0, 0));
    EXPECT_EQ(cameraAngle, Vector3(0, 0, 0));
    EXPECT_EQ(cameraDistance, 10.0f);
    EXPECT_EQ(forward(), Vector3(0, 0, -1));
    EXPECT_EQ(Vector3(viewMatrix[12], viewMatrix[13], viewMatrix[14]), Vector3(0, 0, -10));
    EXPECT_EQ(Vector3(cameraModelMatrix[12], cameraModelMatrix[13], cameraModelMatrix[14]),
              Vector3(0, 0, 10));
    // r does not move the pointer; the next motion sets the angles from it again.
    EXPECT_EQ(mouseX, 10.0f);
    onPassiveMotion(0, 0);
    EXPECT_FLOAT_EQ(cameraAngle.y, 60.0f);
}

TEST_F(Input, PlusAndMinusMoveTheEyeAlongTheViewAndKeepTheTargetAhead)
{
    struct Case
    {
        unsigned char key;
        float eyeZ;
    };
    const Case cases[] = {{'+', 9.9f}, {'=', 9.9f}, {'-', 10.1f}, {'_', 10.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        resetCamera();
        onKeyboard(c.key, 0, 0);
        expectVectorEq(cameraPosition, Vector3(0, 0, c.eyeZ));
        expectVectorEq(cameraTarget, Vector3(0, 0, c.eyeZ - 10.0f));
    }
}

TEST_F(Input, ArrowsShiftTheEyeInTheCameraPlaneAndTheTargetWithIt)
{
    struct Case
    {
        const char* what;
        int key;
        Vector3 eye;
    };
    const Case cases[] = {
        {"left", GLUT_KEY_LEFT, {-0.1f, 0, 10}},
        {"up", GLUT_KEY_UP, {0, 0.1f, 10}},
        {"right", GLUT_KEY_RIGHT, {0.1f, 0, 10}},
        {"down", GLUT_KEY_DOWN, {0, -0.1f, 10}},
        {"F1 moves nothing", GLUT_KEY_F1, {0, 0, 10}},
        {"page up moves nothing", GLUT_KEY_PAGE_UP, {0, 0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        resetCamera();
        const Matrix4 viewBefore = viewMatrix;
        onSpecialKey(c.key, 0, 0);
        expectVectorEq(cameraPosition, c.eye);
        expectVectorEq(cameraTarget, c.eye - Vector3(0, 0, 10));
        if (c.eye == Vector3(0, 0, 10))
        {
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(viewMatrix[k], viewBefore[k]) << "entry " << k;
        }
    }
}

TEST_F(Input, ZAndXRollByOneDegreeAndNeverWrap)
{
    for (int i = 0; i < 400; ++i)
        onKeyboard(i % 2 ? 'z' : 'Z', 0, 0);
    EXPECT_EQ(cameraAngle.z, 400.0f);
    onKeyboard('x', 0, 0);
    onKeyboard('X', 0, 0);
    EXPECT_EQ(cameraAngle.z, 398.0f);
    // Roll turns the view about the line of sight: forward stays, up turns.
    expectVectorNear(forward(), Vector3(0, 0, -1), 1e-6f);
}

TEST_F(Input, OtherKeysChangeNothing)
{
    onPassiveMotion(100, 100);
    const Vector3 eye = cameraPosition;
    const Vector3 angle = cameraAngle;
    const unsigned char keys[] = {'a', 'q', ' ', '1', '\r', 200};
    for (unsigned char key : keys)
        onKeyboard(key, 0, 0);
    EXPECT_EQ(cameraPosition, eye);
    EXPECT_EQ(cameraAngle, angle);
    EXPECT_EQ(drawMode, 0);
    EXPECT_FALSE(fitModel);
}

// No window here, so no GL context: GL's dispatch sends the d key's state changes nowhere.
// The state each press sets is checked in a real window with the drawing routines.
TEST_F(Input, DCyclesFillLinePointAndBack)
{
    onKeyboard('d', 0, 0);
    EXPECT_EQ(drawMode, 1);
    onKeyboard('D', 0, 0);
    EXPECT_EQ(drawMode, 2);
    onKeyboard('d', 0, 0);
    EXPECT_EQ(drawMode, 0);
    // The mode is drawing state only: the camera does not move.
    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
}

TEST_F(Input, FTurnsFittingOnAndOffWithoutMovingTheCamera)
{
    fitModel = false;
    onKeyboard('f', 0, 0);
    EXPECT_TRUE(fitModel);
    onKeyboard('F', 0, 0);
    EXPECT_FALSE(fitModel);
    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
    EXPECT_EQ(drawMode, 0);
}

TEST_F(Input, BracketsHalveAndDoubleTheStepOfArrowsAndPlusMinus)
{
    moveStep = DEFAULT_MOVE_STEP;
    onKeyboard(']', 0, 0);
    EXPECT_FLOAT_EQ(moveStep, 0.2f);
    onKeyboard('+', 0, 0);
    expectVectorEq(cameraPosition, Vector3(0, 0, 9.8f));
    onKeyboard('[', 0, 0);
    onKeyboard('[', 0, 0);
    EXPECT_FLOAT_EQ(moveStep, 0.05f);
    onSpecialKey(GLUT_KEY_RIGHT, 0, 0);
    onSpecialKey(GLUT_KEY_UP, 0, 0);
    onKeyboard('-', 0, 0);
    expectVectorEq(cameraPosition, Vector3(0.05f, 0.05f, 9.85f));
    // r resets the camera, not the step.
    onKeyboard('r', 0, 0);
    EXPECT_FLOAT_EQ(moveStep, 0.05f);
    onKeyboard(']', 0, 0);
    EXPECT_EQ(moveStep, DEFAULT_MOVE_STEP);
}

TEST_F(Input, VTogglesTheViewVolumeAndRTurnsTheFitOff)
{
    viewVolumeShown = false;
    onKeyboard('v', 0, 0);
    EXPECT_TRUE(viewVolumeShown);
    onKeyboard('V', 0, 0);
    EXPECT_FALSE(viewVolumeShown);
    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));

    onKeyboard('f', 0, 0);
    onKeyboard('+', 0, 0);
    onKeyboard('r', 0, 0);
    EXPECT_FALSE(fitModel);
    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
}

TEST_F(Input, EscapeEndsTheProcessWithStatusZero)
{
    EXPECT_EXIT(onKeyboard(27, 0, 0), testing::ExitedWithCode(0), "");
}
}  // namespace
