// The parallel step of the reader: one chunk of whole lines, parsed on its own. Positions,
// normals and texture coordinates become floats where they are found; of the element lines
// only what the merge in file order needs is kept (the references of each face, numbered
// by the chunk, group and material names, library names), with line numbers counted from
// the chunk's start. Nothing here depends on another chunk, so any split of a file into
// chunks at line ends gives the same lines, parsed the same way.
#pragma once

#include "model/FaceReferences.h"
#include "model/ForceInline.h"
#include "model/InputFile.h"
#include "model/PageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How the dialect sorts a line, by its first two characters before anything else of it is
// looked at: an indented "v" line is an element line with an unknown keyword, a "v"
// followed by a tab or any letter but n and t is ignored.
enum class LineKind
{
    Ignored,
    Position,
    Normal,
    TexCoord,
    Element,
};
// Inlined by force: it runs once per line.
OBJ_FORCE_INLINE LineKind classifyLine(std::string_view line)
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

// Whether a line that begins so may be needed (InputFile's line filter): lines of the three
// lists are, and element lines whose keyword the reader acts on; everything else
// (comments, unknown keywords, text that is no OBJ at all) may be skipped unread. Runs of
// spaces mean one space in all of them but "mtllib", whose name is the rest of the line.
InputFile::LineUse isLineUsed(std::string_view lineStart);

// An element line the merge acts on.
struct ChunkElement
{
    enum class Kind : std::uint8_t
    {
        Face,             // three or more references: corners[first, first + count)
        FaceCheck,        // references only to check: a face of fewer than three, or the
                          // ones before a fault; they create nothing
        Group,            // text: the name
        UseMaterial,      // text: the name
        MaterialLibrary,  // text: the rest of the line
    };
    Kind kind = Kind::Face;
    // A face's references are writtenCorners[first, first + count) rather than numbered
    // corners (ParsedChunk).
    bool asWritten = false;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::size_t line = 0;  // 1-based, within the chunk
    std::string_view text;
};

// The chunk's own numbering of the references its face lines make: one number per
// distinct reference (the same text), given in order of first use, so that the merge looks
// each distinct reference up once per chunk instead of once per corner. Canonical
// references are looked for first among a few slots picked by their numbers, which hold
// the numbers themselves: the references of neighbouring faces land close together and are
// compared without a second load. A reference whose slots are taken, and every other
// spelling, goes to an open-addressing table hashed with absl's seeded hash, so that no file
// can crowd one bucket or make a lookup scan far.
class ChunkReferenceNumbers
{
public:
    // The number of a canonically spelled reference (its numbers w, its text): that of the
    // equal one before it, or the next place in references when it is new, where its record
    // is then appended; one seen before (most of them: a vertex is a corner of about six
    // faces) leaves no record to write and take back. Inlined by force up to the nearby
    // table, where nearly every reference is found or placed: as a call, saving and
    // restoring registers took a third of its instructions.
    OBJ_FORCE_INLINE std::uint32_t numberOf(PageArray<ParsedReference>& references, FaceReference w,
                                            std::string_view text)
    {
        const std::uint32_t candidate = static_cast<std::uint32_t>(references.size());
        if (candidate >= limit)
            grow(references, candidate);
        const std::size_t mask = nearby.size() - 1;
        std::size_t slot = nearbySlotOf(w) & mask;
        for (std::size_t probe = 0; probe < NEARBY_PROBES; ++probe, slot = (slot + 1) & mask)
        {
            NearbySlot& entry = nearby[slot];
            if (entry.stamp < base)
            {
                // Not in the hashed table either: a reference goes there only when its
                // nearby slots are all taken, and they stay taken until both tables are
                // rebuilt. The record first: running out of memory leaves the tables as
                // they were.
                appendRecord(references, text, w);
                top = candidate + 1;
                entry = NearbySlot{w, static_cast<std::uint32_t>(base + candidate)};
                return candidate;
            }
            if (entry.written.position == w.position && entry.written.texCoord == w.texCoord &&
                entry.written.normal == w.normal)
                return static_cast<std::uint32_t>(entry.stamp - base);
        }
        appendRecord(references, text, w);
        return hashedNumberOfLast(references);
    }
    // The number of the reference last in references, spelled otherwise: its own place when
    // it is new, or the number of the equal one before it, which it is then taken off the
    // list for.
    std::uint32_t numberOfLast(PageArray<ParsedReference>& references)
    {
        const std::uint32_t candidate = static_cast<std::uint32_t>(references.size() - 1);
        if (candidate >= limit)
            grow(references, candidate);
        return hashedNumberOfLast(references);
    }
    void clear();  // forgets every number, keeping tables of ordinary size

private:
    // Written field by field: a record built on the stack and then copied was read back with
    // wider loads than it had been stored with, which stalled on store-to-load forwarding (the
    // hottest instruction of a several-thread read of scans).
    static OBJ_FORCE_INLINE void appendRecord(PageArray<ParsedReference>& references,
                                              std::string_view text, const FaceReference& w)
    {
        ParsedReference& record = references.emplace_back();
        record.text = text;
        record.written = w;
        record.canonical = true;
    }
    // A slot holds a stamp, base + its number, and is taken when its stamp is base or more:
    // forgetting every number raises base past every stamp given, which is cheaper than a
    // wipe of the tables (a chunk fills them to hundreds of KiB), and a stamp in the slot
    // keeps it at 16 bytes, four to a cache line.
    struct NearbySlot
    {
        FaceReference written;
        std::uint32_t stamp = 0;
    };
    // The first stamp that does not fit.
    static constexpr std::uint64_t NO_STAMP = std::uint64_t(1) << 32;
    // The slots a canonical reference may take in the nearby table, looked at in turn.
    static constexpr std::size_t NEARBY_PROBES = 8;

    static std::size_t nearbySlotOf(const FaceReference& w)
    {
        // Numbers that grow together (p/t/n of an exported mesh, p of a scan) step through
        // neighbouring slots.
        return static_cast<std::uint32_t>(w.position) +
               3u * static_cast<std::uint32_t>(w.texCoord) +
               5u * static_cast<std::uint32_t>(w.normal);
    }
    std::uint32_t hashedNumberOfLast(PageArray<ParsedReference>& references);
    void placeHashed(std::uint32_t number, const PageArray<ParsedReference>& references);
    // Both tables anew, at least twice the size, from the first `numbered` references, with
    // base 1.
    void grow(const PageArray<ParsedReference>& references, std::uint32_t numbered);

    PageArray<NearbySlot> nearby;    // a power of two of them, at most half taken
    PageArray<std::uint32_t> slots;  // the hashed table's stamps, the same count
    std::uint64_t base = 1;
    std::uint32_t top = 0;    // one past the largest number given
    std::size_t room = 0;     // how many the tables take: half their slots
    std::uint32_t limit = 0;  // the first candidate without room or a stamp: see setLimit
    // The limit once room or base has changed: the tables are rebuilt before a candidate
    // whose stamp, base + number, would not fit, or that might fill them past half. The
    // tables hold an entry for at most each record before the candidate (one for each, but
    // for the records of unnumbered corners), so that one compare of the candidate's
    // number stands for both.
    void setLimit();
};

// Filled on a parsing thread: its arrays take pages, not malloc's memory (PageAllocator.h).
struct ParsedChunk
{
    PageArray<float> positions;  // x, y, z per "v" line
    // r, g, b per "v" line once one of the chunk's "v" lines has a colour ("v x y z r g b"),
    // (1, 1, 1) for those without; empty while none has.
    PageArray<float> colors;
    PageArray<float> normals;    // x, y, z per "vn" line, normalised
    PageArray<float> texCoords;  // u, 1 - v per "vt" line
    // The references of the faces not asWritten in order, as the chunk numbers them: the
    // k-th is references[corners[k]]. Equal numbers are equal references; with
    // numberEveryFace, equal references have equal numbers too. Four bytes per corner, so
    // that a face line of millions of corners costs about what its text does.
    PageArray<std::uint32_t> corners;
    PageArray<ParsedReference> references;  // distinct, in order of first use
    // Without numberEveryFace, the references of the faces asWritten: a canonical one as
    // its numbers (twelve bytes, all the merge needs of it), any other as position 0 (no
    // reference has it) and texCoord its record's place in references.
    PageArray<FaceReference> writtenCorners;
    PageArray<ChunkElement> elements;
    std::size_t indexCount = 0;    // of the Face elements' triangles, three per triangle
    std::size_t checkedFaces = 0;  // FaceCheck elements before the fault, if any
    std::size_t namingElements = 0;  // Group, UseMaterial and MaterialLibrary elements
    std::size_t lineCount = 0;
    std::size_t bytes = 0;  // of the chunk's text
    // The chunk's first faulty face line; elements end there, the lists go on to the end.
    FaceFault fault = FaceFault::None;
    std::size_t faultLine = 0;
    std::string_view faultText;
    ChunkReferenceNumbers numbers;
    // Whether every face line's references are numbered as one (by numbers), so that the
    // merge looks each distinct one up once: worth it where the merge is the bottleneck, on
    // several threads. Otherwise only long lines are, and the other faces keep their
    // references as written, which costs the one thread that parses and merges less.
    bool numberEveryFace = true;

    // Room for a typical chunk from the start: each time an array of pages grows, the old
    // pages are unmapped, and on a process of many threads every unmapping interrupts all
    // of them (thousands of small steps took 0.4 s on eight threads). Pages never written
    // cost address space only.
    ParsedChunk();
    void clear();  // keeps the capacity and numberEveryFace, for the next chunk
};

// Parses text (whole lines; at least READ_PADDING readable bytes after it) into chunk,
// which keeps views into text.
void parseChunk(std::string_view text, ParsedChunk& chunk);

// "vn" lines need not be unit length, and lighting assumes they are. Where the squared length
// overflows or underflows (1e30 or 1e-30 components), the vector is first divided by its
// largest component, so that it still gets its direction; every other vector is normalised
// exactly as Vector3 does it. A vector without a direction (zero, infinite, NaN) comes out
// with a NaN component, which the merge treats as missing.
void normalizeFileNormal(float* xyz);
