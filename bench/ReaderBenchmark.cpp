// ObjModel::read against tinyobjloader (LoadObj, triangulating) on the same generated files,
// in one run: exported meshes, position-only scans and the scans written as quads, of 100
// thousand, 1 million and 2 million triangles; ObjModel on 1, 2 and 4 threads and on the
// machine's count (threads:N in the name). Files are generated once into OBJ_BENCH_DIR
// (default: a folder in the build tree) and reused by later runs. On a shared machine,
// compare ratios within one run rather than times across runs.
#include "bench/ModelGenerator.h"
#include "bench/ReadLoop.h"
#include "bench/TinyObjPeer.h"
#include "model/ObjModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

void readWithObjModel(benchmark::State& state, const std::string& path, unsigned threads)
{
    ObjReadOptions options;
    options.threads = threads;
    std::size_t triangles = 0;
    if (!readEveryIteration(state, path, options, &triangles))
        return;
    state.counters["triangles"] = static_cast<double>(triangles);
    setBytesPerIteration(state, path);
}

void readWithTinyObjLoader(benchmark::State& state, const std::string& path)
{
    for (auto _ : state)
    {
        const TinyObjLoad load = loadWithTinyObjLoader(path);
        if (!load.ok)
        {
            state.SkipWithError(load.error.c_str());
            return;
        }
        state.counters["triangles"] = static_cast<double>(load.triangleCount);
    }
    setBytesPerIteration(state, path);
}

// Registered at start-up rather than with BENCHMARK, since the inputs are files; each is
// generated on the first run that needs it, so --benchmark_filter=/100000 writes and reads
// only the small ones. OBJ_BENCH_SIZES=N registers one size N instead of the three.
const bool registered = [] {
    const ModelShape shapes[] = {ModelShape::Exported, ModelShape::Scan, ModelShape::ScanQuads};
    std::vector<std::size_t> sizes = {100000, 1000000, 2000000};
    if (const char* only = std::getenv("OBJ_BENCH_SIZES"))
        sizes = {static_cast<std::size_t>(std::atoll(only))};
    std::vector<unsigned> threadCounts = {1, 2, 4};
    const unsigned hardware = std::thread::hardware_concurrency();
    if (hardware > 4)
        threadCounts.push_back(hardware);
    for (std::size_t size : sizes)
        for (ModelShape shape : shapes)
        {
            const std::string name =
                std::string(modelShapeName(shape)) + "/" + std::to_string(size);
            const std::string folder = benchModelFolder();
            // Generated lazily, inside the first run of either reader on it.
            auto path = [shape, size, folder] { return generatedModelPath(shape, size, folder); };
            for (unsigned threads : threadCounts)
                benchmark::RegisterBenchmark(
                    ("ObjModel/" + name + "/threads:" + std::to_string(threads)).c_str(),
                    [path, threads](benchmark::State& state) {
                        readWithObjModel(state, path(), threads);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("tinyobjloader/" + name).c_str(),
                [path](benchmark::State& state) { readWithTinyObjLoader(state, path()); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
