// The viewer's command line: viewer [GLUT options] [--scene SCENE.obj] [MODEL.obj]. GLUT's
// own options, with their operands, go to glutInit; --scene names the scene; the first other
// argument names the model. Pure: nothing here reads a file, prints or exits, so main decides
// what to do with the result.
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct CommandLine
{
    enum class Action
    {
        Run,       // show modelFile
        ShowHelp,  // -h or --help: print helpText, exit 0
        Fail,      // a usage error: print usageError, exit 2
    };
    Action action = Action::Run;
    // The model to read: the argument, as given (relative to the working folder), or
    // camera.obj in the working folder when there is none.
    std::string modelFile;
    // The scene drawn in both views, as given; "" when --scene is not given.
    std::string sceneFile;
    // Whether modelFile was named on the command line rather than taken by default.
    bool modelNamed = false;
    // Positions in argv of the program path and of GLUT's options with their operands, in
    // their order: what glutInit gets, so it never sees the model's name.
    std::vector<int> glutArguments;
    std::string error;  // Fail: what is wrong, without the program's name
};

// GLUT's options that take an operand (-display D, -geometry G) and those that take none
// (-direct, -indirect, -iconic, -gldebug, -sync) are passed through; -h and --help ask for
// help; "--" ends the options, so a model whose name begins with '-' can still be named.
// "--scene FILE" or "--scene=FILE" names the scene; its operand is taken as it is, whatever
// it begins with, and an empty or missing one fails, as does a second scene. Any other
// argument beginning with '-' is an unknown option, and a second model is one too many:
// both fail. Arguments are read left to right, and the first help request or
// error decides.
CommandLine parseCommandLine(int argc, const char* const* argv);

// "usage: PROGRAM [GLUT options] [--scene SCENE.obj] [MODEL.obj]", without a line break.
std::string usageLine(const std::string& program);
// The usage line, what the argument means, GLUT's options and every control, each line
// ended with a line break: what -h prints on standard output.
std::string helpText(const std::string& program);
// One line for standard error: "PROGRAM: ERROR; usage: ...", with its line break.
std::string usageError(const std::string& program, const std::string& error);
