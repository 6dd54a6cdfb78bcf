// One fuzz input replayed against ObjModel: the checks of fuzz_obj_read, shared with the
// regression tests so that every input the fuzzer ever found runs again in the ordinary and
// sanitizer test builds. An input holds up to three files, cut at the line "~~~~": the OBJ
// file read first (in.obj), the MTL library x.mtl beside it, and a second OBJ file (in2.obj)
// read into the same model afterwards, all read from memory. Broken properties go to
// ExerciseHooks::fail: a successful read that breaks the model's invariants or reserves more than
// the file can hold, a failed read that changes the model or says nothing, a read on several
// threads that ends otherwise than on one, processing that breaks the invariants again, or writer
// output that does not read back with the same triangles, groups and names.
#pragma once

#include "model/ObjModel.h"
#include "tests/model/ReferenceWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace model_exercise
{

struct ExerciseHooks
{
    std::function<void(const char* what)> fail;             // a broken property
    std::function<void(ObjModel&, std::ostream&)> analyse;  // more to run on a loaded model
};

// A stream buffer that swallows everything: the summary's text is not looked at, only the
// code that produces it.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// What a model must look like after every successful read and after every rebuild of its
// vertices: the shapes the draw buffers, the writer and the edge analysis rely on.
inline bool checkInvariants(const ObjModel& model, const ExerciseHooks& hooks)
{
    auto check = [&](bool condition, const char* what) {
        if (!condition)
            hooks.fail(what);
        return condition;
    };
    const size_t vertexCount = model.vertices.size() / 3;
    bool ok = check(model.vertices.size() % 3 == 0, "positions are not whole triples");
    ok &= check(model.normals.size() == model.vertices.size(), "not one normal per vertex");
    ok &= check(model.texCoords.empty() || model.texCoords.size() == 2 * vertexCount,
                "texture coordinates neither absent nor one pair per vertex");
    ok &= check(model.colors.empty() || model.colors.size() == 3 * vertexCount,
                "colours neither absent nor one per vertex");
    ok &= check(model.indices.size() % 3 == 0, "indices are not whole triangles");
    ok &= check(model.faceNormals.size() == model.indices.size() / 3,
                "not one face normal per triangle");
    for (std::uint32_t index : model.indices)
        if (!check(index < vertexCount, "index beyond the vertices"))
            return false;

    size_t expectedOffset = 0;
    for (const ObjGroup& group : model.groups)
    {
        ok &= check(group.indexOffset >= 0 &&
                        static_cast<size_t>(group.indexOffset) == expectedOffset,
                    "groups do not follow each other");
        ok &= check(group.indexCount > 0, "empty group kept");
        ok &= check(group.indexCount % 3 == 0, "group of partial triangles");
        expectedOffset += static_cast<size_t>(group.indexCount);
        ok &= check(group.materialName.empty() || model.findMaterial(group.materialName) >= 0,
                    "group names a material that does not exist");
    }
    ok &= check(expectedOffset == model.indices.size(), "groups do not cover the indices");
    return ok;
}

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    // Bytes, not values: NaN coordinates must compare equal to themselves.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool sameMaterial(const ObjMaterial& a, const ObjMaterial& b)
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
    std::vector<float> vertices, normals, texCoords, colors;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> faceNormals;
    std::vector<float> interleavedVertices;  // the draw array the viewer may still hold
    int interleavedStride;
    BoundingBox boundingBox;

    explicit Snapshot(const ObjModel& m)
        : groups(m.groups)
        , materials(m.materials)
        , vertices(m.vertices)
        , normals(m.normals)
        , texCoords(m.texCoords)
        , colors(m.colors)
        , indices(m.indices)
        , faceNormals(m.faceNormals)
        , interleavedVertices(m.interleavedVertices)
        , interleavedStride(m.interleavedStride)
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
               sameBytes(texCoords, m.texCoords) && sameBytes(colors, m.colors) &&
               sameBytes(indices, m.indices) && sameBytes(faceNormals, m.faceNormals) &&
               sameBytes(interleavedVertices, m.interleavedVertices) &&
               interleavedStride == m.interleavedStride &&
               std::memcmp(&boundingBox, &m.boundingBox, sizeof boundingBox) == 0;
    }
};

// Everything the viewer does with a loaded model before and while drawing it.
inline void exercise(ObjModel& model, const ExerciseHooks& hooks)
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
        if (model.getGroupIndexCount(g) > 0 && model.getGroupIndices(g) == nullptr)
            hooks.fail("group without its indices");
        (void)model.getMaterial(g);
    }
    if (hooks.analyse)
        hooks.analyse(model, discard);
}

// Smoothing and welding keep the invariants and the number of indices; what the writer
// writes reads back with the same triangles and groups.
// What every corner (one position in indices) holds: smoothing rebuilds the vertices but
// keeps each corner's position, texture coordinate and colour (seams stay), welding merges
// only corners that agree in everything. Values compare as floats compare (welding may merge -0
// with 0), a NaN matching a NaN.
struct CornerValues
{
    std::vector<float> positions, normals, texCoords, colors;

    explicit CornerValues(const ObjModel& model)
    {
        for (std::uint32_t vertex : model.indices)
        {
            const std::size_t v = vertex;
            positions.insert(positions.end(), &model.vertices[3 * v], &model.vertices[3 * v + 3]);
            normals.insert(normals.end(), &model.normals[3 * v], &model.normals[3 * v + 3]);
            if (!model.texCoords.empty())
                texCoords.insert(texCoords.end(), &model.texCoords[2 * v],
                                 &model.texCoords[2 * v + 2]);
            if (!model.colors.empty())
                colors.insert(colors.end(), &model.colors[3 * v], &model.colors[3 * v + 3]);
        }
    }

    static bool sameFloats(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        return true;
    }
    bool samePositions(const CornerValues& b) const { return sameFloats(positions, b.positions); }
    bool sameValues(const CornerValues& b) const
    {
        return samePositions(b) && sameFloats(normals, b.normals) &&
               sameFloats(texCoords, b.texCoords) && sameFloats(colors, b.colors);
    }
};

// Whether every value (count floats) of from is, bit for bit, one of in's.
inline bool containsEveryValue(const std::vector<float>& in, const std::vector<float>& from,
                               int count)
{
    // A NaN reads back as a NaN of its sign, whatever its payload.
    const auto valueAt = [count](const std::vector<float>& floats, std::size_t k) {
        std::string bits;
        for (int i = 0; i < count; ++i)
        {
            const float value =
                std::isnan(floats[k + i]) ? std::copysign(NAN, floats[k + i]) : floats[k + i];
            bits.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        return bits;
    };
    std::set<std::string> values;
    for (std::size_t k = 0; k + count <= in.size(); k += count)
        values.insert(valueAt(in, k));
    for (std::size_t k = 0; k + count <= from.size(); k += count)
        if (values.count(valueAt(from, k)) == 0)
            return false;
    return true;
}

// The crease angle and the writer's options vary with the input (its size), so that the
// edges of the angle's range and the transformed, texture-coordinate-less output are reached.
inline void exerciseProcessing(ObjModel& model, std::size_t variant, const ExerciseHooks& hooks)
{
    static const float ANGLES[] = {70.0f, 0.0f, 180.0f, -30.0f, 1e30f, NAN, 89.99f, 360.0f};
    // A model already reported broken is not walked corner by corner.
    const ExerciseHooks quiet{[](const char*) {}, nullptr};
    if (!checkInvariants(model, quiet))
        return;
    const size_t indexCount = model.indices.size();
    const CornerValues asRead(model);
    model.smoothNormals(ANGLES[variant % 8]);
    if (!checkInvariants(model, hooks))
        return;
    if (model.indices.size() != indexCount)
        hooks.fail("smoothing changed the number of indices");
    else if (!CornerValues(model).samePositions(asRead))
        hooks.fail("smoothing moved a corner");
    else if (!CornerValues::sameFloats(CornerValues(model).texCoords, asRead.texCoords))
        hooks.fail("smoothing changed a corner's texture coordinate (a seam lost)");
    else if (!CornerValues::sameFloats(CornerValues(model).colors, asRead.colors))
        hooks.fail("smoothing changed a corner's colour");
    const CornerValues smoothed(model);
    model.weldVertices();
    if (checkInvariants(model, hooks))
    {
        if (model.indices.size() != indexCount)
            hooks.fail("welding changed the number of indices");
        else if (!CornerValues(model).sameValues(smoothed))
            hooks.fail("welding changed a corner's position, normal, texture coordinate or colour");
    }

    Matrix4 transform;
    transform.translate(1.0f, -2.0f, 0.5f);
    if (variant % 4 == 3)  // normals then go by the inverse transpose
        transform.scale(1.0f, 4.0f, 0.5f);
    ObjWriteOptions options;
    options.texCoords = !model.texCoords.empty() && variant % 3 != 2;
    options.transform = variant % 2 == 1 ? &transform : nullptr;
    // Written to memory, as a file of that name would be written.
    std::ostringstream objText, mtlText;
    if (!model.write(objText, &mtlText, "w.mtl", options))
    {
        hooks.fail("write to memory failed");
        return;
    }
    const std::string writtenObj = objText.str();
    const std::string writtenMtl = mtlText.str();
    // Byte for byte the text of the plain stream writer, after the time-stamp lines.
    const reference_writer::Texts expected =
        reference_writer::write(model, options.texCoords, options.transform, "w.mtl");
    auto afterFirstLine = [](const std::string& text) {
        const std::size_t end = text.find('\n');
        return end == std::string::npos ? std::string() : text.substr(end + 1);
    };
    if (afterFirstLine(writtenObj) != expected.obj || afterFirstLine(writtenMtl) != expected.mtl)
        hooks.fail("the written bytes differ from the plain stream writer's");
    ObjModel reread;
    const auto library = [&](const std::string& path) -> std::optional<std::string> {
        return path == "w.mtl" ? std::optional<std::string>(writtenMtl) : std::nullopt;
    };
    if (!reread.readFromMemory(writtenObj, "w.obj", library))
    {
        hooks.fail("the writer's own output does not read back");
        return;
    }
    checkInvariants(reread, hooks);
    if (reread.indices.size() != indexCount)
        hooks.fail("the written file lost triangles");
    if (reread.groups.size() != model.groups.size())
        hooks.fail("the written file lost groups");
    // Every name the writer accepts reads back as it was.
    for (std::size_t k = 0; k < reread.groups.size() && k < model.groups.size(); ++k)
        if (reread.groups[k].name != model.groups[k].name ||
            reread.groups[k].materialName != model.groups[k].materialName)
            hooks.fail("a group's name or material name did not read back");
    if (reread.materials.size() != model.materials.size())
        hooks.fail("the written library lost materials");
    for (std::size_t k = 0; k < reread.materials.size() && k < model.materials.size(); ++k)
        if (reread.materials[k].name != model.materials[k].name ||
            reread.materials[k].textureName != model.materials[k].textureName)
            hooks.fail("a material's name or texture name did not read back");
    // Vertices equal in their written text become one on reading back: counts may shrink.
    if (reread.colors.empty() != model.colors.empty())
        hooks.fail("the written file lost colours");

    // Exact numbers read back as the same floats: every distinct position and colour.
    if (options.transform == nullptr && !model.vertices.empty())
    {
        options.exactNumbers = true;
        std::ostringstream exactText;
        ObjModel exact;
        if (!model.write(exactText, nullptr, "", options) ||
            !exact.readFromMemory(exactText.str(), "exact.obj"))
            hooks.fail("exact numbers do not read back");
        else if (!containsEveryValue(exact.vertices, model.vertices, 3) ||
                 !containsEveryValue(exact.colors, model.colors, 3))
            hooks.fail("exact numbers read back as other floats");
    }
}

// The files of one input, as a read from memory finds them: the OBJ text, and the
// libraries it may name (x.mtl, and the two OBJ texts read as libraries).
struct Files
{
    std::string obj;  // the first OBJ text, padded to move the chunks' ends
    std::string_view mtl, secondObj;
    bool hasMtl = false, hasSecondObj = false;

    ObjLibraryResolver resolver() const
    {
        return [this](const std::string& path) -> std::optional<std::string> {
            if (path == "x.mtl" && hasMtl)
                return std::string(mtl);
            if (path == "in.obj")
                return obj;
            if (path == "in2.obj" && hasSecondObj)
                return std::string(secondObj);
            return std::nullopt;
        };
    }
};

inline std::size_t occurrences(std::string_view content, std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = content.find(text); at != std::string_view::npos;
         at = content.find(text, at + 1))
        ++count;
    return count;
}

// What a read may hold at most: each library once, so no more materials than the "newmtl"
// lines of the texts an input can name (the library, the two OBJ texts read as libraries);
// no array reserved beyond what the text's bytes can hold (or twice what it holds).
inline void checkBounds(const ObjModel& model, const Files& files, std::size_t bytes,
                        const ExerciseHooks& hooks)
{
    const std::size_t newmtlLines = occurrences(files.hasMtl ? files.mtl : "", "newmtl") +
                                    occurrences(files.obj, "newmtl") +
                                    occurrences(files.secondObj, "newmtl");
    if (model.materials.size() > newmtlLines)
        hooks.fail("a library was read more than once");

    const auto bounded = [&](std::size_t capacity, std::size_t size) {
        return capacity <= std::max(2 * size, 2 * bytes) + 16;
    };
    if (!bounded(model.vertices.capacity(), model.vertices.size()) ||
        !bounded(model.normals.capacity(), model.normals.size()) ||
        !bounded(model.texCoords.capacity(), model.texCoords.size()) ||
        !bounded(model.indices.capacity(), model.indices.size()) ||
        !bounded(model.faceNormals.capacity(), model.faceNormals.size()))
        hooks.fail("an array reserved more than the file can hold");
}

// One thread in whole chunks against 2 to 8 threads in chunks of 16 to 79 bytes, which end
// inside nearly every line: the same result, bit for bit, and the same first fault.
inline void checkSplitIdentity(const Files& files, std::size_t variant, const ExerciseHooks& hooks)
{
    ObjModel single, several;
    ObjReadOptions one;
    one.threads = 1;
    ObjReadOptions split;
    split.threads = 2 + static_cast<unsigned>(variant % 7);
    split.chunkBytes = 16 + variant % 64;
    const ObjLibraryResolver libraries = files.resolver();
    const bool read = single.readFromMemory(files.obj, "in.obj", libraries, one);
    if (several.readFromMemory(files.obj, "in.obj", libraries, split) != read ||
        several.errorMessage != single.errorMessage)
        hooks.fail("a read on several threads ends otherwise than on one");
    bool groupsSame = several.groups.size() == single.groups.size();
    for (std::size_t k = 0; groupsSame && k < single.groups.size(); ++k)
        groupsSame = several.groups[k].name == single.groups[k].name &&
                     several.groups[k].materialName == single.groups[k].materialName &&
                     several.groups[k].indexOffset == single.groups[k].indexOffset &&
                     several.groups[k].indexCount == single.groups[k].indexCount;
    if (!sameBytes(several.vertices, single.vertices) ||
        !sameBytes(several.normals, single.normals) ||
        !sameBytes(several.texCoords, single.texCoords) ||
        !sameBytes(several.indices, single.indices) ||
        !sameBytes(several.faceNormals, single.faceNormals) || !groupsSame ||
        several.materials.size() != single.materials.size() ||
        std::memcmp(&several.boundingBox, &single.boundingBox, sizeof single.boundingBox) != 0)
        hooks.fail("a read on several threads gives another model than on one");
}

// A successful read gives a consistent model; a failed one says why and leaves the model
// exactly as it was, whatever an earlier read put there.
inline void readAndCheck(ObjModel& model, std::string_view bytes, const std::string& name,
                         const Files& files, const ExerciseHooks& hooks)
{
    const Snapshot before(model);
    if (model.readFromMemory(bytes, name, files.resolver()))
    {
        checkInvariants(model, hooks);
        checkBounds(model, files, bytes.size(), hooks);
    }
    else
    {
        if (model.errorMessage.empty() || model.errorMessage == "No Error.")
            hooks.fail("a failed read without a message");
        if (!before.matches(model))
            hooks.fail("a failed read changed the model");
    }
}

struct Parts
{
    std::string_view obj, mtl, secondObj;
    bool hasMtl = false, hasSecondObj = false;
};

inline Parts splitInput(std::string_view input)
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

// The reader takes a file in chunks of whole lines of 1 MiB, which no input of the fuzzer's
// 64 KiB reaches: for one input in four, a comment line in front of the OBJ text moves the
// first chunk's end into the fuzzed lines (a carried line), or beyond the chunk itself (a
// line longer than the buffer, which grows it).
inline std::string withChunkPadding(std::string_view obj, std::size_t variant)
{
    constexpr std::size_t READER_CHUNK = std::size_t(1) << 20;
    if (variant % 4 != 3)
        return std::string(obj);
    const std::size_t length = (variant / 4) % 2 == 0 ? READER_CHUNK - 2 - (variant / 8) % 4096
                                                      : READER_CHUNK + (variant / 8) % 512;
    std::string padded(length, '#');
    padded += '\n';
    padded += obj;
    return padded;
}

// Runs one input, in memory: no file is read or written.
inline void replay(std::string_view input, const ExerciseHooks& hooks)
{
    const Parts parts = splitInput(input);
    Files files;
    files.obj = withChunkPadding(parts.obj, input.size());
    files.mtl = parts.mtl;
    files.hasMtl = parts.hasMtl;
    files.secondObj = parts.secondObj;
    files.hasSecondObj = parts.hasSecondObj;

    ObjModel model;
    readAndCheck(model, files.obj, "in.obj", files, hooks);
    checkSplitIdentity(files, input.size(), hooks);
    exercise(model, hooks);
    if (parts.hasSecondObj)
    {
        readAndCheck(model, parts.secondObj, "in2.obj", files, hooks);
        exercise(model, hooks);
    }
    exerciseProcessing(model, input.size(), hooks);
}

}  // namespace model_exercise
