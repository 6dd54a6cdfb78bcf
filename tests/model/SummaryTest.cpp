// The model summary and the box text: exact wording, alignment, number formats and the
// points where the stream is flushed.
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Pins the report text of ObjModel character by character, so a moved blank or another digit fails
// a test. Most tests print into a string stream and compare the whole result, either for a model
// filled by hand, without the reader, or for one read from a temporary folder. The flush test
// swaps in a string buffer that notes its length at each sync and compares those lengths with
// offsets found in the plain text. Box formatting is also checked directly on BoundingBox values.
std::string summaryOf(const ObjModel& model)
{
    std::ostringstream out;
    model.printSummary(out);
    return out.str();
}

// Records how much text had been written each time the stream was flushed.
class FlushRecorder : public std::stringbuf
{
public:
    // One entry per flush, in order; two flushes with no output between them would leave the same
    // number twice.
    std::vector<std::size_t> flushedAt;

protected:
    int sync() override
    {
        // The buffer is never emptied, so the length of its text is the total written so far.
        // std::flush and std::endl both arrive here through the stream.
        flushedAt.push_back(str().size());
        return std::stringbuf::sync();
    }
};

// Two groups (the second without material) and two materials, one with a texture.
void buildTwoGroupsTwoMaterials(ObjModel& model)
{
    // Four x y z positions. The minima are -1, -0.5, 0 and the maxima 1234.5678, 0.5, 2, each axis
    // taking its extremes from different vertices.
    model.vertices = {-1, -0.5f, 0, 1, 0.5f, 2, 0, 0, 1, 1234.5678f, 0, 0};
    model.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    model.texCoords = {0, 0, 1, 0, 1, 1};  // one pair short: counted as it is
    model.indices = {0, 1, 2, 2, 1, 3, 3, 0, 2};
    model.faceNormals.resize(3);
    // The numbers are index offset, then index count: the first group covers indices 0 to 5, the
    // second 6 to 8, together all nine.
    model.groups = {{"body", "shiny", 0, 6}, {"", "", 6, 3}};
    ObjMaterial shiny("shiny");
    // Only the three colour components are set; the fourth keeps its default and prints as 1.
    shiny.diffuse[0] = shiny.diffuse[1] = shiny.diffuse[2] = 0.8f;
    shiny.specular[3] = 0.5f;
    // More digits than a default stream shows: six significant ones leave 96.0784.
    shiny.shininess = 96.078431f;
    ObjMaterial textured("textured");
    textured.textureName = "wood grain.png";
    textured.ambient[0] = 0.1234567f;
    // Small enough for general notation to switch to an exponent, 1e-05; the shininess of 1234567
    // does so at the large end, as 1.23457e+06.
    textured.diffuse[1] = 0.00001f;
    textured.shininess = 1234567.0f;
    model.materials = {shiny, textured};
    // Needs the vertices in place. The summary prints the stored box, which would otherwise still
    // be all zeros.
    model.computeBoundingBox();
}
}  // namespace

// The box was never computed here, so it shows its initial zeros and not the sentinels that
// computing it without vertices leaves behind. With no groups or materials the report ends after
// one empty line.
TEST(Summary, FreshModelPrintsZeroCountsAndAZeroBox)
{
    const ObjModel model;
    EXPECT_EQ(summaryOf(model), "===== ObjModel =====\n"
                                "Triangle Count: 0\n"
                                "   Index Count: 0\n"
                                "  Bounding Box: (0.000, 0.000, 0.000) - (0.000, 0.000, 0.000)\n"
                                "   Group Count: 0\n"
                                "Material Count: 0\n"
                                "  Vertex Count: 0\n"
                                "  Normal Count: 0\n"
                                "TexCoord Count: 0\n"
                                "\n");
}

// Two number formats meet in this text: the box has three fixed decimals, while material values
// follow the stream's general format. Empty names still print their label with its trailing blank.
TEST(Summary, ListsEveryGroupAndMaterial)
{
    ObjModel model;
    buildTwoGroupsTwoMaterials(model);
    EXPECT_EQ(summaryOf(model),
              "===== ObjModel =====\n"
              "Triangle Count: 3\n"
              "   Index Count: 9\n"
              "  Bounding Box: (-1.000, -0.500, 0.000) - (1234.568, 0.500, 2.000)\n"
              "   Group Count: 2\n"
              "Material Count: 2\n"
              "  Vertex Count: 4\n"
              "  Normal Count: 4\n"
              "TexCoord Count: 3\n"
              "\n"
              "[Group 0]\n"
              "    Group Name: body\n"
              " Material Name: shiny\n"
              "   Index Count: 6\n"
              "  Index Offset: 0\n"
              "\n"
              "[Group 1]\n"
              "    Group Name: \n"
              " Material Name: \n"
              "   Index Count: 3\n"
              "  Index Offset: 6\n"
              "\n"
              "[Material 0]\n"
              "     Name: shiny\n"
              "  Texture: \n"
              "  Ambient: (0, 0, 0, 1)\n"
              "  Diffuse: (0.8, 0.8, 0.8, 1)\n"
              " Specular: (1, 1, 1, 0.5)\n"
              "Shininess: 96.0784\n"
              "\n"
              "[Material 1]\n"
              "     Name: textured\n"
              "  Texture: wood grain.png\n"
              "  Ambient: (0.123457, 0, 0, 1)\n"
              "  Diffuse: (1, 1e-05, 1, 1)\n"
              " Specular: (1, 1, 1, 1)\n"
              "Shininess: 1.23457e+06\n"
              "\n");
}

TEST(Summary, StandardOutputGetsTheSameReport)
{
    ObjModel model;
    buildTwoGroupsTwoMaterials(model);
    // Capturing must start before the call that prints. summaryOf writes to its own string stream,
    // so it adds nothing to the captured text.
    testing::internal::CaptureStdout();
    model.printSummary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), summaryOf(model));
}

TEST(Summary, FlushesAfterTheCountsEachBlockAndTheEnd)
{
    ObjModel model;
    buildTwoGroupsTwoMaterials(model);
    const std::string text = summaryOf(model);

    FlushRecorder buffer;
    std::ostream out(&buffer);
    model.printSummary(out);
    // The offsets below are looked up in text, so they mean something only if this stream received
    // exactly the same characters.
    ASSERT_EQ(buffer.str(), text);

    // The end of each line that closes a section: the counts, every group, every material,
    // then the empty last line.
    std::vector<std::size_t> expected;
    // Each of these lines occurs once in the report, so find cannot hit an earlier section. Adding
    // the length puts the offset just past the line break, before the empty line that follows the
    // section.
    for (const char* closing : {"TexCoord Count: 3\n", "  Index Offset: 0\n", "  Index Offset: 6\n",
                                "Shininess: 96.0784\n", "Shininess: 1.23457e+06\n"})
        expected.push_back(text.find(closing) + std::string(closing).size());
    // Only the last empty line remains after the final shininess, so this is one more than the
    // entry before it.
    expected.push_back(text.size());
    // Comparing the whole list also catches an extra or repeated flush, not just a missing one.
    EXPECT_EQ(buffer.flushedAt, expected);
}

TEST(Summary, UsesTheStreamsFormatAndLeavesItAsItWas)
{
    ObjModel model;
    buildTwoGroupsTwoMaterials(model);
    std::ostringstream out;
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    model.printSummary(out);
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.precision(), precision);

    // The box's fixed notation lives in its own string stream: the next float is general.
    out.str("");
    // str("") clears the text but not the format state, so leftover fixed notation with three
    // decimals would show here as "0.500 1.000".
    out << 0.5f << ' ' << 1.0f;
    EXPECT_EQ(out.str(), "0.5 1");
}

TEST(Summary, BoxTextListsMinimaThenMaximaWithThreeDecimals)
{
    const float largest = std::numeric_limits<float>::max();
    const std::string largestText = "340282346638528859811704183484516925440.000";
    // The largest float has 39 digits before the point; this guards the long literal against a
    // typing slip.
    ASSERT_EQ(largestText.find('.'), 39u);
    struct Case
    {
        const char* what;
        BoundingBox box;  // minX, maxX, minY, maxY, minZ, maxZ
        std::string text;
    };
    // The first corner takes entries 0, 2 and 4, the second 1, 3 and 5. In the rounding case
    // 0.0005f is stored slightly above 0.0005 and so becomes 0.001, while -0.0004f rounds to zero
    // but keeps its sign.
    const Case cases[] = {
        {"stored per axis, printed per corner",
         {-1, 1, -0.5f, 0.5f, 0, 2},
         "(-1.000, -0.500, 0.000) - (1.000, 0.500, 2.000)"},
        {"rounded to three decimals",
         {1234.5678f, 0.0005f, -0.0004f, 0, 0, 0},
         "(1234.568, -0.000, 0.000) - (0.001, 0.000, 0.000)"},
        {"sentinels of a box without vertices",
         {largest, -largest, largest, -largest, largest, -largest},
         "(" + largestText + ", " + largestText + ", " + largestText + ") - (-" + largestText +
             ", -" + largestText + ", -" + largestText + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.box.toString(), c.text);
    }
}

TEST(Summary, ModelWithoutVerticesPrintsTheSentinelBox)
{
    ObjModel model;
    // With no vertex to narrow it, the box stays inverted: minima at the largest float, maxima at
    // its negative.
    model.computeBoundingBox();
    const std::string large = "340282346638528859811704183484516925440.000";
    EXPECT_NE(summaryOf(model).find("  Bounding Box: (" + large + ", " + large + ", " + large +
                                    ") - (-" + large + ", -" + large + ", -" + large + ")\n"),
              std::string::npos);
}

TEST(Summary, ReportOfAReadModel)
{
    TempDir folder;
    // The d value turns up as the fourth component of ambient, diffuse and specular alike. Ka and
    // Ks are left out, so those colours print their defaults, 0 and 1.
    folder.write("parts.mtl", "newmtl red\nKd 1 0 0\nd 0.5\nNs 10\nmap_Kd red.png\n");
    const std::string path = folder.write("parts.obj", "mtllib parts.mtl\n"
                                                       "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 2\n"
                                                       "g body\nusemtl red\nf 1 2 3\nf 2 4 3\n"
                                                       "g bare\nf 1 2 4\n");
    ObjModel model;
    ASSERT_TRUE(model.read(path.c_str())) << model.errorMessage;
    // The file has no vn lines, yet four normals are counted, one per vertex. The second group
    // names no material and does not take over red from the first.
    EXPECT_EQ(summaryOf(model), "===== ObjModel =====\n"
                                "Triangle Count: 3\n"
                                "   Index Count: 9\n"
                                "  Bounding Box: (0.000, 0.000, 0.000) - (1.000, 1.000, 2.000)\n"
                                "   Group Count: 2\n"
                                "Material Count: 1\n"
                                "  Vertex Count: 4\n"
                                "  Normal Count: 4\n"
                                "TexCoord Count: 0\n"
                                "\n"
                                "[Group 0]\n"
                                "    Group Name: body\n"
                                " Material Name: red\n"
                                "   Index Count: 6\n"
                                "  Index Offset: 0\n"
                                "\n"
                                "[Group 1]\n"
                                "    Group Name: bare\n"
                                " Material Name: \n"
                                "   Index Count: 3\n"
                                "  Index Offset: 6\n"
                                "\n"
                                "[Material 0]\n"
                                "     Name: red\n"
                                "  Texture: red.png\n"
                                "  Ambient: (0, 0, 0, 0.5)\n"
                                "  Diffuse: (1, 0, 0, 0.5)\n"
                                " Specular: (1, 1, 1, 0.5)\n"
                                "Shininess: 10\n"
                                "\n");
}
