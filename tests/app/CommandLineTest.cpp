// The viewer's command-line rule: which argument names the model, which go to glutInit,
// and when the viewer prints help or a usage error instead of starting.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Action = CommandLine::Action;

// Takes what follows the program name and puts the path in front itself, so the first argument
// listed in a case has position 1 in argv. The list is taken by value because the insertion
// changes it; the case tables stay as written.
CommandLine parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "/opt/bin/viewer");
    // The array ends at its last argument, without the null pointer that closes main's argv, so
    // the parser has to go by the count.
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Labels a case in failure messages with its arguments, each followed by a space; an empty list
// gives an empty label.
std::string joined(const std::vector<const char*>& arguments)
{
    std::string text;
    for (const char* argument : arguments)
        text += std::string(argument) + " ";
    return text;
}

// Positions count every argument, including those GLUT doesn't get: in "scan.obj -display :1" the
// model takes position 1, which leaves {0, 2, 3}. The "--" marker goes to neither side, so "-sync
// -- -sync" gives {0, 1} and the second -sync, at position 3, becomes the model.
TEST(CommandLine, NamesTheModelAndHandsGlutItsOwnOptions)
{
    const struct
    {
        std::vector<const char*> arguments;
        const char* modelFile;
        std::vector<int> glutArguments;  // positions in argv; 0 is the program path
    } cases[] = {
        {{}, "camera.obj", {0}},
        {{"scan.obj"}, "scan.obj", {0}},
        {{"../models/scan.obj"}, "../models/scan.obj", {0}},
        {{"-geometry", "800x600", "scan.obj"}, "scan.obj", {0, 1, 2}},
        {{"scan.obj", "-display", ":1"}, "scan.obj", {0, 2, 3}},
        // An operand is never the model, even where it looks like a file name.
        {{"-display", "model.obj"}, "camera.obj", {0, 1, 2}},
        {{"-direct", "-iconic", "-gldebug", "-sync", "a.obj", "-indirect"},
         "a.obj",
         {0, 1, 2, 3, 4, 6}},
        {{"--", "-odd name.obj"}, "-odd name.obj", {0}},
        {{"-sync", "--", "-sync"}, "-sync", {0, 1}},
        {{"--"}, "camera.obj", {0}},
    };
    for (const auto& c : cases)
    {
        // The checks below don't stop the loop when they fail, so several cases can fail in one
        // run and the trace tells them apart.
        SCOPED_TRACE(joined(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, Action::Run);
        EXPECT_EQ(commandLine.modelFile, c.modelFile);
        EXPECT_EQ(commandLine.glutArguments, c.glutArguments);
        EXPECT_EQ(commandLine.error, "");
    }
}

// The first argument that settles the outcome wins. In "a.obj b.obj -h" the second model fails
// before -h is reached, while "-h a.obj b.obj" shows help and the extra model raises no error.
TEST(CommandLine, HelpAndUsageErrorsAreDecidedLeftToRight)
{
    const struct
    {
        std::vector<const char*> arguments;
        Action action;
        // Empty unless the action is Fail.
        const char* error;
    } cases[] = {
        {{"-h"}, Action::ShowHelp, ""},
        {{"--help"}, Action::ShowHelp, ""},
        {{"a.obj", "-geometry", "1x1", "--help"}, Action::ShowHelp, ""},
        {{"-x"}, Action::Fail, "unknown option -x"},
        {{"--geometry", "800x600"}, Action::Fail, "unknown option --geometry"},
        {{"-"}, Action::Fail, "unknown option -"},
        {{"-help"}, Action::Fail, "unknown option -help"},
        {{"a.obj", "b.obj"}, Action::Fail, "one model only, but a second one was given: b.obj"},
        {{"a.obj", "b.obj", "-h"},
         Action::Fail,
         "one model only, but a second one was given: b.obj"},
        {{"-h", "a.obj", "b.obj"}, Action::ShowHelp, ""},
        {{"a.obj", "-display"}, Action::Fail, "option -display needs a value"},
        {{"-geometry"}, Action::Fail, "option -geometry needs a value"},
        // After "--" nothing is an option, help included.
        {{"--", "-h"}, Action::Run, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(joined(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, c.action);
        EXPECT_EQ(commandLine.error, c.error);
    }
}

// A scene leaves the model and GLUT's list alone. With "-geometry 800x600 --scene=a b.obj -sync
// figure.obj" the scene is one argument at position 3 and the model is at 5, so GLUT gets {0, 1,
// 2, 4}.
TEST(CommandLine, SceneIsNamedAnywhereBeforeTheEndOfOptions)
{
    const struct
    {
        std::vector<const char*> arguments;
        // Empty means that no scene was given.
        const char* sceneFile;
        const char* modelFile;
        // False when modelFile holds the default, which the name by itself can't show: a user may
        // also type camera.obj.
        bool modelNamed;
        std::vector<int> glutArguments;
    } cases[] = {
        {{}, "", "camera.obj", false, {0}},
        {{"--scene", "room.obj"}, "room.obj", "camera.obj", false, {0}},
        {{"--scene=room.obj"}, "room.obj", "camera.obj", false, {0}},
        {{"figure.obj", "--scene", "room.obj"}, "room.obj", "figure.obj", true, {0}},
        {{"-geometry", "800x600", "--scene=a b.obj", "-sync", "figure.obj"},
         "a b.obj",
         "figure.obj",
         true,
         {0, 1, 2, 4}},
        // The operand is taken as it is, even where it looks like an option.
        {{"--scene", "-room.obj"}, "-room.obj", "camera.obj", false, {0}},
        {{"--scene", "--"}, "--", "camera.obj", false, {0}},
        // After "--" it is a model's name like any other.
        {{"--", "--scene"}, "", "--scene", true, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(joined(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, Action::Run);
        EXPECT_EQ(commandLine.sceneFile, c.sceneFile);
        EXPECT_EQ(commandLine.modelFile, c.modelFile);
        EXPECT_EQ(commandLine.modelNamed, c.modelNamed);
        EXPECT_EQ(commandLine.glutArguments, c.glutArguments);
    }
}

// An empty operand counts as a missing one in both spellings, since an empty sceneFile already
// stands for no scene. The two spellings also share one limit: "--scene=a.obj --scene b.obj" fails
// on the second. The option must match whole, so --scenery is unknown rather than a scene.
TEST(CommandLine, SceneWithoutAnOperandOrTwiceIsAUsageError)
{
    const struct
    {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        {{"--scene"}, "option --scene needs a value"},
        {{"figure.obj", "--scene"}, "option --scene needs a value"},
        {{"--scene="}, "option --scene needs a value"},
        {{"--scene", ""}, "option --scene needs a value"},
        {{"--scene=a.obj", "--scene", "b.obj"}, "one scene only, but a second one was given: b.obj"},
        {{"--scenery"}, "unknown option --scenery"},
        {{"-scene", "a.obj"}, "unknown option -scene"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(joined(c.arguments));
        const CommandLine commandLine = parse(c.arguments);
        EXPECT_EQ(commandLine.action, Action::Fail);
        EXPECT_EQ(commandLine.error, c.error);
    }
}

TEST(CommandLine, AnEmptyArgumentListStillReadsCameraObj)
{
    // With a count of 0 there is no argv[0] to read and the pointer is null. GLUT's list then
    // lacks even position 0, which the other running cases all have.
    const CommandLine commandLine = parseCommandLine(0, nullptr);
    EXPECT_EQ(commandLine.action, Action::Run);
    EXPECT_EQ(commandLine.modelFile, "camera.obj");
    EXPECT_TRUE(commandLine.glutArguments.empty());
}

TEST(CommandLine, UsageErrorIsOneLineAndHelpListsEveryControl)
{
    const std::string error = usageError("viewer", "unknown option -x");
    EXPECT_EQ(
        error,
        "viewer: unknown option -x; usage: viewer [GLUT options] [--scene SCENE.obj] [MODEL.obj] "
        "(-h for help)\n");

    const std::string help = helpText("viewer");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help opens with the usage line.
    EXPECT_EQ(help.rfind(usageLine("viewer") + "\n", 0), 0u) << help;
    EXPECT_EQ(help.back(), '\n');
    EXPECT_NE(help.find("--scene SCENE.obj"), std::string::npos) << help;
    // The newline and two spaces put in front make each control start its own indented line, so a
    // mention inside a sentence doesn't count. The space after a single letter, as in "r ", keeps
    // a longer word with that initial from matching.
    for (const char* control :
         {"pointer", "arrow keys", "+ or =", "[, ]", "z, x", "r ", "d ", "f ", "v ", "Esc"})
        EXPECT_NE(help.find(std::string("\n  ") + control), std::string::npos) << control;
}
}  // namespace
