// ObjModel::write: the model as an OBJ file of triangles plus an MTL library beside it.
// Equal positions, normals and texture coordinates (by their six-digit text) are written
// once each; a transform moves positions and turns normals on the way out. Numbers use the
// default float format of a C-locale stream (like %g), whatever locale the process has.
#include "model/ObjModel.h"
#include "model/OutputFile.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <charconv>
#include <ctime>
#include <new>
#include <string_view>

namespace
{
// Buffers the text of one file and hands it to the file in large pieces; a million
// triangles are a hundred megabytes, written without a system call per number.
class TextWriter
{
public:
    explicit TextWriter(OutputFile& file_)
        : file(file_)
    {
        buffer.reserve(CHUNK_SIZE + 256);
    }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    TextWriter& operator<<(std::string_view text)
    {
        buffer.append(text);
        flushIfFull();
        return *this;
    }
    TextWriter& operator<<(char c)
    {
        buffer.push_back(c);
        flushIfFull();
        return *this;
    }
    TextWriter& operator<<(float value)
    {
        char text[32];
        return *this << formatFloat(text, value);
    }
    TextWriter& operator<<(std::size_t value)
    {
        char text[24];
        const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
        return *this << std::string_view(text, static_cast<std::size_t>(end.ptr - text));
    }
    TextWriter& operator<<(std::uint32_t value) { return *this << std::size_t{value}; }

    // The rest of a "v" or "vn" line from a key: its numbers are the stored values in the
    // written format already, and no number contains a comma.
    void appendKeyAsFields(const std::string& key)
    {
        const std::size_t start = buffer.size();
        buffer.append(key);
        std::replace(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end(), ',', ' ');
        buffer.push_back('\n');
        flushIfFull();
    }

    // Hands the rest to the file and closes it; false when any write or the close failed.
    bool finish()
    {
        flush();
        return file.finish();
    }

    // General notation, 6 significant digits: the text an output stream gives a float by
    // default (0.5, 1, -0.333333, 1e-05, 1.23457e+06), but never with a locale's comma.
    static std::string_view formatFloat(char (&text)[32], float value)
    {
        const std::to_chars_result end = std::to_chars(
            text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 6);
        return {text, static_cast<std::size_t>(end.ptr - text)};
    }

private:
    static constexpr std::size_t CHUNK_SIZE = std::size_t{1} << 20;

    void flush()
    {
        file.write(buffer.data(), buffer.size());
        buffer.clear();
    }
    void flushIfFull()
    {
        if (buffer.size() >= CHUNK_SIZE)
            flush();
    }

    OutputFile& file;
    std::string buffer;
};

// Numbers the distinct values of one kind (positions, normals or texture coordinates) in
// the order they are first written, keyed by the text of their stored components.
class ValueNumbering
{
public:
    explicit ValueNumbering(std::size_t vertexCount)
    {
        numberOfVertex.reserve(vertexCount);
        numberOfKey.reserve(vertexCount);
    }

    // The 1-based line number for this key; true in `isNew` when the line must be written.
    std::uint32_t number(const std::string& key, bool& isNew)
    {
        const auto found = numberOfKey.find(key);
        isNew = found == numberOfKey.end();
        const std::uint32_t result = isNew ? nextNumber : found->second;
        if (isNew)
            numberOfKey.emplace(key, nextNumber++);
        numberOfVertex.push_back(result);
        return result;
    }

    std::uint32_t operator[](std::size_t vertex) const { return numberOfVertex[vertex]; }

private:
    absl::flat_hash_map<std::string, std::uint32_t> numberOfKey;
    std::vector<std::uint32_t> numberOfVertex;  // written number used by each unique vertex
    std::uint32_t nextNumber = 1;
};

// "x,y,z" or "u,v": the stored components in the written number format, joined by commas.
const std::string& makeKey(std::string& key, const float* components, int count)
{
    key.clear();
    char text[32];
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            key.push_back(',');
        key.append(TextWriter::formatFloat(text, components[i]));
    }
    return key;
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

    Matrix4 normalMatrix;  // the transform's upper-left 3 by 3: no translation, no rescaling
    if (transform != nullptr)
    {
        for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            normalMatrix[index] = (*transform)[index];
    }

    TextWriter out(objFile);
    out << "# Generated by ObjModel. -- " << std::string_view(stamp);
    out << "# Triangle Count: " << indices.size() / 3 << '\n';
    out << "#   Vertex Count: " << vertexCount << '\n';
    out << "#    Group Count: " << model.groups.size() << '\n';
    out << '\n';
    out << "mtllib " << std::string_view(mtlPath) << "\n\n";

    std::string key;
    bool isNew = false;

    // One "v" or "vn" line per new key. The key stays that of the stored value, whatever
    // the matrix makes of it.
    auto writeVectorBlock = [&](const char* keyword, const std::vector<float>& values,
                                const Matrix4* matrix, std::size_t count, ValueNumbering& numbers) {
        for (std::size_t k = 0; k < count; ++k)
        {
            const float* stored = &values[3 * k];
            numbers.number(makeKey(key, stored, 3), isNew);
            if (!isNew)
                continue;
            out << keyword;
            if (matrix == nullptr)
            {
                out.appendKeyAsFields(key);
                continue;
            }
            const Vector3 v = ObjModel::transformPoint(*matrix, {stored[0], stored[1], stored[2]});
            out << v.x << ' ' << v.y << ' ' << v.z << '\n';
        }
        out << '\n';
    };
    ValueNumbering positionNumbers(vertexCount);
    writeVectorBlock("v ", vertices, transform, vertexCount, positionNumbers);
    const std::size_t normalCount = withNormals ? vertexCount : 0;
    ValueNumbering normalNumbers(normalCount);
    writeVectorBlock("vn ", normals, transform != nullptr ? &normalMatrix : nullptr, normalCount,
                     normalNumbers);

    ValueNumbering texCoordNumbers(withTexCoords ? vertexCount : 0);
    if (withTexCoords)
    {
        for (std::size_t k = 0; k < vertexCount; ++k)
        {
            const float* stored = &texCoords[2 * k];
            texCoordNumbers.number(makeKey(key, stored, 2), isNew);
            // v is stored flipped for OpenGL; the file keeps the OBJ convention.
            if (isNew)
                out << "vt " << stored[0] << ' ' << 1.0f - stored[1] << '\n';
        }
    }
    out << '\n';

    auto writeCorner = [&](std::uint32_t vertex) {
        out << ' ' << positionNumbers[vertex];
        if (withTexCoords)
            out << '/' << texCoordNumbers[vertex];
        if (withNormals)
            out << (withTexCoords ? "/" : "//") << normalNumbers[vertex];
    };

    for (const ObjGroup& group : model.groups)
    {
        out << "g " << std::string_view(group.name) << '\n';
        if (!group.materialName.empty())
            out << "usemtl " << std::string_view(group.materialName) << '\n';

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
            out << 'f';
            writeCorner(a);
            writeCorner(b);
            writeCorner(c);
            out << '\n';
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
    // Alpha is not written: the reader takes it from "d", which is not written either.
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
