// generate_obj: writes a generated grid model for benchmarks and peak-memory measurements.
// Usage: generate_obj exported|scan|quads TRIANGLES OUTPUT.obj
#include "bench/ModelGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Checks the three arguments in turn, maps the shape word to a ModelShape and hands the work to
// writeGeneratedModel. Exit status 2 means bad arguments, 1 that writing failed.
int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s exported|scan|quads TRIANGLES OUTPUT.obj\n", argv[0]);
        return 2;
    }
    ModelShape shape;
    if (std::strcmp(argv[1], "exported") == 0)
        shape = ModelShape::Exported;
    else if (std::strcmp(argv[1], "scan") == 0)
        shape = ModelShape::Scan;
    else if (std::strcmp(argv[1], "quads") == 0)
        shape = ModelShape::ScanQuads;
    else
    {
        std::fprintf(stderr, "unknown shape: %s\n", argv[1]);
        return 2;
    }
    const long long triangles = std::atoll(argv[2]);
    // atoll gives 0 for text that does not start with a number, so such input is refused here too,
    // and no negative count reaches the unsigned cast below.
    if (triangles <= 0)
    {
        std::fprintf(stderr, "the triangle count must be positive: %s\n", argv[2]);
        return 2;
    }
    if (writeGeneratedModel(shape, static_cast<std::size_t>(triangles), argv[3]).empty())
    {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
