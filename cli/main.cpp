// objmodel: the model library on the command line. Each command lives in a file of its own
// (InfoCommand.cpp, CheckCommand.cpp, ConvertCommand.cpp); this file only parses the command
// line and turns parse errors into exit status 2.
#include "cli/Tool.h"

#include <exception>
#include <iostream>
#include <string>

#ifndef OBJMODEL_VERSION
#define OBJMODEL_VERSION "unknown"
#endif

int main(int argc, char** argv)
{
    CLI::App tool("Reads, checks and converts Wavefront OBJ models with their MTL libraries.",
                  "objmodel");
    tool.set_version_flag("--version", std::string("objmodel ") + OBJMODEL_VERSION);
    tool.require_subcommand(1);
    tool.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "objmodel: " + printable(error.what()) +
               "\nRun 'objmodel --help' or 'objmodel COMMAND --help' for more information.\n";
    });

    const Command commands[] = {addInfoCommand(tool), addCheckCommand(tool),
                                addConvertCommand(tool)};
    // The parser would only say that a command is required: the first word that is no
    // option is the command, and one that is none is named with the commands there are.
    if (argc > 1 && argv[1][0] != '-')
    {
        std::string names;
        bool known = false;
        for (const Command& command : commands)
        {
            known = known || command.parser->get_name() == argv[1];
            names += (names.empty() ? "" : ", ") + command.parser->get_name();
        }
        if (!known)
        {
            std::cerr << "objmodel: Unknown command " << printable(argv[1]) << "; the commands are "
                      << names << ".\nRun 'objmodel --help' for more information.\n";
            return EXIT_USAGE;
        }
    }
    try
    {
        tool.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        // Help and version are printed to standard output and succeed when it takes them;
        // everything else is a usage error, whatever code the parser gives it.
        const int status = tool.exit(error);
        return status == static_cast<int>(CLI::ExitCodes::Success) ? finishOutput() : EXIT_USAGE;
    }
    for (const Command& command : commands)
    {
        if (!command.parser->parsed())
            continue;
        // The library reports by result and message; what can still escape is running out of
        // memory in the tool's own work, which must end in a message, not an abort.
        try
        {
            return command.run();
        }
        catch (const std::exception& error)
        {
            printError(error.what());
            return EXIT_FILE_FAILED;
        }
    }
    return EXIT_USAGE;  // unreachable: the parser requires one command
}
