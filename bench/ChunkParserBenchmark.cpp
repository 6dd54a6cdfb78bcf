// The parsing threads' own work, without the file's read or the merge: parseChunk over a
// generated model cut into chunks of 256 KiB at line ends, as the reader cuts it, on the
// calling thread. "numbered" numbers every face's references as each thread of a read on
// several does; "unnumbered" gives each corner a record of its own, as a read on one thread
// does. Sizes as OBJ_BENCH_SIZES gives (default 1 million triangles).
#include "bench/ModelGenerator.h"
#include "model/NumberParsing.h"
#include "model/ObjChunkParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr std::size_t CHUNK_BYTES = std::size_t(1) << 18;

std::vector<std::string_view> cutAtLineEnds(std::string_view text)
{
    std::vector<std::string_view> chunks;
    for (std::size_t begin = 0; begin < text.size();)
    {
        std::size_t end = text.find('\n', std::min(text.size(), begin + CHUNK_BYTES));
        end = end == std::string_view::npos ? text.size() : end + 1;
        chunks.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return chunks;
}

void parseEveryChunk(benchmark::State& state, const std::string& path, bool numbered)
{
    if (path.empty())
    {
        state.SkipWithError("the model cannot be written");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t bytes = text.size();
    text.append(READ_PADDING, '\0');  // numbers are read a word at a time
    const std::vector<std::string_view> chunks =
        cutAtLineEnds(std::string_view(text.data(), bytes));
    ParsedChunk parsed;
    parsed.numberEveryFace = numbered;
    std::size_t corners = 0;
    for (auto _ : state)
    {
        corners = 0;
        for (const std::string_view chunk : chunks)
        {
            parseChunk(chunk, parsed);
            corners += parsed.corners.size() + parsed.writtenCorners.size();
        }
        benchmark::DoNotOptimize(corners);
    }
    state.counters["corners"] = static_cast<double>(corners);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

const bool registered = [] {
    std::size_t size = 1000000;
    if (const char* only = std::getenv("OBJ_BENCH_SIZES"))
        size = static_cast<std::size_t>(std::atoll(only));
    for (ModelShape shape : {ModelShape::Exported, ModelShape::Scan, ModelShape::ScanQuads})
        for (bool numbered : {false, true})
        {
            const std::string name = std::string("parseChunk/") + modelShapeName(shape) + "/" +
                                     std::to_string(size) +
                                     (numbered ? "/numbered" : "/unnumbered");
            benchmark::RegisterBenchmark(name.c_str(), [shape, size,
                                                        numbered](benchmark::State& state) {
                parseEveryChunk(state, generatedModelPath(shape, size, benchModelFolder()),
                                numbered);
            })->Unit(benchmark::kMillisecond);
        }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
