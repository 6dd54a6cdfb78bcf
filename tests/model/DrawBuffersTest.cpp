// The interleaved draw array: which layout each combination of arrays gets, where each
// value lands, and that it is built once and then handed out unchanged.
#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Value i of each array is distinct from every other, so a misplaced float shows.
std::vector<float> numbered(std::size_t count, float base)
{
    // numbered(3, 100) gives 100, 101, 102. Bases 0, 100 and 200 keep the arrays apart while each
    // has at most 100 values, and whole numbers this small are exact as floats.
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = base + static_cast<float>(i);
    return values;
}
}  // namespace

TEST(DrawBuffers, NoCompleteVertexGivesNoArray)
{
    for (std::size_t floats : {0u, 1u, 2u})
    {
        SCOPED_TRACE(floats);
        ObjModel model;
        model.vertices = numbered(floats, 0);
        model.normals = numbered(3, 100);
        EXPECT_EQ(model.getInterleavedVertices(), nullptr);
        EXPECT_TRUE(model.interleavedVertices.empty());
        EXPECT_EQ(model.interleavedStride, 0);
    }
}

TEST(DrawBuffers, LayoutFollowsTheCompleteArrays)
{
    struct Case
    {
        const char* what;
        std::size_t vertexFloats, normalFloats, texCoordFloats;
        // In bytes: 24 is position and normal, 32 adds a texture coordinate pair, and 0 stands for
        // positions alone, tightly packed.
        int stride;
        std::size_t arrayFloats;
    };
    // Twelve floats make four vertices. Only whole elements count, so 14, 13 and 9 floats still
    // give 14 / 3 = 13 / 3 = 9 / 2 = 4 and the full layout, while 10 texture floats make five
    // pairs and are left out. Without a normal for each vertex the texture coordinates are dropped
    // too.
    const Case cases[] = {
        {"positions and normals", 12, 12, 0, 24, 24},
        {"all three", 12, 12, 8, 32, 32},
        {"one texture coordinate short", 12, 12, 6, 24, 24},
        {"one texture coordinate too many", 12, 12, 10, 24, 24},
        {"no normals", 12, 0, 8, 0, 12},
        {"one normal short", 12, 9, 8, 0, 12},
        {"stray floats are no vertex", 14, 13, 9, 32, 32},
        {"one vertex", 3, 3, 2, 32, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjModel model;
        model.vertices = numbered(c.vertexFloats, 0);
        model.normals = numbered(c.normalFloats, 100);
        model.texCoords = numbered(c.texCoordFloats, 200);
        const float* array = model.getInterleavedVertices();
        // The checks that guard the reads below are ASSERTs, since a null or short array would be
        // read out of bounds.
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array, model.interleavedVertices.data());
        EXPECT_EQ(model.interleavedStride, c.stride);
        ASSERT_EQ(model.interleavedVertices.size(), c.arrayFloats);

        const std::size_t vertexCount = c.vertexFloats / 3;
        const std::size_t floatsPerVertex = c.stride == 0 ? 3 : c.stride / sizeof(float);
        for (std::size_t k = 0; k < vertexCount; ++k)
        {
            SCOPED_TRACE(k);
            const float* vertex = array + k * floatsPerVertex;
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(vertex[i], model.vertices[3 * k + i]);
            // The normals may be short or absent here, so the reads below would run past them.
            if (c.stride == 0)
                continue;
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(vertex[3 + i], model.normals[3 * k + i]);
            if (c.stride == 32)
            {
                EXPECT_EQ(vertex[6], model.texCoords[2 * k]);
                EXPECT_EQ(vertex[7], model.texCoords[2 * k + 1]);
            }
        }
    }
}

TEST(DrawBuffers, TextureCoordinateOfVertexTwoIsFloat22)
{
    ObjModel model;
    model.vertices = numbered(12, 0);
    model.normals = numbered(12, 100);
    model.texCoords = numbered(8, 200);
    const float* array = model.getInterleavedVertices();
    ASSERT_EQ(model.interleavedStride, 32);
    // Vertex 2 starts at float 2 * 8 = 16 and its texture coordinate follows six floats later, at
    // 22; vertex 3 starts at 24.
    EXPECT_EQ(array[22], model.texCoords[4]);
    EXPECT_EQ(array[23], model.texCoords[5]);
    EXPECT_EQ(array[24], model.vertices[9]);
}

TEST(DrawBuffers, ArrayIsBuiltOnceAndThenHandedOutUnchanged)
{
    ObjModel model;
    model.vertices = numbered(12, 0);
    model.normals = numbered(12, 100);
    const float* first = model.getInterleavedVertices();
    model.vertices[0] = -1.0f;  // changed without emptying the array: not seen
    // With these a new build would give stride 32, yet the filled array is kept, and its stride
    // with it.
    model.texCoords = numbered(8, 200);
    EXPECT_EQ(model.getInterleavedVertices(), first);
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(model.interleavedStride, 24);

    // Emptied, it is rebuilt from what the model now holds.
    model.interleavedVertices.clear();
    // Emptying the vector invalidates first, so the pointer must be fetched again.
    const float* rebuilt = model.getInterleavedVertices();
    EXPECT_EQ(model.interleavedStride, 32);
    EXPECT_EQ(rebuilt[0], -1.0f);
}

TEST(DrawBuffers, DirectRebuildReplacesTheArray)
{
    ObjModel model;
    model.vertices = numbered(6, 0);
    model.normals = numbered(6, 100);
    // Unlike getInterleavedVertices, this builds on each call even when the array is filled, and
    // returns the stride.
    EXPECT_EQ(model.buildInterleavedVertices(), 24);
    EXPECT_EQ(model.buildInterleavedVertices(), 24);
    // Two vertices of six floats; appending on the second call would give 24.
    EXPECT_EQ(model.interleavedVertices.size(), 12u);  // not twice the vertices

    model.normals.clear();
    EXPECT_EQ(model.buildInterleavedVertices(), 0);
    EXPECT_EQ(model.interleavedVertices, model.vertices);
}

TEST(DrawBuffers, ClearForcesARebuild)
{
    ObjModel model;
    model.vertices = numbered(3, 0);
    model.normals = numbered(3, 100);
    ASSERT_NE(model.getInterleavedVertices(), nullptr);
    // The earlier call left a filled array, which clear must empty along with the positions;
    // otherwise the old pointer would be handed out again.
    model.clear();
    EXPECT_EQ(model.getInterleavedVertices(), nullptr);
    EXPECT_EQ(model.interleavedStride, 0);
}
