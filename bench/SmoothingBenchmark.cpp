// ObjModel::smoothNormals and weldVertices on generated models of 1 million triangles,
// beside ObjModel::read of the same files in one run, so that the ratio to the read holds
// on a machine shared with other work. Three inputs: the exported mesh (positions, texture
// coordinates and normals, vertices shared), the position-only scan (vertices shared, no
// texture coordinates), and that scan split so that every corner has a vertex of its own,
// as faces that spell every reference differently give it and as welding finds it.
#include "bench/ModelGenerator.h"
#include "bench/ReadLoop.h"
#include "bench/TinyObjPeer.h"
#include "model/ObjModel.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace
{

constexpr std::size_t TRIANGLES = 1000000;
constexpr float CREASE_ANGLE_DEGREES = 60.0f;

enum class Input
{
    Exported,
    Scan,
    SplitScan,
};

std::string modelPath(Input input)
{
    const ModelShape shape = input == Input::Exported ? ModelShape::Exported : ModelShape::Scan;
    return generatedModelPath(shape, TRIANGLES, benchModelFolder());
}

// Every corner its own vertex, with the position and normal of the vertex it used.
void splitCorners(ObjModel& model)
{
    std::vector<float> vertices, normals;
    vertices.reserve(3 * model.indices.size());
    normals.reserve(3 * model.indices.size());
    for (std::uint32_t& index : model.indices)
    {
        const std::size_t v = index;
        vertices.insert(vertices.end(), &model.vertices[3 * v], &model.vertices[3 * v + 3]);
        normals.insert(normals.end(), &model.normals[3 * v], &model.normals[3 * v + 3]);
        index = static_cast<std::uint32_t>(vertices.size() / 3 - 1);
    }
    model.vertices.swap(vertices);
    model.normals.swap(normals);
    model.texCoords.clear();
}

// Each input is read (and split) once and copied into a work model before every run.
const ObjModel* sourceModel(Input input)
{
    static std::map<Input, std::unique_ptr<ObjModel>> models;
    std::unique_ptr<ObjModel>& model = models[input];
    if (!model)
    {
        model = std::make_unique<ObjModel>();
        if (!model->read(modelPath(input).c_str()))
            return nullptr;
        if (input == Input::SplitScan)
            splitCorners(*model);
    }
    return model.get();
}

void copyGeometry(const ObjModel& from, ObjModel& to)
{
    to.vertices = from.vertices;
    to.normals = from.normals;
    to.texCoords = from.texCoords;
    to.indices = from.indices;
    to.faceNormals = from.faceNormals;
    to.groups = from.groups;
}

template <typename Operation>
void runOnCopies(benchmark::State& state, Input input, Operation operation)
{
    const ObjModel* source = sourceModel(input);
    if (source == nullptr)
    {
        state.SkipWithError("the generated model does not read");
        return;
    }
    ObjModel model;
    for (auto _ : state)
    {
        state.PauseTiming();
        copyGeometry(*source, model);
        state.ResumeTiming();
        operation(model);
        benchmark::DoNotOptimize(model.indices.data());
    }
    state.counters["vertices before"] = static_cast<double>(source->vertices.size() / 3);
    state.counters["vertices after"] = static_cast<double>(model.vertices.size() / 3);
    if (model.errorMessage != "No Error.")
        state.SkipWithError(model.errorMessage.c_str());
}

void BM_Read(benchmark::State& state)
{
    readEveryIteration(state, modelPath(static_cast<Input>(state.range(0))));
}

void BM_SmoothNormals(benchmark::State& state)
{
    runOnCopies(state, static_cast<Input>(state.range(0)),
                [](ObjModel& model) { model.smoothNormals(CREASE_ANGLE_DEGREES); });
}

void BM_WeldVertices(benchmark::State& state)
{
    runOnCopies(state, static_cast<Input>(state.range(0)),
                [](ObjModel& model) { model.weldVertices(); });
}

void inputs(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("input");  // 0 exported, 1 scan, 2 split scan
    for (Input input : {Input::Exported, Input::Scan, Input::SplitScan})
        benchmark->Arg(static_cast<int>(input));
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Read)->ArgName("input")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmoothNormals)->Apply(inputs);
BENCHMARK(BM_WeldVertices)->Apply(inputs);
