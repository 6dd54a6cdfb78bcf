// Counts a program's frames for the end-to-end tests. Loaded with LD_PRELOAD, it stands in for
// freeglut's glutSwapBuffers: each call appends one byte to the file that FRAME_COUNTER_FILE
// names and then swaps as freeglut would, so the file's size is the number of frames shown.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void glutSwapBuffers()
{
    using Swap = void (*)();
    static const Swap swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    static const int counter = [] {
        const char* path = std::getenv("FRAME_COUNTER_FILE");
        return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    if (counter >= 0)
    {
        const char frame = 'f';
        // A lost byte shows as a missing frame, which the test reports; nothing to do here.
        [[maybe_unused]] const ssize_t written = write(counter, &frame, 1);
    }
    if (swap != nullptr)
        swap();
}
