// ObjModel::write: the model as an OBJ file of triangles plus an MTL library beside it.
// Equal positions (with their colours), normals and texture coordinates (by their text) are
// written once each; a transform moves positions and turns normals on the way out (by its
// inverse transpose, made unit again). Numbers are the text a C-locale output stream gives a
// float by default (like %g), whatever the process's locale, or with exact numbers the
// shortest text that reads back as the same float (std::to_chars). Both files are written
// under temporary names and replace their targets only once both are complete; or the text
// goes to streams.
#include "model/FloatText.h"
#include "model/MtlReader.h"
#include "model/NormalTransform.h"
#include "model/ObjChunkParser.h"
#include "model/ObjModel.h"
#include "model/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace
{
// How floats become text: six significant digits (a code per text, so that values compare
// by it), or exactly (a code per float, its bits, written in the shortest form that reads
// back as that float).
struct NumberForm
{
    bool exact = false;

    std::uint32_t code(float value) const
    {
        if (!exact)
            return float_text::textCode(value);
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // At most 16 bytes ("-1.17549435e-38").
    char* write(char* out, std::uint32_t code) const
    {
        if (!exact)
            return float_text::writeText(out, code);
        float value;
        std::memcpy(&value, &code, sizeof value);
        return std::to_chars(out, out + 16, value).ptr;
    }
};

// The text of one file, gathered in a buffer of about a megabyte that goes to the file each
// time it fills: a million triangles are a hundred megabytes, written in large pieces and
// never held whole. Numbers are written straight into the buffer, at room().
class TextWriter
{
public:
    // Room that room() always offers: more than the longest line of numbers, a face of three
    // corners of three 10-digit numbers.
    static constexpr std::size_t LINE_ROOM = 256;

    TextWriter(OutputFile& file_, NumberForm form_)
        : file(&file_)
        , form(form_)
        , buffer(CHUNK_SIZE + LINE_ROOM)
    {
    }
    TextWriter(std::ostream& stream_, NumberForm form_)
        : stream(&stream_)
        , form(form_)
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
        done(form.write(room(), form.code(value)));
        return *this;
    }
    TextWriter& operator<<(std::size_t value)
    {
        done(std::to_chars(room(), room() + LINE_ROOM, value).ptr);
        return *this;
    }

    // Hands the rest to the file and closes it (or flushes the stream); false when any write
    // or the close failed.
    bool finish()
    {
        flush();
        if (stream != nullptr)
            return static_cast<bool>(stream->flush());
        return file->finish();
    }

private:
    static constexpr std::size_t CHUNK_SIZE = std::size_t{1} << 20;

    void flush()
    {
        if (stream != nullptr)
            stream->write(buffer.data(), static_cast<std::streamsize>(used));
        else
            file->write(buffer.data(), used);
        used = 0;
    }

    OutputFile* file = nullptr;
    std::ostream* stream = nullptr;
    NumberForm form;
    std::vector<char> buffer;
    std::size_t used = 0;  // below CHUNK_SIZE between calls
};

char* writeNumber(char* out, std::uint32_t value)
{
    return std::to_chars(out, out + 10, value).ptr;
}

// The text codes of a value's components (two or three, six for a position with its
// colour; the rest 0), which equal those of another value exactly when their written texts
// do.
template <int N> struct ValueKey
{
    std::uint32_t codes[N];
};

template <int N> ValueKey<N> keyOf(const float* components, int count, NumberForm form)
{
    ValueKey<N> key{};
    for (int i = 0; i < count; ++i)
        key.codes[i] = form.code(components[i]);
    return key;
}

bool isFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// "v x y z", "v x y z r g b", "vn x y z" or "vt u v" from the text codes of the components.
char* writeLine(char* out, std::string_view keyword, const std::uint32_t* codes, int count,
                NumberForm form)
{
    std::memcpy(out, keyword.data(), keyword.size());
    out += keyword.size();
    for (int i = 0; i < count; ++i)
    {
        *out++ = ' ';
        out = form.write(out, codes[i]);
    }
    *out++ = '\n';
    return out;
}

// Numbers the distinct values of one kind (positions, normals or texture coordinates) in the
// order they are first written, keyed by the text of their stored components. An open-
// addressing table in one array allocated up front, at most two thirds full: unlike a map
// that grows (absl's flat_hash_map among them), nothing is left half-built when memory runs
// out, since the only allocations happen in the constructor.
template <int N> class ValueNumbering
{
public:
    static constexpr int KEY_SIZE = N;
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
    void add(std::size_t first, const ValueKey<N>* keys, std::size_t count, bool* isNew)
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
        ValueKey<N> key;
        std::uint32_t number;  // 0: empty
    };

    bool add(std::size_t vertex, const ValueKey<N>& key, std::size_t start)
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
    static std::size_t hash(const ValueKey<N>& key)
    {
        static constexpr std::uint64_t FACTORS[6] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                                     0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull,
                                                     0x85EBCA77C2B2AE63ull, 0xFF51AFD7ED558CCDull};
        std::uint64_t h = 0;
        for (int i = 0; i < N; ++i)
            h += key.codes[i] * FACTORS[i];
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
template <int N, typename KeyOf, typename WriteNew>
void numberValues(ValueNumbering<N>& numbers, std::size_t count, KeyOf keyOf, WriteNew writeNew)
{
    ValueKey<N> keys[ValueNumbering<N>::BATCH];
    bool isNew[ValueNumbering<N>::BATCH];
    for (std::size_t first = 0; first < count; first += ValueNumbering<N>::BATCH)
    {
        const std::size_t batch = std::min(ValueNumbering<N>::BATCH, count - first);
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

// With exact numbers, what the reader makes of the text written must be the stored value
// again, bit for bit. It normalises "vn" lines, multiplying by the float 1 / length: most
// unit normals normalise to themselves, and are written as they are. For the others, a
// vector is looked for whose normalising gives the stored normal: near it divided by a
// factor a few units in the last place from 1 (the 1 / length of a vector that is almost
// unit), then near it scaled by 1 + k/256 (the rounding of a longer vector, as a file
// holding unnormalised normals has them). Where none is found, the stored normal is written.
Vector3 readingBackAs(const Vector3& normal)
{
    const float stored[3] = {normal.x, normal.y, normal.z};
    const auto readsBack = [&](const float* candidate) {
        float readBack[3] = {candidate[0], candidate[1], candidate[2]};
        normalizeFileNormal(readBack);
        return std::memcmp(readBack, stored, sizeof stored) == 0;
    };
    if (readsBack(stored))
        return normal;
    // Only a unit normal comes out of normalising; the search would find none for another.
    const float lengthSquared = normal.dot(normal);
    if (!(std::fabs(lengthSquared - 1.0f) < 1e-5f))
        return normal;
    const float inf = std::numeric_limits<float>::infinity();
    float found[3];
    // Whether centre, or a vector a unit in the last place from it in some components,
    // reads back as the stored normal; found holds it.
    const auto searchAround = [&](float scale) {
        const float centre[3] = {stored[0] * scale, stored[1] * scale, stored[2] * scale};
        for (int variant = 0; variant < 27; ++variant)
        {
            for (int i = 0, step = variant; i < 3; ++i, step /= 3)
                found[i] = step % 3 == 0   ? centre[i]
                           : step % 3 == 1 ? std::nextafter(centre[i], inf)
                                           : std::nextafter(centre[i], -inf);
            if (readsBack(found))
                return true;
        }
        return false;
    };
    for (int k = 1; k <= 64; ++k)
    {
        // 1 / length of 1 + k/2 units of 1's last place, alternately above and below 1.
        const float inverseLength =
            k % 2 == 1 ? 1.0f + float((k + 1) / 2) * 0x1p-23f : 1.0f - float(k / 2) * 0x1p-24f;
        if (searchAround(1.0f / inverseLength))
            return Vector3(found[0], found[1], found[2]);
    }
    for (int k = 1; k < 256; ++k)
        if (searchAround(1.0f + float(k) / 256.0f))
            return Vector3(found[0], found[1], found[2]);
    return normal;
}

// The v written for a stored (flipped) v: 1 - v; with exact numbers one whose flip, as the
// reader computes it in float, gives the stored value back, when there is one.
float unflipped(float stored, NumberForm form)
{
    const float v = 1.0f - stored;
    if (!form.exact)
        return v;
    const float inf = std::numeric_limits<float>::infinity();
    for (const float candidate : {v, std::nextafter(v, -inf), std::nextafter(v, inf)})
    {
        const float readBack = 1.0f - candidate;
        if (std::memcmp(&readBack, &stored, sizeof stored) == 0)
            return candidate;
    }
    return v;
}

// The OBJ text of the model, naming the library mtlName ("" for none). False when a
// transform moves a position beyond the float range (errorMessage names it and path).
bool writeObjText(const ObjModel& model, TextWriter& out, const ObjWriteOptions& options,
                  std::string_view mtlName, const std::string& stamp, const std::string& objPath,
                  std::string& errorMessage)
{
    const std::vector<float>& vertices = model.vertices;
    const std::vector<float>& normals = model.normals;
    const std::vector<float>& texCoords = model.texCoords;
    const std::vector<float>& colors = model.colors;
    const std::vector<std::uint32_t>& indices = model.indices;
    const std::size_t vertexCount = vertices.size() / 3;
    // Arrays that cannot serve every vertex are left out rather than read past: without
    // normals the faces are written in the forms that carry none, and the reader gives
    // them face normals again.
    const bool withNormals = normals.size() >= 3 * vertexCount;
    const bool withTexCoords =
        options.texCoords && !texCoords.empty() && texCoords.size() >= 2 * vertexCount;
    const bool withColors = !colors.empty() && colors.size() >= 3 * vertexCount;
    const Matrix4* const transform = options.transform;
    const NumberForm form{options.exactNumbers};

    const NormalTransform normalTransform(transform != nullptr ? *transform : Matrix4());

    out << "# Generated by ObjModel. -- " << std::string_view(stamp);
    out << "# Triangle Count: " << indices.size() / 3 << '\n';
    out << "#   Vertex Count: " << vertexCount << '\n';
    out << "#    Group Count: " << model.groups.size() << '\n';
    out << '\n';
    if (!mtlName.empty())
        out << "mtllib " << mtlName << "\n";
    out << '\n';

    // One "v" or "vn" line per new key. The key stays that of the stored value, whatever
    // the transform makes of it; a colour is part of a position's key and line, unmoved.
    auto writeVectorBlock = [&](std::string_view keyword, const std::vector<float>& values,
                                const std::vector<float>* withColor, std::size_t count,
                                auto& numbers, auto transformed, auto exactly) {
        constexpr int N = std::remove_reference_t<decltype(numbers)>::KEY_SIZE;
        const int componentCount = withColor != nullptr ? 6 : 3;
        numberValues(
            numbers, count,
            [&](std::size_t k) {
                ValueKey<N> key = keyOf<N>(&values[3 * k], 3, form);
                if (withColor != nullptr)
                    for (int i = 0; i < 3; ++i)
                        key.codes[3 + i] = form.code((*withColor)[3 * k + i]);
                return key;
            },
            [&](std::size_t k, const ValueKey<N>& key) {
                const float* stored = &values[3 * k];
                if (transform == nullptr && !form.exact)
                {
                    out.done(writeLine(out.room(), keyword, key.codes, componentCount, form));
                    return;
                }
                const Vector3 v = transform != nullptr
                                      ? transformed(Vector3(stored[0], stored[1], stored[2]))
                                      : exactly(Vector3(stored[0], stored[1], stored[2]));
                ValueKey<N> written = key;
                const float moved[3] = {v.x, v.y, v.z};

                for (int i = 0; i < 3; ++i)
                    written.codes[i] = form.code(moved[i]);
                out.done(writeLine(out.room(), keyword, written.codes, componentCount, form));
            });
        out << '\n';
    };
    // A transform may send finite positions beyond the float range: "v inf" would be no
    // model, so the write fails, naming the first such position as stored.
    std::string outOfRange;
    const auto asStored = [](const Vector3& value) { return value; };
    // Positions with their colours are keyed by six components, without by three.
    ValueNumbering<6> coloredPositionNumbers(withColors ? vertexCount : 0);
    ValueNumbering<3> positionNumbers(withColors ? 0 : vertexCount);
    const auto movePosition = [&](const Vector3& position) {
        const Vector3 moved = ObjModel::transformPoint(*transform, position);
        if (outOfRange.empty() && isFinite(position) && !isFinite(moved))
        {
            const float stored[3] = {position.x, position.y, position.z};
            char text[TextWriter::LINE_ROOM];
            char* end = writeLine(text, "", keyOf<3>(stored, 3, form).codes, 3, form);
            outOfRange.assign(text + 1, end - 1);  // without the first blank and the line break
        }
        return moved;
    };
    if (withColors)
        writeVectorBlock("v", vertices, &colors, vertexCount, coloredPositionNumbers, movePosition,
                         asStored);
    else
        writeVectorBlock("v", vertices, nullptr, vertexCount, positionNumbers, movePosition,
                         asStored);
    const auto positionNumber = [&](std::size_t vertex) {
        return withColors ? coloredPositionNumbers[vertex] : positionNumbers[vertex];
    };
    if (!outOfRange.empty())
    {
        errorMessage = "The transform moves a position beyond the float range in " + objPath +
                       ": " + outOfRange;
        return false;
    }
    const std::size_t normalCount = withNormals ? vertexCount : 0;
    ValueNumbering<3> normalNumbers(normalCount);
    writeVectorBlock(
        "vn", normals, nullptr, normalCount, normalNumbers,
        [&](const Vector3& normal) { return normalTransform.apply(normal); }, readingBackAs);

    const std::size_t texCoordCount = withTexCoords ? vertexCount : 0;
    ValueNumbering<2> texCoordNumbers(texCoordCount);
    numberValues(
        texCoordNumbers, texCoordCount,
        [&](std::size_t k) { return keyOf<2>(&texCoords[2 * k], 2, form); },
        [&](std::size_t k, const ValueKey<2>& key) {
            // v is stored flipped for OpenGL; the file keeps the OBJ convention.
            const std::uint32_t written[2] = {key.codes[0],
                                              form.code(unflipped(texCoords[2 * k + 1], form))};
            out.done(writeLine(out.room(), "vt", written, 2, form));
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
        end = writeNumber(end, positionNumber(vertex));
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
    return true;
}

// The MTL text of the model's materials.
void writeMtlText(const ObjModel& model, TextWriter& mtl, const std::string& stamp)
{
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
}

// One time stamp for both headers, as ctime gives it (with its line break).
std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    const char* text = std::ctime(&now);
    return text != nullptr ? text : "\n";
}

// Both files of one write, each complete under a temporary name before either replaces
// what stands at its target. Returns false with the reason in errorMessage.
bool writeFiles(const ObjModel& model, const std::string& objPath, const ObjWriteOptions& options,
                std::string& errorMessage, int& errorNumber)
{
    // A failure of one of the two files: the message, and the system's reason from it.
    const auto fail = [&](const OutputFile& file, std::string message) {
        errorNumber = file.error();
        errorMessage = std::move(message);
        return false;
    };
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
        return fail(objFile, "Failed to open a file to save: " + objPath);
    if (!mtlFile.inspect(mtlPath))
        return fail(mtlFile, "Failed to open a mtl file to save: " + mtlPath);
    // "model.mtl" would name its own library, and a link can make two names one file: the
    // library would replace the model just written while the call reported success.
    if (mtlPath == objPath || objFile.isSameFileAs(mtlFile))
    {
        errorMessage = "The mtl file would replace the file to save: " + objPath;
        return false;
    }

    // Both temporaries are made before either is written, so that each goes into its
    // target's folder as it stands now, wherever the folder is moved while they are written.
    if (!objFile.create())
        return fail(objFile, "Failed to open a file to save: " + objPath);
    if (!mtlFile.create())
        return fail(mtlFile, "Failed to open a mtl file to save: " + mtlPath);

    const std::string stamp = timeStamp();

    // The library lies beside the file, where readers look for it: its name alone, since a
    // folder in it would be taken from the file's own folder again.
    const std::string_view mtlName = std::string_view(mtlPath).substr(mtlPath.rfind('/') + 1);
    const NumberForm form{options.exactNumbers};
    TextWriter out(objFile, form);
    if (!writeObjText(model, out, options, mtlName, stamp, objPath, errorMessage))
        return false;
    // A full disk shows only here, not at the open.
    if (!out.finish())
        return fail(objFile, "Failed to write a file to save: " + objPath);

    TextWriter mtl(mtlFile, form);
    writeMtlText(model, mtl, stamp);
    if (!mtl.finish())
        return fail(mtlFile, "Failed to write a mtl file to save: " + mtlPath);

    // Both files are complete: only now do they replace what was there. The library goes
    // first, so that the model never names a library older than itself.
    if (!mtlFile.commit())
        return fail(mtlFile, "Failed to write a mtl file to save: " + mtlPath);
    if (!objFile.commit())
        return fail(objFile, "Failed to write a file to save: " + objPath);
    return true;
}
}  // namespace

std::string ObjModel::mtlPathFor(const std::string& fileName)
{
    return deriveMtlPath(fileName);
}

bool ObjModel::write(const char* fileName_, bool writeTexCoords, const Matrix4* transform)
{
    ObjWriteOptions options;
    options.texCoords = writeTexCoords;
    options.transform = transform;
    return write(fileName_, options);
}

bool ObjModel::write(const char* fileName_, const ObjWriteOptions& options)
{
    if (fileName_ == nullptr)
    {
        errorMessage = "File name is not defined.";
        errorNumber = 0;
        return false;
    }
    // Nothing but errorMessage changes, so running out of memory leaves the model as it was;
    // the temporary files are gone by the time the exception arrives here.
    try
    {
        const std::string objPath = fileName_;
        try
        {
            // The system's reason of a failure, 0 for the others; a success clears nothing.
            int systemError = 0;
            if (writeFiles(*this, objPath, options, errorMessage, systemError))
                return true;
            errorNumber = systemError;
            return false;
        }
        catch (const std::bad_alloc&)
        {
            errorNumber = 0;
            errorMessage = "Out of memory while saving: " + objPath;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Too short to need memory of its own.
        errorNumber = 0;
        errorMessage = "Out of memory.";
    }
    return false;
}

bool ObjModel::write(std::ostream& obj, std::ostream* mtl, const std::string& mtlName,
                     const ObjWriteOptions& options)
{
    try
    {
        // A line break in the name would split the "mtllib" line.
        if (mtlName.find_first_of("\r\n") != std::string::npos)
        {
            errorNumber = 0;
            errorMessage = "The mtl file name holds a line break: " + mtlName;
            return false;
        }
        const std::string fault =
            nameFault(*this, "the output", mtlName.empty() ? "the library" : mtlName);
        if (!fault.empty())
        {
            errorNumber = 0;
            errorMessage = fault;
            return false;
        }
        const std::string stamp = timeStamp();
        const NumberForm form{options.exactNumbers};
        TextWriter out(obj, form);
        if (!writeObjText(*this, out, options, mtlName, stamp, "the output", errorMessage))
        {
            errorNumber = 0;
            return false;
        }
        bool written = out.finish();
        if (written && mtl != nullptr)
        {
            TextWriter library(*mtl, form);
            writeMtlText(*this, library, stamp);
            written = library.finish();
        }
        if (!written)
        {
            errorNumber = 0;
            errorMessage = "Failed to write the output";
            return false;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        errorNumber = 0;
        errorMessage = "Out of memory.";
    }
    return false;
}
