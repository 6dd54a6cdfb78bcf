// objmodel check FILE...: reads each file and prints one line per file, its counts or why
// the reader rejected it, for checking a folder of assets in CI. Exit status 0 when every
// file reads, 1 otherwise.
#include "cli/Tool.h"
#include "model/ObjModel.h"

#include <iostream>
#include <memory>
#include <vector>

namespace
{
struct CheckOptions
{
    std::vector<std::string> paths;
    bool strict = false;
};

int runCheck(const CheckOptions& options)
{
    bool allRead = true;
    for (const std::string& path : options.paths)
    {
        ObjModel model;
        std::string message;
        const bool accepted = readModel(path, model, message);
        const bool failed = !accepted || (options.strict && !message.empty());
        if (failed)
        {
            // The reader's message names the file and line itself where it has them; the
            // line still starts with the path, so that every line of the report does.
            std::cout.flush();
            std::cerr << printable(path) << ": error: " << printable(message) << std::endl;
            allRead = false;
            continue;
        }
        std::cout << printable(path) << ": triangles " << model.indices.size() / 3 << ", vertices "
                  << model.vertices.size() / 3 << ", groups " << model.groups.size()
                  << ", materials " << model.materials.size();
        if (!message.empty())
            std::cout << " (warning: " << printable(message) << ")";
        std::cout << std::endl;
    }
    const int status = finishOutput();
    return allRead ? status : EXIT_FILE_FAILED;
}
}  // namespace

Command addCheckCommand(CLI::App& tool)
{
    auto options = std::make_shared<CheckOptions>();
    CLI::App* parser = tool.add_subcommand(
        "check", "Read each file and print one line per file: its counts, or why it failed. "
                 "Exit status 0 when every file reads, 1 otherwise.");
    parser->add_option("FILE", options->paths, "OBJ files to read")->required();
    parser->add_flag("--strict", options->strict,
                     "Count a file as failed also when it reads with a warning (a material "
                     "library that cannot be opened)");
    return {parser, [options] { return runCheck(*options); }};
}
