// The viewer's start-up without a window: reads camera.obj from the working folder, prints
// the summary and the edge counts, places the camera and builds the fixed matrices, exactly
// as the viewer does before it opens its window (initApplicationState), then exits through
// the same static destruction. tools/memcheck.sh runs it under valgrind on the sample model
// and on hostile files, where a window and a GL driver would only add noise.
// Usage: startup_check [FOLDER]   (the folder that holds camera.obj; default: the current one)
#include "app/AppState.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 2)
    {
        std::fprintf(stderr, "usage: %s [FOLDER]\n", argv[0]);
        return 2;
    }
    if (argc == 2 && chdir(argv[1]) != 0)
    {
        std::perror(argv[1]);
        return 2;
    }
    initApplicationState();
    return 0;
}
