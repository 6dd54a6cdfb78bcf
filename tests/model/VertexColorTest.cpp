// Vertex colours ("v x y z r g b"): how the reader takes them, and how welding, smoothing,
// the draw array and the writer keep them.
#include "ReaderTestSupport.h"
#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// The model read from text, in a model of its own.
struct Read
{
    ObjModel model;
    explicit Read(const std::string& text, const ObjReadOptions& options = {})
    {
        EXPECT_TRUE(model.readFromMemory(text, "colors.obj", {}, options)) << model.errorMessage;
        expectConsistent(model);
    }
};

std::string written(ObjModel& model, const ObjWriteOptions& options = {})
{
    std::ostringstream text;
    EXPECT_TRUE(model.write(text, nullptr, "", options)) << model.errorMessage;
    return text.str();
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0)
            lines.push_back(line);
    return lines;
}

}  // namespace

TEST(VertexColors, ReaderTakesSixNumbersAsAPositionAndItsColour)
{
    struct Case
    {
        const char* text;
        std::vector<float> colors;
    };
    const Case cases[] = {
        // One colour per vertex, in the order the faces create the vertices.
        {"v 0 0 0 1 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 2\nf 3 1 2\n",
         {0, 0, 2, 1, 0, 0, 0, 0.5f, 0}},
        // Four numbers: the fourth is a weight; five: no colour either.
        {"v 0 0 0 0.5\nv 1 0 0 0.5\nv 0 1 0 0.5 0.25\nf 1 2 3\n", {}},
        // Blanks after the position are no colour; a CR LF line end is none either.
        {"v 0 0 0  \nv 1 0 0 \r\nv 0 1 0\r\nf 1 2 3\n", {}},
        // Lines without a colour among lines with one are white.
        {"v 0 0 0\nv 1 0 0 0.1 0.2 0.3\nv 0 1 0\nf 1 2 3\n", {1, 1, 1, 0.1f, 0.2f, 0.3f, 1, 1, 1}},
        // A colour on a position no face uses still gives every vertex one.
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 5 5 5 0 0 0\n", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Counted from the end, resolved once the whole file is read.
        {"f -3 -2 -1\nv 0 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1 7\n", {1, 1, 1, 0, 1, 0, 0, 0, 1}},
        // Values as written, unclamped; tabs are no field separators.
        {"v 0 0 0 -1 255 1e3\nv 1 0 0\tx\nv 0 1 0\nf 1 2 3\n", {-1, 255, 1000, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text).model.colors, c.colors);
    }
}

TEST(VertexColors, TheSameColoursOnAnyThreadCountAndChunkSize)
{
    std::string text;
    for (int k = 0; k < 2000; ++k)
    {
        text += "v " + std::to_string(k) + " " + std::to_string(k % 7) + " 0";
        // Colours start late and stop again, so that chunks with and without them meet.
        if (k > 700 && k < 1500)
            text += " 0." + std::to_string(k % 10) + " 0.5 1";
        text += "\n";
        if (k >= 2)
            text += "f " + std::to_string(k - 1) + " " + std::to_string(k) + " -1\n";
    }
    const Read single(text);
    ASSERT_EQ(single.model.colors.size(), single.model.vertices.size());
    for (unsigned threads : {2u, 5u})
        for (std::size_t chunkBytes : {std::size_t(16), std::size_t(333), std::size_t(4096)})
        {
            ObjReadOptions options;
            options.threads = threads;
            options.chunkBytes = chunkBytes;
            expectIdentical(Read(text, options).model, single.model);
        }
}

TEST(VertexColors, WeldingMergesOnlyVerticesOfOneColour)
{
    // Two triangles sharing an edge whose four vertices are written twice each: the shared
    // positions agree in colour at one end of the edge and differ at the other.
    Read modelRead("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nv 1 1 0 1 1 1\n"
                   "v 1 0 0 0 1 0\nv 0 1 0 1 1 0\nvn 0 0 1\n"
                   "f 1//1 2//1 3//1\nf 5//1 4//1 6//1\n");
    ObjModel& model = modelRead.model;
    ASSERT_EQ(model.vertices.size() / 3, 6u);
    model.weldVertices();
    expectConsistent(model);
    EXPECT_EQ(model.vertices.size() / 3, 5u);
    EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 4}));
    EXPECT_EQ(model.colors, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0}));
}

TEST(VertexColors, SmoothingKeepsEveryCornersColour)
{
    // A flat square of two triangles whose diagonal corners differ in colour on one end:
    // smoothing shares the normal across the diagonal but keeps the colours apart.
    Read modelRead("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\n"
                   "v 1 1 0 0 0 0\nf 1 2 3\nf 5 4 1\n");
    ObjModel& model = modelRead.model;
    model.smoothNormals(30.0f);
    expectConsistent(model);
    // Corner 0 and 5 (position 1, one colour) share a vertex; corners 2 and 3 (position
    // (1, 1, 0), two colours) do not.
    EXPECT_EQ(model.vertices.size() / 3, 5u);
    EXPECT_EQ(model.indices[5], model.indices[0]);
    EXPECT_NE(model.indices[3], model.indices[2]);
    std::vector<float> cornerColors;
    for (std::uint32_t vertex : model.indices)
        cornerColors.insert(cornerColors.end(), &model.colors[3 * vertex],
                            &model.colors[3 * vertex + 3]);
    EXPECT_EQ(cornerColors,
              (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0}));
}

TEST(VertexColors, DrawArrayCarriesThemWhenAsked)
{
    Read modelRead("v 0 0 0 0.1 0.2 0.3\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\n"
                   "f 1/1 2/1 3/1\n");
    ObjModel& model = modelRead.model;
    ASSERT_NE(model.getInterleavedVertices(), nullptr);
    EXPECT_EQ(model.interleavedStride, 32);  // without the option, as without colours
    model.interleaveColors = true;
    const float* array = model.getInterleavedVertices();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(model.interleavedStride, 44);
    ASSERT_EQ(model.interleavedVertices.size(), 33u);
    // x y z, nx ny nz, u v, r g b.
    EXPECT_EQ(std::vector<float>(array + 6, array + 11),
              (std::vector<float>{0.5f, 0.5f, 0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(std::vector<float>(array + 19, array + 22), (std::vector<float>{1, 1, 1}));
    model.interleaveColors = false;
    model.getInterleavedVertices();
    EXPECT_EQ(model.interleavedStride, 32);

    Read plainRead("v 0 0 0 0.1 0.2 0.3\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ObjModel& plain = plainRead.model;
    plain.interleaveColors = true;
    plain.getInterleavedVertices();
    EXPECT_EQ(plain.interleavedStride, 36);
    ASSERT_EQ(plain.interleavedVertices.size(), 27u);
    EXPECT_EQ(plain.interleavedVertices[6], 0.1f);

    // A model without colours draws as it always did, whatever the option says.
    Read uncoloredRead("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ObjModel& uncolored = uncoloredRead.model;
    uncolored.interleaveColors = true;
    uncolored.getInterleavedVertices();
    EXPECT_EQ(uncolored.interleavedStride, 24);
}

TEST(VertexColors, WrittenBackAndReadAgain)
{
    // Positions that are equal but coloured differently are written twice.
    Read modelRead("v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nv 0 0 0 0.5 0.5 0.5\n"
                   "f 1 2 3\nf 4 3 2\n");
    ObjModel& model = modelRead.model;
    const std::string text = written(model);
    EXPECT_EQ(linesStartingWith(text, "v "),
              (std::vector<std::string>{"v 0 0 0 1 0 0", "v 1 0 0 0 1 0", "v 0 1 0 0 0 1",
                                        "v 0 0 0 0.5 0.5 0.5"}));
    const Read rereadRead(text);
    const ObjModel& reread = rereadRead.model;
    EXPECT_EQ(reread.colors, model.colors);

    // Without colours, no colour is written.
    Read plainRead("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ObjModel& plain = plainRead.model;
    EXPECT_EQ(linesStartingWith(written(plain), "v "),
              (std::vector<std::string>{"v 0 0 0", "v 1 0 0", "v 0 1 0"}));
}
