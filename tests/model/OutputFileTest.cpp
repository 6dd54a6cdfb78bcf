// OutputFile: a file that replaces its target only once complete, followed into its folder
// wherever the folder is moved while it is written.
#include "model/OutputFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// A folder renamed while its file is written: a write that fails leaves no temporary in the
// moved folder, and one that completes lands there; nothing is made at the old path.
TEST(OutputFile, FollowsItsFolderWhenTheFolderIsMoved)
{
    for (const bool completes : {false, true})
    {
        SCOPED_TRACE(completes ? "completed" : "abandoned");
        TempDir top;
        const std::string before = top.path() + "out";
        const std::string after = top.path() + "moved";
        std::filesystem::create_directory(before);
        {
            std::ofstream(before + "/model.obj") << "old";
        }
        {
            OutputFile file;
            ASSERT_TRUE(file.inspect(before + "/model.obj"));
            ASSERT_TRUE(file.create());
            ASSERT_TRUE(file.write("new", 3));
            std::filesystem::rename(before, after);
            ASSERT_TRUE(file.finish());
            if (completes)
            {
                ASSERT_TRUE(file.commit());
            }
        }
        EXPECT_EQ(namesIn(top.path()), std::vector<std::string>{"moved"});
        EXPECT_EQ(namesIn(after), std::vector<std::string>{"model.obj"});
        EXPECT_EQ(contentOf(after + "/model.obj"), completes ? "new" : "old");
    }
}
