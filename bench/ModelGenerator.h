// Generated OBJ models for benchmarks: a height-field grid of a given triangle count written
// in one of three shapes, deterministic, so that every run reads the same bytes.
// Exported: "v", "vt" and "vn" per grid point, six significant digits, "f p/t/n" triangles,
//           one "g", one "usemtl" and "mtllib generated.mtl", written beside the file.
// Scan:     "v" lines only and "f a b c" triangles. Quads: the same scan as "f a b c d".
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

enum class ModelShape
{
    Exported,
    Scan,
    ScanQuads,
};

const char* modelShapeName(ModelShape shape);  // "exported", "scan", "quads"

// Writes the model to path (replacing it) and returns path; "" when it cannot be written.
// triangleCount is rounded up to an even number (two triangles per grid cell).
std::string writeGeneratedModel(ModelShape shape, std::size_t triangleCount,
                                const std::string& path);

// The file for shape and count in folder ("scan_1000000.obj"), written only when missing,
// so that benchmark runs share their inputs. Returns the path, "" on failure.
std::string generatedModelPath(ModelShape shape, std::size_t triangleCount,
                               const std::string& folder);

#ifdef BENCH_MODEL_DIR
// Generated models go to OBJ_BENCH_DIR when it is set, else to a folder of the build tree.
inline std::string benchModelFolder()
{
    const char* folder = std::getenv("OBJ_BENCH_DIR");
    return folder != nullptr ? folder : BENCH_MODEL_DIR;
}
#endif
