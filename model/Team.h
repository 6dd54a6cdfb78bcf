// Team: threads that take the steps of one task together (the reader's last passes, the edge
// analysis), and partRange, the share of each.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// [first, last) of `count` items for part `part` of `parts`, in order.
inline std::pair<std::size_t, std::size_t> partRange(std::size_t part, std::size_t parts,
                                                     std::size_t count)
{
    return {count * part / parts, count * (part + 1) / parts};
}

// Threads that take the steps of one task together: run(work) calls work(part) for every
// part in [0, size()) at once, the last part on the calling thread, and returns when all are
// done. The threads wait between steps, so that a step costs no thread starts. Helpers that
// cannot be started leave the team smaller; what a part throws (out of memory) is thrown by
// run once every part has ended.
class Team
{
public:
    explicit Team(unsigned wanted);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    unsigned size() const { return static_cast<unsigned>(helpers.size()) + 1; }
    template <typename Work> void run(const Work& work)
    {
        step = [&work](unsigned part) { work(part); };
        runStep();
    }

private:
    void runStep();
    void serve(unsigned part);
    void runPart(unsigned part);

    std::mutex mutex;
    std::condition_variable stepStarted, stepDone;
    std::function<void(unsigned)> step;
    std::uint64_t steps = 0;  // started so far
    unsigned running = 0;     // helpers still in the current step
    bool closing = false;
    std::exception_ptr failure;  // the first of the current step
    std::vector<std::thread> helpers;
};
