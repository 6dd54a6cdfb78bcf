// Edge analysis. Pairing two faces at an edge used to be a scan of the whole edge list per
// candidate, quadratic in the model size; here every position gets a small number once,
// through a hash map, and edges are found by their pair of numbers in an index, which keeps
// the scan's results: the same edges in the same order with the same angles. Corners and
// normals are taken from the model as the pairing goes, so that counting the edges
// (countEdges) needs no list of triangles or edges, only each edge's creator and whether it
// is hard.
#include "app/Edges.h"

#include "model/ObjModel.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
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
// Entries of the table of recently numbered positions: a power of two, 256 KiB.
constexpr std::size_t RECENT_POSITIONS = 1 << 14;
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
    template <typename H> friend H AbslHashValue(H hash, const PositionKey& key)
    {
        return H::combine(std::move(hash), key.x, key.y, key.z);
    }
};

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
// same number exactly when their positions compare equal as floats. Numbers count from 0 in
// order of first use; positionCount receives how many there are.
std::vector<std::uint32_t> numberVertexPositions(const std::vector<float>& vertices,
                                                 std::size_t* positionCount)
{
    const std::size_t vertexCount = vertices.size() / 3;
    std::vector<std::uint32_t> numbers(vertexCount);
    absl::flat_hash_map<PositionKey, std::uint32_t> numberByPosition;
    // Vertices that share a position (one per face in a flat-shaded model) come close
    // together in a mesh, while the map is far larger than the caches: a small table of
    // recent positions, in the cache, answers most of them without touching the map.
    struct Recent
    {
        PositionKey key;
        std::uint32_t number = NO_POSITION;
    };
    std::vector<Recent> recent(RECENT_POSITIONS);
    const absl::Hash<PositionKey> hash;
    for (std::size_t k = 0; k < vertexCount; ++k)
    {
        const float x = vertices[3 * k];
        const float y = vertices[3 * k + 1];
        const float z = vertices[3 * k + 2];
        if (std::isnan(x) || std::isnan(y) || std::isnan(z))
        {
            numbers[k] = NO_POSITION;
            continue;
        }
        const PositionKey key{equalityBits(x), equalityBits(y), equalityBits(z)};
        Recent& slot = recent[hash(key) & (RECENT_POSITIONS - 1)];
        if (slot.number != NO_POSITION && slot.key == key)
        {
            numbers[k] = slot.number;
            continue;
        }
        const auto next = static_cast<std::uint32_t>(numberByPosition.size());
        numbers[k] = numberByPosition.try_emplace(key, next).first->second;
        slot = {key, numbers[k]};
    }
    if (positionCount != nullptr)
        *positionCount = numberByPosition.size();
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

void buildEdges(const ObjModel& source, std::vector<Edge>& result, std::ostream& out)
{
    result.clear();
    // The edges take the triangles' corners and normals in list order from the model, so
    // the list itself is only counted.
    const std::size_t triangleCount = countTriangles(source);
    writeCount(out, "triangles: ", triangleCount);
    std::size_t positionCount = 0;
    const std::vector<std::uint32_t> positionOfVertex =
        numberVertexPositions(source.vertices, &positionCount);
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

EdgeCounts countEdges(const ObjModel& source, float thresholdDegrees, std::ostream& out)
{
    EdgeCounts counts;
    counts.triangles = countTriangles(source);
    writeCount(out, "triangles: ", counts.triangles);
    std::size_t positionCount = 0;
    const std::vector<std::uint32_t> positionOfVertex =
        numberVertexPositions(source.vertices, &positionCount);
    // Of each edge only what its hardness needs: the face that created it (its normal is
    // computed again from its corners, exactly as it was) and whether its angle so far
    // reaches the limit (an edge of one face keeps 180 degrees).
    const float limit = thresholdDegrees - HARD_EDGE_TOLERANCE_DEGREES;
    const bool unmatchedIsHard = UNMATCHED_DEGREES >= limit;
    const unsigned int* const indices = source.indices.data();
    std::vector<std::uint32_t> creators;  // the creator's first corner in the model's indices
    std::vector<bool> hard;
    // Room for the most there can be, so that neither moves while it grows.
    creators.reserve(3 * counts.triangles);
    hard.reserve(3 * counts.triangles);
    pairEdges(
        source, positionOfVertex, positionCount,
        [&](const unsigned int* corners, const Vector3&, int, int) {
            creators.push_back(static_cast<std::uint32_t>(corners - indices));
            hard.push_back(unmatchedIsHard);
            return static_cast<int>(creators.size() - 1);
        },
        [&](int edge, const Vector3& normal) {
            const std::size_t k = static_cast<std::size_t>(edge);
            hard[k] = edgeAngle(cornerNormal(source.vertices, indices + creators[k]), normal) >=
                      limit;
        });
    counts.edges = creators.size();
    writeCount(out, "Edge Count: ", counts.edges);
    counts.hardEdges = static_cast<std::size_t>(std::count(hard.begin(), hard.end(), true));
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
