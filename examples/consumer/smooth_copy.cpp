// smooth_copy IN OUT [DEGREES]: reads a model, gives it smooth normals where faces meet at
// less than DEGREES (default 30) and writes it with its material library.
#include "model/ObjModel.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::cerr << "usage: smooth_copy IN OUT [DEGREES]\n";
        return 2;
    }
    ObjModel model;
    if (!model.read(argv[1]))
    {
        std::cerr << model.errorMessage << "\n";
        return 1;
    }
    std::cout << model.indices.size() / 3 << " triangles in " << model.groups.size() << " groups, "
              << model.materials.size() << " materials\n";
    model.smoothNormals(argc == 4 ? std::strtof(argv[3], nullptr) : 30.0f);
    if (!model.write(argv[2]))
    {
        std::cerr << model.errorMessage << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[2] << " with " << model.vertices.size() / 3 << " vertices\n";
    return 0;
}
