// libFuzzer target for the OBJ and MTL readers and for everything a loaded model offers,
// the viewer's edge analysis included. The input format and the checks are those of
// fuzz/ModelExercise.h; a broken check aborts, so that libFuzzer keeps the input.
#include "app/Edges.h"
#include "fuzz/ModelExercise.h"
#include "tests/support/PlainEdgeScan.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_obj_read: %s\n", what);
    std::abort();
}

bool sameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameAngle(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The viewer's edge analysis, as start-up runs it on camera.obj, the counts without the
// lists against it, and on small models the lists against the plain scan: the same edges,
// in the same order, bit for bit.
void analyseEdges(ObjModel& model, std::ostream& discard)
{
    std::vector<Edge> edges, hardEdges;
    buildEdges(model, edges, discard);
    selectHardEdges(edges, hardEdges, 70.0f, discard);
    if (hardEdges.size() > edges.size())
        fail("more hard edges than edges");
    // The counts alone (on one thread: the unit tests split small models among several,
    // whose starts would cost the fuzzer a third of its inputs).
    const EdgeCounts counts = countEdges(model, 70.0f, discard, 1);
    if (counts.edges != edges.size() || counts.hardEdges != hardEdges.size())
        fail("the edge counts differ from the lists");

    constexpr std::size_t SCANNED_TRIANGLES = 400;
    if (model.indices.size() / 3 > SCANNED_TRIANGLES)
        return;
    const std::vector<Edge> expected = scanEdges(buildTriangles(model, discard));
    if (expected.size() != edges.size())
        fail("the indexed edge analysis finds another number of edges than the scan");
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        const Edge& a = edges[k];
        const Edge& b = expected[k];
        if (!sameBits(a.start, b.start) || !sameBits(a.end, b.end) ||
            !sameBits(a.normal1, b.normal1) || !sameBits(a.normal2, b.normal2) ||
            !sameAngle(a.angle, b.angle))
            fail("the indexed edge analysis differs from the scan");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const model_exercise::ExerciseHooks hooks{fail, analyseEdges};
    model_exercise::replay(std::string_view(reinterpret_cast<const char*>(data), size), hooks);
    return 0;
}
