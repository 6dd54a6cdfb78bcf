// ObjModel::write: the model as an OBJ file of triangles plus an MTL library beside it.
// Equal positions, normals and texture coordinates (by their six-digit text) are written
// once each; a transform moves positions and turns normals on the way out (by its inverse
// transpose, made unit again). Numbers are the text a C-locale output stream gives a float
// by default (like %g), whatever the process's locale. Both files are written under
// temporary names and replace their targets only once both are complete.
#include "model/FloatText.h"
#include "model/MtlReader.h"
#include "model/NormalTransform.h"
#include "model/ObjModel.h"
#include "model/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

namespace
{
// The text of one file, gathered in a buffer of about a megabyte that goes to the file each
// time it fills: a million triangles are a hundred megabytes, written in large pieces and
// never held whole. Numbers are written straight into the buffer, at room().
class TextWriter
{
public:
    // Room that room() always offers: more than the longest line of numbers, a face of three
    // corners of three 10-digit numbers.
    static constexpr std::size_t LINE_ROOM = 256;

    explicit TextWriter(OutputFile& file_)
        : file(file_)
        , buffer(CHUNK_SIZE + LINE_ROOM)
    {
    }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Where the next text goes, with LINE_ROOM bytes of room; done() takes the end of what
    // was written there.
    char* room() { return buffer.data() + used; }
    void done(char* end)
    {
        used = static_cast<std::size_t>(end - buffer.data());
        if (used >= CHUNK_SIZE)
            flush();
    }

    TextWriter& operator<<(std::string_view text)  // of any length
    {
        while (!text.empty())
        {
            const std::size_t piece = std::min(text.size(), buffer.size() - used);
            std::memcpy(buffer.data() + used, text.data(), piece);
            text.remove_prefix(piece);
            done(buffer.data() + used + piece);
        }
        return *this;
    }
    TextWriter& operator<<(char c)
    {
        char* out = room();
        *out = c;
        done(out + 1);
        return *this;
    }
    TextWriter& operator<<(float value)
    {
        done(float_text::writeFloat(room(), value));
        return *this;
    }
    TextWriter& operator<<(std::size_t value)
    {
        done(std::to_chars(room(), room() + LINE_ROOM, value).ptr);
        return *this;
    }

    // Hands the rest to the file and closes it; false when any write or the close failed.
    bool finish()
    {
        flush();
        return file.finish();
    }

private:
    static constexpr std::size_t CHUNK_SIZE = std::size_t{1} << 20;

    void flush()
    {
        file.write(buffer.data(), used);
        used = 0;
    }

    OutputFile& file;
    std::vector<char> buffer;
    std::size_t used = 0;  // below CHUNK_SIZE between calls
};

char* writeNumber(char* out, std::uint32_t value)
{
    return std::to_chars(out, out + 10, value).ptr;
}

// The text codes of a value's components (two or three; the third is 0 for two), which
// equal those of another value exactly when their written texts do.
struct ValueKey
{
    std::uint32_t codes[3];
};

ValueKey keyOf(const float* components, int count)
{
    ValueKey key{{0, 0, 0}};
    for (int i = 0; i < count; ++i)
        key.codes[i] = float_text::textCode(components[i]);
    return key;
}

bool isFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// "v x y z", "vn x y z" or "vt u v" from the text codes of the components.
char* writeLine(char* out, std::string_view keyword, const std::uint32_t* codes, int count)
{
    std::memcpy(out, keyword.data(), keyword.size());
    out += keyword.size();
    for (int i = 0; i < count; ++i)
    {
        *out++ = ' ';
        out = float_text::writeText(out, codes[i]);
    }
    *out++ = '\n';
    return out;
}

// Numbers the distinct values of one kind (positions, normals or texture coordinates) in the
// order they are first written, keyed by the text of their stored components. An open-
// addressing table in one array allocated up front, at most two thirds full: unlike a map
// that grows (absl's flat_hash_map among them), nothing is left half-built when memory runs
// out, since the only allocations happen in the constructor.
class ValueNumbering
{
public:
    explicit ValueNumbering(std::size_t vertexCount)
        : numberOfVertex(vertexCount)
        , slots(tableSize(vertexCount))
        , mask(slots.size() - 1)
    {
    }

    // Keys are taken in batches: the table is larger than the caches, so the slots of a
    // whole batch are fetched at once instead of waiting for each in turn.
    static constexpr std::size_t BATCH = 32;

    // Records the keys of vertices first to first + count - 1 (count at most BATCH); isNew[i]
    // tells whether the value of vertex first + i is new, that is whether its line is due.
    void add(std::size_t first, const ValueKey* keys, std::size_t count, bool* isNew)
    {
        std::size_t start[BATCH];
        for (std::size_t i = 0; i < count; ++i)
        {
            start[i] = hash(keys[i]) & mask;
            __builtin_prefetch(&slots[start[i]]);
        }
        for (std::size_t i = 0; i < count; ++i)
            isNew[i] = add(first + i, keys[i], start[i]);
    }

    // The 1-based line number written for the value of a vertex.
    std::uint32_t operator[](std::size_t vertex) const { return numberOfVertex[vertex]; }

private:
    struct Slot
    {
        ValueKey key;
        std::uint32_t number;  // 0: empty
    };

    bool add(std::size_t vertex, const ValueKey& key, std::size_t start)
    {
        for (std::size_t i = start;; i = (i + 1) & mask)
        {
            Slot& slot = slots[i];
            if (slot.number == 0)
            {
                slot.key = key;
                slot.number = ++valueCount;
                numberOfVertex[vertex] = slot.number;
                return true;
            }
            if (std::memcmp(&slot.key, &key, sizeof key) == 0)
            {
                numberOfVertex[vertex] = slot.number;
                return false;
            }
        }
    }

    static std::size_t tableSize(std::size_t valueCount)
    {
        std::size_t size = 16;
        while (size < valueCount + valueCount / 2)
            size *= 2;
        return size;
    }
    static std::size_t hash(const ValueKey& key)
    {
        std::uint64_t h = key.codes[0] * 0x9E3779B97F4A7C15ull +
                          key.codes[1] * 0xC2B2AE3D27D4EB4Full +
                          key.codes[2] * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h);
    }

    std::vector<std::uint32_t> numberOfVertex;
    std::vector<Slot> slots;
    std::size_t mask;
    std::uint32_t valueCount = 0;
};

// Numbers the values of vertices 0 to count - 1, keyed by keyOf(vertex), and calls
// writeNew(vertex, key) in vertex order for each vertex whose value is new.
template <typename KeyOf, typename WriteNew>
void numberValues(ValueNumbering& numbers, std::size_t count, KeyOf keyOf, WriteNew writeNew)
{
    ValueKey keys[ValueNumbering::BATCH];
    bool isNew[ValueNumbering::BATCH];
    for (std::size_t first = 0; first < count; first += ValueNumbering::BATCH)
    {
        const std::size_t batch = std::min(ValueNumbering::BATCH, count - first);
        for (std::size_t i = 0; i < batch; ++i)
            keys[i] = keyOf(first + i);
        numbers.add(first, keys, batch, isNew);
        for (std::size_t i = 0; i < batch; ++i)
            if (isNew[i])
                writeNew(first + i, keys[i]);
    }
}

// Path of the library written beside fileName: the path up to the last "." of its file
// name, then ".mtl"; a file name without "." gets ".mtl" appended. A "." in a folder's name
// is not an extension: "out.d/model" gives "out.d/model.mtl".
std::string deriveMtlPath(const std::string& fileName)
{
    const std::size_t nameStart = fileName.rfind('/') + 1;  // 0 without a folder
    const std::size_t dot = fileName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? fileName.substr(0, dot) : fileName) + ".mtl";
}

// Whether the reader gives a name back as it was from the line the writer puts it in, and
// otherwise the message. "g" and "usemtl" take the first word between spaces of a line,
// which ends at a line feed, a carriage return before it dropped: a name that ends in one
// is written with a blank after it, which keeps it. "newmtl" takes the first word between
// any white space, "map_Kd" the rest of its line after the map options, without the white
// space around it. "mtllib" takes its line without the white space around it, and the part
// after the last "/" or backslash.
bool isObjName(std::string_view name)
{
    return name.find_first_of(" \n") == std::string_view::npos;
}

bool isTextureName(std::string_view name)
{
    ViewTokenizer words(name, WHITESPACE);
    return name.find_first_of("\n\r\f") == std::string_view::npos && readMapFileName(words) == name;
}

std::string nameFault(const ObjModel& model, const std::string& objPath, const std::string& mtlPath)
{
    const std::string_view library = std::string_view(mtlPath).substr(mtlPath.rfind('/') + 1);
    if (!library.empty() && WHITESPACE.find(library[0]) != std::string::npos)
        return "The file name begins with white space, which its mtllib line would drop: " +
               objPath;
    if (library.find('\\') != std::string_view::npos)
        return "The file name holds a backslash, which its mtllib line would take for a "
               "folder: " +
               objPath;
    for (const ObjGroup& group : model.groups)
    {
        if (!isObjName(group.name))
            return "The group name would not read back from " + objPath + ": " + group.name;
        if (!isObjName(group.materialName))
            return "The material name would not read back from " + objPath + ": " +
                   group.materialName;
    }
    for (const ObjMaterial& material : model.materials)
    {
        if (material.name.find_first_of(WHITESPACE) != std::string::npos)
            return "The material name would not read back from " + mtlPath + ": " + material.name;
        if (!isTextureName(material.textureName))
            return "The texture name would not read back from " + mtlPath + ": " +
                   material.textureName;
    }
    return std::string();
}

// The end of a "g" or "usemtl" line after the name: see nameFault.
std::string_view lineEndAfter(std::string_view name)
{
    return !name.empty() && name.back() == '\r' ? " \n" : "\n";
}

// Both files of one write, each complete under a temporary name before either replaces
// what stands at its target. Returns false with the reason in errorMessage.
bool writeFiles(const ObjModel& model, const std::string& objPath, bool writeTexCoords,
                const Matrix4* transform, std::string& errorMessage)
{
    // A line break in the name would split the "mtllib" line, and the file read back would
    // lose its library.
    if (objPath.find_first_of("\r\n") != std::string::npos)
    {
        errorMessage = "The file name holds a line break: " + objPath;
        return false;
    }
    const std::string mtlPath = deriveMtlPath(objPath);
    const std::string fault = nameFault(model, objPath, mtlPath);
    if (!fault.empty())
    {
        errorMessage = fault;
        return false;
    }
    OutputFile objFile;
    OutputFile mtlFile;
    if (!objFile.inspect(objPath))
    {
        errorMessage = "Failed to open a file to save: " + objPath;
        return false;
    }
    if (!mtlFile.inspect(mtlPath))
    {
        errorMessage = "Failed to open a mtl file to save: " + mtlPath;
        return false;
    }
    // "model.mtl" would name its own library, and a link can make two names one file: the
    // library would replace the model just written while the call reported success.
    if (mtlPath == objPath || objFile.isSameFileAs(mtlFile))
    {
        errorMessage = "The mtl file would replace the file to save: " + objPath;
        return false;
    }

    if (!objFile.create())
    {
        errorMessage = "Failed to open a file to save: " + objPath;
        return false;
    }

    // One time stamp for both headers; ctime supplies the line break.
    const std::time_t now = std::time(nullptr);
    const char* nowText = std::ctime(&now);
    const std::string stamp = nowText != nullptr ? nowText : "\n";

    const std::vector<float>& vertices = model.vertices;
    const std::vector<float>& normals = model.normals;
    const std::vector<float>& texCoords = model.texCoords;
    const std::vector<std::uint32_t>& indices = model.indices;
    const std::size_t vertexCount = vertices.size() / 3;
    // Arrays that cannot serve every vertex are left out rather than read past: without
    // normals the faces are written in the forms that carry none, and the reader gives
    // them face normals again.
    const bool withNormals = normals.size() >= 3 * vertexCount;
    const bool withTexCoords =
        writeTexCoords && !texCoords.empty() && texCoords.size() >= 2 * vertexCount;

    const NormalTransform normalTransform(transform != nullptr ? *transform : Matrix4());

    TextWriter out(objFile);
    out << "# Generated by ObjModel. -- " << std::string_view(stamp);
    out << "# Triangle Count: " << indices.size() / 3 << '\n';
    out << "#   Vertex Count: " << vertexCount << '\n';
    out << "#    Group Count: " << model.groups.size() << '\n';
    out << '\n';
    // The library lies beside the file, where readers look for it: its name alone, since a
    // folder in it would be taken from the file's own folder again.
    out << "mtllib " << std::string_view(mtlPath).substr(mtlPath.rfind('/') + 1) << "\n\n";

    // One "v" or "vn" line per new key. The key stays that of the stored value, whatever
    // the transform makes of it.
    auto writeVectorBlock = [&](std::string_view keyword, const std::vector<float>& values,
                                std::size_t count, ValueNumbering& numbers, auto transformed) {
        numberValues(
            numbers, count, [&](std::size_t k) { return keyOf(&values[3 * k], 3); },
            [&](std::size_t k, const ValueKey& key) {
                if (transform == nullptr)
                {
                    out.done(writeLine(out.room(), keyword, key.codes, 3));
                    return;
                }
                const float* stored = &values[3 * k];
                const Vector3 v = transformed(Vector3(stored[0], stored[1], stored[2]));
                const float moved[3] = {v.x, v.y, v.z};
                out.done(writeLine(out.room(), keyword, keyOf(moved, 3).codes, 3));
            });
        out << '\n';
    };
    // A transform may send finite positions beyond the float range: "v inf" would be no
    // model, so the write fails, naming the first such position as stored.
    std::string outOfRange;
    ValueNumbering positionNumbers(vertexCount);
    writeVectorBlock("v", vertices, vertexCount, positionNumbers, [&](const Vector3& position) {
        const Vector3 moved = ObjModel::transformPoint(*transform, position);
        if (outOfRange.empty() && isFinite(position) && !isFinite(moved))
        {
            const float stored[3] = {position.x, position.y, position.z};
            char text[TextWriter::LINE_ROOM];
            char* end = writeLine(text, "", keyOf(stored, 3).codes, 3);
            outOfRange.assign(text + 1, end - 1);  // without the first blank and the line break
        }
        return moved;
    });
    if (!outOfRange.empty())
    {
        errorMessage = "The transform moves a position beyond the float range in " + objPath +
                       ": " + outOfRange;
        return false;
    }
    const std::size_t normalCount = withNormals ? vertexCount : 0;
    ValueNumbering normalNumbers(normalCount);
    writeVectorBlock("vn", normals, normalCount, normalNumbers,
                     [&](const Vector3& normal) { return normalTransform.apply(normal); });

    const std::size_t texCoordCount = withTexCoords ? vertexCount : 0;
    ValueNumbering texCoordNumbers(texCoordCount);
    numberValues(
        texCoordNumbers, texCoordCount, [&](std::size_t k) { return keyOf(&texCoords[2 * k], 2); },
        [&](std::size_t k, const ValueKey& key) {
            // v is stored flipped for OpenGL; the file keeps the OBJ convention.
            const std::uint32_t written[2] = {key.codes[0],
                                              float_text::textCode(1.0f - texCoords[2 * k + 1])};
            out.done(writeLine(out.room(), "vt", written, 2));
        });
    out << '\n';

    // The text of each vertex as a face corner, " p", " p/t", " p//n" or " p/t/n", built
    // once: a vertex is a corner of about six triangles in a closed mesh.
    std::string cornerText;
    std::vector<std::size_t> cornerStart(vertexCount + 1, 0);
    cornerText.reserve(vertexCount * 16);
    for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
    {
        char corner[3 * 11 + 1];
        char* end = corner;
        *end++ = ' ';
        end = writeNumber(end, positionNumbers[vertex]);
        if (withTexCoords)
        {
            *end++ = '/';
            end = writeNumber(end, texCoordNumbers[vertex]);
        }
        if (withNormals)
        {
            *end++ = '/';
            if (!withTexCoords)
                *end++ = '/';
            end = writeNumber(end, normalNumbers[vertex]);
        }
        cornerText.append(corner, end);
        cornerStart[vertex + 1] = cornerText.size();
    }
    auto writeCorner = [&](char* line, std::uint32_t vertex) {
        const std::size_t size = cornerStart[vertex + 1] - cornerStart[vertex];
        std::memcpy(line, cornerText.data() + cornerStart[vertex], size);
        return line + size;
    };

    for (const ObjGroup& group : model.groups)
    {
        out << "g " << std::string_view(group.name) << lineEndAfter(group.name);
        if (!group.materialName.empty())
            out << "usemtl " << std::string_view(group.materialName)
                << lineEndAfter(group.materialName);

        // A run reaching outside indices is cut to the whole triangles inside it, and a
        // triangle naming a vertex that does not exist is left out.
        const std::size_t offset =
            std::min(static_cast<std::size_t>(std::max(group.indexOffset, 0)), indices.size());
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(group.indexCount, 0)),
                                           indices.size() - offset);
        for (std::size_t k = offset; k + 3 <= offset + count; k += 3)
        {
            const std::uint32_t a = indices[k];
            const std::uint32_t b = indices[k + 1];
            const std::uint32_t c = indices[k + 2];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            char* line = out.room();
            *line++ = 'f';
            line = writeCorner(line, a);
            line = writeCorner(line, b);
            line = writeCorner(line, c);
            *line++ = '\n';
            out.done(line);
        }
        out << '\n';
    }
    // A full disk shows only here, not at the open.
    if (!out.finish())
    {
        errorMessage = "Failed to write a file to save: " + objPath;
        return false;
    }

    if (!mtlFile.create())
    {
        errorMessage = "Failed to open a mtl file to save: " + mtlPath;
        return false;
    }
    TextWriter mtl(mtlFile);
    mtl << "# Generated by ObjModel. -- " << std::string_view(stamp);
    mtl << "# Material Count: " << model.materials.size() << '\n';
    mtl << '\n';
    // Alpha is the reader's "d", which sets all three; opaque materials get no line.
    for (const ObjMaterial& material : model.materials)
    {
        mtl << "newmtl " << std::string_view(material.name) << '\n';
        mtl << "Ka " << material.ambient[0] << ' ' << material.ambient[1] << ' '
            << material.ambient[2] << '\n';
        mtl << "Kd " << material.diffuse[0] << ' ' << material.diffuse[1] << ' '
            << material.diffuse[2] << '\n';
        mtl << "Ks " << material.specular[0] << ' ' << material.specular[1] << ' '
            << material.specular[2] << '\n';
        mtl << "Ns " << material.shininess << '\n';
        if (material.diffuse[3] != 1.0f)
            mtl << "d " << material.diffuse[3] << '\n';
        if (!material.textureName.empty())
            mtl << "map_Kd " << std::string_view(material.textureName) << '\n';
        mtl << '\n';
    }
    if (!mtl.finish())
    {
        errorMessage = "Failed to write a mtl file to save: " + mtlPath;
        return false;
    }

    // Both files are complete: only now do they replace what was there. The library goes
    // first, so that the model never names a library older than itself.
    if (!mtlFile.commit())
    {
        errorMessage = "Failed to write a mtl file to save: " + mtlPath;
        return false;
    }
    if (!objFile.commit())
    {
        errorMessage = "Failed to write a file to save: " + objPath;
        return false;
    }
    return true;
}
}  // namespace

std::string ObjModel::mtlPathFor(const std::string& fileName)
{
    return deriveMtlPath(fileName);
}

bool ObjModel::write(const char* fileName_, bool writeTexCoords, const Matrix4* transform)
{
    if (fileName_ == nullptr)
    {
        errorMessage = "File name is not defined.";
        return false;
    }
    // Nothing but errorMessage changes, so running out of memory leaves the model as it was;
    // the temporary files are gone by the time the exception arrives here.
    try
    {
        const std::string objPath = fileName_;
        try
        {
            return writeFiles(*this, objPath, writeTexCoords, transform, errorMessage);
        }
        catch (const std::bad_alloc&)
        {
            errorMessage = "Out of memory while saving: " + objPath;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Too short to need memory of its own.
        errorMessage = "Out of memory.";
    }
    return false;
}
