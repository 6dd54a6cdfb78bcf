// Edge analysis. Pairing two faces at an edge used to be a scan of the whole edge list per
// candidate, quadratic in the model size; here every position gets a small number once, and
// edges are found by their pair of numbers in an index, which keeps the scan's results: the
// same edges in the same order with the same angles. Corners and normals are taken from the
// model as the pairing goes.
//
// Counting the edges (countEdges) needs no list of triangles or edges, and no edge order:
// the sides of the triangles that join one pair of positions pair among themselves alone.
// The first of them creates the edge, every later one the other way (or, between two equal
// positions, any later one) closes it again, and every later one the same way creates an edge
// of its own that no side ever finds, since the first stored edge is the one found. So the
// pairs are split among threads by their smaller position number, each thread walking all
// triangles in order and keeping only its pairs: per pair the other position, the creating
// face and two bits.
#include "app/Edges.h"

#include "model/ObjFileReader.h"
#include "model/ObjModel.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

namespace
{
// Radians to degrees as the edge analysis has always converted (not the matrix constant).
constexpr float EDGE_RAD_TO_DEG = 57.29578f;
constexpr float UNMATCHED_DEGREES = 180.0f;
constexpr float HARD_EDGE_TOLERANCE_DEGREES = 0.1f;
// A position with more corners than this keeps its edges in the hash map: the runs are
// scanned, and a fan of thousands of triangles must not make each lookup scan thousands.
constexpr std::uint32_t BUSY_POSITION_CORNERS = 32;
// Vertices numbered per partition of the position hash: its table stays in the core's cache.
constexpr std::size_t PARTITION_VERTICES = 4096;
constexpr unsigned MAX_PARTITION_BITS = 12;
// Below this many triangles the analysis is not worth a thread; above, it takes the CPUs the
// process may run on, up to this many: every thread walks all triangles.
constexpr std::size_t PARALLEL_TRIANGLES = 1u << 16;
constexpr unsigned MAX_THREADS = 16;
// What a caller may ask for.
constexpr unsigned MAX_REQUESTED_THREADS = 64;
// Number of a position that equals nothing, not even itself: one with a NaN coordinate.
constexpr std::uint32_t NO_POSITION = 0xFFFFFFFFu;

// The bits of a coordinate as equality sees it: -0 and 0 compare equal, so both hash as 0.
std::uint32_t equalityBits(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct PositionKey
{
    std::uint32_t x, y, z;

    bool operator==(const PositionKey& other) const
    {
        return x == other.x && y == other.y && z == other.z;
    }
};

// The key a position is numbered by; false for a position with a NaN coordinate.
bool positionKey(const float* position, PositionKey& key)
{
    if (std::isnan(position[0]) || std::isnan(position[1]) || std::isnan(position[2]))
        return false;
    key = {equalityBits(position[0]), equalityBits(position[1]), equalityBits(position[2])};
    return true;
}

// Its top bits choose the partition, its low bits the slot in the partition's table.
std::uint64_t positionHash(const PositionKey& key)
{
    std::uint64_t h = key.x * 0x9E3779B97F4A7C15ull + key.y * 0xC2B2AE3D27D4EB4Full +
                      key.z * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// [first, last) of `count` items for part `part` of `parts`, in order.
std::pair<std::size_t, std::size_t> partRange(unsigned part, unsigned parts, std::size_t count)
{
    return {count * part / parts, count * (part + 1) / parts};
}

// Runs work(part) for every part in [0, parts), each but the last on a thread of its own,
// and joins them all before it returns. A part whose thread cannot be started runs on the
// calling thread; what a part throws (out of memory) is thrown here once all have ended.
template <typename Work> void forEachPart(unsigned parts, const Work& work)
{
    if (parts <= 1)
    {
        work(0u);
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](unsigned part) {
        try
        {
            work(part);
        }
        catch (...)
        {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    unsigned started = 0;
    try
    {
        for (; started + 1 < parts; ++started)
            helpers.emplace_back(run, started);
    }
    catch (const std::system_error&)
    {
    }
    for (unsigned part = started; part < parts; ++part)
        run(part);
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures)
    {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// The threads the analysis of a model runs on: as asked, or with 0 as many as suit it.
unsigned analysisThreads(unsigned requested, std::size_t triangleCount)
{
    if (requested != 0)
        return std::min(requested, MAX_REQUESTED_THREADS);
    if (triangleCount < PARALLEL_TRIANGLES)
        return 1;
    return std::min(ObjFileReader::availableCpus(), MAX_THREADS);
}

std::uint64_t edgeKey(std::uint32_t startPosition, std::uint32_t endPosition)
{
    return (static_cast<std::uint64_t>(startPosition) << 32) | endPosition;
}

// Calls visit(corners) with a pointer to the three vertex numbers of every triangle of every
// group (in the model's indices), in group order. In a model that was read, a group's run lies inside the indices, its count
// is a multiple of three and every number names a vertex; where one does not, the walk
// stops at the end of the indices or skips the triangle rather than read past a list.
template <typename Visit> void forEachTriangle(const ObjModel& source, Visit visit)
{
    const std::size_t vertexCount = source.vertices.size() / 3;
    const std::size_t indexCount = source.indices.size();
    const int groupCount = static_cast<int>(source.groups.size());
    for (int group = 0; group < groupCount; ++group)
    {
        const int offset = source.getGroupIndexOffset(group);
        const int count = source.getGroupIndexCount(group);
        if (offset < 0 || count <= 0 || static_cast<std::size_t>(offset) > indexCount)
            continue;
        const unsigned int* indices = source.getGroupIndices(group);
        const std::size_t inRange = std::min(static_cast<std::size_t>(count),
                                             indexCount - static_cast<std::size_t>(offset));
        for (std::size_t j = 0; j + 2 < inRange; j += 3)
        {
            const unsigned int* corners = indices + j;
            if (corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount)
                visit(corners);
        }
    }
}

Vector3 vertexPosition(const std::vector<float>& vertices, unsigned int vertex)
{
    const std::size_t first = 3 * static_cast<std::size_t>(vertex);
    return {vertices[first], vertices[first + 1], vertices[first + 2]};
}

// normalize((vertex1 - vertex0) x (vertex2 - vertex0)): counter-clockwise corners give a
// normal toward the viewer. Unguarded: a zero-area triangle gets NaN, and no edge.
Vector3 triangleNormal(const Vector3& vertex0, const Vector3& vertex1, const Vector3& vertex2)
{
    return (vertex1 - vertex0).cross(vertex2 - vertex0).normalize();
}

Vector3 cornerNormal(const std::vector<float>& vertices, const unsigned int* corners)
{
    return triangleNormal(vertexPosition(vertices, corners[0]),
                          vertexPosition(vertices, corners[1]),
                          vertexPosition(vertices, corners[2]));
}

// The angle between the normals of an edge's two faces, in degrees.
float edgeAngle(const Vector3& normal1, const Vector3& normal2)
{
    float cosine = normal1.dot(normal2);
    // Two unit normals can give 1.0000001, and acos of that is NaN. NaN stays NaN.
    if (cosine < -1.0f)
        cosine = -1.0f;
    else if (cosine > 1.0f)
        cosine = 1.0f;
    return std::acos(cosine) * EDGE_RAD_TO_DEG;
}

void writeCount(std::ostream& out, const char* label, std::size_t count)
{
    out << label << count << '\n';
    out.flush();
}

// Stored edges by the position numbers of their two end points. Edges that start at one
// position share a short run of slots, in the order they were added, so a lookup scans a few
// neighbours, and walking a mesh walks the index in step. A position where many edges start
// (the centre of a large fan) is keyed by the pair in a hash map instead, so no run grows
// long. An edge with a NaN end point is never stored; of edges stored under one pair, the
// first is found, the one a scan of the edge list from the front would find.
class EdgeIndex
{
public:
    // A corner starts one candidate edge, so a position's corners bound the edges that can
    // start there.
    // cornersAt[p]: the corners at position p.
    explicit EdgeIndex(std::vector<std::uint32_t> cornersAt);
    void add(std::uint32_t startPosition, std::uint32_t endPosition, int edgeNumber);
    // The first stored edge running from endPosition to startPosition, or -1.
    int findReversed(std::uint32_t startPosition, std::uint32_t endPosition) const;

private:
    struct Slot
    {
        std::uint32_t endPosition;
        std::int32_t edgeNumber;
    };
    bool isBusy(std::uint32_t position) const;

    std::vector<std::uint32_t> runStart;  // per position: its first slot; one more at the end
    std::vector<std::uint32_t> runSize;   // per position: slots filled so far
    std::vector<Slot> slots;
    absl::flat_hash_map<std::uint64_t, std::int32_t> busyEdges;  // (start, end) -> edge
};

// Gives every vertex of a model the number of its position, so that two vertices get the
// same number exactly when their positions compare equal as floats, NO_POSITION for a NaN
// coordinate. Numbers count from 0 in the order of each position's first vertex, so that
// neighbours in a mesh keep close numbers; positionCount receives how many there are.
// The vertices are partitioned by the hash of their position (stably: in vertex order in each
// partition), each partition is numbered with a table small enough for the cache, pointing
// every vertex at the first vertex of its position, and those first vertices are then
// counted off in order. Each step runs on `threads` threads.
std::vector<std::uint32_t> numberVertexPositions(const std::vector<float>& vertices,
                                                 unsigned threads, std::size_t* positionCount)
{
    const std::size_t vertexCount = vertices.size() / 3;
    unsigned partitionBits = 0;
    while (partitionBits < MAX_PARTITION_BITS &&
           ((vertexCount >> partitionBits) > PARTITION_VERTICES ||
            (std::size_t(1) << partitionBits) < 4 * std::size_t(threads)))
        ++partitionBits;
    const std::size_t partitions = std::size_t(1) << partitionBits;
    const auto partitionOf = [partitionBits](std::uint64_t hash) -> std::size_t {
        return partitionBits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - partitionBits));
    };

    // Per part of the vertices, its count in each partition, then where its records go.
    std::vector<std::size_t> next(threads * partitions, 0);
    forEachPart(threads, [&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        std::size_t* count = &next[part * partitions];
        PositionKey key;
        for (std::size_t k = first; k < last; ++k)
        {
            if (positionKey(&vertices[3 * k], key))
                ++count[partitionOf(positionHash(key))];
        }
    });
    std::vector<std::size_t> partitionStart(partitions + 1);
    std::size_t total = 0;
    for (std::size_t p = 0; p < partitions; ++p)
    {
        partitionStart[p] = total;
        for (unsigned part = 0; part < threads; ++part)
            total += std::exchange(next[part * partitions + p], total);
    }
    partitionStart[partitions] = total;

    struct Record
    {
        PositionKey key;
        std::uint32_t vertex;
    };
    std::vector<Record> records(total);
    std::vector<std::uint32_t> firstVertex(vertexCount);
    forEachPart(threads, [&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        std::size_t* slot = &next[part * partitions];
        PositionKey key;
        for (std::size_t k = first; k < last; ++k)
        {
            if (positionKey(&vertices[3 * k], key))
                records[slot[partitionOf(positionHash(key))]++] = {key,
                                                                   static_cast<std::uint32_t>(k)};
            else
                firstVertex[k] = NO_POSITION;
        }
    });

    forEachPart(threads, [&](unsigned part) {
        const auto [firstPartition, lastPartition] = partRange(part, threads, partitions);
        std::vector<std::uint32_t> table;  // per slot: 1 + a record of the partition, or 0
        for (std::size_t p = firstPartition; p < lastPartition; ++p)
        {
            const Record* partition = records.data() + partitionStart[p];
            const std::size_t size = partitionStart[p + 1] - partitionStart[p];
            std::size_t slots = 1;
            while (slots < 2 * size)
                slots *= 2;
            table.assign(slots, 0);
            for (std::size_t i = 0; i < size; ++i)
            {
                const Record& record = partition[i];
                std::size_t slot = positionHash(record.key) & (slots - 1);
                while (table[slot] != 0 && !(partition[table[slot] - 1].key == record.key))
                    slot = (slot + 1) & (slots - 1);
                if (table[slot] == 0)
                    table[slot] = static_cast<std::uint32_t>(i + 1);
                firstVertex[record.vertex] = partition[table[slot] - 1].vertex;
            }
        }
    });
    std::vector<Record>().swap(records);

    // The first vertices of positions, counted off in vertex order, give the numbers.
    std::vector<std::size_t> numberBase(threads, 0);
    forEachPart(threads, [&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        for (std::size_t k = first; k < last; ++k)
            numberBase[part] += firstVertex[k] == k;
    });
    total = 0;
    for (std::size_t& base : numberBase)
        total += std::exchange(base, total);
    std::vector<std::uint32_t> numbers(vertexCount);
    forEachPart(threads, [&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        auto number = static_cast<std::uint32_t>(numberBase[part]);
        for (std::size_t k = first; k < last; ++k)
        {
            if (firstVertex[k] == k)
                numbers[k] = number++;
        }
    });
    forEachPart(threads, [&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        for (std::size_t k = first; k < last; ++k)
        {
            const std::uint32_t shared = firstVertex[k];
            if (shared == NO_POSITION)
                numbers[k] = NO_POSITION;
            else if (shared != k)
                numbers[k] = numbers[shared];
        }
    });
    if (positionCount != nullptr)
        *positionCount = total;
    return numbers;
}

EdgeIndex::EdgeIndex(std::vector<std::uint32_t> cornersAt)
    : runSize(cornersAt.size(), 0)
{
    // Count (done by the caller), prefix-sum into run starts, then fill as edges come.
    const std::size_t positionCount = cornersAt.size();
    cornersAt.push_back(0);
    std::uint32_t sum = 0;
    for (std::uint32_t& start : cornersAt)
        start = std::exchange(sum, sum + start);
    runStart = std::move(cornersAt);
    slots.resize(runStart[positionCount]);
}

bool EdgeIndex::isBusy(std::uint32_t position) const
{
    return runStart[position + 1] - runStart[position] > BUSY_POSITION_CORNERS;
}

void EdgeIndex::add(std::uint32_t startPosition, std::uint32_t endPosition, int edgeNumber)
{
    if (startPosition == NO_POSITION || endPosition == NO_POSITION)
        return;
    if (isBusy(startPosition))
    {
        busyEdges.try_emplace(edgeKey(startPosition, endPosition), edgeNumber);
        return;
    }
    // A second edge under the same pair is appended behind the first, and lookups scan from
    // the front, so the first one stays the one found.
    std::uint32_t& size = runSize[startPosition];
    slots[runStart[startPosition] + size] = {endPosition, edgeNumber};
    ++size;
}

int EdgeIndex::findReversed(std::uint32_t startPosition, std::uint32_t endPosition) const
{
    if (startPosition == NO_POSITION || endPosition == NO_POSITION)
        return -1;
    // The stored edge starts where the candidate ends.
    if (isBusy(endPosition))
    {
        const auto found = busyEdges.find(edgeKey(endPosition, startPosition));
        return found == busyEdges.end() ? -1 : found->second;
    }
    const Slot* slot = &slots[runStart[endPosition]];
    const Slot* const last = slot + runSize[endPosition];
    for (; slot != last; ++slot)
    {
        if (slot->endPosition == startPosition)
            return slot->edgeNumber;
    }
    return -1;
}

// The triangles buildTriangles makes.
std::size_t countTriangles(const ObjModel& source)
{
    std::size_t count = 0;
    forEachTriangle(source, [&](const unsigned int*) { ++count; });
    return count;
}

// The corners at each position number, of the triangles forEachTriangle visits.
std::vector<std::uint32_t> cornersAtPositions(const ObjModel& source,
                                              const std::vector<std::uint32_t>& positionOfVertex,
                                              std::size_t positionCount)
{
    std::vector<std::uint32_t> cornersAt(positionCount, 0);
    forEachTriangle(source, [&](const unsigned int* corners) {
        for (int k = 0; k < 3; ++k)
            if (positionOfVertex[corners[k]] != NO_POSITION)
                ++cornersAt[positionOfVertex[corners[k]]];
    });
    return cornersAt;
}

// Pairs the edges of the triangles with a finite normal as findEdge in list order pairs
// them: for each triangle (its corners, its normal, the position numbers of its corners)
// and each side in order, created(corners, normal, from, to) when no stored edge runs the
// other way (it returns the new edge's number), else matched(edge, normal).
template <typename Created, typename Matched>
void pairEdges(const ObjModel& source, const std::vector<std::uint32_t>& positionOfVertex,
               std::size_t positionCount, Created created, Matched matched)
{
    EdgeIndex index(cornersAtPositions(source, positionOfVertex, positionCount));
    forEachTriangle(source, [&](const unsigned int* corners) {
        const Vector3 normal = cornerNormal(source.vertices, corners);
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
            return;
        const std::uint32_t position[3] = {positionOfVertex[corners[0]],
                                           positionOfVertex[corners[1]],
                                           positionOfVertex[corners[2]]};
        for (int side = 0; side < 3; ++side)
        {
            const int from = side;
            const int to = (side + 1) % 3;
            // Edges appended for earlier sides of this same triangle take part too.
            const int found = index.findReversed(position[from], position[to]);
            if (found < 0)
                index.add(position[from], position[to], created(corners, normal, from, to));
            else
                matched(found, normal);  // a later face the other way again overwrites
        }
    });
}

// One thread's share of countEdges: the pairs of positions whose smaller number lies in
// [begin, end) (and, for the last share, sides at a NaN position), over all triangles in
// order. Each pair keeps, under its smaller position, the other one, the corner offset of the
// face that created its edge, the way that face ran along it and whether the edge is hard.
class PairCounter
{
public:
    PairCounter(const ObjModel& source, const std::vector<std::uint32_t>& positionOfVertex,
                std::uint32_t begin, std::uint32_t end, bool last, float limit);
    // The edges and hard edges of the share.
    EdgeCounts count();

private:
    enum : std::uint8_t
    {
        FROM_SMALLER = 1,  // the creating face ran from the smaller position to the larger
        HARD = 2,
    };
    struct Slot
    {
        std::uint32_t other;    // the larger position
        std::uint32_t creator;  // the creating face's first corner in the model's indices
    };
    struct BusyPair
    {
        std::uint32_t creator;
        std::uint8_t flags;
    };

    bool owns(std::uint32_t smaller) const
    {
        return smaller >= begin && (smaller < end || last);
    }
    template <typename Side> void forEachOwnedSide(Side side) const;
    void countRuns();
    // A side from position `from` to `to` of the face at `corners` with normal `normal`.
    void pair(std::uint32_t from, std::uint32_t to, std::uint32_t creator,
              const Vector3& normal);
    // The pair's hard bit after a face the other way closed it.
    std::uint8_t closedFlags(std::uint8_t flags, std::uint32_t creator,
                             const Vector3& normal) const;

    const ObjModel& source;
    const std::vector<std::uint32_t>& positionOfVertex;
    const std::uint32_t begin, end;
    const bool last;
    const float limit;
    const bool unmatchedIsHard;

    std::vector<std::uint32_t> runStart;  // per position of the share: its first slot
    std::vector<std::uint8_t> runSize;    // slots filled so far, at most BUSY_POSITION_CORNERS
    std::vector<Slot> slots;
    std::vector<std::uint8_t> slotFlags;
    absl::flat_hash_map<std::uint64_t, BusyPair> busyPairs;  // (smaller, larger) -> pair
    std::size_t edges = 0;
    std::size_t unmatchedEdges = 0;  // of those, created but never found
};

PairCounter::PairCounter(const ObjModel& source,
                         const std::vector<std::uint32_t>& positionOfVertex, std::uint32_t begin,
                         std::uint32_t end, bool last, float limit)
    : source(source)
    , positionOfVertex(positionOfVertex)
    , begin(begin)
    , end(end)
    , last(last)
    , limit(limit)
    , unmatchedIsHard(UNMATCHED_DEGREES >= limit)
{
}

// Calls side(corners, from, to) for every side whose pair the share owns, in order: the
// position numbers of its two ends, and the triangle's corners in the model's indices.
template <typename Side> void PairCounter::forEachOwnedSide(Side side) const
{
    forEachTriangle(source, [&](const unsigned int* corners) {
        const std::uint32_t position[3] = {positionOfVertex[corners[0]],
                                           positionOfVertex[corners[1]],
                                           positionOfVertex[corners[2]]};
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t from = position[k], to = position[k == 2 ? 0 : k + 1];
            if (owns(std::min(from, to)))
                side(corners, from, to);
        }
    });
}

void PairCounter::countRuns()
{
    // Every side of the share may start a pair: a position's sides bound its slots.
    std::vector<std::uint32_t> sides(end - begin + 1, 0);
    forEachOwnedSide([&](const unsigned int*, std::uint32_t from, std::uint32_t to) {
        if (from != NO_POSITION && to != NO_POSITION)
            ++sides[std::min(from, to) - begin];
    });
    std::uint32_t sum = 0;
    for (std::uint32_t& start : sides)
        start = std::exchange(sum, sum + start);
    runStart = std::move(sides);
    runSize.assign(end - begin, 0);
    slots.resize(sum);
    slotFlags.resize(sum);
}

std::uint8_t PairCounter::closedFlags(std::uint8_t flags, std::uint32_t creator,
                                      const Vector3& normal) const
{
    const Vector3 created = cornerNormal(source.vertices, source.indices.data() + creator);
    const bool hard = edgeAngle(created, normal) >= limit;
    return static_cast<std::uint8_t>((flags & FROM_SMALLER) | (hard ? HARD : 0));
}

void PairCounter::pair(std::uint32_t from, std::uint32_t to, std::uint32_t creator,
                       const Vector3& normal)
{
    if (from == NO_POSITION || to == NO_POSITION)
    {
        // Equal to nothing: an edge of its own.
        ++edges;
        ++unmatchedEdges;
        return;
    }
    const std::uint32_t smaller = std::min(from, to), larger = std::max(from, to);
    const std::uint8_t way = from <= to ? FROM_SMALLER : 0;
    const std::uint8_t created =
        static_cast<std::uint8_t>(way | (unmatchedIsHard ? HARD : 0));
    const std::uint32_t local = smaller - begin;
    // The pair's flags, or null when the side creates it (then counted here).
    std::uint8_t* flags = nullptr;
    std::uint32_t pairCreator = 0;
    if (runStart[local + 1] - runStart[local] > BUSY_POSITION_CORNERS)
    {
        const auto [found, inserted] =
            busyPairs.try_emplace(edgeKey(smaller, larger), BusyPair{creator, created});
        if (!inserted)
        {
            flags = &found->second.flags;
            pairCreator = found->second.creator;
        }
    }
    else
    {
        const std::uint32_t first = runStart[local];
        const std::uint32_t filled = first + runSize[local];
        std::uint32_t k = first;
        while (k != filled && slots[k].other != larger)
            ++k;
        if (k == filled)
        {
            slots[k] = {larger, creator};
            slotFlags[k] = created;
            ++runSize[local];
        }
        else
        {
            flags = &slotFlags[k];
            pairCreator = slots[k].creator;
        }
    }
    if (flags == nullptr)
    {
        ++edges;
        return;
    }
    // Closed by a face the other way (between equal positions, any way); a face the same way
    // makes an edge that nothing finds after the pair's own.
    if ((*flags & FROM_SMALLER) != way || from == to)
    {
        *flags = closedFlags(*flags, pairCreator, normal);
    }
    else
    {
        ++edges;
        ++unmatchedEdges;
    }
}

EdgeCounts PairCounter::count()
{
    countRuns();
    const unsigned int* const indices = source.indices.data();
    const unsigned int* normalOf = nullptr;  // the triangle `normal` belongs to
    Vector3 normal;
    forEachOwnedSide([&](const unsigned int* corners, std::uint32_t from, std::uint32_t to) {
        if (normalOf != corners)
        {
            normal = cornerNormal(source.vertices, corners);
            normalOf = corners;
        }
        if (std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z))
            pair(from, to, static_cast<std::uint32_t>(corners - indices), normal);
    });
    EdgeCounts counts;
    counts.edges = edges;
    counts.hardEdges = unmatchedIsHard ? unmatchedEdges : 0;
    for (std::uint32_t local = 0; local < end - begin; ++local)
    {
        const std::uint32_t first = runStart[local];
        for (std::uint32_t k = first; k < first + runSize[local]; ++k)
            counts.hardEdges += (slotFlags[k] & HARD) != 0;
    }
    for (const auto& entry : busyPairs)
        counts.hardEdges += (entry.second.flags & HARD) != 0;
    return counts;
}
}  // namespace

std::vector<Triangle> buildTriangles(const ObjModel& source, std::ostream& out)
{
    std::vector<Triangle> triangles;
    triangles.reserve(source.indices.size() / 3);
    const std::vector<float>& vertices = source.vertices;
    forEachTriangle(source, [&](const unsigned int* corners) {
        Triangle triangle;
        triangle.vertex0 = vertexPosition(vertices, corners[0]);
        triangle.vertex1 = vertexPosition(vertices, corners[1]);
        triangle.vertex2 = vertexPosition(vertices, corners[2]);
        triangle.normal = triangleNormal(triangle.vertex0, triangle.vertex1, triangle.vertex2);
        triangles.push_back(triangle);
    });
    writeCount(out, "triangles: ", triangles.size());
    return triangles;
}

void buildEdges(const ObjModel& source, std::vector<Edge>& result, std::ostream& out,
                unsigned threads)
{
    result.clear();
    // The edges take the triangles' corners and normals in list order from the model, so
    // the list itself is only counted.
    const std::size_t triangleCount = countTriangles(source);
    writeCount(out, "triangles: ", triangleCount);
    std::size_t positionCount = 0;
    const std::vector<std::uint32_t> positionOfVertex = numberVertexPositions(
        source.vertices, analysisThreads(threads, triangleCount), &positionCount);
    // Room for the most there can be, three per triangle, so the list never moves while it
    // grows. A closed mesh fills half of it; the pages it never touches cost nothing.
    result.reserve(3 * triangleCount);
    pairEdges(
        source, positionOfVertex, positionCount,
        [&](const unsigned int* corners, const Vector3& normal, int from, int to) {
            result.push_back({vertexPosition(source.vertices, corners[from]),
                              vertexPosition(source.vertices, corners[to]), normal, Vector3(),
                              UNMATCHED_DEGREES});
            return static_cast<int>(result.size() - 1);
        },
        [&](int found, const Vector3& normal) {
            Edge& edge = result[static_cast<std::size_t>(found)];
            edge.normal2 = normal;
            edge.angle = edgeAngle(edge.normal1, edge.normal2);
        });
    writeCount(out, "Edge Count: ", result.size());
}

EdgeCounts countEdges(const ObjModel& source, float thresholdDegrees, std::ostream& out,
                      unsigned threads)
{
    EdgeCounts counts;
    counts.triangles = countTriangles(source);
    writeCount(out, "triangles: ", counts.triangles);
    threads = analysisThreads(threads, counts.triangles);
    std::size_t positionCount = 0;
    const std::vector<std::uint32_t> positionOfVertex =
        numberVertexPositions(source.vertices, threads, &positionCount);
    const float limit = thresholdDegrees - HARD_EDGE_TOLERANCE_DEGREES;
    std::vector<EdgeCounts> shares(threads);
    forEachPart(threads, [&](unsigned part) {
        const auto [begin, end] = partRange(part, threads, positionCount);
        PairCounter share(source, positionOfVertex, static_cast<std::uint32_t>(begin),
                          static_cast<std::uint32_t>(end), part + 1 == threads, limit);
        shares[part] = share.count();
    });
    for (const EdgeCounts& share : shares)
    {
        counts.edges += share.edges;
        counts.hardEdges += share.hardEdges;
    }
    writeCount(out, "Edge Count: ", counts.edges);
    writeCount(out, "Hard Edges Count: ", counts.hardEdges);
    return counts;
}

void selectHardEdges(const std::vector<Edge>& all, std::vector<Edge>& result,
                     float thresholdDegrees, std::ostream& out)
{
    result.clear();
    const float limit = thresholdDegrees - HARD_EDGE_TOLERANCE_DEGREES;
    for (const Edge& edge : all)
    {
        if (edge.angle >= limit)
            result.push_back(edge);
    }
    writeCount(out, "Hard Edges Count: ", result.size());
}
