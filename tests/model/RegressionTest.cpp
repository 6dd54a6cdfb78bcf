// The fuzzer's seed corpus, and the inputs it found faults with, replayed through the fuzz target's
// own checks (fuzz/ModelExercise.h) in every test build: read, invariants, one thread against
// several, summary, draw array, a second read over the first, smoothing, welding, and writing and
// reading back. Under the sanitizer build this is the fuzz run's memory checking without clang.
#include "fuzz/ModelExercise.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void replayAll(const std::filesystem::path& folder)
{
    const std::vector<std::filesystem::path> inputs = filesIn(folder);
    ASSERT_FALSE(inputs.empty()) << folder;
    for (const std::filesystem::path& input : inputs)
    {
        SCOPED_TRACE(input.filename().string());
        const model_exercise::ExerciseHooks hooks{[](const char* what) { ADD_FAILURE() << what; },
                                                  nullptr};
        model_exercise::replay(readTextFile(input.string()), hooks);
    }
}

}  // namespace

TEST(Regression, FuzzSeedsPassTheFuzzChecks)
{
    replayAll(std::filesystem::path(HOSTILE_DIR) / ".." / ".." / "fuzz" / "corpus");
}
