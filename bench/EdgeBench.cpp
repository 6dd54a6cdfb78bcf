// The viewer's edge analysis (buildEdges and selectHardEdges) on closed meshes of 100k to 2M
// triangles, against two peers in the same run: the linear scan it replaced (on small meshes,
// it is quadratic) and a plain hash map keyed by the six coordinates of an edge's end points.
// Meshes are tori built in memory: every edge shared by two faces, as in a closed model.
// "smooth" shares one vertex per position; "flat" gives every corner its own vertex, as a
// flat-shaded file does, so positions must be matched by value across vertices.
// The counts alone (countEdges, as `objmodel info` takes them) on one thread and on as many
// as suit the model, beside the lists.
// Last, the viewer's whole start-up path before its window (read, summary, edge analysis)
// on a generated 1M-triangle file, against tinyobjloader only loading the same file.
#include "app/Edges.h"
#include "bench/ModelGenerator.h"
#include "bench/TinyObjPeer.h"
#include "model/ObjModel.h"
#include "tests/support/PlainEdgeScan.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// A torus of rings x segments quads, two triangles each, wound counter-clockwise from outside.
std::unique_ptr<ObjModel> makeTorus(long triangles, bool flat)
{
    const long quads = triangles / 2;
    const long rings = std::max(3L, static_cast<long>(std::sqrt(static_cast<double>(quads))));
    const long segments = std::max(3L, quads / rings);
    std::vector<float> grid;
    grid.reserve(static_cast<std::size_t>(3 * rings * segments));
    for (long i = 0; i < rings; ++i)
    {
        const double u = 2 * M_PI * static_cast<double>(i) / static_cast<double>(rings);
        for (long j = 0; j < segments; ++j)
        {
            const double v = 2 * M_PI * static_cast<double>(j) / static_cast<double>(segments);
            const double r = 2 + 0.7 * std::cos(v);
            grid.push_back(static_cast<float>(r * std::cos(u)));
            grid.push_back(static_cast<float>(r * std::sin(u)));
            grid.push_back(static_cast<float>(0.7 * std::sin(v)));
        }
    }
    auto model = std::make_unique<ObjModel>();
    model->addGroup("torus");
    auto corner = [&](long i, long j) -> std::uint32_t {
        const long vertex = (i % rings) * segments + (j % segments);
        if (!flat)
            return static_cast<std::uint32_t>(vertex);
        const auto own = static_cast<std::uint32_t>(model->vertices.size() / 3);
        model->vertices.insert(model->vertices.end(), grid.begin() + 3 * vertex,
                               grid.begin() + 3 * vertex + 3);
        return own;
    };
    if (!flat)
        model->vertices = grid;
    for (long i = 0; i < rings; ++i)
    {
        for (long j = 0; j < segments; ++j)
        {
            const std::uint32_t a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
            const std::uint32_t d = corner(i, j), e = corner(i + 1, j + 1), f = corner(i, j + 1);
            model->indices.insert(model->indices.end(), {a, b, c, d, e, f});
        }
    }
    model->groups.back().indexCount = static_cast<int>(model->indices.size());
    model->normals.assign(model->vertices.size(), 0.0f);  // not read by the analysis
    return model;
}

const ObjModel& torus(long triangles, bool flat)
{
    static std::map<std::pair<long, bool>, std::unique_ptr<ObjModel>> cache;
    std::unique_ptr<ObjModel>& slot = cache[{triangles, flat}];
    if (!slot)
        slot = makeTorus(triangles, flat);
    return *slot;
}

// Swallows the console lines: a stream without a buffer writes nothing.
std::ostream& nowhere()
{
    static std::ostream stream(nullptr);
    return stream;
}

// Per second: triangles analysed (items_per_second) and the mesh's size as counters.
void report(benchmark::State& state, const ObjModel& model)
{
    const auto triangles = static_cast<std::int64_t>(model.indices.size() / 3);
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_EdgeAnalysis(benchmark::State& state)
{
    const ObjModel& model = torus(state.range(0), state.range(1) != 0);
    std::size_t edgeCount = 0;
    for (auto _ : state)
    {
        // Fresh lists each time, as at start-up: their first use of memory counts too.
        std::vector<Edge> edges, hardEdges;
        buildEdges(model, edges, nowhere());
        selectHardEdges(edges, hardEdges, 70, nowhere());
        benchmark::DoNotOptimize(hardEdges.data());
        edgeCount = edges.size();
    }
    report(state, model);
    state.counters["edges"] = static_cast<double>(edgeCount);
}

// The three counts without the lists; threads 0 takes as many as suit the model.
void BM_EdgeCounts(benchmark::State& state)
{
    const ObjModel& model = torus(state.range(0), state.range(1) != 0);
    const auto threads = static_cast<unsigned>(state.range(2));
    std::size_t edgeCount = 0;
    for (auto _ : state)
        edgeCount = countEdges(model, 70, nowhere(), threads).edges;
    report(state, model);
    state.counters["edges"] = static_cast<double>(edgeCount);
}

// Peer: the scan of the whole edge list for every candidate, as the analysis was written.
void BM_EdgeAnalysisLinearScan(benchmark::State& state)
{
    const ObjModel& model = torus(state.range(0), false);
    for (auto _ : state)
    {
        std::vector<Edge> edges, hardEdges;
        pairEdgesBy(buildTriangles(model, nowhere()), edges, findEdgeByScan,
                    [](const Edge&, int) {});
        selectHardEdges(edges, hardEdges, 70, nowhere());
        benchmark::DoNotOptimize(hardEdges.data());
    }
    report(state, model);
}

// Peer: one hash map keyed by both end points' coordinates, no position numbering.
struct EndPoints
{
    std::uint32_t bits[6];
    bool operator==(const EndPoints& other) const
    {
        return std::memcmp(bits, other.bits, sizeof bits) == 0;
    }
};
struct EndPointsHash
{
    std::size_t operator()(const EndPoints& key) const
    {
        std::size_t h = 1469598103934665603ull;
        for (std::uint32_t b : key.bits)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
EndPoints endPoints(const Vector3& a, const Vector3& b)
{
    const float values[6] = {a.x + 0.0f, a.y + 0.0f, a.z + 0.0f,
                             b.x + 0.0f, b.y + 0.0f, b.z + 0.0f};  // + 0 turns -0 into 0
    EndPoints key;
    std::memcpy(key.bits, values, sizeof values);
    return key;
}

void BM_EdgeAnalysisPositionPairMap(benchmark::State& state)
{
    const ObjModel& model = torus(state.range(0), state.range(1) != 0);
    for (auto _ : state)
    {
        std::vector<Edge> edges, hardEdges;
        std::unordered_map<EndPoints, int, EndPointsHash> index;
        auto find = [&](const std::vector<Edge>&, const Edge& candidate) {
            const auto found = index.find(endPoints(candidate.end, candidate.start));
            return found == index.end() ? -1 : found->second;
        };
        auto add = [&](const Edge& edge, int number) {
            index.try_emplace(endPoints(edge.start, edge.end), number);
        };
        pairEdgesBy(buildTriangles(model, nowhere()), edges, find, add);
        selectHardEdges(edges, hardEdges, 70, nowhere());
        benchmark::DoNotOptimize(hardEdges.data());
    }
    report(state, model);
}
std::string startupModel(std::size_t triangles)
{
    return generatedModelPath(ModelShape::Exported, triangles, benchModelFolder());
}

// What the viewer does before it opens its window, on a fresh model as at start-up.
void BM_StartupBeforeWindow(benchmark::State& state)
{
    const std::string path = startupModel(static_cast<std::size_t>(state.range(0)));
    std::size_t triangles = 0;
    for (auto _ : state)
    {
        ObjModel model;
        if (!model.read(path.c_str()))
        {
            state.SkipWithError(model.errorMessage.c_str());
            return;
        }
        model.printSummary(nowhere());
        std::vector<Edge> edges, hardEdges;
        buildEdges(model, edges, nowhere());
        selectHardEdges(edges, hardEdges, 70, nowhere());
        benchmark::DoNotOptimize(hardEdges.data());
        triangles = model.indices.size() / 3;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// Peer: tinyobjloader loading (and triangulating) the same file, nothing more.
void BM_TinyObjLoaderLoadOnly(benchmark::State& state)
{
    const std::string path = startupModel(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        const TinyObjLoad load = loadWithTinyObjLoader(path);
        if (!load.ok)
        {
            state.SkipWithError(load.error.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
}  // namespace

BENCHMARK(BM_EdgeAnalysis)
    ->ArgNames({"triangles", "flat"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({2000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_EdgeCounts)
    ->ArgNames({"triangles", "flat", "threads"})
    ->Args({100000, 0, 1})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 0, 0})
    ->Args({2000000, 0, 1})
    ->Args({2000000, 0, 0})
    ->Args({2000000, 0, 2})->Args({2000000, 0, 4})->Args({2000000, 0, 8})->Args({2000000, 0, 15})
    ->Args({1000000, 1, 1})
    ->Args({1000000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_EdgeAnalysisPositionPairMap)
    ->ArgNames({"triangles", "flat"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EdgeAnalysisLinearScan)
    ->ArgNames({"triangles"})
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StartupBeforeWindow)
    ->ArgNames({"triangles"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_TinyObjLoaderLoadOnly)
    ->ArgNames({"triangles"})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
