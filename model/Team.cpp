// Team's threads: started once, they wait between steps.
#include "model/Team.h"

#include <system_error>

// Runs one step at a time across the helpers and the calling thread. runStep publishes the step
// under the mutex, takes the last part itself and waits until running is 0, then rethrows the
// first failure.
Team::Team(unsigned wanted)
{
    if (wanted <= 1)
        return;
    helpers.reserve(wanted - 1);
    try
    {
        // With wanted 4, helpers take parts 0 to 2 and the caller part 3.
        for (unsigned part = 0; part + 1 < wanted; ++part)
            helpers.emplace_back(&Team::serve, this, part);
    }
    catch (const std::system_error&)
    {
    }
}

Team::~Team()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    stepStarted.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
}

void Team::runPart(unsigned part)
{
    // An exception leaving a helper's thread function would end the process; one leaving the
    // caller's part early would abandon helpers still using step.
    try
    {
        step(part);
    }
    catch (...)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = std::current_exception();
    }
}

void Team::serve(unsigned part)
{
    std::uint64_t done = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Comparing counters lets a helper that was late to wait still see the step, and keeps
            // it from taking one twice.
            stepStarted.wait(lock, [&] { return closing || steps != done; });
            if (closing)
                return;
            done = steps;
        }
        runPart(part);
        const std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0)
            stepDone.notify_one();
    }
}

void Team::runStep()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        running = static_cast<unsigned>(helpers.size());
        ++steps;
    }
    stepStarted.notify_all();
    runPart(size() - 1);
    std::unique_lock<std::mutex> lock(mutex);
    stepDone.wait(lock, [&] { return running == 0; });
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}
