// Checks shared by the reader tests: the invariants every successful read must leave, and a
// snapshot of what a failed read must leave as it was.
#pragma once

#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// One normal per vertex, texture coordinates for none or all, whole triangles, indices in
// range, groups partitioning the indices in order, material names that exist.
inline void expectConsistent(const ObjModel& model)
{
    const std::size_t vertexCount = model.vertices.size() / 3;
    EXPECT_EQ(model.vertices.size() % 3, 0u);
    EXPECT_EQ(model.normals.size(), model.vertices.size());
    EXPECT_TRUE(model.texCoords.empty() || model.texCoords.size() == 2 * vertexCount)
        << model.texCoords.size() << " texture coordinate floats for " << vertexCount
        << " vertices";
    EXPECT_TRUE(model.colors.empty() || model.colors.size() == 3 * vertexCount)
        << model.colors.size() << " colour floats for " << vertexCount << " vertices";
    EXPECT_EQ(model.indices.size() % 3, 0u);
    EXPECT_EQ(model.faceNormals.size(), model.indices.size() / 3);
    for (std::uint32_t index : model.indices)
        if (index >= vertexCount)
        {
            ADD_FAILURE() << "index " << index << " of " << vertexCount << " vertices";
            break;
        }
    std::size_t next = 0;
    for (const ObjGroup& group : model.groups)
    {
        EXPECT_EQ(static_cast<std::size_t>(group.indexOffset), next) << group.name;
        EXPECT_GT(group.indexCount, 0) << group.name;
        EXPECT_EQ(group.indexCount % 3, 0) << group.name;
        next += static_cast<std::size_t>(group.indexCount);
        EXPECT_TRUE(group.materialName.empty() || model.findMaterial(group.materialName) >= 0)
            << group.materialName;
    }
    EXPECT_EQ(next, model.indices.size());
}

// Everything a failed read must not change.
struct ModelSnapshot
{
    std::vector<float> vertices, normals, texCoords, colors;
    std::vector<std::uint32_t> indices;
    std::vector<std::string> groups;  // name, material, offset and count in one text
    std::vector<std::string> materials;
    std::size_t faceNormalCount;
    float box[6];

    explicit ModelSnapshot(const ObjModel& model)
        : vertices(model.vertices)
        , normals(model.normals)
        , texCoords(model.texCoords)
        , colors(model.colors)
        , indices(model.indices)
        , faceNormalCount(model.faceNormals.size())
    {
        for (const ObjGroup& g : model.groups)
            groups.push_back(g.name + "|" + g.materialName + "|" + std::to_string(g.indexOffset) +
                             "|" + std::to_string(g.indexCount));
        for (const ObjMaterial& m : model.materials)
            materials.push_back(m.name + "|" + m.textureName + "|" + std::to_string(m.diffuse[0]) +
                                "|" + std::to_string(m.shininess));
        const BoundingBox& b = model.boundingBox;
        const float values[6] = {b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ};
        std::memcpy(box, values, sizeof box);
    }

    void expectSame(const ObjModel& model) const
    {
        const ModelSnapshot now(model);
        EXPECT_EQ(now.vertices, vertices);
        EXPECT_EQ(now.normals, normals);
        EXPECT_EQ(now.texCoords, texCoords);
        EXPECT_EQ(now.colors, colors);
        EXPECT_EQ(now.indices, indices);
        EXPECT_EQ(now.groups, groups);
        EXPECT_EQ(now.materials, materials);
        EXPECT_EQ(now.faceNormalCount, faceNormalCount);
        EXPECT_EQ(std::memcmp(now.box, box, sizeof box), 0);
    }
};

// Byte for byte, so that NaN equals NaN and -0 differs from 0.
template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Everything a read leaves in a model, compared bit for bit.
inline void expectIdentical(const ObjModel& a, const ObjModel& b)
{
    EXPECT_TRUE(sameBytes(a.vertices, b.vertices));
    EXPECT_TRUE(sameBytes(a.normals, b.normals));
    EXPECT_TRUE(sameBytes(a.texCoords, b.texCoords));
    EXPECT_TRUE(sameBytes(a.colors, b.colors));
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_TRUE(sameBytes(a.faceNormals, b.faceNormals));
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (std::size_t k = 0; k < a.groups.size(); ++k)
    {
        EXPECT_EQ(a.groups[k].name, b.groups[k].name);
        EXPECT_EQ(a.groups[k].materialName, b.groups[k].materialName);
        EXPECT_EQ(a.groups[k].indexOffset, b.groups[k].indexOffset);
        EXPECT_EQ(a.groups[k].indexCount, b.groups[k].indexCount);
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (std::size_t k = 0; k < a.materials.size(); ++k)
    {
        EXPECT_EQ(a.materials[k].name, b.materials[k].name);
        EXPECT_EQ(a.materials[k].textureName, b.materials[k].textureName);
        EXPECT_EQ(std::memcmp(a.materials[k].diffuse, b.materials[k].diffuse,
                              sizeof a.materials[k].diffuse),
                  0);
    }
    EXPECT_EQ(std::memcmp(&a.boundingBox, &b.boundingBox, sizeof a.boundingBox), 0);
    EXPECT_EQ(a.currentGroupIndex, b.currentGroupIndex);
    EXPECT_EQ(a.currentMaterialIndex, b.currentMaterialIndex);
    EXPECT_EQ(a.materialAssigned, b.materialAssigned);
    EXPECT_EQ(a.mtlFileName, b.mtlFileName);
    EXPECT_EQ(a.errorMessage, b.errorMessage);
}

// Reads path on one thread in whole chunks, then on several threads in chunks so small that
// they end at nearly every line (inside lines, inside a rejected one), and expects the same
// result, model and message, every time. Big files take bigger chunks, for time's sake.
inline void expectSameReadWhateverTheSplit(const std::string& path,
                                           std::initializer_list<std::size_t> chunkSizes = {
                                               16u, 17u, 61u, 1000u, 65536u})
{
    ObjModel single;
    ObjReadOptions one;
    one.threads = 1;
    const bool read = single.read(path.c_str(), one);
    for (unsigned threads : {1u, 2u, 3u, 8u})
        for (std::size_t chunkBytes : chunkSizes)
        {
            SCOPED_TRACE(path + ": " + std::to_string(threads) + " threads, chunks of " +
                         std::to_string(chunkBytes));
            ObjModel several;
            ObjReadOptions options;
            options.threads = threads;
            options.chunkBytes = chunkBytes;
            EXPECT_EQ(several.read(path.c_str(), options), read);
            expectIdentical(several, single);
        }
}
