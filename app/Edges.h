// Edge analysis: the model's triangles with face normals, every distinct edge with the angle
// between the normals of the faces that share it, and the hard edges drawn as the outline.
// Edges are paired as a front-to-back scan of the edge list would pair them: a stored edge
// matches a candidate that runs along it the other way, with exactly equal end points (float
// equality: -0 equals 0, NaN equals nothing), and the first such edge in list order wins.
// Every distinct position is numbered once through a hash map, and an index keyed by the
// two position numbers of an edge finds its match in constant time.
// Console lines ("triangles: ", "Edge Count: ", "Hard Edges Count: ") end with a flush.
#pragma once

#include "math/Vector3.h"

#include <absl/container/flat_hash_map.h>
#include <cstdint>
#include <iosfwd>
#include <vector>

class ObjModel;

struct Triangle
{
    Vector3 vertex0, vertex1, vertex2;  // corner positions, copied from the model
    Vector3 normal;  // normalize((vertex1 - vertex0) x (vertex2 - vertex0)); NaN for zero area
};

// Thirteen floats and nothing else: drawHardEdges hands &start and &end to glVertex3fv.
struct Edge
{
    Vector3 start;    // first end point, as the face that created the edge runs along it
    Vector3 end;      // second end point
    Vector3 normal1;  // unit normal of the face that created the edge
    Vector3 normal2;  // unit normal of the face that last matched it; (0, 0, 0) until one does
    float angle;      // between normal1 and normal2 in degrees; 180 while unmatched
};

static_assert(sizeof(Triangle) == 12 * sizeof(float), "Triangle is twelve floats");
static_assert(sizeof(Edge) == 13 * sizeof(float), "Edge is thirteen floats");

// Number of a position that equals nothing, not even itself: one with a NaN coordinate.
constexpr std::uint32_t NO_POSITION = 0xFFFFFFFFu;

// Gives every vertex of a model the number of its position, so that two vertices get the
// same number exactly when their positions compare equal as floats. Numbers count from 0 in
// order of first use; positionCount receives how many there are.
std::vector<std::uint32_t> numberVertexPositions(const std::vector<float>& vertices,
                                                 std::size_t* positionCount = nullptr);

// Stored edges by the position numbers of their two end points. Edges that start at one
// position share a short run of slots, in the order they were added, so a lookup scans a few
// neighbours, and walking a mesh walks the index in step. A position where many edges start
// (the centre of a large fan) is keyed by the pair in a hash map instead, so no run grows
// long. An edge with a NaN end point is never stored; of edges stored under one pair, the
// first is found, the one a scan of the edge list from the front would find.
class EdgeIndex
{
public:
    // cornerPositions: the position number of every triangle corner. A corner starts one
    // candidate edge, so a position's corners bound the edges that can start there.
    EdgeIndex(const std::vector<std::uint32_t>& cornerPositions, std::size_t positionCount);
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

// The edge that a candidate running from startPosition to endPosition closes: the first
// stored edge whose end equals the candidate's start and whose start equals its end, or -1.
int findEdge(const EdgeIndex& index, std::uint32_t startPosition, std::uint32_t endPosition);

// The triangles of every group in order, three indices at a time; writes "triangles: ".
// A triangle with a vertex number outside the model's vertices is left out.
std::vector<Triangle> buildTriangles(const ObjModel& source, std::ostream& out);
std::vector<Triangle> buildTriangles();  // of model, to standard output (AppState.cpp)

// Refills `result` (keeping its storage) with every distinct edge; writes "Edge Count: ".
void buildEdges(const ObjModel& source, std::vector<Edge>& result, std::ostream& out);
void buildEdges();  // model into edges, to standard output (AppState.cpp)

// Refills `result` with copies of the edges whose angle reaches thresholdDegrees - 0.1, in
// order (a NaN angle never does); writes "Hard Edges Count: ".
void selectHardEdges(const std::vector<Edge>& all, std::vector<Edge>& result,
                     float thresholdDegrees, std::ostream& out);
void selectHardEdges(float thresholdDegrees);  // into hardEdges, to standard output (AppState.cpp)
