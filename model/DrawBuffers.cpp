// The draw array: each unique vertex's position and normal side by side, and its texture
// coordinate when every vertex has one, so that OpenGL takes it as one interleaved client
// array. Built once per geometry; the per-frame call only returns the cached pointer.
// Vertex colours go at the end of each vertex when asked for (interleaveColors), so that the
// texture coordinate stays six floats after the vertex's start.
#include "model/ObjModel.h"
#include "model/OutOfMemory.h"

#include <new>

namespace
{

// Position, normal, the texture coordinate when withTexCoords, and the colour of every vertex.
void appendInterleavedWithColors(const ObjModel& model, bool withTexCoords,
                                 std::vector<float>& array)
{
    const std::size_t vertexCount = model.vertices.size() / 3;
    for (std::size_t k = 0; k < vertexCount; ++k)
    {
        const float* position = &model.vertices[3 * k];
        const float* normal = &model.normals[3 * k];
        const float* color = &model.colors[3 * k];
        array.insert(array.end(), position, position + 3);
        array.insert(array.end(), normal, normal + 3);
        if (withTexCoords)
            array.insert(array.end(), &model.texCoords[2 * k], &model.texCoords[2 * k + 2]);
        array.insert(array.end(), color, color + 3);
    }
}

}  // namespace

const float* ObjModel::getInterleavedVertices()
{
    if (vertices.size() < 3)
        return nullptr;
    if (!interleavedVertices.empty() && interleavedWithColors != interleaveColors)
        interleavedVertices.clear();  // asked for with colours, or without, since it was built
    if (interleavedVertices.empty())
        buildInterleavedVertices();
    // Empty still when the build ran out of memory: nothing to draw this time.
    return interleavedVertices.empty() ? nullptr : interleavedVertices.data();
}

int ObjModel::buildInterleavedVertices()
{
    // The append steps expect an empty array: a direct second call must not double it.
    interleavedVertices.clear();

    // Integer quotients: a stray trailing float never becomes part of a vertex.
    const std::size_t vertexCount = vertices.size() / 3;
    const std::size_t normalCount = normals.size() / 3;
    const std::size_t texCoordCount = texCoords.size() / 2;

    interleavedStride = 0;
    if (vertexCount == normalCount)
        interleavedStride = vertexCount == texCoordCount ? 32 : 24;
    interleavedWithColors = interleaveColors;
    const bool withColors =
        interleaveColors && interleavedStride != 0 && colors.size() / 3 == vertexCount;

    try
    {
        interleavedVertices.reserve(3 * vertexCount + 3 * normalCount + 2 * texCoordCount +
                                    (withColors ? 3 * vertexCount : 0));
        if (withColors)
            appendInterleavedWithColors(*this, interleavedStride == 32, interleavedVertices);
        else if (interleavedStride == 24)
            appendInterleavedPositionsNormals();
        else if (interleavedStride == 32)
            appendInterleavedPositionsNormalsTexCoords();
        else
            interleavedVertices = vertices;  // stride 0: positions only, tightly packed
        if (withColors)
            interleavedStride += 3 * sizeof(float);
    }
    catch (const std::bad_alloc&)
    {
        // Built from the display callback: that frame goes on without the model, and the
        // next request tries again.
        std::vector<float>().swap(interleavedVertices);
        interleavedStride = 0;
        reportOutOfMemory(errorMessage, "building the draw array.");
    }
    return interleavedStride;
}

void ObjModel::appendInterleavedPositionsNormals()
{
    const std::size_t vertexCount = vertices.size() / 3;
    for (std::size_t k = 0; k < vertexCount; ++k)
    {
        const float* position = &vertices[3 * k];
        const float* normal = &normals[3 * k];
        interleavedVertices.insert(interleavedVertices.end(), position, position + 3);
        interleavedVertices.insert(interleavedVertices.end(), normal, normal + 3);
    }
}

void ObjModel::appendInterleavedPositionsNormalsTexCoords()
{
    const std::size_t vertexCount = vertices.size() / 3;
    for (std::size_t k = 0; k < vertexCount; ++k)
    {
        const float* position = &vertices[3 * k];
        const float* normal = &normals[3 * k];
        const float* texCoord = &texCoords[2 * k];
        interleavedVertices.insert(interleavedVertices.end(), position, position + 3);
        interleavedVertices.insert(interleavedVertices.end(), normal, normal + 3);
        interleavedVertices.insert(interleavedVertices.end(), texCoord, texCoord + 2);
    }
}
