// ObjModel::write against ObjModel::read of the same model in one run, so that the ratio of
// the two holds on a machine shared with other work: the exported mesh of 1 million
// triangles (positions, texture coordinates and normals), written with and without texture
// coordinates and with a transform. The written files go to a folder beside the generated
// models (OBJ_BENCH_DIR, default a folder in the build tree) and are replaced by each run.
#include "bench/ModelGenerator.h"
#include "bench/ReadLoop.h"
#include "bench/TinyObjPeer.h"
#include "model/ObjModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

constexpr std::size_t TRIANGLES = 1000000;

std::string modelPath()
{
    return generatedModelPath(ModelShape::Exported, TRIANGLES, benchModelFolder());
}

// The model is read once and shared by every write benchmark.
const ObjModel* loadedModel()
{
    static const std::unique_ptr<ObjModel> model = [] {
        auto loaded = std::make_unique<ObjModel>();
        if (!loaded->read(modelPath().c_str()))
            loaded.reset();
        return loaded;
    }();
    return model.get();
}

void BM_Read(benchmark::State& state)
{
    const std::string path = modelPath();
    if (readEveryIteration(state, path))
        setBytesPerIteration(state, path);
}

void writeModel(benchmark::State& state, bool withTexCoords, const Matrix4* transform)
{
    const ObjModel* model = loadedModel();
    if (model == nullptr)
    {
        state.SkipWithError("the generated model does not read");
        return;
    }
    const std::string folder = benchModelFolder() + "/written";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/written_" + std::to_string(TRIANGLES) + ".obj";
    // write changes nothing but errorMessage, and only on failure.
    ObjModel& writable = const_cast<ObjModel&>(*model);
    for (auto _ : state)
    {
        if (!writable.write(path.c_str(), withTexCoords, transform))
        {
            state.SkipWithError(writable.errorMessage.c_str());
            return;
        }
    }
    setBytesPerIteration(state, path);
}

void BM_Write(benchmark::State& state)
{
    writeModel(state, true, nullptr);
}
void BM_WriteWithoutTexCoords(benchmark::State& state)
{
    writeModel(state, false, nullptr);
}
void BM_WriteTransformed(benchmark::State& state)
{
    Matrix4 transform;
    transform.scale(1.0f, 4.0f, 1.0f);
    transform.rotateZ(30.0f);
    transform.translate(1.0f, 2.0f, 3.0f);
    writeModel(state, true, &transform);
}

}  // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteWithoutTexCoords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTransformed)->Unit(benchmark::kMillisecond)->UseRealTime();
