// The writer's text built the plain way, as the oracle that ObjModel::write is compared with
// byte for byte: numbers through an output stream in its default format, values numbered
// through an ordered map of their text keys, one stream per file. Slow, and obviously right.
// The texts start after the time-stamp line (the first line of each file).
#pragma once

#include "model/NormalTransform.h"
#include "model/ObjModel.h"

#include <algorithm>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reference_writer
{

struct Texts
{
    std::string obj, mtl;
};

// Numbers values by their text key in first-seen order; one entry per unique vertex.
struct Numbering
{
    std::map<std::string, std::uint32_t> numberOfKey;
    std::vector<std::uint32_t> numberOfVertex;

    // True when the key is new, that is when its line is to be written.
    bool add(const std::string& key)
    {
        const auto inserted =
            numberOfKey.emplace(key, static_cast<std::uint32_t>(numberOfKey.size() + 1));
        numberOfVertex.push_back(inserted.first->second);
        return inserted.second;
    }
};

inline std::string key(const float* values, int count)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (int i = 0; i < count; ++i)
        text << (i > 0 ? "," : "") << values[i];
    return text.str();
}

// mtllibName: the library's name as the "mtllib" line gives it, "" for no such line.
inline Texts write(const ObjModel& model, bool writeTexCoords, const Matrix4* transform,
                   const std::string& mtllibName)
{
    std::ostringstream obj;
    obj.imbue(std::locale::classic());
    const std::size_t vertexCount = model.vertices.size() / 3;
    const bool withNormals = model.normals.size() >= 3 * vertexCount;
    const bool withTexCoords =
        writeTexCoords && !model.texCoords.empty() && model.texCoords.size() >= 2 * vertexCount;
    obj << "# Triangle Count: " << model.indices.size() / 3 << "\n";
    obj << "#   Vertex Count: " << vertexCount << "\n";
    obj << "#    Group Count: " << model.groups.size() << "\n";
    obj << "\n";
    if (!mtllibName.empty())
        obj << "mtllib " << mtllibName << "\n";
    obj << "\n";

    // A position's colour, when every vertex has one, is part of its key and its line.
    const bool withColors = !model.colors.empty() && model.colors.size() >= 3 * vertexCount;
    Numbering positions, normals, texCoords;
    for (std::size_t k = 0; k < vertexCount; ++k)
    {
        const float* p = &model.vertices[3 * k];
        std::string colorText;
        if (withColors)
        {
            const float* c = &model.colors[3 * k];
            colorText = " " + key(c, 1) + " " + key(c + 1, 1) + " " + key(c + 2, 1);
        }
        if (!positions.add(key(p, 3) + colorText))
            continue;
        if (transform == nullptr)
        {
            obj << "v " << p[0] << " " << p[1] << " " << p[2] << colorText << "\n";
            continue;
        }
        const Vector3 moved = ObjModel::transformPoint(*transform, {p[0], p[1], p[2]});
        obj << "v " << moved.x << " " << moved.y << " " << moved.z << colorText << "\n";
    }
    obj << "\n";
    for (std::size_t k = 0; withNormals && k < vertexCount; ++k)
    {
        const float* n = &model.normals[3 * k];
        if (!normals.add(key(n, 3)))
            continue;
        if (transform == nullptr)
        {
            obj << "vn " << n[0] << " " << n[1] << " " << n[2] << "\n";
            continue;
        }
        const Vector3 turned = NormalTransform(*transform).apply({n[0], n[1], n[2]});
        obj << "vn " << turned.x << " " << turned.y << " " << turned.z << "\n";
    }
    obj << "\n";
    for (std::size_t k = 0; withTexCoords && k < vertexCount; ++k)
    {
        const float* t = &model.texCoords[2 * k];
        if (texCoords.add(key(t, 2)))
            obj << "vt " << t[0] << " " << 1.0f - t[1] << "\n";
    }
    obj << "\n";

    for (const ObjGroup& group : model.groups)
    {
        // A name ending in a carriage return keeps it through a blank after it.
        auto lineEnd = [](const std::string& name) {
            return !name.empty() && name.back() == '\r' ? " \n" : "\n";
        };
        obj << "g " << group.name << lineEnd(group.name);
        if (!group.materialName.empty())
            obj << "usemtl " << group.materialName << lineEnd(group.materialName);
        const std::size_t offset = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(group.indexOffset, 0)), model.indices.size());
        const std::size_t count = std::min<std::size_t>(
            static_cast<std::size_t>(std::max(group.indexCount, 0)), model.indices.size() - offset);
        for (std::size_t k = offset; k + 3 <= offset + count; k += 3)
        {
            const std::uint32_t* corner = &model.indices[k];
            if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
                continue;
            obj << "f";
            for (int c = 0; c < 3; ++c)
            {
                obj << " " << positions.numberOfVertex[corner[c]];
                if (withTexCoords)
                    obj << "/" << texCoords.numberOfVertex[corner[c]];
                if (withNormals)
                    obj << (withTexCoords ? "/" : "//") << normals.numberOfVertex[corner[c]];
            }
            obj << "\n";
        }
        obj << "\n";
    }

    std::ostringstream mtl;
    mtl.imbue(std::locale::classic());
    mtl << "# Material Count: " << model.materials.size() << "\n";
    mtl << "\n";
    for (const ObjMaterial& m : model.materials)
    {
        mtl << "newmtl " << m.name << "\n";
        mtl << "Ka " << m.ambient[0] << " " << m.ambient[1] << " " << m.ambient[2] << "\n";
        mtl << "Kd " << m.diffuse[0] << " " << m.diffuse[1] << " " << m.diffuse[2] << "\n";
        mtl << "Ks " << m.specular[0] << " " << m.specular[1] << " " << m.specular[2] << "\n";
        mtl << "Ns " << m.shininess << "\n";
        if (m.diffuse[3] != 1.0f)
            mtl << "d " << m.diffuse[3] << "\n";
        if (!m.textureName.empty())
            mtl << "map_Kd " << m.textureName << "\n";
        mtl << "\n";
    }
    return {obj.str(), mtl.str()};
}

}  // namespace reference_writer
