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
// pairs are split among threads by their smaller position number: one pass notes which
// thread owns each side, then each thread walks the triangles that hold its sides, in order,
// keeping per pair only the other position, the creating face and two bits.
#include "app/Edges.h"

#include "model/ObjFileReader.h"
#include "model/ObjModel.h"
#include "model/PageAllocator.h"
#include "model/Team.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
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
// A position with more corners than this (in the counts, more sides) keeps its edges in a
// hash map: the runs are scanned, and a fan of thousands of triangles must not make each
// lookup scan thousands.
constexpr std::uint32_t BUSY_POSITION_CORNERS = 32;
// Vertices numbered per partition of the position hash, so that its table stays in the
// core's cache; at most 256 partitions, since more streams of records than that thrash the
// TLB while the vertices are partitioned.
constexpr std::size_t PARTITION_VERTICES = 4096;
constexpr unsigned MAX_PARTITION_BITS = 8;
// Below this many triangles the analysis is not worth a thread; above, it takes the CPUs the
// process may run on, up to MAX_THREADS, the most it ever runs on.
constexpr std::size_t PARALLEL_TRIANGLES = 1u << 16;
constexpr unsigned MAX_THREADS = 16;
// Number of a position that equals nothing, not even itself: one with a NaN coordinate.
constexpr std::uint32_t NO_POSITION = 0xFFFFFFFFu;

// Whole pages from the kernel where the model library takes them (not under the sanitizers).
#if OBJ_PAGE_ALLOCATOR
template <typename T> using PagesOrStandard = PageAllocator<T>;
#else
template <typename T> using PagesOrStandard = std::allocator<T>;
#endif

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

// The threads the analysis of a model runs on: as asked, or with 0 as many as suit it.
unsigned analysisThreads(unsigned requested, std::size_t triangleCount)
{
    if (requested != 0)
        return std::min(requested, MAX_THREADS);
    if (triangleCount < PARALLEL_TRIANGLES)
        return 1;
    return std::min(ObjFileReader::availableCpus(), MAX_THREADS);
}

std::uint64_t edgeKey(std::uint32_t startPosition, std::uint32_t endPosition)
{
    return (static_cast<std::uint64_t>(startPosition) << 32) | endPosition;
}

// The triangles of every group in group order, as runs of whole triangles in the model's
// indices. In a model that was read, a group's run lies inside the indices and its count is a
// multiple of three; where one does not, the run stops at the end of the indices or leaves
// out the cut triangle rather than reach past the list.
struct TriangleRun
{
    const unsigned int* corners;  // three vertex numbers per triangle
    std::size_t triangles;
};

std::vector<TriangleRun> triangleRuns(const ObjModel& source)
{
    std::vector<TriangleRun> runs;
    const std::size_t indexCount = source.indices.size();
    const int groupCount = static_cast<int>(source.groups.size());
    for (int group = 0; group < groupCount; ++group)
    {
        const int offset = source.getGroupIndexOffset(group);
        const int count = source.getGroupIndexCount(group);
        if (offset < 0 || count <= 0 || static_cast<std::size_t>(offset) > indexCount)
            continue;
        const std::size_t inRange = std::min(static_cast<std::size_t>(count),
                                             indexCount - static_cast<std::size_t>(offset));
        if (inRange >= 3)
            runs.push_back({source.getGroupIndices(group), inRange / 3});
    }
    return runs;
}

// The triangles of the runs, whether or not their corners name vertices.
std::size_t runTriangleCount(const std::vector<TriangleRun>& runs)
{
    std::size_t count = 0;
    for (const TriangleRun& run : runs)
        count += run.triangles;
    return count;
}

// Whether every corner names one of the model's vertices; a triangle that does not is left
// out of the analysis rather than read past the vertices.
bool namesVertices(const unsigned int* corners, std::size_t vertexCount)
{
    return corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount;
}

// Calls visit(corners) with a pointer to the three vertex numbers of every triangle of the
// runs whose corners name vertices, in order.
template <typename Visit> void forEachTriangle(const ObjModel& source, Visit visit)
{
    const std::size_t vertexCount = source.vertices.size() / 3;
    for (const TriangleRun& run : triangleRuns(source))
    {
        for (std::size_t t = 0; t < run.triangles; ++t)
        {
            const unsigned int* corners = run.corners + 3 * t;
            if (namesVertices(corners, vertexCount))
                visit(corners);
        }
    }
}

// Calls visit(triangle, corners) for the triangles numbered [first, last) in the runs, in
// order, whether or not their corners name vertices.
template <typename Visit>
void forRunTriangles(const std::vector<TriangleRun>& runs, std::size_t first, std::size_t last,
                     Visit visit)
{
    std::size_t runFirst = 0;  // the number of the run's first triangle
    for (const TriangleRun& run : runs)
    {
        const std::size_t runLast = runFirst + run.triangles;
        for (std::size_t t = std::max(first, runFirst); t < std::min(last, runLast); ++t)
            visit(t, run.corners + 3 * (t - runFirst));
        if (runLast >= last)
            return;
        runFirst = runLast;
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

// The cosine of the angle between two unit normals. Two unit normals can give 1.0000001,
// and acos of that is NaN: clamped. NaN stays NaN.
float clampedCosine(const Vector3& normal1, const Vector3& normal2)
{
    float cosine = normal1.dot(normal2);
    if (cosine < -1.0f)
        cosine = -1.0f;
    else if (cosine > 1.0f)
        cosine = 1.0f;
    return cosine;
}

// The angle between the normals of an edge's two faces, in degrees.
float edgeAngle(const Vector3& normal1, const Vector3& normal2)
{
    return std::acos(clampedCosine(normal1, normal2)) * EDGE_RAD_TO_DEG;
}

// Whether edgeAngle(normal1, normal2) >= limit, with acos only for angles near the limit:
// one more than a thousandth of a radian away from it is decided by its cosine alone, since
// acos and the product round by a few millionths of a degree.
class AngleLimit
{
public:
    explicit AngleLimit(float limit)
        : limit(limit)
    {
        const double margin = 1e-3;
        const double radians = static_cast<double>(limit) / static_cast<double>(EDGE_RAD_TO_DEG);
        surelyReached = static_cast<float>(std::cos(std::clamp(radians + margin, 0.0, M_PI)));
        surelyNotReached =
            static_cast<float>(std::cos(std::clamp(radians - margin, 0.0, M_PI)));
    }
    bool reached(const Vector3& normal1, const Vector3& normal2) const
    {
        const float cosine = clampedCosine(normal1, normal2);
        if (cosine > surelyNotReached)
            return false;
        if (cosine < surelyReached)
            return true;
        return std::acos(cosine) * EDGE_RAD_TO_DEG >= limit;
    }

private:
    float limit;
    float surelyReached;     // cosines below it are of angles beyond the limit
    float surelyNotReached;  // cosines above it are of angles short of it
};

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
// counted off in order. Each step runs on every thread of the team.
std::vector<std::uint32_t> numberVertexPositions(const std::vector<float>& vertices, Team& team,
                                                 std::size_t* positionCount)
{
    const unsigned threads = team.size();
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
    team.run([&](unsigned part) {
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
    // Both are written before they are read: left uninitialised, their pages are first
    // touched by the threads that fill them. firstVertex holds each vertex's record until
    // the partitions are numbered: every thread writes only its own range of it, in order.
    std::unique_ptr<Record[]> records(new Record[total]);
    std::unique_ptr<std::uint32_t[]> firstVertex(new std::uint32_t[vertexCount]);
    team.run([&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        std::size_t* slot = &next[part * partitions];
        PositionKey key;
        for (std::size_t k = first; k < last; ++k)
        {
            if (!positionKey(&vertices[3 * k], key))
            {
                firstVertex[k] = NO_POSITION;
                continue;
            }
            const std::size_t record = slot[partitionOf(positionHash(key))]++;
            records[record] = {key, static_cast<std::uint32_t>(k)};
            firstVertex[k] = static_cast<std::uint32_t>(record);
        }
    });

    // Each record's vertex becomes the first vertex of its position, in place. Per part a
    // table (per slot: 1 + a record of the partition, or 0), room for the largest partition.
    const auto slotsFor = [&](std::size_t p) {
        std::size_t slots = 1;
        while (slots < 2 * (partitionStart[p + 1] - partitionStart[p]))
            slots *= 2;
        return slots;
    };
    std::size_t mostSlots = 1;
    for (std::size_t p = 0; p < partitions; ++p)
        mostSlots = std::max(mostSlots, slotsFor(p));
    std::vector<std::vector<std::uint32_t>> tables(threads);
    for (std::vector<std::uint32_t>& table : tables)
        table.reserve(mostSlots);
    team.run([&](unsigned part) {
        const auto [firstPartition, lastPartition] = partRange(part, threads, partitions);
        std::vector<std::uint32_t>& table = tables[part];
        for (std::size_t p = firstPartition; p < lastPartition; ++p)
        {
            Record* partition = records.get() + partitionStart[p];
            const std::size_t size = partitionStart[p + 1] - partitionStart[p];
            const std::size_t slots = slotsFor(p);
            table.assign(slots, 0);
            for (std::size_t i = 0; i < size; ++i)
            {
                Record& record = partition[i];
                std::size_t slot = positionHash(record.key) & (slots - 1);
                while (table[slot] != 0 && !(partition[table[slot] - 1].key == record.key))
                    slot = (slot + 1) & (slots - 1);
                if (table[slot] == 0)
                    table[slot] = static_cast<std::uint32_t>(i + 1);
                else
                    record.vertex = partition[table[slot] - 1].vertex;
            }
        }
    });

    // The first vertices of positions, counted off in vertex order, give the numbers.
    std::vector<std::size_t> numberBase(threads, 0);
    team.run([&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        std::size_t count = 0;
        for (std::size_t k = first; k < last; ++k)
        {
            if (firstVertex[k] != NO_POSITION)
                firstVertex[k] = records[firstVertex[k]].vertex;
            count += firstVertex[k] == k;
        }
        numberBase[part] = count;
    });
    records.reset();
    total = 0;
    for (std::size_t& base : numberBase)
        total += std::exchange(base, total);
    std::vector<std::uint32_t> numbers(vertexCount);
    team.run([&](unsigned part) {
        const auto [first, last] = partRange(part, threads, vertexCount);
        auto number = static_cast<std::uint32_t>(numberBase[part]);
        for (std::size_t k = first; k < last; ++k)
        {
            if (firstVertex[k] == k)
                numbers[k] = number++;
        }
    });
    team.run([&](unsigned part) {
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

// Which share of countEdges owns each side of each triangle of the runs: 5 bits a side,
// side k (from corner k to the next) at bit 5k. A pair of positions, and so every side
// between them, belongs to the share of position numbers its smaller one falls in.
using SideShares = std::uint16_t;
constexpr unsigned SHARE_BITS = 5;
constexpr unsigned NO_SHARE = (1u << SHARE_BITS) - 1;
// All three sides of a triangle with a vertex past the model's.
constexpr SideShares NO_SIDES = NO_SHARE | NO_SHARE << SHARE_BITS | NO_SHARE << 2 * SHARE_BITS;
static_assert(MAX_THREADS < NO_SHARE, "a share number fits beside NO_SHARE");

unsigned shareOfSide(unsigned side, SideShares shares)
{
    return (shares >> (SHARE_BITS * side)) & NO_SHARE;
}

// What the shares of countEdges work from.
struct SharedPairing
{
    explicit SharedPairing(const ObjModel& source)
        : source(source)
        , runs(triangleRuns(source))
    {
    }

    const ObjModel& source;
    std::vector<TriangleRun> runs;
    std::vector<std::uint32_t> positionOfVertex;
    std::size_t positionCount = 0;
    unsigned shares = 1;
    std::vector<SideShares> sideShares;  // per triangle of the runs, in order
    // Per share, the triangles of the runs from its first side's to just past its last's.
    std::vector<std::pair<std::size_t, std::size_t>> shareTriangles;
};

// The share whose position numbers hold `smaller`, as partRange splits them; the last for a
// side at a NaN position.
unsigned shareOfPosition(const SharedPairing& pairing, std::uint32_t smaller)
{
    if (smaller == NO_POSITION)
        return pairing.shares - 1;
    return static_cast<unsigned>(((std::uint64_t(smaller) + 1) * pairing.shares - 1) /
                                 pairing.positionCount);
}

// Fills pairing.sideShares and shareTriangles; returns the triangles whose corners name
// vertices.
std::size_t assignSides(SharedPairing& pairing, Team& team)
{
    const unsigned threads = team.size();
    const unsigned shares = pairing.shares;
    const std::size_t runTriangles = runTriangleCount(pairing.runs);
    pairing.sideShares.resize(runTriangles);
    const std::size_t vertexCount = pairing.source.vertices.size() / 3;
    std::vector<std::size_t> named(threads, 0);
    // Per part of the triangles, then per share: where its sides are.
    using Span = std::pair<std::size_t, std::size_t>;
    const Span noTriangles{runTriangles, 0};
    std::vector<Span> spans(std::size_t(threads) * shares, noTriangles);
    team.run([&](unsigned part) {
        const auto [first, last] = partRange(part, threads, runTriangles);
        std::size_t count = 0;
        std::array<Span, MAX_THREADS> span;
        span.fill(noTriangles);
        forRunTriangles(pairing.runs, first, last, [&](std::size_t t, const unsigned int* corners) {
            SideShares owners = NO_SIDES;
            if (namesVertices(corners, vertexCount))
            {
                ++count;
                owners = 0;
                for (unsigned side = 0; side < 3; ++side)
                {
                    const std::uint32_t from = pairing.positionOfVertex[corners[side]];
                    const std::uint32_t to =
                        pairing.positionOfVertex[corners[side == 2 ? 0 : side + 1]];
                    const unsigned share = shareOfPosition(pairing, std::min(from, to));
                    owners |= static_cast<SideShares>(share << SHARE_BITS * side);
                    span[share].first = std::min(span[share].first, t);
                    span[share].second = t + 1;
                }
            }
            pairing.sideShares[t] = owners;
        });
        named[part] = count;
        std::copy(span.begin(), span.begin() + shares,
                  spans.begin() + std::ptrdiff_t(part) * shares);
    });
    pairing.shareTriangles.assign(shares, noTriangles);
    for (unsigned part = 0; part < threads; ++part)
    {
        for (unsigned share = 0; share < shares; ++share)
        {
            Span& whole = pairing.shareTriangles[share];
            const Span& span = spans[std::size_t(part) * shares + share];
            whole = {std::min(whole.first, span.first), std::max(whole.second, span.second)};
        }
    }
    std::size_t total = 0;
    for (std::size_t count : named)
        total += count;
    return total;
}

// The normals of the triangles met lately, by their first corner's offset in the model's
// indices: the face that created a pair lies mostly a row of the mesh back from the one that
// closes it, so its normal is seldom computed twice.
class RecentNormals
{
public:
    explicit RecentNormals(const ObjModel& source)
        : source(source)
        , entries(RECENT_NORMALS)
    {
    }
    Vector3 of(std::uint32_t offset)
    {
        Entry& entry = entries[(offset / 3) & (RECENT_NORMALS - 1)];
        if (entry.offset != offset)
            entry = {offset, cornerNormal(source.vertices, source.indices.data() + offset)};
        return entry.normal;
    }

private:
    struct Entry
    {
        std::uint32_t offset = NO_OFFSET;
        Vector3 normal;
    };
    static constexpr std::size_t RECENT_NORMALS = 1 << 13;  // a power of two, 128 KiB
    static constexpr std::uint32_t NO_OFFSET = 0xFFFFFFFFu;

    const ObjModel& source;
    std::vector<Entry> entries;
};

// One share of countEdges: the pairs of positions whose smaller number lies in [begin, end),
// with every side the share owns, in triangle order. Each pair keeps, under its smaller
// position, the other one, the corner offset of the face that created its edge, the way that
// face ran along it and whether the edge is hard.
//
// Its memory is taken on the thread that made it, in the constructor and in makeRuns, so that
// the threads of a team take none from malloc: glibc would give each of them an arena of
// 64 MiB of address space for the rest of the process. (The spilled pairs, rare, take pages.)
class PairCounter
{
public:
    PairCounter(const SharedPairing& pairing, unsigned share, float limit);
    // Counts the sides at each position of the share, on any thread.
    void countSides();
    // Makes the runs of slots those sides need, on the thread that made the counter.
    void makeRuns();
    // Pairs the share's sides, on any thread: its edges and hard edges.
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
    struct SpilledPair
    {
        std::uint32_t creator;
        std::uint8_t flags;
    };

    // Calls visit(corners, owners, position) for every triangle with a side the share owns,
    // in order: its corners in the model's indices, the shares of its sides and the position
    // numbers of its corners.
    template <typename Visit> void forEachOwnedTriangle(Visit visit) const;
    bool owns(SideShares owners, unsigned side) const
    {
        return shareOfSide(side, owners) == share;
    }
    // A side from position `from` to `to` of the face at offset `creator` with `normal`.
    void pair(std::uint32_t from, std::uint32_t to, std::uint32_t creator,
              const Vector3& normal);

    const SharedPairing& pairing;
    const unsigned share;
    const std::uint32_t begin, end;
    const AngleLimit limit;
    const bool unmatchedIsHard;
    RecentNormals normals;

    // Per position of the share, a run of slots for as many pairs as half its sides, which
    // a closed mesh fills; the pairs beyond, and all those of a position with very many
    // sides, are kept in spilledPairs.
    std::vector<std::uint32_t> runStart;  // sides, then one more start at the end
    std::vector<std::uint8_t> runSize;    // slots filled so far
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<std::uint8_t[]> slotFlags;
    using SpilledEntry = std::pair<const std::uint64_t, SpilledPair>;
    absl::flat_hash_map<std::uint64_t, SpilledPair, absl::Hash<std::uint64_t>,
                        std::equal_to<std::uint64_t>, PagesOrStandard<SpilledEntry>>
        spilledPairs;  // (smaller, larger) -> pair
    std::size_t edges = 0;
    std::size_t unmatchedEdges = 0;  // of those, created but never found
};

PairCounter::PairCounter(const SharedPairing& pairing, unsigned share, float limit)
    : pairing(pairing)
    , share(share)
    , begin(static_cast<std::uint32_t>(
          partRange(share, pairing.shares, pairing.positionCount).first))
    , end(static_cast<std::uint32_t>(
          partRange(share, pairing.shares, pairing.positionCount).second))
    , limit(limit)
    , unmatchedIsHard(UNMATCHED_DEGREES >= limit)
    , normals(pairing.source)
    , runStart(end - begin + 1, 0)
    , runSize(end - begin, 0)
{
}

template <typename Visit> void PairCounter::forEachOwnedTriangle(Visit visit) const
{
    const std::vector<std::uint32_t>& positionOfVertex = pairing.positionOfVertex;
    const auto [first, last] = pairing.shareTriangles[share];
    forRunTriangles(pairing.runs, first, last, [&](std::size_t t, const unsigned int* corners) {
        const SideShares owners = pairing.sideShares[t];
        if (!owns(owners, 0) && !owns(owners, 1) && !owns(owners, 2))
            return;
        const std::uint32_t position[3] = {positionOfVertex[corners[0]],
                                           positionOfVertex[corners[1]],
                                           positionOfVertex[corners[2]]};
        visit(corners, owners, position);
    });
}

void PairCounter::countSides()
{
    forEachOwnedTriangle([&](const unsigned int*, SideShares owners, const std::uint32_t* position) {
        for (unsigned k = 0; k < 3; ++k)
        {
            const std::uint32_t from = position[k], to = position[k == 2 ? 0 : k + 1];
            if (owns(owners, k) && from != NO_POSITION && to != NO_POSITION)
                ++runStart[std::min(from, to) - begin];
        }
    });
}

void PairCounter::makeRuns()
{
    // Each pair has a side or two in a closed mesh; a pair with one more than that, or a
    // second pair of one side, is rare enough to spill.
    std::uint32_t sum = 0;
    for (std::uint32_t& start : runStart)
    {
        const std::uint32_t slotCount = start > BUSY_POSITION_CORNERS ? 0 : (start + 1) / 2;
        start = std::exchange(sum, sum + slotCount);
    }
    // Slots are written before they are read: left uninitialised, pages never filled cost
    // nothing.
    slots.reset(new Slot[sum]);
    slotFlags.reset(new std::uint8_t[sum]);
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
    const auto created = static_cast<std::uint8_t>(way | (unmatchedIsHard ? HARD : 0));
    const std::uint32_t local = smaller - begin;
    const std::uint32_t first = runStart[local];
    const std::uint32_t filled = first + runSize[local];
    std::uint32_t k = first;
    while (k != filled && slots[k].other != larger)
        ++k;
    // The pair's flags and creator, or null when this side creates the pair.
    std::uint8_t* flags = nullptr;
    std::uint32_t pairCreator = 0;
    if (k != filled)
    {
        flags = &slotFlags[k];
        pairCreator = slots[k].creator;
    }
    else if (filled != runStart[local + 1])
    {
        slots[k] = {larger, creator};
        slotFlags[k] = created;
        ++runSize[local];
    }
    else
    {
        const auto [found, inserted] =
            spilledPairs.try_emplace(edgeKey(smaller, larger), SpilledPair{creator, created});
        if (!inserted)
        {
            flags = &found->second.flags;
            pairCreator = found->second.creator;
        }
    }
    if (flags == nullptr)
    {
        ++edges;
        return;
    }
    // Closed by a face the other way (between equal positions, any way), which decides
    // whether the edge is hard; a face the same way makes an edge that nothing finds after
    // the pair's own.
    if ((*flags & FROM_SMALLER) != way || from == to)
    {
        const bool hard = limit.reached(normals.of(pairCreator), normal);
        *flags = static_cast<std::uint8_t>((*flags & FROM_SMALLER) | (hard ? HARD : 0));
    }
    else
    {
        ++edges;
        ++unmatchedEdges;
    }
}

EdgeCounts PairCounter::count()
{
    const unsigned int* const indices = pairing.source.indices.data();
    forEachOwnedTriangle([&](const unsigned int* corners, SideShares owners,
                             const std::uint32_t* position) {
        const auto offset = static_cast<std::uint32_t>(corners - indices);
        const Vector3 normal = normals.of(offset);
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
            return;
        for (unsigned k = 0; k < 3; ++k)
        {
            if (owns(owners, k))
                pair(position[k], position[k == 2 ? 0 : k + 1], offset, normal);
        }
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
    for (const auto& entry : spilledPairs)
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
    std::vector<std::uint32_t> positionOfVertex;
    {
        Team team(analysisThreads(threads, triangleCount));  // the pairing runs on this thread
        positionOfVertex = numberVertexPositions(source.vertices, team, &positionCount);
    }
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

// The three counts, on a team of `threads` threads or fewer.
EdgeCounts pairAndCount(const ObjModel& source, float limit, unsigned threads)
{
    SharedPairing pairing(source);
    Team team(threads);
    pairing.positionOfVertex =
        numberVertexPositions(source.vertices, team, &pairing.positionCount);
    pairing.shares = team.size();
    EdgeCounts counts;
    counts.triangles = assignSides(pairing, team);

    std::vector<std::unique_ptr<PairCounter>> shares;
    for (unsigned share = 0; share < pairing.shares; ++share)
        shares.push_back(std::make_unique<PairCounter>(pairing, share, limit));
    team.run([&](unsigned share) { shares[share]->countSides(); });
    for (const std::unique_ptr<PairCounter>& share : shares)
        share->makeRuns();
    std::vector<EdgeCounts> shareCounts(pairing.shares);
    team.run([&](unsigned share) { shareCounts[share] = shares[share]->count(); });
    for (const EdgeCounts& share : shareCounts)
    {
        counts.edges += share.edges;
        counts.hardEdges += share.hardEdges;
    }
    return counts;
}

EdgeCounts countEdges(const ObjModel& source, float thresholdDegrees, std::ostream& out,
                      unsigned threads)
{
    const float limit = thresholdDegrees - HARD_EDGE_TOLERANCE_DEGREES;
    const unsigned wanted = analysisThreads(threads, runTriangleCount(triangleRuns(source)));
    EdgeCounts counts;
    try
    {
        counts = pairAndCount(source, limit, wanted);
    }
    catch (const std::bad_alloc&)
    {
        // Several threads need more address space (their stacks) than one: once more on
        // one, with what the others held released.
        if (wanted == 1)
            throw;
        counts = pairAndCount(source, limit, 1);
    }
    writeCount(out, "triangles: ", counts.triangles);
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
