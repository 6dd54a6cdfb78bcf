// read_obj: reads one OBJ file, with ObjModel or, given --tinyobj, with tinyobjloader, and
// prints what it holds; run under /usr/bin/time -v to compare the peak memory of a read.
// Usage: read_obj [--tinyobj] FILE.obj
#include "model/ObjModel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tiny_obj_loader.h>
#include <vector>

int main(int argc, char** argv)
{
    const bool peer = argc == 3 && std::strcmp(argv[1], "--tinyobj") == 0;
    if (argc != 2 && !peer)
    {
        std::fprintf(stderr, "usage: %s [--tinyobj] FILE.obj\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    if (peer)
    {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        std::string folder(path);
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path,
                                         folder.c_str(), true);
        std::size_t indexCount = 0;
        for (const tinyobj::shape_t& shape : shapes)
            indexCount += shape.mesh.indices.size();
        std::printf("tinyobjloader: %s, %zu positions, %zu shapes, %zu triangles\n",
                    ok ? "read" : "failed", attrib.vertices.size() / 3, shapes.size(),
                    indexCount / 3);
        return ok ? 0 : 1;
    }
    ObjModel model;
    const bool ok = model.read(path);
    std::printf("ObjModel: %s, %zu vertices, %zu groups, %zu triangles (%s)\n",
                ok ? "read" : "failed", model.vertices.size() / 3, model.groups.size(),
                model.indices.size() / 3, model.errorMessage.c_str());
    return ok ? 0 : 1;
}
