// ObjModel::read and its steps: the OBJ dialect, vertex sharing by reference text, fan
// triangulation, and the normal of vertices that come without one.
// Faults in face references either end the face (a reference that does not begin with a
// number, as an inline "# comment" does) or reject the file with a message naming the file,
// the line and the reference; shorter faces than triangles are skipped. A vertex whose
// normal is missing or unusable (a zero-length "vn") gets the normal of the triangle it was
// created in, and when some vertices have texture coordinates, those without get (0, 0).
#include "model/Digits.h"
#include "model/InputFile.h"
#include "model/NumberParsing.h"
#include "model/ObjModel.h"
#include "model/Tokenizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

static_assert(sizeof(Vector3) == 3 * sizeof(float) && alignof(Vector3) == alignof(float),
              "a Vector3 is three consecutive floats");

// Numbers are read a word at a time from the file's chunks.
static_assert(READ_PADDING <= InputFile::PADDING, "chunks must be padded for word reads");

namespace
{

enum class LineKind
{
    Ignored,
    Position,
    Normal,
    TexCoord,
    Element,
};

// A line is sorted by its first two characters before anything else of it is looked at:
// an indented "v" line is an element line with an unknown keyword, a "v" followed by a
// tab or any letter but n and t is ignored.
LineKind classifyLine(std::string_view line)
{
    if (line.size() < 2 || line[0] == '#')
        return LineKind::Ignored;
    if (line[0] != 'v')
        return LineKind::Element;
    switch (line[1])
    {
    case ' ':
        return LineKind::Position;
    case 'n':
        return LineKind::Normal;
    case 't':
        return LineKind::TexCoord;
    default:
        return LineKind::Ignored;
    }
}

// InputFile's line filter: whether a line that begins so may be needed. Lines of the three
// lists are, and element lines whose keyword the reader acts on; everything else (comments,
// unknown keywords, text that is no OBJ at all) is skipped unread.
bool isLineUsed(std::string_view lineStart)
{
    switch (classifyLine(lineStart))
    {
    case LineKind::Ignored:
        return false;
    case LineKind::Element:
        break;
    default:
        return true;
    }
    const std::size_t first = lineStart.find_first_not_of(' ');
    const std::size_t keywordEnd = lineStart.find(' ', first);
    if (first == std::string_view::npos || keywordEnd == std::string_view::npos)
        return false;  // a keyword longer than the buffer is none of the four
    const std::string_view keyword = lineStart.substr(first, keywordEnd - first);
    return keyword == "f" || keyword == "g" || keyword == "usemtl" || keyword == "mtllib";
}

// Calls onLine(text, next) for every line of a chunk, next pointing past its line feed. A
// line ends at "\n"; a "\r" directly before it is not part of the line, a lone "\r" is.
template <typename OnLine> void forEachLine(std::string_view chunk, OnLine&& onLine)
{
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end)
    {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = lineFeed != nullptr ? lineFeed : end;
        const char* textEnd = lineEnd;
        if (lineFeed != nullptr && textEnd > p && textEnd[-1] == '\r')
            --textEnd;
        const char* next = lineFeed != nullptr ? lineFeed + 1 : end;
        onLine(std::string_view(p, static_cast<std::size_t>(textEnd - p)), next);
        p = next;
    }
}

// A run of the file that holds element lines and no position, normal or texture-coordinate
// line (unless runs had to be merged), so that the second pass reads only these bytes.
struct ElementRange
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::size_t firstLine = 0;  // 1-based number of the line at begin
};

// A file that alternates lists and faces line by line would need a range per line; past
// this many, a new run is merged into the last one, gap and all: the second pass sorts the
// lines again and ignores the others.
constexpr std::size_t MAX_ELEMENT_RANGES = 1024;

struct LineBatch
{
    std::vector<std::string_view> positions;
    std::vector<std::string_view> normals;
    std::vector<std::string_view> texCoords;
    std::vector<NumberedLine> elements;
};

// A face line's triangles and references, to reserve the output before the second pass: the
// words after the keyword up to the first that cannot begin a number, where the face ends.
// Never more than the line can hold, so that a line of blanks or of comments reserves
// nothing; a little too much costs address space only (untouched pages are never resident).
void countFace(std::string_view line, std::size_t& triangleCount, std::size_t& referenceCount)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i + 1 >= line.size() || line[i] != 'f' || line[i + 1] != ' ')
        return;
    std::size_t words = 0;
    for (i += 2; i < line.size();)
    {
        if (line[i] == ' ')
        {
            ++i;
            continue;
        }
        const char c = line[i];
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+'))
            break;
        ++words;
        while (i < line.size() && line[i] != ' ')
            ++i;
    }
    if (words >= 3)
    {
        triangleCount += words - 2;
        referenceCount += words;
    }
}

// The first count fields after the keyword, as a space-delimited tokenizer hands them out
// and parseReal converts them; a missing field is 0, further fields are ignored.
void readRealFields(std::string_view line, float* values, int count)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && *p != ' ')
        ++p;  // the keyword
    for (int i = 0; i < count; ++i)
    {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
            values[i] = 0.0f;
        else
            p = parseRealToken(p, end, values[i]);
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as the canonical spelling writes it: an optional '-', no leading zero, at most
// the digits of a 32-bit int. Advances p past it. The text is followed by at least
// READ_PADDING readable bytes (the file's chunks are), so up to 8 digits are one word.
// Inlined by force: three calls per reference, millions of references.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
readCanonicalNumber(const char*& p, const char* end, int& value)
{
    bool negative = false;
    if (p != end && *p == '-')
    {
        negative = true;
        ++p;
    }
    if (p == end || *p < '1' || *p > '9')
        return false;
    const std::uint64_t word = loadDigitWord(p);
    unsigned digits = leadingDigitCount(word);
    if (digits > static_cast<unsigned>(end - p))
        digits = static_cast<unsigned>(end - p);
    long long magnitude = 0;
    if (digits < 8)
    {
        magnitude = leadingDigitsValue(word, digits);
        p += digits;
    }
    else
    {
        digits = 0;
        for (; p != end && isDigit(*p); ++p)
        {
            if (++digits > 10)
                return false;
            magnitude = magnitude * 10 + (*p - '0');
        }
        if (magnitude > INT_MAX)
            return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// "p", "p/t", "p//n" or "p/t/n" with canonical numbers, read from p on; p is left at the
// first character that is not part of it, so the reference is canonical exactly when that
// character ends the token.
bool readCanonicalReference(const char*& p, const char* end, FaceReference& reference)
{
    if (!readCanonicalNumber(p, end, reference.position))
        return false;
    if (p == end || *p != '/')
        return true;
    ++p;
    if (p != end && *p == '/')
    {
        ++p;
        return readCanonicalNumber(p, end, reference.normal);
    }
    if (!readCanonicalNumber(p, end, reference.texCoord))
        return false;
    if (p == end || *p != '/')
        return true;
    ++p;
    return readCanonicalNumber(p, end, reference.normal);
}

enum class ReferenceRead
{
    Ok,
    EndOfFace,   // the first field is not a number: an inline comment or other text
    Invalid,     // a later field is not a number, or there are more than three fields
    OutOfRange,  // a number outside the 32-bit range, or 0
};

ReferenceRead readFieldIndex(std::string_view field, int& value)
{
    switch (parseIndex(field, value))
    {
    case IndexParse::Ok:
        // 0 names no entry, and it would read as an absent field here.
        return value == 0 ? ReferenceRead::OutOfRange : ReferenceRead::Ok;
    case IndexParse::NotANumber:
        return ReferenceRead::Invalid;
    case IndexParse::OutOfRange:
        break;
    }
    return ReferenceRead::OutOfRange;
}

// The form and numbers of a reference that is not spelled canonically, read as splitting at
// "/" reads them: empty fields vanish, two fields are a texture coordinate unless the text
// holds "//".
ReferenceRead readReference(std::string_view text, FaceReference& reference)
{
    reference = FaceReference();
    ViewTokenizer parts(text, "/");
    std::string_view fields[4];
    int fieldCount = 0;
    for (std::string_view field = parts.next(); !field.empty() && fieldCount < 4;
         field = parts.next())
        fields[fieldCount++] = field;
    if (fieldCount == 0)
        return ReferenceRead::EndOfFace;
    int value = 0;
    const IndexParse first = parseIndex(fields[0], value);
    if (first == IndexParse::NotANumber)
        return ReferenceRead::EndOfFace;
    if (first == IndexParse::OutOfRange || value == 0)
        return ReferenceRead::OutOfRange;
    reference.position = value;
    if (fieldCount > 3)
        return ReferenceRead::Invalid;

    ReferenceRead result = ReferenceRead::Ok;
    if (fieldCount == 2)
    {
        result = readFieldIndex(fields[1], value);
        if (text.find("//") != std::string_view::npos)
            reference.normal = value;
        else
            reference.texCoord = value;
    }
    else if (fieldCount == 3)
    {
        result = readFieldIndex(fields[1], reference.texCoord);
        if (result == ReferenceRead::Ok)
            result = readFieldIndex(fields[2], reference.normal);
    }
    return result;
}

// 1-based k is entry k - 1, -k the k-th from the end; anything else names no entry.
bool resolveIndex(int written, std::size_t count, std::uint32_t& index)
{
    if (written > 0 && static_cast<std::size_t>(written) <= count)
    {
        index = static_cast<std::uint32_t>(written - 1);
        return true;
    }
    const long long back = -static_cast<long long>(written);
    if (written < 0 && static_cast<unsigned long long>(back) <= count)
    {
        index = static_cast<std::uint32_t>(count - static_cast<std::size_t>(back));
        return true;
    }
    return false;
}

// "vn" lines need not be unit length, and lighting assumes they are. Where the squared length
// overflows or underflows (1e30 or 1e-30 components), the vector is first divided by its
// largest component, so that it still gets its direction; every other vector is normalised
// exactly as Vector3 does it. A vector that has no direction (zero, or NaN) becomes NaN,
// which the face step treats as missing.
Vector3 normalizeFileNormal(const float* xyz)
{
    Vector3 normal(xyz[0], xyz[1], xyz[2]);
    if (std::fpclassify(normal.dot(normal)) != FP_NORMAL)
    {
        const float largest =
            std::max(std::fabs(normal.x), std::max(std::fabs(normal.y), std::fabs(normal.z)));
        if (largest > 0.0f && std::isfinite(largest))
            normal = Vector3(normal.x / largest, normal.y / largest, normal.z / largest);
    }
    return normal.normalize();
}

bool isFinite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

bool ObjModel::read(const char* path)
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
        file.setLineFilter(isLineUsed);
        ObjModel model;
        model.directory = directory;
        model.fileName = fileName;
        model.errorMessage = errorMessage;  // so that a missing MTL library's message shows
        std::vector<FileIdentity> libraries;
        model.librariesRead = &libraries;
        if (!model.readFile(file))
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

bool ObjModel::readFile(InputFile& file)
{
    LineBatch batch;
    std::string_view chunk;
    const auto failedToRead = [this] {
        errorMessage = "Failed to read a OBJ file: " + directory + fileName;
        return false;
    };

    // First pass: positions, normals and texture coordinates, the face counts, and where
    // the element lines are.
    std::size_t triangleCount = 0;
    std::size_t referenceCount = 0;
    std::vector<ElementRange> ranges;
    bool rangeOpen = false;  // the last line was an element line, or ignored after one
    std::size_t lineNumber = 0;
    for (;;)
    {
        if (!file.nextChunk(chunk))
            return failedToRead();
        if (chunk.empty())
            break;
        const std::uint64_t chunkOffset = file.chunkOffset();
        const auto offsetOf = [&](const char* p) {
            return chunkOffset + static_cast<std::uint64_t>(p - chunk.data());
        };
        batch.positions.clear();
        batch.normals.clear();
        batch.texCoords.clear();
        forEachLine(chunk, [&](std::string_view line, const char* next) {
            ++lineNumber;
            switch (classifyLine(line))
            {
            case LineKind::Position:
                batch.positions.push_back(line);
                rangeOpen = false;
                break;
            case LineKind::Normal:
                batch.normals.push_back(line);
                rangeOpen = false;
                break;
            case LineKind::TexCoord:
                batch.texCoords.push_back(line);
                rangeOpen = false;
                break;
            case LineKind::Element:
                countFace(line, triangleCount, referenceCount);
                if (rangeOpen || ranges.size() == MAX_ELEMENT_RANGES)
                    ranges.back().end = offsetOf(next);
                else
                    ranges.push_back(
                        ElementRange{offsetOf(line.data()), offsetOf(next), lineNumber});
                rangeOpen = true;
                break;
            case LineKind::Ignored:
                if (rangeOpen)
                    ranges.back().end = offsetOf(next);
                break;
            }
        });
        parseVertexLines(batch.positions);
        parseNormalLines(batch.normals);
        parseTexCoordLines(batch.texCoords);
    }
    std::vector<std::string_view>().swap(batch.positions);
    std::vector<std::string_view>().swap(batch.normals);
    std::vector<std::string_view>().swap(batch.texCoords);

    // Second pass: the element lines in file order.
    beginElementLines(triangleCount, referenceCount);
    for (const ElementRange& range : ranges)
    {
        if (!file.seekRange(range.begin, range.end))
            return failedToRead();
        lineNumber = range.firstLine - 1;
        for (;;)
        {
            if (!file.nextChunk(chunk))
                return failedToRead();
            if (chunk.empty())
                break;
            batch.elements.clear();
            forEachLine(chunk, [&](std::string_view line, const char*) {
                ++lineNumber;
                if (classifyLine(line) == LineKind::Element)
                    batch.elements.push_back(NumberedLine{line, lineNumber});
            });
            if (!parseElementLines(batch.elements))
                return false;
        }
    }
    endElementLines();
    completeWaitingNormals();

    std::vector<float>().swap(fileVertices);
    std::vector<float>().swap(fileNormals);
    std::vector<float>().swap(fileTexCoords);
    vertexTokenMap.clear();
    faceScratch.clear();
    computeBoundingBox();
    return true;
}

namespace
{

// Room for count more floats, growing geometrically: the lists' lengths are known only
// once the first pass is over.
void reserveMore(std::vector<float>& array, std::size_t count)
{
    if (array.size() + count <= array.capacity())
        return;
    array.reserve(std::max(2 * array.capacity(), array.size() + count));
}

}  // namespace

void ObjModel::parseVertexLines(const std::vector<std::string_view>& lines)
{
    reserveMore(fileVertices, 3 * lines.size());
    for (const std::string_view line : lines)
    {
        float xyz[3];
        readRealFields(line, xyz, 3);
        fileVertices.push_back(xyz[0]);
        fileVertices.push_back(xyz[1]);
        fileVertices.push_back(xyz[2]);
    }
}

void ObjModel::parseNormalLines(const std::vector<std::string_view>& lines)
{
    reserveMore(fileNormals, 3 * lines.size());
    for (const std::string_view line : lines)
    {
        float xyz[3];
        readRealFields(line, xyz, 3);
        const Vector3 normal = normalizeFileNormal(xyz);
        fileNormals.push_back(normal.x);
        fileNormals.push_back(normal.y);
        fileNormals.push_back(normal.z);
    }
}

void ObjModel::parseTexCoordLines(const std::vector<std::string_view>& lines)
{
    reserveMore(fileTexCoords, 2 * lines.size());
    for (const std::string_view line : lines)
    {
        float uv[2];
        readRealFields(line, uv, 2);
        fileTexCoords.push_back(uv[0]);
        fileTexCoords.push_back(1.0f - uv[1]);  // OpenGL's texture origin is the lower left
    }
}

void ObjModel::beginElementLines(std::size_t triangleCount, std::size_t referenceCount)
{
    currentGroupIndex = -1;
    currentMaterialIndex = -1;
    materialAssigned = false;
    interleavedStride = 0;
    groups.clear();
    materials.clear();
    vertexTokenMap.clear();
    faceScratch.clear();

    // Unique vertices are at most the references, and usually about as many as the larger
    // of the position and texture-coordinate lists.
    const std::size_t positionCount = fileVertices.size() / 3;
    const std::size_t texCoordCount = fileTexCoords.size() / 2;
    const std::size_t vertexGuess =
        std::min(referenceCount, std::max(positionCount, texCoordCount));
    indices.reserve(3 * triangleCount);
    faceNormals.reserve(triangleCount);
    vertices.reserve(3 * vertexGuess);
    normals.reserve(3 * vertexGuess);
    if (texCoordCount > 0)
        texCoords.reserve(2 * vertexGuess);
    vertexTokenMap.prepare(positionCount, vertexGuess);
}

bool ObjModel::parseElementLines(const std::vector<NumberedLine>& lines)
{
    for (const NumberedLine& line : lines)
    {
        ViewTokenizer tokens(line.text, " ");
        const std::string_view keyword = tokens.next();
        if (keyword == "f")
        {
            if (!collectFaceReferences(tokens.rest(), line.number))
                return false;
            // Fewer than three references make no triangle; the line is skipped whole,
            // as if it were not there.
            if (faceScratch.references.size() < 3)
                continue;
            if (currentGroupIndex == -1)
            {
                addGroup("ObjModel_default_group");
                if (currentMaterialIndex >= 0)
                {
                    groups[static_cast<std::size_t>(currentGroupIndex)].materialName =
                        materials[static_cast<std::size_t>(currentMaterialIndex)].name;
                    materialAssigned = true;
                }
            }
            if (!parseFace(line.number))
                return false;
        }
        else if (keyword == "g")
        {
            addGroup(std::string(tokens.next()));
            if (currentMaterialIndex >= 0 && !materialAssigned)
            {
                groups[static_cast<std::size_t>(currentGroupIndex)].materialName =
                    materials[static_cast<std::size_t>(currentMaterialIndex)].name;
                materialAssigned = true;
            }
        }
        else if (keyword == "mtllib")
        {
            readMtl(std::string(tokens.rest()));  // a missing library leaves its message
            currentMaterialIndex = -1;
        }
        else if (keyword == "usemtl")
        {
            const std::string name(tokens.next());
            // findMaterial's answer, from an index of the materials read so far.
            for (; faceScratch.materialsIndexed < materials.size(); ++faceScratch.materialsIndexed)
                faceScratch.materialByName.try_emplace(
                    materials[faceScratch.materialsIndexed].name,
                    static_cast<int>(faceScratch.materialsIndexed));
            const auto found = faceScratch.materialByName.find(name);
            currentMaterialIndex = found == faceScratch.materialByName.end() ? -1 : found->second;
            materialAssigned = false;
            if (currentMaterialIndex >= 0 && currentGroupIndex >= 0)
            {
                ObjGroup& group = groups[static_cast<std::size_t>(currentGroupIndex)];
                if (group.materialName.empty())
                {
                    group.materialName = name;
                    materialAssigned = true;
                }
                else if (group.materialName != name)
                {
                    // A second material inside a group splits it; the new part is named
                    // after its material.
                    addGroup(name);
                    groups.back().materialName = name;
                }
            }
        }
    }
    completeFaceNormals();
    return true;
}

void ObjModel::endElementLines()
{
    if (currentGroupIndex >= 0)
    {
        ObjGroup& group = groups[static_cast<std::size_t>(currentGroupIndex)];
        group.indexCount = static_cast<int>(indices.size()) - group.indexOffset;
    }
    std::vector<ObjGroup> kept;
    kept.reserve(groups.size());
    for (ObjGroup& group : groups)
        if (group.indexCount != 0)
            kept.push_back(std::move(group));
    groups = std::move(kept);
    vertexTokenMap.clear();
}

bool ObjModel::collectFaceReferences(std::string_view arguments, std::size_t lineNumber)
{
    std::vector<ResolvedReference>& references = faceScratch.references;
    references.clear();
    const std::size_t positionCount = fileVertices.size() / 3;
    const std::size_t texCoordCount = fileTexCoords.size() / 2;
    const std::size_t normalCount = fileNormals.size() / 3;

    // The references are split at spaces and read in one walk: a canonical spelling is read
    // as it is scanned, and only other spellings are cut out and read field by field.
    const char* p = arguments.data();
    const char* const end = p + arguments.size();
    for (;;)
    {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
            break;
        const char* const start = p;
        // Built in place: a copy assembled field by field on the stack and then moved in
        // whole waits on store-to-load forwarding.
        ResolvedReference& reference = references.emplace_back();
        reference.canonical =
            readCanonicalReference(p, end, reference.written) && (p == end || *p == ' ');
        ReferenceRead result = ReferenceRead::Ok;
        if (!reference.canonical)
        {
            while (p != end && *p != ' ')
                ++p;
        }
        const std::string_view text(start, static_cast<std::size_t>(p - start));
        reference.text = text;
        if (!reference.canonical)
            result = readReference(text, reference.written);
        if (result == ReferenceRead::EndOfFace)
        {
            references.pop_back();
            break;
        }
        if (result == ReferenceRead::Invalid)
        {
            errorMessage = readError("Invalid face reference", lineNumber, text);
            return false;
        }
        const FaceReference& written = reference.written;
        if (result == ReferenceRead::OutOfRange ||
            !resolveIndex(written.position, positionCount, reference.position) ||
            (written.texCoord != 0 &&
             !resolveIndex(written.texCoord, texCoordCount, reference.texCoord)) ||
            (written.normal != 0 && !resolveIndex(written.normal, normalCount, reference.normal)))
        {
            errorMessage = readError("Face index out of range", lineNumber, text);
            return false;
        }
    }
    return true;
}

bool ObjModel::parseFace(std::size_t lineNumber)
{
    const std::vector<ResolvedReference>& references = faceScratch.references;
    std::vector<std::uint32_t>& corners = faceScratch.corners;
    std::vector<std::uint32_t>& pending = faceScratch.pendingNormals;
    const std::size_t referenceCount = references.size();

    // Group offsets and counts are ints.
    if (indices.size() + 3 * (referenceCount - 2) > static_cast<std::size_t>(INT_MAX))
    {
        errorMessage = readError("Too many triangles", lineNumber, references[0].text);
        return false;
    }

    // Each reference is looked up once, in order; the fan reuses its corners. Vertices are
    // thus created in the same order as by looking up every corner of every triangle, and
    // the one at position i is created in triangle max(0, i - 2).
    corners.clear();
    const std::uint32_t firstTriangle = static_cast<std::uint32_t>(indices.size() / 3);
    for (std::size_t i = 0; i < referenceCount; ++i)
    {
        const ResolvedReference& reference = references[i];
        const std::uint32_t newVertex = static_cast<std::uint32_t>(vertices.size() / 3);
        const std::uint32_t vertex =
            reference.canonical ? vertexTokenMap.findOrInsert(reference.written, newVertex)
                                : vertexTokenMap.findOrInsertText(reference.text, newVertex);
        corners.push_back(vertex);
        if (vertex != newVertex)
            continue;

        const float* position = &fileVertices[3 * std::size_t(reference.position)];
        vertices.push_back(position[0]);
        vertices.push_back(position[1]);
        vertices.push_back(position[2]);

        const float* normal = reference.written.normal != 0
                                  ? &fileNormals[3 * std::size_t(reference.normal)]
                                  : nullptr;
        if (normal != nullptr && isFinite(normal))
        {
            normals.push_back(normal[0]);
            normals.push_back(normal[1]);
            normals.push_back(normal[2]);
        }
        else
        {
            // Filled with the normal of the triangle the vertex is created in.
            normals.push_back(0.0f);
            normals.push_back(0.0f);
            normals.push_back(0.0f);
            pending.push_back(vertex);
            pending.push_back(firstTriangle + static_cast<std::uint32_t>(i < 2 ? 0 : i - 2));
        }

        if (reference.written.texCoord != 0)
        {
            if (!faceScratch.anyTexCoord)
            {
                // The first texture coordinate of the file: the vertices before it get
                // (0, 0), stored flipped, so that every vertex has one.
                faceScratch.anyTexCoord = true;
                for (std::uint32_t k = 0; k < vertex; ++k)
                {
                    texCoords.push_back(0.0f);
                    texCoords.push_back(1.0f);
                }
            }
            const float* uv = &fileTexCoords[2 * std::size_t(reference.texCoord)];
            texCoords.push_back(uv[0]);
            texCoords.push_back(uv[1]);
        }
        else if (faceScratch.anyTexCoord)
        {
            texCoords.push_back(0.0f);
            texCoords.push_back(1.0f);
        }
    }

    triangulateFan(corners);
    indices.insert(indices.end(), corners.begin(), corners.end());
    return true;
}

void ObjModel::completeFaceNormals()
{
    // The corners are handed over where they lie in vertices, three floats as a Vector3 is
    // laid out: copies built on the stack right before each call made it wait on
    // store-to-load forwarding. Done for a whole batch of faces in one loop, whose
    // iterations do not wait on each other's square roots and divisions.
    const Vector3* positions = reinterpret_cast<const Vector3*>(vertices.data());
    const std::size_t triangleCount = indices.size() / 3;
    const std::size_t firstBatchTriangle = faceNormals.size();
    for (std::size_t t = firstBatchTriangle; t < triangleCount; ++t)
        faceNormals.push_back(computeFaceNormal(positions[indices[3 * t]],
                                                positions[indices[3 * t + 1]],
                                                positions[indices[3 * t + 2]]));
    std::vector<std::uint32_t>& pending = faceScratch.pendingNormals;
    std::vector<std::uint32_t>& waiting = faceScratch.waitingNormals;
    std::size_t scanFrom = pending.empty() ? triangleCount : pending[1];
    if (faceScratch.waitingCount > 0)
        scanFrom = firstBatchTriangle;
    for (std::size_t k = 0; k < pending.size(); k += 2)
    {
        const Vector3& faceNormal = faceNormals[pending[k + 1]];
        float* normal = &normals[3 * std::size_t(pending[k])];
        if (isFinite(&faceNormal.x))
        {
            normal[0] = faceNormal.x;
            normal[1] = faceNormal.y;
            normal[2] = faceNormal.z;
            continue;
        }
        // Created in a triangle without a direction (zero area): the vertex waits for the
        // first later triangle that uses it and has one, marked by a NaN normal meanwhile.
        normal[0] = normal[1] = normal[2] = NAN;
        waiting.push_back(pending[k]);
        ++faceScratch.waitingCount;
    }
    pending.clear();
    if (faceScratch.waitingCount == 0)
        return;
    for (std::size_t t = scanFrom; t < triangleCount && faceScratch.waitingCount > 0; ++t)
    {
        const Vector3& faceNormal = faceNormals[t];
        if (!isFinite(&faceNormal.x))
            continue;
        for (int corner = 0; corner < 3; ++corner)
        {
            float* normal = &normals[3 * std::size_t(indices[3 * t + corner])];
            if (std::isnan(normal[0]))
            {
                normal[0] = faceNormal.x;
                normal[1] = faceNormal.y;
                normal[2] = faceNormal.z;
                --faceScratch.waitingCount;
            }
        }
    }
}

void ObjModel::completeWaitingNormals()
{
    // A vertex no triangle with a direction ever used still needs a unit normal.
    for (const std::uint32_t vertex : faceScratch.waitingNormals)
    {
        float* normal = &normals[3 * std::size_t(vertex)];
        if (std::isnan(normal[0]))
        {
            normal[0] = 0.0f;
            normal[1] = 0.0f;
            normal[2] = 1.0f;
        }
    }
}

void ObjModel::triangulateFan(std::vector<std::uint32_t>& corners)
{
    // r0 .. r(m-1) becomes r0 r1 r2, then r(i-1) r(i) r0 for i = 3 .. m-1.
    const std::size_t count = corners.size();
    if (count <= 3)
        return;
    const std::uint32_t first = corners[0];
    corners.resize(3 * (count - 2));
    // Backwards and in place: triangle j >= 1 reads corners j + 1 and j + 2 and writes the
    // slots from 3j on, beyond every corner a triangle before it still has to read.
    for (std::size_t j = count - 2; j-- > 1;)
    {
        const std::uint32_t a = corners[j + 1];
        const std::uint32_t b = corners[j + 2];
        corners[3 * j] = a;
        corners[3 * j + 1] = b;
        corners[3 * j + 2] = first;
    }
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

std::string ObjModel::readError(std::string_view what, std::size_t lineNumber,
                                std::string_view text) const
{
    // A message names the fault; it need not carry a megabyte of a broken line with it.
    constexpr std::size_t SHOWN = 80;
    std::string message(what);
    message += " in ";
    message += fileName;
    message += " line ";
    message += std::to_string(lineNumber);
    message += ": ";
    message.append(text.substr(0, SHOWN));
    if (text.size() > SHOWN)
        message += "...";
    return message;
}
