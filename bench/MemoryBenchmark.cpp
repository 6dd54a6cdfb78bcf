// ObjModel::readFromMemory against ObjModel::read of the same bytes from the file, and a scan
// whose "v" lines carry colours against the same scan without, in one run: generated
// exported meshes and scans of 1 million triangles (OBJ_BENCH_SIZES=N for another size), on
// one thread and on the default count. The bytes a memory read takes are read from the file
// once, before the timing. On a shared machine, compare ratios within one run.
#include "bench/ModelGenerator.h"
#include "bench/ReadLoop.h"
#include "model/ObjModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scan at path with a colour on every "v" line, beside it ("scan_N_colors.obj"),
// written only when missing.
std::string coloredScanPath(const std::string& scanPath)
{
    const std::string path = scanPath.substr(0, scanPath.size() - 4) + "_colors.obj";
    if (std::filesystem::exists(path))
        return path;
    std::ifstream in(scanPath);
    std::ofstream out(path + ".part");
    int k = 0;
    for (std::string line; std::getline(in, line); ++k)
    {
        out << line;
        if (line.compare(0, 2, "v ") == 0)
            out << " 0." << k % 10 << " 0.5 " << (k % 3) * 0.25;
        out << '\n';
    }
    out.close();
    std::filesystem::rename(path + ".part", path);
    return path;
}

void readFile(benchmark::State& state, const std::string& path, unsigned threads)
{
    ObjReadOptions options;
    options.threads = threads;
    if (readEveryIteration(state, path, options))
        setBytesPerIteration(state, path);
}

void readMemory(benchmark::State& state, const std::string& path, unsigned threads)
{
    ObjReadOptions options;
    options.threads = threads;
    const std::string bytes = fileBytes(path);
    for (auto _ : state)
    {
        ObjModel model;
        if (!model.readFromMemory(bytes, path, {}, options))
        {
            state.SkipWithError(model.errorMessage.c_str());
            return;
        }
        benchmark::DoNotOptimize(model.indices.data());
    }
    setBytesPerIteration(state, path);
}

const bool registered = [] {
    std::size_t size = 1000000;
    if (const char* only = std::getenv("OBJ_BENCH_SIZES"))
        size = static_cast<std::size_t>(std::atoll(only));
    const std::string folder = benchModelFolder();
    for (ModelShape shape : {ModelShape::Exported, ModelShape::Scan})
    {
        const std::string name = std::string(modelShapeName(shape)) + "/" + std::to_string(size);
        auto path = [shape, size, folder] { return generatedModelPath(shape, size, folder); };
        for (unsigned threads : {1u, 0u})
        {
            const std::string suffix = "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(
                ("file/" + name + suffix).c_str(),
                [path, threads](benchmark::State& state) { readFile(state, path(), threads); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("memory/" + name + suffix).c_str(),
                [path, threads](benchmark::State& state) { readMemory(state, path(), threads); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (shape != ModelShape::Scan)
                continue;
            benchmark::RegisterBenchmark(
                ("file/scan_colors/" + std::to_string(size) + suffix).c_str(),
                [path, threads](benchmark::State& state) {
                    readFile(state, coloredScanPath(path()), threads);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
