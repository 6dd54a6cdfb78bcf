// read_obj: reads one OBJ file, with ObjModel or, given --tinyobj, with tinyobjloader, and
// prints what it holds; run under /usr/bin/time -v to compare the peak memory of a read.
// Usage: read_obj [--tinyobj | --threads N] FILE.obj   (N = 0: the process's CPUs)
#include "bench/TinyObjPeer.h"
#include "model/ObjModel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--tinyobj | --threads N] FILE.obj\n"
                 "Reads FILE.obj with ObjModel (on N threads; 0, the default, for the CPUs the\n"
                 "process may run on) or with tinyobjloader, and prints what it holds.\n",
                 program);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        printUsage(stdout, argv[0]);
        return 0;
    }
    const bool peer = argc == 3 && std::strcmp(argv[1], "--tinyobj") == 0;
    const bool threads = argc == 4 && std::strcmp(argv[1], "--threads") == 0;
    if ((argc != 2 && !peer && !threads) || (argc == 2 && argv[1][0] == '-'))
    {
        printUsage(stderr, argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    if (peer)
    {
        const TinyObjLoad load = loadWithTinyObjLoader(path);
        std::printf("tinyobjloader: %s, %zu positions, %zu shapes, %zu triangles\n",
                    load.ok ? "read" : "failed", load.positionCount, load.shapeCount,
                    load.triangleCount);
        return load.ok ? 0 : 1;
    }
    ObjReadOptions options;
    if (threads)
        options.threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    ObjModel model;
    const bool ok = model.read(path, options);
    std::printf("ObjModel: %s, %zu vertices, %zu groups, %zu triangles (%s)%s\n",
                ok ? "read" : "failed", model.vertices.size() / 3, model.groups.size(),
                model.indices.size() / 3, model.errorMessage.c_str(),
                ok && model.indices.empty() ? ": nothing to show" : "");
    return ok ? 0 : 1;
}
