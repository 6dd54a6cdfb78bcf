// libFuzzer target for the OBJ and MTL readers and for everything a loaded model offers,
// the viewer's edge analysis included. The input format and the checks are those of
// fuzz/ModelExercise.h; a broken check aborts, so that libFuzzer keeps the input.
#include "app/Camera.h"
#include "app/Edges.h"
#include "fuzz/ModelExercise.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

std::string workDir;  // per process, with a trailing "/"

void removeWorkDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_obj_read: %s\n", what);
    std::abort();
}

// The viewer's edge analysis, as start-up runs it on camera.obj.
void analyseEdges(ObjModel& model, std::ostream& discard)
{
    std::vector<Edge> edges, hardEdges;
    buildEdges(model, edges, discard);
    selectHardEdges(edges, hardEdges, 70.0f, discard);
    if (hardEdges.size() > edges.size())
        fail("more hard edges than edges");
}

}  // namespace

// The edge analysis links the viewer's camera rules, whose d key calls this; the real one
// needs a GL context and is never reached here.
void applyDrawMode(int) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // /dev/shm keeps the few small files per input off the disk.
    std::string base = "/dev/shm";
    if (!std::filesystem::is_directory(base))
        base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/objfuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail("cannot create the work folder");
    workDir = pattern + "/";
    std::filesystem::create_directory(workDir + "out");
    // Libraries that are not files: "mtllib out" names a folder, "mtllib pipe.mtl" a FIFO,
    // which blocks whoever opens it for reading.
    mkfifo((workDir + "pipe.mtl").c_str(), 0600);
    std::atexit(removeWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const model_exercise::ExerciseHooks hooks{fail, analyseEdges};
    model_exercise::replay(std::string_view(reinterpret_cast<const char*>(data), size), workDir,
                           hooks);
    return 0;
}
