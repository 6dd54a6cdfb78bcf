// libFuzzer target for the OBJ and MTL readers and for everything a loaded model offers.
// One input holds up to three files, cut at the line "~~~~": the OBJ file read first, the
// MTL library x.mtl beside it, and a second OBJ file read into the same model afterwards.
// Besides the sanitizers, the target aborts when a successful read breaks the model's
// invariants, when a failed read changes the model it leaves behind, or when a file the
// writer produced does not read back.
#include "app/Camera.h"
#include "app/Edges.h"
#include "model/ObjModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string workDir;  // per process, with a trailing "/"

// A stream buffer that swallows everything: the summary's text is not looked at, only the
// code that produces it.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_obj_read: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a model must look like after every successful read and after every rebuild of its
// vertices: the shapes the draw buffers, the writer and the edge analysis rely on.
void checkInvariants(const ObjModel& model)
{
    const size_t vertexCount = model.vertices.size() / 3;
    check(model.vertices.size() % 3 == 0, "positions are not whole triples");
    check(model.normals.size() == model.vertices.size(), "not one normal per vertex");
    check(model.texCoords.empty() || model.texCoords.size() == 2 * vertexCount,
          "texture coordinates neither absent nor one pair per vertex");
    check(model.indices.size() % 3 == 0, "indices are not whole triangles");
    check(model.faceNormals.size() == model.indices.size() / 3, "not one face normal per triangle");
    for (std::uint32_t index : model.indices)
        check(index < vertexCount, "index beyond the vertices");

    size_t expectedOffset = 0;
    for (const ObjGroup& group : model.groups)
    {
        check(group.indexOffset >= 0 && static_cast<size_t>(group.indexOffset) == expectedOffset,
              "groups do not follow each other");
        check(group.indexCount > 0, "empty group kept");
        check(group.indexCount % 3 == 0, "group of partial triangles");
        expectedOffset += static_cast<size_t>(group.indexCount);
        check(group.materialName.empty() || model.findMaterial(group.materialName) >= 0,
              "group names a material that does not exist");
    }
    check(expectedOffset == model.indices.size(), "groups do not cover the indices");
}

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    // Bytes, not values: NaN coordinates must compare equal to themselves.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameMaterial(const ObjMaterial& a, const ObjMaterial& b)
{
    return a.name == b.name && a.textureName == b.textureName &&
           std::memcmp(a.ambient, b.ambient, sizeof a.ambient) == 0 &&
           std::memcmp(a.diffuse, b.diffuse, sizeof a.diffuse) == 0 &&
           std::memcmp(a.specular, b.specular, sizeof a.specular) == 0 &&
           std::memcmp(&a.shininess, &b.shininess, sizeof a.shininess) == 0;
}

// The part of a model that a failed read must leave as it was.
struct Snapshot
{
    std::vector<ObjGroup> groups;
    std::vector<ObjMaterial> materials;
    std::vector<float> vertices, normals, texCoords;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> faceNormals;
    BoundingBox boundingBox;

    explicit Snapshot(const ObjModel& m)
        : groups(m.groups)
        , materials(m.materials)
        , vertices(m.vertices)
        , normals(m.normals)
        , texCoords(m.texCoords)
        , indices(m.indices)
        , faceNormals(m.faceNormals)
        , boundingBox(m.boundingBox)
    {
    }

    bool matches(const ObjModel& m) const
    {
        if (groups.size() != m.groups.size() || materials.size() != m.materials.size())
            return false;
        for (size_t i = 0; i < groups.size(); ++i)
        {
            const ObjGroup& a = groups[i];
            const ObjGroup& b = m.groups[i];
            if (a.name != b.name || a.materialName != b.materialName ||
                a.indexOffset != b.indexOffset || a.indexCount != b.indexCount)
                return false;
        }
        for (size_t i = 0; i < materials.size(); ++i)
            if (!sameMaterial(materials[i], m.materials[i]))
                return false;
        return sameBytes(vertices, m.vertices) && sameBytes(normals, m.normals) &&
               sameBytes(texCoords, m.texCoords) && sameBytes(indices, m.indices) &&
               sameBytes(faceNormals, m.faceNormals) &&
               std::memcmp(&boundingBox, &m.boundingBox, sizeof boundingBox) == 0;
    }
};

// Everything the viewer and the class's other users do with a loaded model.
void exercise(ObjModel& model)
{
    NullBuffer nullBuffer;
    std::ostream discard(&nullBuffer);
    model.printSummary(discard);

    const float* drawArray = model.getInterleavedVertices();
    if (drawArray != nullptr)
    {
        // Touch the whole array, so that ASan sees any read past the end GL would make.
        const size_t floatsPerVertex = static_cast<size_t>(model.interleavedStride) / sizeof(float);
        volatile float sink = 0.0f;
        for (size_t i = 0; i < (model.vertices.size() / 3) * floatsPerVertex; ++i)
            sink = drawArray[i];
        (void)sink;
    }
    for (int g = 0; g < static_cast<int>(model.groups.size()); ++g)
    {
        const unsigned int* groupIndices = model.getGroupIndices(g);
        const int count = model.getGroupIndexCount(g);
        check(count == 0 || groupIndices != nullptr, "group without its indices");
        (void)model.getMaterial(g);
    }

    // The viewer's edge analysis, as start-up runs it on camera.obj.
    std::vector<Edge> edges, hardEdges;
    buildEdges(model, edges, discard);
    selectHardEdges(edges, hardEdges, 70.0f, discard);
    check(hardEdges.size() <= edges.size(), "more hard edges than edges");
}

void exerciseProcessing(ObjModel& model)
{
    const size_t indexCount = model.indices.size();
    model.smoothNormals(70.0f);
    checkInvariants(model);
    check(model.indices.size() == indexCount, "smoothing changed the number of indices");
    model.weldVertices();
    checkInvariants(model);
    check(model.indices.size() == indexCount, "welding changed the number of indices");

    const std::string written = workDir + "out/w.obj";
    check(model.write(written.c_str(), !model.texCoords.empty()),
          "write into the work folder failed");
    ObjModel reread;
    check(reread.read(written.c_str()), "the writer's own output does not read back");
    checkInvariants(reread);
    check(reread.indices.size() == indexCount, "the written file lost triangles");
    check(reread.groups.size() == model.groups.size(), "the written file lost groups");
}

// A successful read gives a consistent model; a failed one says why and leaves the model
// exactly as it was, whatever an earlier read put there.
void readAndCheck(ObjModel& model, const std::string& path)
{
    const Snapshot before(model);
    if (model.read(path.c_str()))
    {
        checkInvariants(model);
    }
    else
    {
        check(model.errorMessage != "No Error." && !model.errorMessage.empty(),
              "a failed read without a message");
        check(before.matches(model), "a failed read changed the model");
    }
}

struct Parts
{
    std::string_view obj, mtl, secondObj;
    bool hasMtl = false, hasSecondObj = false;
};

Parts splitInput(std::string_view input)
{
    static constexpr std::string_view SEPARATOR = "\n~~~~\n";
    Parts parts;
    size_t cut = input.find(SEPARATOR);
    parts.obj = input.substr(0, cut);
    if (cut == std::string_view::npos)
        return parts;
    input.remove_prefix(cut + SEPARATOR.size());
    parts.hasMtl = true;
    cut = input.find(SEPARATOR);
    parts.mtl = input.substr(0, cut);
    if (cut == std::string_view::npos)
        return parts;
    parts.hasSecondObj = true;
    parts.secondObj = input.substr(cut + SEPARATOR.size());
    return parts;
}

void removeWorkDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

}  // namespace

// The edge analysis links the viewer's camera rules, whose d key calls this; the real one
// needs a GL context and is never reached here.
void applyDrawMode(int) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // /dev/shm keeps the three small files per input off the disk.
    std::string base = "/dev/shm";
    if (!std::filesystem::is_directory(base))
        base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/objfuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail("cannot create the work folder");
    workDir = pattern + "/";
    std::filesystem::create_directory(workDir + "out");
    // Libraries that are not files: "mtllib out" names a folder, "mtllib pipe.mtl" a FIFO,
    // which blocks whoever opens it for reading.
    mkfifo((workDir + "pipe.mtl").c_str(), 0600);
    std::atexit(removeWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const Parts parts = splitInput(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string objPath = workDir + "in.obj";
    const std::string mtlPath = workDir + "x.mtl";
    const std::string secondPath = workDir + "in2.obj";
    writeFile(objPath, parts.obj);
    if (parts.hasMtl)
        writeFile(mtlPath, parts.mtl);
    else
        unlink(mtlPath.c_str());

    ObjModel model;
    readAndCheck(model, objPath);
    exercise(model);
    if (parts.hasSecondObj)
    {
        writeFile(secondPath, parts.secondObj);
        readAndCheck(model, secondPath);
        exercise(model);
    }
    exerciseProcessing(model);
    return 0;
}
