// Edge analysis: the model's triangles with face normals, every distinct edge with the angle
// between the normals of the faces that share it, and the hard edges drawn as the outline.
// Edges are paired as a front-to-back scan of the edge list would pair them: a stored edge
// matches a candidate that runs along it the other way, with exactly equal end points (float
// equality: -0 equals 0, NaN equals nothing), and the first such edge in list order wins.
// A triangle without a finite face normal (zero area, or a NaN corner) has no edges: lying
// along a fold, it would otherwise take the fold's pairing and hide a hard edge.
// Console lines ("triangles: ", "Edge Count: ", "Hard Edges Count: ") end with a flush.
#pragma once

#include "math/Vector3.h"

#include <cmath>
#include <cstddef>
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

// Whether the triangle takes part in edge pairing: its normal is finite.
inline bool hasFiniteNormal(const Triangle& triangle)
{
    return std::isfinite(triangle.normal.x) && std::isfinite(triangle.normal.y) &&
           std::isfinite(triangle.normal.z);
}

// The triangles of every group in order, three indices at a time; writes "triangles: ".
// A triangle with a vertex number outside the model's vertices is left out.
std::vector<Triangle> buildTriangles(const ObjModel& source, std::ostream& out);

// Refills `result` (keeping its storage) with every distinct edge of the triangles that
// have a finite normal; writes "Edge Count: ". `threads`, here and in countEdges: 0 for the
// CPUs the process may run on (one for a small model); the results are the same with any.
void buildEdges(const ObjModel& source, std::vector<Edge>& result, std::ostream& out,
                unsigned threads = 0);

// Refills `result` with copies of the edges whose angle reaches thresholdDegrees - 0.1, in
// order (a NaN angle never does); writes "Hard Edges Count: ".
void selectHardEdges(const std::vector<Edge>& all, std::vector<Edge>& result,
                     float thresholdDegrees, std::ostream& out);

// The sizes of the three lists buildTriangles, buildEdges and selectHardEdges would make.
struct EdgeCounts
{
    std::size_t triangles = 0;
    std::size_t edges = 0;
    std::size_t hardEdges = 0;
};

// The three counts, with the three lines those functions write, at a fraction of their
// memory: no list of triangles or edges is made (per pair of positions joined by a side, 9
// bytes instead of an edge's 52 and its index entry), and on several threads.
EdgeCounts countEdges(const ObjModel& source, float thresholdDegrees, std::ostream& out,
                      unsigned threads = 0);
