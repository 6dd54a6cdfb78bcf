// The drawing routines in a real window: each leaves the OpenGL state its comment promises
// and restores the rest. Needs a display; the test runner starts a virtual one.
#include "app/AppState.h"
#include "app/Camera.h"
#include "app/Input.h"
#include "app/ModelDrawing.h"
#include "app/Overlay.h"
#include "app/Scene.h"
#include "app/Window.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace
{
// Draws with the application's routines in one shared GLUT window and compares snapshots of the
// OpenGL state taken before and after. The fixture opens the window and loads the sample once for
// the suite, then puts commonly altered state back before each test, because the context, the
// model and the draw mode outlive a test. Where a routine may leave a field changed, the test
// checks that field, copies the old value over it and compares the rest. The overlay tests at the
// end use no fixture and compare formatted text.
struct GlState
{
    GLboolean lighting, depthTest, cullFace, texture2d, blend, scissor;
    GLint depthFunc, cullFaceMode, matrixMode, twoSided, modelviewDepth, projectionDepth;
    // The query for GL_POLYGON_MODE writes two values, front then back, so this has to be an array
    // of two.
    GLint polygonMode[2];
    GLfloat lineWidth, pointSize;
    GLboolean vertexArray, normalArray;
};

GlState readState()
{
    // Zeroed first because a query that raises an error writes nothing, and its field would
    // otherwise hold garbage.
    GlState s{};
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.blend = glIsEnabled(GL_BLEND);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFaceMode);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &s.twoSided);
    // A depth is 1 with only the base matrix on the stack, so a push without its pop shows up as
    // one more than before.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetFloatv(GL_POINT_SIZE, &s.pointSize);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    return s;
}

// Everything but the fields a routine is allowed to leave changed.
void expectUnchanged(const GlState& a, const GlState& b)
{
    // EXPECT rather than ASSERT, so that one run reports each field that differs.
    EXPECT_EQ(a.lighting, b.lighting);
    EXPECT_EQ(a.depthTest, b.depthTest);
    EXPECT_EQ(a.cullFace, b.cullFace);
    EXPECT_EQ(a.texture2d, b.texture2d);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.scissor, b.scissor);
    EXPECT_EQ(a.depthFunc, b.depthFunc);
    EXPECT_EQ(a.cullFaceMode, b.cullFaceMode);
    EXPECT_EQ(a.matrixMode, b.matrixMode);
    EXPECT_EQ(a.twoSided, b.twoSided);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    // Only the front mode is compared, so a test that permits a new mode has to overwrite index 0
    // alone.
    EXPECT_EQ(a.polygonMode[0], b.polygonMode[0]);
    EXPECT_EQ(a.lineWidth, b.lineWidth);
    EXPECT_EQ(a.pointSize, b.pointSize);
    EXPECT_EQ(a.vertexArray, b.vertexArray);
    EXPECT_EQ(a.normalArray, b.normalArray);
}

// Writes four floats, RGBA. The array parameter is really a pointer, so the 4 is not enforced and
// the caller must supply the room.
void currentColour(GLfloat colour[4])
{
    glGetFloatv(GL_CURRENT_COLOR, colour);
}

// A window's worth of state as every frame starts: initGl, the first view loaded.
class DrawState : public testing::Test
{
protected:
    // Runs once, before the first test of the suite. The edges come from the model and the hard
    // edges from the edges, so those calls keep this order; initGl needs a current context and so
    // follows initGlut.
    static void SetUpTestSuite()
    {
        static char name[] = "app_gl_tests";
        // GLUT takes a writable, null-terminated argument list like that of main. Being static, it
        // stays valid after this function returns.
        static char* argv[] = {name, nullptr};
        windowWidth = 1200;
        windowHeight = 800;
        resetCamera();
        // The sample, so that the model is drawn from real arrays with real hard edges.
        model.read(SAMPLE_DIR "/camera.obj");
        buildEdges();
        selectHardEdges(HARD_EDGE_DEGREES);
        initGlut(1, argv);
        initGl();
    }
    // Undoes what an earlier test may have left: line of sight ends with point size 6, and modes 1
    // and 2 turn depth testing and culling off.
    void SetUp() override
    {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glPointSize(1);
        glMatrixMode(GL_MODELVIEW);
        // Acts on whichever matrix is current, so it must follow the switch to model-view or it
        // would wipe the projection.
        glLoadIdentity();
        drawMode = 0;
        // Reading the error also clears it. A fatal failure here keeps the test body from running,
        // so an old error is not blamed on the routine under test.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

TEST_F(DrawState, InitGlLeavesTheStateEveryFrameStartsFrom)
{
    const GlState s = readState();
    EXPECT_TRUE(s.lighting && s.depthTest && s.cullFace && s.texture2d && s.blend && s.scissor);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    // LEQUAL lets a fragment pass at the depth already stored; the OpenGL default, LESS, would
    // reject it.
    EXPECT_EQ(s.depthFunc, GL_LEQUAL);
    GLfloat position[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    // The query returns eye coordinates, fixed by the model-view matrix in force when the light
    // was placed, so the identity loaded in SetUp does not affect it.
    EXPECT_EQ(position[2], 20.0f);
    GLint buffers = 0;
    // Stencil, depth and double buffering belong to the window's pixel format, chosen when it is
    // created; no later state call can add them.
    glGetIntegerv(GL_STENCIL_BITS, &buffers);
    EXPECT_GT(buffers, 0);
    glGetIntegerv(GL_DEPTH_BITS, &buffers);
    EXPECT_GT(buffers, 0);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);
}

// The current colour is not a field of GlState, so a routine may change it without failing the
// comparison.
TEST_F(DrawState, SceneRoutinesRestoreAllButTheCurrentColour)
{
    const struct
    {
        const char* what;
        std::function<void()> draw;
    } routines[] = {
        {"drawGrid", [] { drawGrid(20, 1); }},
        {"drawAxes", [] { drawAxes(2.5f, 5); }},
        {"drawTargetPoint", [] { drawTargetPoint(10); }},
        {"drawCameraAxes", [] { drawCameraAxes(1); }},
        {"drawInfoOverlay", [] { drawInfoOverlay(); }},
    };
    for (const auto& routine : routines)
    {
        SCOPED_TRACE(routine.what);
        // Taken afresh for each routine, so that a leak from one fails its own row and not the
        // rows after it.
        const GlState before = readState();
        routine.draw();
        expectUnchanged(readState(), before);
    }
}

TEST_F(DrawState, CrosshairSwitchesTheDepthTestBackOnAndEndsInModelView)
{
    glDisable(GL_DEPTH_TEST);  // as the d key leaves it in line mode
    // SetUp leaves model-view current; starting from projection is what lets the test see the
    // routine switch.
    glMatrixMode(GL_PROJECTION);
    GlState before = readState();
    drawCrosshair(100);
    GlState after = readState();
    EXPECT_TRUE(after.depthTest);
    EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
    // Both permitted changes are checked by now, so the old values go back in and the comparison
    // covers the rest.
    after.depthTest = before.depthTest;
    after.matrixMode = before.matrixMode;
    expectUnchanged(after, before);
}

TEST_F(DrawState, LineOfSightLeavesThePointSizeAtSix)
{
    GlState before = readState();
    drawLineOfSight();
    GlState after = readState();
    EXPECT_EQ(after.pointSize, 6.0f);
    after.pointSize = before.pointSize;
    expectUnchanged(after, before);
}

// Runs in mode 0, whose fill, depth test and culling SetUp has already set, so applying the mode
// makes no difference to the snapshot.
TEST_F(DrawState, ModelLeavesYellowHalfAlphaAndRestoresCullingAndArrays)
{
    GlState before = readState();
    drawModel();
    expectUnchanged(readState(), before);
    GLfloat colour[4];
    currentColour(colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 0.0f);
    EXPECT_EQ(colour[3], 0.5f);
}

TEST_F(DrawState, ModelWithoutADrawArrayIsLeftOutOfTheFrame)
{
    // Groups and indices but no vertex to build an array from, as after a failed allocation.
    model.clear();
    model.indices = {0, 1, 2};
    model.groups = {ObjGroup{"g", "", 0, 3}};
    // Guards the premise: with an array present, the test would exercise an ordinary draw instead.
    ASSERT_EQ(model.getInterleavedVertices(), nullptr);
    GlState before = readState();
    drawModel();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectUnchanged(readState(), before);
    // The model is shared by the suite, so later tests need the sample back, the same file the
    // edges were built from.
    ASSERT_TRUE(model.read(SAMPLE_DIR "/camera.obj"));
}

TEST_F(DrawState, HardEdgesEndInFillModeWithTheDepthTestOn)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        // The pass for mode 1 ends filled and with the depth test on, so this call has to set both
        // up again for mode 2.
        applyDrawMode(mode);
        GlState before = readState();
        EXPECT_FALSE(before.depthTest);
        EXPECT_FALSE(before.cullFace);
        drawHardEdges();
        GlState after = readState();
        EXPECT_EQ(after.polygonMode[0], GL_FILL);
        EXPECT_TRUE(after.depthTest);
        EXPECT_FALSE(after.cullFace) << "face culling lasts until the mode cycles back";
        after.polygonMode[0] = before.polygonMode[0];
        after.depthTest = before.depthTest;
        expectUnchanged(after, before);
    }
}

TEST_F(DrawState, ModelIsDrawnInTheDKeysModeEveryFrame)
{
    struct Expected
    {
        int mode;
        GLint polygonMode;
        bool depthTest, cullFace;
    };
    // Mode 0 comes last on purpose: culling is not reset between rows, so its row shows that
    // drawModel turns culling on again after modes 1 and 2 left it off.
    const Expected modes[] = {
        {1, GL_LINE, false, false}, {2, GL_POINT, false, false}, {0, GL_FILL, true, true}};
    for (const Expected& expected : modes)
    {
        SCOPED_TRACE(expected.mode);
        drawMode = expected.mode;
        // As the frame before leaves it: fill from the hard edges, depth from the crosshair.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        drawModel();
        const GlState s = readState();
        EXPECT_EQ(s.polygonMode[0], expected.polygonMode);
        EXPECT_EQ(s.polygonMode[1], expected.polygonMode);
        EXPECT_EQ(static_cast<bool>(s.depthTest), expected.depthTest);
        EXPECT_EQ(static_cast<bool>(s.cullFace), expected.cullFace);
    }
}

TEST_F(DrawState, DKeyCyclesPolygonModeDepthTestAndCulling)
{
    struct Expected
    {
        GLint polygonMode;
        bool depthTest, cullFace;
    };
    // One row per key press. From mode 0 the presses lead to 1, 2 and back to 0, so the rows
    // cannot be reordered.
    const Expected cycle[] = {
        {GL_LINE, false, false}, {GL_POINT, false, false}, {GL_FILL, true, true}};
    for (const Expected& expected : cycle)
    {
        onKeyboard('d', 0, 0);
        SCOPED_TRACE(drawMode);
        const GlState s = readState();
        EXPECT_EQ(s.polygonMode[0], expected.polygonMode);
        EXPECT_EQ(s.polygonMode[1], expected.polygonMode);
        EXPECT_EQ(static_cast<bool>(s.depthTest), expected.depthTest);
        EXPECT_EQ(static_cast<bool>(s.cullFace), expected.cullFace);
    }
    EXPECT_EQ(drawMode, 0);
}

TEST_F(DrawState, AFrameEndsInModelViewWithBalancedStacks)
{
    const GlState before = readState();
    onDisplay();
    const GlState after = readState();
    EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
    // A leaked push raises an error only once the stack is full, which can take many frames;
    // comparing depths catches it in the first.
    EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
    EXPECT_EQ(after.projectionDepth, before.projectionDepth);
    EXPECT_EQ(after.pointSize, 1.0f);  // the camera axes come last and reset it
    EXPECT_TRUE(after.lighting);
}

// Compared as text because -0 equals 0 as a number. A zero made by negation prints as -0.000,
// while 0 - 0 prints as 0.000, so rearranging the arithmetic can change these strings.
TEST(InfoOverlay, StartLinesShowTheCameraWithSignedZeros)
{
    windowWidth = 1200;
    windowHeight = 800;
    mouseX = mouseY = 0;
    resetCamera();
    const char* const expected[] = {
        "Mouse: (0, 0)",
        "===== CAMERA =====",
        "Position: (0.000, 0.000, 10.000)",
        "  Target: (0.000, 0.000, 0.000)",
        "    Left: (-1.000, -0.000, -0.000)",
        "      Up: (0.000, 1.000, 0.000)",
        " Forward: (-0.000, -0.000, -1.000)",
        "   Pitch: 0.000 (X-axis rotation)",
        "     Yaw: 0.000 (Y-axis rotation)",
        "Use arrow keys to shift camera and +/- to move forward.",
    };
    std::ostringstream text;
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(3);
    // Overlay lines count from 1 and the table from 0; the table needs one entry for each line up
    // to INFO_OVERLAY_LINES.
    for (int line = 1; line <= INFO_OVERLAY_LINES; ++line)
    {
        writeInfoOverlayLine(text, line);
        EXPECT_EQ(text.str(), expected[line - 1]);
        // Empties the text but keeps the fixed notation and precision, which is why they are set
        // only once.
        text.str("");
    }
}

TEST(InfoOverlay, PointerAndAnglesAsTheyChange)
{
    windowWidth = 1200;
    windowHeight = 800;
    resetCamera();
    // The corner lies 600 and 400 pixels from the middle of a 1200 by 800 window; the expected
    // angles, 60 and -40, are a tenth of that in size.
    onPassiveMotion(0, 0);
    mouseX = 12.9f;  // whole pixels, truncated
    // Negative values tell truncation from rounding down: -3.7 must print as -3, where floor would
    // give -4.
    mouseY = -3.7f;
    const struct
    {
        int line;
        const char* text;
    } cases[] = {
        {1, "Mouse: (12, -3)"},
        {8, "   Pitch: -40.000 (X-axis rotation)"},
        {9, "     Yaw: 60.000 (Y-axis rotation)"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream text;
        text.setf(std::ios::fixed, std::ios::floatfield);
        text.precision(3);
        writeInfoOverlayLine(text, c.line);
        EXPECT_EQ(text.str(), c.text);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // Takes the address of argc because it removes the flags it recognises. GLUT gets the
    // fixture's own list, not these arguments.
    testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit code, which is how a test runner learns of a failure.
    return RUN_ALL_TESTS();
}
