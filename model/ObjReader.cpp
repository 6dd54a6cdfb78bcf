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

namespace
{

// The path strings and the message of a read that failed, from the fresh model it filled:
// without allocating, so that nothing can fail once the model begins to change.
void takeFailure(ObjModel& to, ObjModel& from) noexcept
{
    to.directory.swap(from.directory);
    to.fileName.swap(from.fileName);
    to.mtlFileName.clear();
    to.mtlLibraryPaths.clear();
    to.missingMaterials.clear();
    to.errorMessage.swap(from.errorMessage);
}

}  // namespace

bool ObjModel::read(const char* path)
{
    return read(path, ObjReadOptions());
}

bool ObjModel::read(const char* path, const ObjReadOptions& options)
{
    if (path == nullptr)
    {
        errorMessage = "File name is not defined.";
        errorNumber = 0;
        return false;
    }
    return readModel(path, nullptr, nullptr, options);
}

bool ObjModel::readFromMemory(std::string_view bytes, const std::string& name,
                              const ObjLibraryResolver& libraries, const ObjReadOptions& options)
{
    return readModel(name, &bytes, &libraries, options);
}

bool ObjModel::readModel(std::string_view path, const std::string_view* bytes,
                         const ObjLibraryResolver* libraries, const ObjReadOptions& options)
{
    ObjReadOptions attempt = options;
    for (;;)
    {
        bool severalThreads = false;
        // Whatever allocates works on a fresh model and on copies, so that a read that runs
        // out of memory, wherever it does, leaves this model as it was.
        try
        {
            const std::string openedPath(path);  // directory + fileName: the whole path again
            const std::size_t separator = openedPath.find_last_of("/\\");
            const std::size_t nameBegin = separator == std::string::npos ? 0 : separator + 1;
            ObjModel model;
            model.directory = openedPath.substr(0, nameBegin);
            model.fileName = openedPath.substr(nameBegin);
            // A file and bytes in memory go the same way from here: InputFile hands out the
            // chunks of either.
            InputFile file;
            if (bytes != nullptr)
            {
                file.openMemory(*bytes);
                model.libraryResolver = libraries;
            }
            else if (!file.open(openedPath))
            {
                model.errorMessage = "Failed to open a OBJ file to read: " + openedPath;
                takeFailure(*this, model);
                errorNumber = file.error();
                return false;
            }
            severalThreads = ObjFileReader::threadCount(attempt, file.size()) > 1;
            model.errorMessage = errorMessage;  // so that a missing MTL library's message shows
            ObjFileReader reader(model, attempt);
            if (!reader.run(file))
            {
                takeFailure(*this, model);
                errorNumber = file.error();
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
        if (!severalThreads)
            break;
        // Each thread holds a chunk, its parse, its stack and an allocator arena of its own:
        // under a limit of address space, one thread may fit where several did not. The
        // model is the same on any count.
        attempt.threads = 1;
    }
    errorNumber = 0;
    try
    {
        errorMessage = "Out of memory reading " + std::string(path);
    }
    catch (const std::bad_alloc&)
    {
        errorMessage = "Out of memory.";  // short enough to be stored without allocating
    }
    return false;
}

void ObjModel::adoptReadModel(ObjModel& model)
{
    groups = std::move(model.groups);
    materials = std::move(model.materials);
    vertices = std::move(model.vertices);
    colors = std::move(model.colors);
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
    directory = std::move(model.directory);
    fileName = std::move(model.fileName);
    mtlFileName = std::move(model.mtlFileName);
    mtlLibraryPaths = std::move(model.mtlLibraryPaths);
    missingMaterials = std::move(model.missingMaterials);
    errorMessage = std::move(model.errorMessage);
}
