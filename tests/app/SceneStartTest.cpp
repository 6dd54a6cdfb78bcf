// Start-up with a scene, without a window: what goes to standard output and standard error,
// which scenes are shown, where the camera and the inset start, the texture images each read
// once, and the lines the window shows about problems and changed modes.
#include "app/AppState.h"
#include "app/SceneFit.h"
#include "app/SceneTextures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct StartupOutput
{
    std::string out, err;
};

StartupOutput start(const std::string& modelFile, const std::string& sceneFile,
                    bool modelNamed = false)
{
    model.clear();
    model.errorMessage = "No Error.";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    initApplicationState(modelFile, sceneFile, modelNamed);
    StartupOutput output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

// An uncompressed 32-bit TGA of width by height pixels, all of one BGRA colour.
std::string tga(int width, int height, unsigned char blue, unsigned char green,
                unsigned char red)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = static_cast<char>(width);
    bytes[14] = static_cast<char>(height);
    bytes[16] = 32;
    bytes[17] = 8;  // eight alpha bits, rows from the bottom
    for (int k = 0; k < width * height; ++k)
        bytes += {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red),
                  static_cast<char>(255)};
    return bytes;
}

// A floor of two triangles from -5 to 5 in x and z, textured, with a library beside it.
const char* const FLOOR = "mtllib room.mtl\n"
                          "v -5 0 -5\nv 5 0 -5\nv 5 0 5\nv -5 0 5\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                          "usemtl floor\nf 1/1 4/4 3/3\nf 1/1 3/3 2/2\n";

class SceneStart : public testing::Test
{
protected:
    void SetUp() override
    {
        windowWidth = 1200;
        windowHeight = 800;
    }
    void TearDown() override
    {
        // The other tests of this program start without a scene.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        model.clear();
        initApplicationState(folder.path() + "none.obj");
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    TempDir folder;
};

TEST_F(SceneStart, TheSceneSummaryFollowsTheFigureUnderItsOwnHeading)
{
    folder.write("room.obj", FLOOR);
    folder.write("room.mtl", "newmtl floor\nKd 0.5 0.5 0.5\nmap_Kd checker.tga\n");
    folder.write("checker.tga", tga(2, 2, 0, 0, 255));
    const std::string figure = std::string(SAMPLE_DIR) + "/camera.obj";
    const StartupOutput without = start(figure, "");
    const StartupOutput with = start(figure, folder.path() + "room.obj");

    EXPECT_EQ(with.err, "");
    // Exactly the figure's lines first, then one heading and the scene's summary.
    ASSERT_EQ(with.out.rfind(without.out, 0), 0u) << with.out;
    const std::string rest = with.out.substr(without.out.size());
    const std::string heading = "===== Scene: " + folder.path() + "room.obj =====\n";
    ASSERT_EQ(rest.rfind(heading, 0), 0u) << rest;
    std::ostringstream summary;
    scene.printSummary(summary);
    EXPECT_EQ(rest.substr(heading.size()), summary.str());

    EXPECT_TRUE(sceneShown);
    EXPECT_EQ(sceneTextures.paths.size(), 1u);
    EXPECT_EQ(sceneTextures.materialImage, std::vector<int>{0});
    // The camera starts in front of the box looking at its centre, with the scene's step,
    // the view volume shown, and the inset on the scene.
    const StartCamera expected = sceneStartCamera(scene.boundingBox, 1.5);
    EXPECT_EQ(cameraPosition, expected.position);
    EXPECT_FLOAT_EQ(cameraDistance, expected.distance);
    EXPECT_FLOAT_EQ(cameraTarget.z, 0);
    EXPECT_FLOAT_EQ(moveStep, 0.1f);
    EXPECT_TRUE(viewVolumeShown);
    const Matrix4 inset = sceneInsetView(scene.boundingBox, cameraPosition);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(thirdPersonViewMatrix[k], inset[k]) << "entry " << k;
    EXPECT_EQ(noticeLines(), std::vector<std::string>{});
}

TEST_F(SceneStart, ASceneThatShowsNothingIsReportedAndTheViewerStartsAsWithout)
{
    std::filesystem::create_directory(folder.path() + "folder.obj");
    folder.write("notes.obj", "# no geometry\n");
    folder.write("broken.obj", "v 0 0 0\nf 1 2 3\n");
    const struct
    {
        const char* what;
        std::string file;
        std::string message;  // on standard error and, after its prefix, in the window
        const char* prefix;
    } cases[] = {
        {"missing", folder.path() + "missing.obj",
         "Failed to open a OBJ file to read: " + folder.path() + "missing.obj",
         "Scene not shown: "},
        {"a folder", folder.path() + "folder.obj", "", "Scene not shown: "},
        {"rejected", folder.path() + "broken.obj", "", "Scene not shown: "},
        {"no triangles", folder.path() + "notes.obj",
         folder.path() + "notes.obj holds no triangles, so there is no scene to show", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StartupOutput output = start(folder.path() + "none.obj", c.file);
        EXPECT_FALSE(sceneShown);
        EXPECT_EQ(output.out.find("Scene"), std::string::npos) << output.out;
        // The figure's read failure first, then the scene's one line.
        const std::string figureLine = model.errorMessage + "\n";
        ASSERT_EQ(output.err.rfind(figureLine, 0), 0u) << output.err;
        const std::string sceneLine = output.err.substr(figureLine.size());
        if (!c.message.empty())
        {
            EXPECT_EQ(sceneLine, c.message + "\n");
        }
        const std::string name = std::filesystem::path(c.file).filename().string();
        EXPECT_NE(sceneLine.find(name), std::string::npos) << sceneLine;
        // The default figure is not named, so only the scene is listed in the window.
        ASSERT_EQ(startProblems.size(), 1u);
        EXPECT_EQ(startProblems[0], c.prefix + sceneLine.substr(0, sceneLine.size() - 1));
        EXPECT_EQ(cameraPosition, Vector3(0, 0, 10));
        EXPECT_FLOAT_EQ(moveStep, 0.1f);
        EXPECT_FALSE(viewVolumeShown);
    }
}

TEST_F(SceneStart, ANamedFigureThatShowsNothingIsListedForTheWindow)
{
    folder.write("notes.obj", "# no geometry\n");
    start(folder.path() + "missing.obj", "", true);
    EXPECT_EQ(startProblems, std::vector<std::string>{"Model not shown: " + model.errorMessage});
    start(folder.path() + "notes.obj", "", true);
    EXPECT_EQ(startProblems,
              std::vector<std::string>{folder.path() +
                                       "notes.obj holds no triangles, so there is no model to show"});
    // camera.obj taken by default is not the user's choice: the window stays as it always was.
    start(folder.path() + "missing.obj", "", false);
    EXPECT_EQ(startProblems, std::vector<std::string>{});
    EXPECT_EQ(noticeLines(), std::vector<std::string>{});
}

TEST_F(SceneStart, EachImageIsReadOnceAndEachMissingOneNamedWithItsMaterial)
{
    // Two libraries beside the scene (the reader looks for every one there); images named
    // relative to that folder, one of them in a subfolder as written with a backslash.
    folder.write("scene.obj", "mtllib one.mtl\nmtllib two.mtl\n"
                              "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                              "usemtl wood\nf 1/1 2/2 3/3\n");
    folder.write("one.mtl", "newmtl wood\nmap_Kd wood.tga\nnewmtl oak\nmap_Kd wood.tga\n"
                            "newmtl plain\nKd 1 0 0\nnewmtl lost\nmap_Kd lost.png\n");
    folder.write("two.mtl", "newmtl stone\nmap_Kd maps\\stone.tga\nnewmtl bad\nmap_Kd bad.png\n"
                            "newmtl dir\nmap_Kd maps\n");
    folder.write("wood.tga", tga(4, 2, 0, 128, 255));
    folder.write("maps/stone.tga", tga(1, 1, 128, 128, 128));
    folder.write("bad.png", "not a picture at all");
    const StartupOutput output = start(folder.path() + "none.obj", folder.path() + "scene.obj");

    ASSERT_TRUE(sceneShown);
    ASSERT_EQ(sceneTextures.paths,
              (std::vector<std::string>{folder.path() + "wood.tga", folder.path() + "maps/stone.tga"}));
    EXPECT_EQ(sceneTextures.images[0].width, 4);
    EXPECT_EQ(sceneTextures.images[0].height, 2);
    EXPECT_EQ(sceneTextures.images[0].rgba.size(), 4u * 2u * 4u);
    EXPECT_EQ(sceneTextures.images[0].rgba[0], 255);  // red first, whatever the file's order
    EXPECT_EQ(sceneTextures.materialImage, (std::vector<int>{0, 0, -1, -1, 1, -1, -1}));
    // One line per material whose image failed, naming both; nothing for the rest.
    std::istringstream lines(output.err.substr(output.err.find('\n') + 1));
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);)
        errors.push_back(line);
    ASSERT_EQ(errors.size(), 3u) << output.err;
    const struct
    {
        const char* path;
        const char* material;
    } expected[] = {{"lost.png", "lost"}, {"bad.png", "bad"}, {"maps", "dir"}};
    for (std::size_t k = 0; k < errors.size(); ++k)
    {
        EXPECT_EQ(errors[k].rfind("Texture " + folder.path() + expected[k].path + " of material " +
                                      expected[k].material + " not loaded (",
                                  0),
                  0u)
            << errors[k];
    }
}

TEST_F(SceneStart, NoticesListEveryModeThatDiffersFromItsStart)
{
    folder.write("room.obj", FLOOR);
    start(folder.path() + "none.obj", folder.path() + "room.obj");
    ASSERT_TRUE(sceneShown);
    EXPECT_EQ(noticeLines(), std::vector<std::string>{});
    fitModel = true;
    EXPECT_EQ(noticeLines(), std::vector<std::string>{"Changed: fit on"});
    viewVolumeShown = false;
    moveStep = 0.05f;
    EXPECT_EQ(noticeLines(),
              std::vector<std::string>{"Changed: fit on, view volume off, step 0.05"});
    fitModel = false;
    viewVolumeShown = true;
    moveStep = 0.1f;
    EXPECT_EQ(noticeLines(), std::vector<std::string>{});

    // Without a scene the view volume starts off and the step at 0.1.
    start(folder.path() + "none.obj", "");
    viewVolumeShown = true;
    moveStep = 0.2f;
    EXPECT_EQ(noticeLines(), std::vector<std::string>{"Changed: view volume on, step 0.2"});
}
}  // namespace
