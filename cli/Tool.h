// What the commands of the objmodel tool share: exit statuses, messages on standard error,
// reading a model with its warnings, and the checks of numeric arguments.
// A command reports to standard output and says what went wrong on standard error, each
// message prefixed with the tool's name, as command-line tools do.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ObjModel;

// Exit statuses: a script tells a broken file from a mistyped command line.
enum ExitStatus : int
{
    EXIT_OK = 0,
    EXIT_FILE_FAILED = 1,  // a file could not be read or written, or was refused
    EXIT_USAGE = 2,        // the command line itself is wrong
};

// One command of the tool: its parser (a subcommand of the tool's) and what runs when the
// command line chose it, returning the exit status.
struct Command
{
    CLI::App* parser = nullptr;
    std::function<int()> run;
};

Command addInfoCommand(CLI::App& tool);
Command addCheckCommand(CLI::App& tool);
Command addConvertCommand(CLI::App& tool);

// The text with control characters written as escapes (\r, \n, \x1b): a message quotes
// names and lines from files, which must neither break a report's one line per file nor
// reach the terminal as control sequences.
std::string printable(std::string_view text);

// "objmodel: " + message (made printable), on standard error.
void printError(const std::string& message);
void printWarning(const std::string& message);  // "objmodel: warning: " + message

// Flushes standard output: EXIT_OK, or EXIT_FILE_FAILED with a message when what a command
// printed did not get through (a full disk behind a redirection, a closed pipe).
int finishOutput();

// The name of standard input and output on the command line ("-"); messages about what was
// read from standard input call it stdin.
extern const char* const STANDARD_STREAM;
// EXIT_USAGE with a message when path is "-" and standard input is a terminal: a model is
// piped in, never typed, and reading would wait for the terminal. EXIT_OK otherwise.
int checkInput(const std::string& path);

// Reads path ("-": standard input, its libraries looked for in the working folder) into a
// fresh model. False when it cannot be read or the reader rejects it; error then holds the
// reader's reason (with file and line where it has them) and the system's (no such file,
// a folder, permission denied). On success, warnings holds what the read went without: a
// material library it could not open, materials no library defines, and a model without
// triangles.
bool readModel(const std::string& path, ObjModel& model, std::string& error,
               std::vector<std::string>& warnings);
// readModel for a command that goes on with the model: the reason of a failure goes to
// standard error as an error, each warning as a warning.
bool readModelReporting(const std::string& path, ObjModel& model,
                        std::vector<std::string>& warnings);
// The library's message with the system's reason after it, when there is one.
std::string withReason(const std::string& message, int errorNumber);

// The argument as a float, when it is a number that a float holds finitely.
bool parseFiniteFloat(const std::string& text, float& value);

// Argument checks: a number that is finite also as a float, and an angle from 0 to 180
// degrees. CLI11's own range check lets NaN through.
extern const CLI::Validator FINITE_NUMBER;
extern const CLI::Validator ANGLE_DEGREES;
