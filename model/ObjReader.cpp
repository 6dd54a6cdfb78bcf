// ObjModel::read: the path, the file, and the model taken over only when the whole file is
// accepted. The reading itself is ObjFileReader's (split, parse in parallel, merge in file
// order, finish). Faults in face references either end the face (a reference that does not
// begin with a number, as an inline "# comment" does) or reject the file with a message
// naming the file, the line and the reference; shorter faces than triangles are skipped. A
// vertex whose normal is missing or unusable (a zero-length "vn") gets the normal of the
// first triangle using it that has one (normally the one it was created in), and when some
// vertices have texture coordinates, those without get (0, 0).
#include "model/InputFile.h"
#include "model/ObjFileReader.h"
#include "model/ObjModel.h"

#include <new>
#include <stdexcept>

bool ObjModel::read(const char* path)
{
    return read(path, ObjReadOptions());
}

bool ObjModel::read(const char* path, const ObjReadOptions& options)
{
    if (path == nullptr)
    {
        errorMessage = "File name is not defined.";
        return false;
    }
    const std::string_view whole(path);
    const std::size_t separator = whole.find_last_of("/\\");
    if (separator == std::string_view::npos)
    {
        directory.clear();
        fileName = whole;
    }
    else
    {
        directory = whole.substr(0, separator + 1);
        fileName = whole.substr(separator + 1);
    }
    mtlFileName.clear();
    const std::string openedPath = directory + fileName;

    try
    {
        InputFile file;
        if (!file.open(openedPath))
        {
            errorMessage = "Failed to open a OBJ file to read: " + openedPath;
            return false;
        }
        ObjModel model;
        model.directory = directory;
        model.fileName = fileName;
        model.errorMessage = errorMessage;  // so that a missing MTL library's message shows
        ObjFileReader reader(model, options);
        if (!reader.run(file))
        {
            errorMessage = std::move(model.errorMessage);
            return false;
        }
        adoptReadModel(model);
        return true;
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const std::length_error&)
    {
    }
    errorMessage = "Out of memory reading " + openedPath;
    return false;
}

void ObjModel::adoptReadModel(ObjModel& model)
{
    groups = std::move(model.groups);
    materials = std::move(model.materials);
    vertices = std::move(model.vertices);
    normals = std::move(model.normals);
    texCoords = std::move(model.texCoords);
    indices = std::move(model.indices);
    faceNormals = std::move(model.faceNormals);
    std::vector<float>().swap(interleavedVertices);  // rebuilt on demand for the new model
    interleavedStride = 0;
    currentGroupIndex = model.currentGroupIndex;
    currentMaterialIndex = model.currentMaterialIndex;
    materialAssigned = model.materialAssigned;
    boundingBox = model.boundingBox;
    mtlFileName = std::move(model.mtlFileName);
    errorMessage = std::move(model.errorMessage);
}
