// model_arrays FILE.obj OUT: reads FILE.obj with ObjModel::read and writes the model's arrays
// to OUT as they are in memory, for the Python module's tests to compare its views with:
// vertices, colors, normals, texCoords, indices, faceNormals in this order, each as its element count
// (unsigned 64-bit) followed by its elements. Exit status 1 when the read fails.
#include "model/ObjModel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

template <typename Element>
void writeArray(std::FILE* out, const Element* data, std::uint64_t count)
{
    std::fwrite(&count, sizeof count, 1, out);
    if (count != 0)
        std::fwrite(data, sizeof(Element), count, out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s FILE.obj OUT\n", argv[0]);
        return 2;
    }
    ObjModel model;
    if (!model.read(argv[1]))
    {
        std::fprintf(stderr, "%s\n", model.errorMessage.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr)
        return 1;
    writeArray(out, model.vertices.data(), model.vertices.size());
    writeArray(out, model.colors.data(), model.colors.size());
    writeArray(out, model.normals.data(), model.normals.size());
    writeArray(out, model.texCoords.data(), model.texCoords.size());
    writeArray(out, model.indices.data(), model.indices.size());
    writeArray(out, model.faceNormals.empty() ? nullptr : &model.faceNormals[0].x,
               3 * model.faceNormals.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
