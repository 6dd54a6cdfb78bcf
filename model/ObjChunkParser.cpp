// One chunk of an OBJ file parsed on its own: the three lists converted, the element lines
// reduced to what the merge needs.
#include "model/ObjChunkParser.h"

#include "math/Vector3.h"
#include "model/NumberParsing.h"
#include "model/Tokenizer.h"

#include <absl/hash/hash.h>
#include <algorithm>
#include <cmath>
#include <cstring>

InputFile::LineUse isLineUsed(std::string_view lineStart)
{
    using LineUse = InputFile::LineUse;
    switch (classifyLine(lineStart))
    {
    case LineKind::Ignored:
        return LineUse::Unused;
    case LineKind::Element:
        break;
    default:
        return LineUse::BlankRunsMeaningless;
    }
    const std::size_t first = lineStart.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return LineUse::Used;  // blanks so far: the keyword is still to come
    const std::size_t keywordEnd = lineStart.find(' ', first);
    const std::string_view keyword = lineStart.substr(first, keywordEnd - first);
    if (keywordEnd == std::string_view::npos)
    {
        // The keyword runs to the end of what was read: it may still become one of the
        // four only while it is a beginning of one.
        for (const std::string_view known : {"f", "g", "usemtl", "mtllib"})
            if (known.substr(0, keyword.size()) == keyword)
                return LineUse::Used;
        return LineUse::Unused;
    }
    if (keyword == "mtllib")
        return LineUse::Used;
    return keyword == "f" || keyword == "g" || keyword == "usemtl" ? LineUse::BlankRunsMeaningless
                                                                   : LineUse::Unused;
}

void normalizeFileNormal(float* xyz)
{
    Vector3 normal(xyz[0], xyz[1], xyz[2]);
    if (std::fpclassify(normal.dot(normal)) != FP_NORMAL)
    {
        const float largest =
            std::max(std::fabs(normal.x), std::max(std::fabs(normal.y), std::fabs(normal.z)));
        if (largest > 0.0f && std::isfinite(largest))
            normal = Vector3(normal.x / largest, normal.y / largest, normal.z / largest);
    }
    normal.normalize();
    xyz[0] = normal.x;
    xyz[1] = normal.y;
    xyz[2] = normal.z;
}

namespace
{

std::size_t hashOf(const ParsedReference& reference)
{
    // A canonical text is one-to-one with its numbers; any other is keyed by its text.
    const FaceReference& w = reference.written;
    return reference.canonical ? absl::HashOf(w.position, w.texCoord, w.normal)
                               : absl::HashOf(reference.text);
}

bool sameReference(const ParsedReference& a, const ParsedReference& b)
{
    if (a.canonical != b.canonical)
        return false;  // a canonical text never equals another one
    if (!a.canonical)
        return a.text == b.text;
    return a.written.position == b.written.position && a.written.texCoord == b.written.texCoord &&
           a.written.normal == b.written.normal;
}

}  // namespace

std::uint32_t ChunkReferenceNumbers::hashedNumberOfLast(PageArray<ParsedReference>& references)
{
    const std::uint32_t candidate = static_cast<std::uint32_t>(references.size() - 1);
    const ParsedReference& reference = references[candidate];
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hashOf(reference) & mask;; slot = (slot + 1) & mask)
    {
        std::uint32_t& stamp = slots[slot];
        if (stamp < base)
        {
            top = candidate + 1;
            stamp = static_cast<std::uint32_t>(base + candidate);
            return candidate;
        }
        const std::uint32_t number = static_cast<std::uint32_t>(stamp - base);
        if (sameReference(references[number], reference))
        {
            references.pop_back();
            return number;
        }
    }
}

void ChunkReferenceNumbers::placeHashed(std::uint32_t number,
                                        const PageArray<ParsedReference>& references)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = hashOf(references[number]) & mask;
    while (slots[slot] >= base)
        slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(base + number);
}

void ChunkReferenceNumbers::grow(const PageArray<ParsedReference>& references,
                                 std::uint32_t numbered)
{
    // Every record before the candidate is entered, also those given a number of their own
    // (a record found stands for its reference as well as any).
    std::size_t size = std::max<std::size_t>(std::size_t(1) << 13, 2 * slots.size());
    while (size < 2 * (std::size_t(numbered) + 1))
        size *= 2;
    // Empty tables: every stamp 0, below the first base. Without a limit until they are
    // made, so that running out of memory on the way leaves them to be made again.
    limit = 0;
    nearby.assign(size, NearbySlot());
    slots.assign(size, 0);
    top = numbered;
    room = size / 2;
    base = 1;
    setLimit();
    // In order of number, each where a lookup now looks for it first.
    const std::size_t mask = size - 1;
    for (std::uint32_t number = 0; number < numbered; ++number)
    {
        const ParsedReference& reference = references[number];
        const FaceReference& w = reference.written;
        bool placed = false;
        std::size_t slot = nearbySlotOf(w) & mask;
        for (std::size_t probe = 0; reference.canonical && !placed && probe < NEARBY_PROBES;
             ++probe, slot = (slot + 1) & mask)
        {
            if (nearby[slot].stamp < base)
            {
                nearby[slot] = NearbySlot{w, static_cast<std::uint32_t>(base + number)};
                placed = true;
            }
        }
        if (!placed)
            placeHashed(number, references);
    }
}

void ChunkReferenceNumbers::clear()
{
    // A chunk of unusually many distinct references (one long face line) leaves tables
    // that would stay with the thread: they are given back instead.
    constexpr std::size_t ORDINARY_SLOTS = std::size_t(1) << 18;
    if (slots.size() > ORDINARY_SLOTS)
    {
        PageArray<NearbySlot>().swap(nearby);
        PageArray<std::uint32_t>().swap(slots);
        room = 0;
    }
    // Every stamp given so far is below the new base; once stamps would run out, the next
    // lookup rebuilds the tables instead.
    base += top;
    top = 0;
    setLimit();
}

void ChunkReferenceNumbers::setLimit()
{
    const std::uint64_t stamps = base < NO_STAMP ? NO_STAMP - base : 0;
    limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, stamps));
}

ParsedChunk::ParsedChunk()
{
    // Twice a chunk of 256 KiB: an array of a chunk of faces that outgrew 64 KiB took every
    // parsing thread's first such chunk 3 to 11 ms instead of about 1, all at once on 8
    // threads, where the calling thread waited for them (0.93x the read of the 2M scans).
    constexpr std::size_t INITIAL_BYTES = std::size_t(512) << 10;
    const auto reserve = [](auto& array) { array.reserve(INITIAL_BYTES / sizeof(array[0])); };
    reserve(positions);
    reserve(normals);
    reserve(texCoords);
    reserve(corners);
    reserve(references);
    reserve(writtenCorners);
    reserve(elements);
}

void ParsedChunk::clear()
{
    positions.clear();
    colors.clear();
    normals.clear();
    texCoords.clear();
    corners.clear();
    references.clear();
    writtenCorners.clear();
    elements.clear();
    numbers.clear();
    indexCount = 0;
    checkedFaces = 0;
    namingElements = 0;
    lineCount = 0;
    bytes = 0;
    fault = FaceFault::None;
    faultLine = 0;
    faultText = std::string_view();
}

namespace
{

// The first COUNT fields after the keyword, as a space-delimited tokenizer hands them out
// and parseRealToken converts them; a missing field is 0, further fields are ignored.
// Returns where it stopped reading.
template <int COUNT> const char* readRealFields(std::string_view line, float (&out)[COUNT])
{
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end && *p != ' ')
        ++p;  // the keyword
    for (int i = 0; i < COUNT; ++i)
    {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
            out[i] = 0.0f;
        else
            p = parseRealToken(p, end, out[i]);
    }
    return p;
}

// Appended one by one: each append inline, where growing the array by three would call
// out of line to value-initialise them first.
template <int COUNT> void append(PageArray<float>& values, const float (&more)[COUNT])
{
    for (const float value : more)
        values.push_back(value);
}

// A "v" line: x, y, z as readRealFields reads them, then a colour when three more fields
// follow; a fourth alone (or a fifth) is a weight, ignored.
void readPositionLine(std::string_view line, ParsedChunk& chunk)
{
    float xyz[3];
    const char* p = readRealFields(line, xyz);
    append(chunk.positions, xyz);
    const char* const end = line.data() + line.size();
    while (p != end && *p == ' ')
        ++p;
    if (p == end)
    {
        // No colour, nearly every line of nearly every file.
        if (!chunk.colors.empty())
            append(chunk.colors, {1.0f, 1.0f, 1.0f});
        return;
    }
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    bool hasColor = true;
    for (int i = 0; hasColor && i < 3; ++i)
    {
        while (p != end && *p == ' ')
            ++p;
        hasColor = p != end;
        if (hasColor)
            p = parseRealToken(p, end, rgb[i]);
    }
    if (!hasColor)
    {
        if (!chunk.colors.empty())
            append(chunk.colors, {1.0f, 1.0f, 1.0f});
        return;
    }
    if (chunk.colors.empty())
        chunk.colors.assign(chunk.positions.size() - 3, 1.0f);
    append(chunk.colors, rgb);
}

// A face line longer than this is numbered in any case, so that a polygon of millions of
// corners costs four bytes per corner, not a record.
constexpr std::size_t LONG_FACE_BYTES = 4096;

// The references of a face line's arguments from p on, as written: a canonical one is read
// straight into its corner; any other is read into a record of its own at the end of
// references, which its corner names. Like the numbered reading, it leaves one record more
// at the end: the faulty reference's, or an empty one.
ReferenceStep readWrittenCorners(const char* p, const char* end, ParsedChunk& chunk)
{
    for (;;)
    {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
        {
            chunk.references.emplace_back();
            return ReferenceStep::End;
        }
        const char* const start = p;
        FaceReference& written = chunk.writtenCorners.emplace_back();
        if (faceReferenceDetail::readCanonicalReference(p, end, written) &&
            (p == end || *p == ' '))
            continue;
        ParsedReference& reference = chunk.references.emplace_back();
        const ReferenceStep step = faceReferenceDetail::readSpelledReference(start, end, reference);
        if (step != ReferenceStep::Reference)
        {
            chunk.writtenCorners.pop_back();
            return step;
        }
        p = reference.text.data() + reference.text.size();
        written = FaceReference{0, static_cast<int>(chunk.references.size() - 1), 0};
    }
}

// The same, numbered as one: a canonical reference is read into registers alone and gets a
// record only when it is new, every other spelling is read into a record, which is dropped
// again when it was seen before. Ends, as the other, with a record last (the faulty
// reference's, or an empty one). Never inlined, so that this loop has the compiler's
// inlining budget to itself: merged into its caller with the other, the appends to the
// arrays had become calls.
OBJ_NEVER_INLINE ReferenceStep readNumberedCorners(const char* p, const char* end,
                                                   ParsedChunk& chunk)
{
    for (;;)
    {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
        {
            chunk.references.emplace_back();
            return ReferenceStep::End;
        }
        const char* const start = p;
        FaceReference written;
        std::uint32_t number;
        if (readCanonicalToken(p, end, written))
        {
            number = chunk.numbers.numberOf(
                chunk.references, written,
                std::string_view(start, static_cast<std::size_t>(p - start)));
        }
        else
        {
            ParsedReference& reference = chunk.references.emplace_back();
            const ReferenceStep step =
                faceReferenceDetail::readSpelledReference(start, end, reference);
            if (step != ReferenceStep::Reference)
                return step;
            p = reference.text.data() + reference.text.size();
            number = chunk.numbers.numberOfLast(chunk.references);
        }
        // One append for both: two of them, the compiler made a call of each.
        chunk.corners.push_back(number);
    }
}

// The references of an "f" line's arguments (blanks before them skipped).
void parseFaceLine(std::string_view arguments, std::size_t lineNumber, ParsedChunk& chunk)
{
    const bool asWritten = !chunk.numberEveryFace && arguments.size() <= LONG_FACE_BYTES;
    const std::size_t first = asWritten ? chunk.writtenCorners.size() : chunk.corners.size();
    const char* const p = arguments.data();
    const char* const end = p + arguments.size();
    const ReferenceStep step =
        asWritten ? readWrittenCorners(p, end, chunk) : readNumberedCorners(p, end, chunk);
    const bool faulty = step != ReferenceStep::End;
    if (faulty)
    {
        chunk.fault = step == ReferenceStep::Invalid ? FaceFault::InvalidReference
                                                     : FaceFault::IndexOutOfRange;
        chunk.faultLine = lineNumber;
        chunk.faultText = chunk.references.back().text;
    }
    chunk.references.pop_back();
    const std::size_t count =
        (asWritten ? chunk.writtenCorners.size() : chunk.corners.size()) - first;
    if (count == 0)
        return;
    // Fewer than three references make no triangle: the line is skipped, once its
    // references are checked as every face's are. Built where it is kept: one assembled on
    // the stack and copied in whole waits on store-to-load forwarding.
    ChunkElement& element = chunk.elements.emplace_back();
    element.kind = !faulty && count >= 3 ? ChunkElement::Kind::Face : ChunkElement::Kind::FaceCheck;
    element.asWritten = asWritten;
    element.first = static_cast<std::uint32_t>(first);
    element.count = static_cast<std::uint32_t>(count);
    element.line = lineNumber;
    if (element.kind == ChunkElement::Kind::Face)
        chunk.indexCount += 3 * (count - 2);
    else if (!faulty)
        ++chunk.checkedFaces;
}

// The element line's keyword and what follows it, as a space-delimited tokenizer reads
// them; nothing for keywords the reader does not act on.
void parseElementLine(std::string_view line, std::size_t lineNumber, ParsedChunk& chunk)
{
    if (line[0] == 'f' && line[1] == ' ')
    {
        // An unindented face line, nearly every element line of a file.
        std::size_t at = 2;
        while (at < line.size() && line[at] == ' ')
            ++at;
        parseFaceLine(line.substr(at), lineNumber, chunk);
        return;
    }
    ViewTokenizer tokens(line, " ");
    const std::string_view keyword = tokens.next();
    if (keyword == "f")
    {
        parseFaceLine(tokens.rest(), lineNumber, chunk);
        return;
    }
    ChunkElement::Kind kind;
    std::string_view text;
    if (keyword == "g")
    {
        kind = ChunkElement::Kind::Group;
        text = tokens.next();
    }
    else if (keyword == "usemtl")
    {
        kind = ChunkElement::Kind::UseMaterial;
        text = tokens.next();
    }
    else if (keyword == "mtllib")
    {
        kind = ChunkElement::Kind::MaterialLibrary;
        text = tokens.rest();
    }
    else
    {
        return;
    }
    ChunkElement& element = chunk.elements.emplace_back();
    element.kind = kind;
    element.line = lineNumber;
    element.text = text;
    ++chunk.namingElements;
}

}  // namespace

void parseChunk(std::string_view text, ParsedChunk& chunk)
{
    chunk.clear();
    // A line ends at "\n"; a "\r" directly before it is not part of the line, a lone "\r"
    // is.
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t lineNumber = 0;
    while (p < end)
    {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = lineFeed != nullptr ? lineFeed : end;
        const char* textEnd = lineEnd;
        if (lineFeed != nullptr && textEnd > p && textEnd[-1] == '\r')
            --textEnd;
        const std::string_view line(p, static_cast<std::size_t>(textEnd - p));
        p = lineFeed != nullptr ? lineFeed + 1 : end;
        ++lineNumber;
        switch (classifyLine(line))
        {
        case LineKind::Position:
            readPositionLine(line, chunk);
            break;
        case LineKind::Normal:
        {
            float xyz[3];
            readRealFields(line, xyz);
            normalizeFileNormal(xyz);
            append(chunk.normals, xyz);
            break;
        }
        case LineKind::TexCoord:
        {
            float uv[2];
            readRealFields(line, uv);
            uv[1] = 1.0f - uv[1];  // OpenGL's texture origin is the lower left
            append(chunk.texCoords, uv);
            break;
        }
        case LineKind::Element:
            // After a fault only the lists go on: their lengths decide whether the
            // references before it name entries.
            if (chunk.fault == FaceFault::None)
                parseElementLine(line, lineNumber, chunk);
            break;
        case LineKind::Ignored:
            break;
        }
    }
    chunk.lineCount = lineNumber;
    chunk.bytes = text.size();
}
