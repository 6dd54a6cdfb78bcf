// The benchmarks' peer: tinyobjloader loading one file as its users call it (LoadObj with
// triangulation on, materials looked for beside the file).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <tiny_obj_loader.h>
#include <vector>

struct TinyObjLoad
{
    bool ok = false;
    std::size_t positionCount = 0;
    std::size_t shapeCount = 0;
    std::size_t triangleCount = 0;
    std::string error;
};

inline TinyObjLoad loadWithTinyObjLoader(const std::string& path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning;
    TinyObjLoad result;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    result.ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &result.error,
                                 path.c_str(), folder.c_str(), true);
    result.positionCount = attrib.vertices.size() / 3;
    result.shapeCount = shapes.size();
    for (const tinyobj::shape_t& shape : shapes)
        result.triangleCount += shape.mesh.indices.size() / 3;
    return result;
}
