// WorkingFolder: runs the rest of a scope in another working folder and goes back at its end,
// for code that reads or writes relative paths (the viewer's camera.obj, a written file whose
// name has no folder part).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

class WorkingFolder
{
public:
    // Throws std::filesystem::filesystem_error if the folder cannot be entered, which fails
    // the test where it stands.
    explicit WorkingFolder(const std::string& path)
        : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder()
    {
        // No throw from a destructor: a folder that cannot be re-entered fails the test.
        std::error_code error;
        std::filesystem::current_path(previous, error);
        if (error)
            ADD_FAILURE() << "cannot return to " << previous << ": " << error.message();
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous;
};
