// The viewer's frame time on Mesa's software renderer: the real start-up, window, OpenGL state
// and display callback, each frame ended by glFinish so that the renderer's threads have
// really drawn it. Models: the shipped sample as the baseline, generated exported grids of
// 100k, 1M and 2M triangles, and a soup of 100k separate triangles, whose 300k open edges are
// all hard (files written into the build tree on first use, never committed).
// Besides the whole frame, its parts and their peers, so that ratios in one run show where a
// frame's time goes:
//   Frame               onDisplay, as a redraw runs it (both passes, overlay, swap)
//   Model               drawModel alone, under the inset's matrices
//   Floor               the two model passes' glDrawElements alone, client arrays set once
//   FloorBuffers        the same from buffer objects (OpenGL 1.5) uploaded once
//   FloorList           the same compiled into a display list
//   HardEdges           drawHardEdges alone (one vertex array call)
//   HardEdgesImmediate  the same lines in immediate mode, one call per end point
// And with a scene (--scene) around the sample figure: the shipped sample scene and a
// generated 1M-triangle grid as the scene:
//   SceneFrame          onDisplay with the scene in both passes
//   SceneFloor          the scene's glDrawElements in both passes under their matrices,
//                       then the figure's two passes: the peer a scene's frame is held to
// Needs a display: run it under a virtual one, e.g.
//   tests/e2e/with_xvfb.py build/bench/bench/frame_benchmark
#define GL_GLEXT_PROTOTYPES 1  // the buffer-object calls of OpenGL 1.5, exported by libGL
#include "app/AppState.h"
#include "app/ModelDrawing.h"
#include "app/Scene.h"
#include "app/SceneFit.h"
#include "app/Window.h"
#include "bench/ModelGenerator.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
enum class Shape
{
    Sample,
    Grid,
    Soup,
};
struct BenchModel
{
    const char* name;
    Shape shape;
    std::size_t triangles;
};
const BenchModel MODELS[] = {{"sample", Shape::Sample, 432},
                             {"100k", Shape::Grid, 100000},
                             {"1M", Shape::Grid, 1000000},
                             {"2M", Shape::Grid, 2000000},
                             {"soup100k", Shape::Soup, 100000}};

// Separate triangles in rows over a 10 by 10 square: no two share an edge, so every edge has
// one face, an angle of 180 degrees, and is hard.
std::string soupPath(std::size_t triangles)
{
    const std::string path = BENCH_MODEL_DIR "/soup_" + std::to_string(triangles) + ".obj";
    if (std::filesystem::exists(path))
        return path;
    std::filesystem::create_directories(BENCH_MODEL_DIR);
    std::ofstream out(path);
    const auto perRow = static_cast<std::size_t>(std::sqrt(static_cast<double>(triangles))) + 1;
    const double size = 10.0 / static_cast<double>(perRow);
    for (std::size_t k = 0; k < triangles; ++k)
    {
        const double x = -5 + size * static_cast<double>(k % perRow);
        const double y = -5 + size * static_cast<double>(k / perRow);
        out << "v " << x << ' ' << y << " 0\nv " << x + 0.8 * size << ' ' << y << " 0\nv " << x
            << ' ' << y + 0.8 * size << " 0\n";
    }
    for (std::size_t k = 0; k < triangles; ++k)
        out << "f " << 3 * k + 1 << ' ' << 3 * k + 2 << ' ' << 3 * k + 3 << '\n';
    return out ? path : "";
}

std::string modelPath(const BenchModel& m)
{
    switch (m.shape)
    {
    case Shape::Sample:
        return SAMPLE_DIR "/camera.obj";
    case Shape::Grid:
        return generatedModelPath(ModelShape::Exported, m.triangles, BENCH_MODEL_DIR);
    case Shape::Soup:
        return soupPath(m.triangles);
    }
    return "";
}

// Loads the model (and the scene, if any) the way the viewer starts (summary and counts
// silenced) and draws one frame, which builds the draw arrays and textures, so that no timed
// frame pays for them.
void load(const std::string& path, const std::string& scenePath = "")
{
    static std::string loaded;
    if (path + '\n' + scenePath == loaded)
        return;
    std::ostringstream silenced;
    std::streambuf* const console = std::cout.rdbuf(silenced.rdbuf());
    model.clear();
    initApplicationState(path, scenePath);
    std::cout.rdbuf(console);
    onDisplay();
    glFinish();
    loaded = path + '\n' + scenePath;
}

void loadModel(const BenchModel& m)
{
    load(modelPath(m));
}

// The inset pass's viewport, projection and model-view matrix, as onDisplay sets them.
void enterInset()
{
    glViewport(13, 13, 400, 250);
    glScissor(13, 13, 400, 250);
    glMatrixMode(GL_PROJECTION);
    setPerspective(projectionMatrix, 60, 1.6, 1, 1000);
    glLoadMatrixf(projectionMatrix.get());
    glMatrixMode(GL_MODELVIEW);
    const Matrix4 modelView = thirdPersonViewMatrix * cameraModelMatrix;
    glLoadMatrixf(modelView.get());
}

void reportFrames(benchmark::State& state)
{
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(model.indices.size() / 3);
    state.counters["hardEdges"] = static_cast<double>(hardEdges.size());
}

// Runs draw once per timed iteration, each ended by glFinish, after setUp.
template <typename SetUp, typename Draw>
void timeDrawing(benchmark::State& state, const BenchModel& m, SetUp setUp, Draw draw)
{
    loadModel(m);
    setUp();
    for (auto _ : state)
    {
        draw();
        glFinish();
    }
    reportFrames(state);
}

// base + bytes, computed as an address: base is null for an offset into a bound buffer.
const void* at(const char* base, std::size_t bytes)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + bytes);
}

// The model's arrays as drawModel hands them to OpenGL, from `base` (the client array, or
// offset 0 of a bound buffer), and the two culled passes with indices from `indexBase`.
void modelPasses(const char* base, const char* indexBase)
{
    const GLsizei stride = model.interleavedStride;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, at(base, 0));
    glNormalPointer(GL_FLOAT, stride, at(base, 3 * sizeof(float)));
    for (GLenum culled : {GL_FRONT, GL_BACK})
    {
        glCullFace(culled);
        for (int group = 0; group < static_cast<int>(model.groups.size()); ++group)
        {
            const std::size_t offset =
                static_cast<std::size_t>(model.getGroupIndexOffset(group)) * sizeof(std::uint32_t);
            glDrawElements(GL_TRIANGLES, model.getGroupIndexCount(group), GL_UNSIGNED_INT,
                           at(indexBase, offset));
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

const char* clientVertices()
{
    return reinterpret_cast<const char*>(model.getInterleavedVertices());
}
const char* clientIndices()
{
    return reinterpret_cast<const char*>(model.indices.data());
}

void frame(benchmark::State& state, const BenchModel& m)
{
    timeDrawing(
        state, m, [] {}, onDisplay);
}

void modelOnly(benchmark::State& state, const BenchModel& m)
{
    timeDrawing(state, m, enterInset, drawModel);
}

void floorOfTheModel(benchmark::State& state, const BenchModel& m)
{
    timeDrawing(state, m, enterInset, [] { modelPasses(clientVertices(), clientIndices()); });
}

void floorFromBuffers(benchmark::State& state, const BenchModel& m)
{
    GLuint buffers[2] = {0, 0};
    timeDrawing(
        state, m,
        [&] {
            enterInset();
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(model.interleavedVertices.size() * sizeof(float)),
                         model.interleavedVertices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(model.indices.size() * sizeof(std::uint32_t)),
                         model.indices.data(), GL_STATIC_DRAW);
        },
        [] { modelPasses(nullptr, nullptr); });
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
}

void floorFromList(benchmark::State& state, const BenchModel& m)
{
    GLuint list = 0;
    timeDrawing(
        state, m,
        [&] {
            enterInset();
            list = glGenLists(1);
            glNewList(list, GL_COMPILE);
            modelPasses(clientVertices(), clientIndices());
            glEndList();
        },
        [&] { glCallList(list); });
    glDeleteLists(list, 1);
}

struct BenchScene
{
    const char* name;
    std::string (*path)();
};
const BenchScene SCENES[] = {
    {"sampleScene", [] { return std::string(SAMPLE_DIR "/scene/room.obj"); }},
    {"scene1M",
     [] { return generatedModelPath(ModelShape::Exported, 1000000, BENCH_MODEL_DIR "/scene"); }},
};

template <typename Draw> void timeScene(benchmark::State& state, const BenchScene& s, Draw draw)
{
    load(SAMPLE_DIR "/camera.obj", s.path());
    if (!sceneShown)
    {
        state.SkipWithError("the scene could not be read");
        return;
    }
    for (auto _ : state)
    {
        draw();
        glFinish();
    }
    reportFrames(state);
    state.counters["sceneTriangles"] = static_cast<double>(scene.indices.size() / 3);
}

// Every group of the scene from its client arrays, as drawSceneModel hands them over.
void scenePass()
{
    const GLsizei stride = scene.interleavedStride;
    const float* const vertices = scene.getInterleavedVertices();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glNormalPointer(GL_FLOAT, stride, vertices + 3);
    for (int group = 0; group < static_cast<int>(scene.groups.size()); ++group)
    {
        glDrawElements(GL_TRIANGLES, scene.getGroupIndexCount(group), GL_UNSIGNED_INT,
                       scene.getGroupIndices(group));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void sceneFrame(benchmark::State& state, const BenchScene& s)
{
    timeScene(state, s, onDisplay);
}

void sceneFloor(benchmark::State& state, const BenchScene& s)
{
    timeScene(state, s, [] {
        glViewport(0, 0, windowWidth, windowHeight);
        glScissor(0, 0, windowWidth, windowHeight);
        glMatrixMode(GL_PROJECTION);
        setPerspective(projectionMatrix, FULL_WINDOW_FOV_DEGREES, fullWindowAspect(),
                       sceneNearPlane(scene.boundingBox),
                       sceneFarPlane(scene.boundingBox, cameraPosition));
        glLoadMatrixf(projectionMatrix.get());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(viewMatrix.get());
        scenePass();
        glViewport(13, 13, 400, 250);
        glScissor(13, 13, 400, 250);
        glMatrixMode(GL_PROJECTION);
        setPerspective(projectionMatrix, INSET_FOV_DEGREES, INSET_ASPECT,
                       sceneNearPlane(scene.boundingBox),
                       sceneFarPlane(scene.boundingBox, cameraPosition) * 4);
        glLoadMatrixf(projectionMatrix.get());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(thirdPersonViewMatrix.get());
        scenePass();
        const Matrix4 modelView = thirdPersonViewMatrix * cameraModelMatrix;
        glLoadMatrixf(modelView.get());
        modelPasses(clientVertices(), clientIndices());
    });
}

void hardEdgesOnly(benchmark::State& state, const BenchModel& m)
{
    timeDrawing(state, m, enterInset, drawHardEdges);
}

void hardEdgesImmediate(benchmark::State& state, const BenchModel& m)
{
    timeDrawing(state, m, enterInset, [] {
        glDisable(GL_LIGHTING);
        glColor4f(0, 0, 0, 1);
        glBegin(GL_LINES);
        for (const Edge& edge : hardEdges)
        {
            glVertex3fv(&edge.start.x);
            glVertex3fv(&edge.end.x);
        }
        glEnd();
        glEnable(GL_LIGHTING);
    });
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::cerr << "frame_benchmark needs a display; run it under tests/e2e/with_xvfb.py\n";
        return 1;
    }
    static char name[] = "frame_benchmark";
    static char* glutArgv[] = {name, nullptr};
    windowWidth = INITIAL_WINDOW_WIDTH;
    windowHeight = INITIAL_WINDOW_HEIGHT;
    initGlut(1, glutArgv);
    initGl();

    // Grouped by model, so that each model is read once. Real time: most of the drawing
    // happens in the renderer's threads.
    const struct
    {
        const char* name;
        void (*run)(benchmark::State&, const BenchModel&);
    } parts[] = {{"Frame", frame},
                 {"Model", modelOnly},
                 {"Floor", floorOfTheModel},
                 {"FloorBuffers", floorFromBuffers},
                 {"FloorList", floorFromList},
                 {"HardEdges", hardEdgesOnly},
                 {"HardEdgesImmediate", hardEdgesImmediate}};
    for (const BenchModel& m : MODELS)
    {
        for (const auto& part : parts)
        {
            const std::string benchName = std::string(part.name) + "/" + m.name;
            benchmark::RegisterBenchmark(benchName.c_str(), part.run, m)->UseRealTime();
        }
    }
    for (const BenchScene& s : SCENES)
    {
        for (const auto& [part, run] : {std::pair{"SceneFrame", sceneFrame},
                                        std::pair{"SceneFloor", sceneFloor}})
        {
            const std::string benchName = std::string(part) + "/" + s.name;
            benchmark::RegisterBenchmark(benchName.c_str(), run, s)->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
