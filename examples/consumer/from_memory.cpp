// from_memory: reads a model held in memory, its library handed over by name.
#include "model/ObjModel.h"

#include <iostream>

int main()
{
    const std::string obj = "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
    const auto libraries = [](const std::string& path) -> std::optional<std::string> {
        if (path == "box.mtl")  // the path a read of "box.obj" would open
            return "newmtl red\nKd 1 0 0\n";
        return std::nullopt;  // reported like a library file that cannot be opened
    };
    ObjModel model;
    if (!model.readFromMemory(obj, "box.obj", libraries))  // the name stands in messages
        return std::cerr << model.errorMessage << "\n", 1;
    std::cout << model.indices.size() / 3 << " triangle of " << model.groups[0].materialName
              << "\n";
}
