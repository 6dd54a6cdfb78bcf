// objmodel check FILE...: reads each file and prints one line per file, its counts or why
// it failed, for checking a folder of assets in CI. A file fails when the reader rejects it
// or it holds no triangles (a point cloud, lines, an empty or a UTF-16 file), and with
// --strict also when it reads with a warning. Exit status 0 when no file fails, 1 otherwise.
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
    bool quiet = false;
};

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : "; ") + text;
    return all;
}

int runCheck(const CheckOptions& options)
{
    for (const std::string& path : options.paths)
        if (const int status = checkInput(path))
            return status;
    bool allRead = true;
    for (const std::string& path : options.paths)
    {
        ObjModel model;
        std::string error;
        std::vector<std::string> warnings;
        const bool accepted = readModel(path, model, error, warnings);
        // A file that holds no triangle holds no model, whatever it holds besides.
        if (accepted && model.indices.empty())
            error = warnings.back();
        else if (accepted && options.strict && !warnings.empty())
            error = joined(warnings);
        if (!error.empty())
        {
            // The reader's message names the file and line itself where it has them; the
            // line still starts with the path, so that every line of the report does.
            std::cout.flush();
            std::cerr << printable(path) << ": error: " << printable(error) << std::endl;
            allRead = false;
            continue;
        }
        if (options.quiet)
            continue;
        std::cout << printable(path) << ": triangles " << model.indices.size() / 3 << ", vertices "
                  << model.vertices.size() / 3 << ", groups " << model.groups.size()
                  << ", materials " << model.materials.size();
        if (!warnings.empty())
            std::cout << " (warning: " << printable(joined(warnings)) << ")";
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
        "check", "Read each file and print one line per file: its counts, or why it failed "
                 "(it cannot be read, or holds no triangles). Exit status 0 when every file "
                 "reads, 1 otherwise.");
    parser->add_option("FILE", options->paths, "OBJ files to read; - reads standard input")
        ->required();
    parser->add_flag("--strict", options->strict,
                     "Count a file as failed also when it reads with a warning (a material "
                     "library that cannot be opened, a material that no library defines)");
    parser->add_flag("--quiet", options->quiet, "Print only the files that fail");
    return {parser, [options] { return runCheck(*options); }};
}
