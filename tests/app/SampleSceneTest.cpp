// The shipped sample scene, sample/scene/, as the reader sees it: a few thousand triangles in
// groups whose materials all exist, each opaque material a colour of its own, one
// half-transparent pane, and a floor textured with the checker image beside the library,
// whose texture coordinates put the image's marked top-left square at the floor's corner
// (-20, 20) and so make a flipped image show.
#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>

namespace
{
const std::string SCENE_DIR = SAMPLE_DIR "/scene/";

class SampleScene : public testing::Test
{
protected:
    static void SetUpTestSuite() { read = scene.read((SCENE_DIR + "room.obj").c_str()); }
    static ObjModel scene;
    static bool read;
};
ObjModel SampleScene::scene;
bool SampleScene::read = false;

TEST_F(SampleScene, ReadsCleanlyIntoAFewThousandTriangles)
{
    ASSERT_TRUE(read);
    EXPECT_EQ(scene.errorMessage, "No Error.");
    const std::size_t triangles = scene.indices.size() / 3;
    EXPECT_GE(triangles, 2000u);
    EXPECT_LE(triangles, 6000u);
    // About thirty figures of the sample camera (1.35 units) across.
    EXPECT_NEAR(scene.boundingBox.maxX - scene.boundingBox.minX, 41.5f, 0.01f);
}

TEST_F(SampleScene, EveryGroupHasAMaterialAndEachOpaqueOneAColourOfItsOwn)
{
    ASSERT_TRUE(read);
    for (const ObjGroup& group : scene.groups)
        EXPECT_GE(scene.findMaterial(group.materialName), 0) << group.name;
    std::set<std::array<float, 3>> opaqueColours;
    std::size_t opaque = 0;
    std::set<std::string> translucent;
    for (const ObjMaterial& material : scene.materials)
    {
        if (material.diffuse[3] < 1.0f)
        {
            translucent.insert(material.name);
            continue;
        }
        ++opaque;
        opaqueColours.insert({material.diffuse[0], material.diffuse[1], material.diffuse[2]});
    }
    EXPECT_EQ(opaqueColours.size(), opaque);
    EXPECT_GE(opaque, 6u);
    EXPECT_EQ(translucent, std::set<std::string>{"glass_pane"});
}

TEST_F(SampleScene, TheFloorAloneIsTexturedWithTheImageBesideTheLibrary)
{
    ASSERT_TRUE(read);
    for (int group = 0; group < static_cast<int>(scene.groups.size()); ++group)
    {
        const std::string& name = scene.groups[group].name;
        const std::string& image = scene.getMaterial(group).textureName;
        EXPECT_EQ(image.empty(), name != "floor") << name;
        if (!image.empty())
        {
            EXPECT_TRUE(std::filesystem::is_regular_file(SCENE_DIR + image)) << image;
        }
    }
}

TEST_F(SampleScene, TheImagesTopLeftLiesAtTheFloorsCornerMinusXPlusY)
{
    ASSERT_TRUE(read);
    ASSERT_EQ(scene.texCoords.size(), scene.vertices.size() / 3 * 2);
    // The floor's top: the stored t is OpenGL's, 0 at the image's first (top) row, where
    // the mark is. The opposite corner takes the image's last row and column.
    struct Corner
    {
        float x, y, u, t;
    };
    for (const Corner& corner : {Corner{-20, 20, 0, 0}, Corner{20, -20, 1, 1}})
    {
        SCOPED_TRACE(corner.x);
        int found = 0;
        for (std::size_t k = 0; k < scene.vertices.size() / 3; ++k)
        {
            const float* p = &scene.vertices[3 * k];
            if (p[0] == corner.x && p[1] == corner.y && p[2] == -0.05f &&
                scene.normals[3 * k + 2] == 1.0f)
            {
                ++found;
                EXPECT_EQ(scene.texCoords[2 * k], corner.u);
                EXPECT_EQ(scene.texCoords[2 * k + 1], corner.t);
            }
        }
        EXPECT_EQ(found, 1);
    }
}
}  // namespace
