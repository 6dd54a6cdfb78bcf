// ObjModel::read as the benchmarks time it: one file read into a fresh model on every
// iteration, and the bytes of a file counted against the run's iterations.
#pragma once

#include "model/ObjModel.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Reads path into a fresh ObjModel on each iteration of state. False, with the run skipped
// on the reader's message, when a read fails. The last read's triangle count goes to
// *triangles when that is given.
inline bool readEveryIteration(benchmark::State& state, const std::string& path,
                               const ObjReadOptions& options = ObjReadOptions(),
                               std::size_t* triangles = nullptr)
{
    for (auto _ : state)
    {
        ObjModel model;
        if (!model.read(path.c_str(), options))
        {
            state.SkipWithError(model.errorMessage.c_str());
            return false;
        }
        benchmark::DoNotOptimize(model.indices.data());
        if (triangles != nullptr)
            *triangles = model.indices.size() / 3;
    }
    return true;
}

// Reports the file at path as processed once per iteration (bytes per second in the output).
inline void setBytesPerIteration(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
