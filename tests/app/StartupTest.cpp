// Start-up without a window: the projections, the fixed third-person view, the console
// output on standard output and the reader's complaints on standard error.
#include "app/AppState.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>

namespace
{
// Runs initApplicationState inside the test process, with both standard streams captured, and
// checks what it prints and what it leaves in the global state. runStartup returns the two texts
// separately, so a test can tell which stream a message went to. Globals such as model,
// windowWidth and drawMode outlive a test, so a test that depends on their earlier value sets it
// before starting up. Tests that rely on the default model file name first enter a folder of their
// own, which decides whether that file is found.
struct StartupOutput
{
    std::string out, err;
};

// Reading a capture also ends it and restores the stream. gtest allows one capture per stream at a
// time, so a caller must not be capturing either stream around this call.
StartupOutput runStartup(const std::string& modelFile = DEFAULT_MODEL_FILE)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    initApplicationState(modelFile);
    StartupOutput output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size check has to come first: the subtraction is unsigned, so a tail longer than the
    // text would wrap to a huge position and make compare throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Startup, PerspectiveEntriesForBothViews)
{
    struct Case
    {
        const char* what;
        float fovY;
        double aspect;
        float m0, m5;
    };
    // m5 is 1 / tan(fovY / 2) and m0 is m5 / aspect. For 100 degrees that is 1 / 1.1917536 =
    // 0.8390996, and divided by 1.5 it is 0.5593997.
    const Case cases[] = {
        {"full window 1200 by 800", 100, 1200.0 / 800.0, 0.5593997f, 0.8390996f},
        {"full window 1600 by 600", 100, 1600.0 / 600.0,
         static_cast<float>(1.0 / (1600.0 / 600.0 * static_cast<double>(1.1917536f))), 0.8390996f},
        {"inset 400 by 250", 60, 1.6, 1.0825318f, 1.7320509f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix4 m;
        setPerspective(m, c.fovY, c.aspect, 1, 1000);
        EXPECT_FLOAT_EQ(m[0], c.m0);
        EXPECT_FLOAT_EQ(m[5], c.m5);
        // With near 1 and far 1000, m[10] is -(1000 + 1) / 999 and m[14] is -2 * 1000 * 1 / 999.
        EXPECT_FLOAT_EQ(m[10], -1.002002f);
        EXPECT_FLOAT_EQ(m[14], -2.002002f);
        EXPECT_EQ(m[11], -1.0f);
        // A symmetric frustum: no skew, and nothing else set, m[15] included.
        for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
            EXPECT_EQ(m[k], 0.0f) << "entry " << k;
    }
}

TEST(Startup, AFlatOrNarrowWindowStillGivesAFiniteProjection)
{
    // Height 0 would divide by zero in width / height, width 0 gives an aspect of 0 that m[0]
    // would divide by, and 0 / 0 would be NaN.
    const int sizes[][2] = {{1200, 0}, {0, 800}, {0, 0}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size[0] << " by " << size[1]);
        windowWidth = size[0];
        windowHeight = size[1];
        Matrix4 m;
        setPerspective(m, 100, fullWindowAspect(), 1, 1000);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(m[k])) << "entry " << k;
    }
    windowWidth = 1600;
    windowHeight = 600;
    // An integer division would give 2 here instead of 2.666.
    EXPECT_DOUBLE_EQ(fullWindowAspect(), 1600.0 / 600.0);
}

TEST(Startup, WithoutAModelPrintsZeroCountsAndReportsTheFailureOnStandardError)
{
    TempDir folder;
    WorkingFolder inFolder(folder.path());
    model.clear();
    const StartupOutput output = runStartup();

    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(output.out.rfind("===== ObjModel =====\n", 0), 0u) << output.out;
    EXPECT_TRUE(endsWith(output.out, "\ntriangles: 0\nEdge Count: 0\nHard Edges Count: 0\n"))
        << output.out;
    EXPECT_NE(output.err, "");
    EXPECT_EQ(output.err, model.errorMessage + "\n");
    EXPECT_EQ(output.out.find(model.errorMessage), std::string::npos);
}

TEST(Startup, AFileThatReadsWithoutTrianglesIsNamedOnStandardError)
{
    TempDir folder;
    // The UTF-16 text needs its explicit length of 18, as std::string would otherwise stop at the
    // first zero byte. Its literal is split so that "\0" followed by a digit is not read as one
    // longer octal escape.
    const struct
    {
        const char* what;
        std::string bytes;
        bool holdsTriangles;
    } cases[] = {
        {"random bytes", std::string("\x8f\x03\xffzq\x01\x7f\xee\n\xc3(", 11), false},
        {"UTF-16 text",
         std::string("\xff\xfev\0 \0"
                     "0\0\n\0f\0 \0"
                     "1\0\n\0",
                     18),
         false},
        {"only comments", "# exported by hand\n# nothing else\n", false},
        {"positions without faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", false},
        {"one triangle", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        model.clear();
        model.errorMessage = "No Error.";
        const std::string path = folder.write("model.obj", c.bytes);
        const StartupOutput output = runStartup(path);
        EXPECT_EQ(output.err, c.holdsTriangles
                                  ? ""
                                  : path + " holds no triangles, so there is no model to show\n");
        EXPECT_EQ(output.out.rfind("===== ObjModel =====\n", 0), 0u) << output.out;
        EXPECT_EQ(output.out.find("holds no triangles"), std::string::npos);
    }

    // A file that cannot be read gets the reader's message only.
    model.clear();
    const StartupOutput missing = runStartup(folder.path() + "missing.obj");
    EXPECT_EQ(missing.err, model.errorMessage + "\n");
    EXPECT_NE(missing.err.find("missing.obj"), std::string::npos) << missing.err;
}

TEST(Startup, SetsTheWindowSizeCameraAndFixedThirdPersonView)
{
    TempDir folder;
    WorkingFolder inFolder(folder.path());
    model.clear();
    // Values that start-up has to overwrite, so the checks below cannot pass on what was there
    // before.
    windowWidth = windowHeight = 0;
    drawMode = 2;
    runStartup();

    EXPECT_EQ(windowWidth, 1200);
    EXPECT_EQ(windowHeight, 800);
    EXPECT_EQ(drawMode, 0);
    EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
    EXPECT_EQ(cameraTarget, Vector3(0, 0, 0));
    // This is the entry for 1200 / 800, so the projection must come from the new size and not from
    // the zeros set above.
    EXPECT_FLOAT_EQ(projectionMatrix[0], 0.5593997f);

    const float expected[16] = {
        0.819152f,  -0.286788f, 0.496732f, 0, 0,         0.866025f, 0.5f,        0,
        -0.573576f, -0.409576f, 0.709406f, 0, 1.638304f, 2.024500f, -12.506536f, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(thirdPersonViewMatrix[k], expected[k], 2e-6f) << "entry " << k;
}

TEST(Startup, TheSampleModelIsClosedAndOutlinedByItsHardEdges)
{
    WorkingFolder inFolder(SAMPLE_DIR);
    model.errorMessage = "No Error.";  // as a fresh model has it: earlier tests failed reads
    const StartupOutput output = runStartup();

    EXPECT_EQ(output.err, "") << "the sample and its library read without a complaint";
    // In a closed triangle mesh each edge is shared by two faces, which gives 432 * 3 / 2 = 648
    // edges.
    EXPECT_TRUE(endsWith(output.out, "\ntriangles: 432\nEdge Count: 648\nHard Edges Count: 240\n"))
        << output.out;
    // Closed: every edge has a second face. Every hard edge is a fold of 90 degrees.
    for (const Edge& edge : edges)
        EXPECT_LT(edge.angle, 179.0f);
    for (const Edge& edge : hardEdges)
        EXPECT_NEAR(edge.angle, 90.0f, 0.01f);
}
}  // namespace
