// The edge analysis as first written, kept as the reference the viewer's indexed analysis
// must equal bit for bit (the edge tests, the fuzz target) and as the benchmarks' peer: every
// candidate edge scans the edge list from the front for the first stored edge that runs the
// other way between exactly equal end points (float equality, so -0 meets 0 and NaN meets
// nothing), and a triangle without a finite normal has no edges. pairEdgesBy keeps the
// pairing rules and lets a peer find matches another way.
#pragma once

#include "app/Edges.h"

#include <cmath>
#include <cstddef>
#include <vector>

// Refills `result` with the edges of `triangles` in the analysis's order. find(result,
// candidate) returns the number of the edge the candidate closes, or -1; add(candidate,
// number) is told of every edge appended, under the number it gets.
template <typename Find, typename Add>
void pairEdgesBy(const std::vector<Triangle>& triangles, std::vector<Edge>& result, Find find,
                 Add add)
{
    result.clear();
    for (const Triangle& t : triangles)
    {
        if (!hasFiniteNormal(t))
            continue;
        const Vector3 corner[3] = {t.vertex0, t.vertex1, t.vertex2};
        for (int side = 0; side < 3; ++side)
        {
            const Edge candidate{corner[side], corner[(side + 1) % 3], t.normal, Vector3(), 180};
            const int found = find(result, candidate);
            if (found < 0)
            {
                add(candidate, static_cast<int>(result.size()));
                result.push_back(candidate);
                continue;
            }
            Edge& edge = result[static_cast<std::size_t>(found)];
            edge.normal2 = t.normal;
            // Clamped as the viewer clamps: NaN stays NaN (std::fmin would turn it into 1).
            float d = edge.normal1.dot(edge.normal2);
            if (d < -1.0f)
                d = -1.0f;
            if (d > 1.0f)
                d = 1.0f;
            edge.angle = std::acos(d) * 57.29578f;
        }
    }
}

// The first stored edge whose end equals the candidate's start and whose start equals its
// end, by a scan from the front; -1 if there is none.
inline int findEdgeByScan(const std::vector<Edge>& list, const Edge& candidate)
{
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].end == candidate.start && list[i].start == candidate.end)
            return static_cast<int>(i);
    }
    return -1;
}

// The reference: every edge of `triangles`, paired by the scan. Quadratic: small meshes only.
inline std::vector<Edge> scanEdges(const std::vector<Triangle>& triangles)
{
    std::vector<Edge> list;
    pairEdgesBy(triangles, list, findEdgeByScan, [](const Edge&, int) {});
    return list;
}
