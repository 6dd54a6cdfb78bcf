// The command-line rule of the viewer and the texts it prints for help and usage errors.
#include "app/CommandLine.h"

#include "app/AppState.h"

#include <cstring>
#include <utility>

namespace
{
// An option's table decides how many arguments the parser consumes: one listed here takes the next
// argument with it. Were "-display" among the flags instead, the ":0" of "-display :0" would be
// read as the model's name. helpText spells these names out again, so both change together.
const char* const GLUT_OPTIONS_WITH_OPERAND[] = {"-display", "-geometry"};
const char* const GLUT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};
const char* const SCENE_OPTION = "--scene";  // "--scene FILE" or "--scene=FILE"
// Serves both as the prefix length to compare and as the index of the character just behind the
// name, 7 for "--scene".
const std::size_t SCENE_OPTION_LENGTH = std::strlen(SCENE_OPTION);

// N is deduced from the table, so names can be added without keeping a count. Only a whole match
// counts: "-geometry=800x600" is not "-geometry" and ends up as an unknown option.
template <std::size_t N> bool isOneOf(const char* argument, const char* const (&names)[N])
{
    for (const char* name : names)
    {
        if (std::strcmp(argument, name) == 0)
            return true;
    }
    return false;
}

// Starts from a fresh result, so a model, scene or GLUT positions gathered before the error are
// dropped.
CommandLine failure(std::string error)
{
    CommandLine commandLine;
    commandLine.action = CommandLine::Action::Fail;
    commandLine.error = std::move(error);
    return commandLine;
}
}  // namespace

// The branches run from specific to general, and the catch-all for '-' must stay behind every
// known option. For "viewer -display :0 --scene s.obj m.obj", glutArguments becomes {0, 1, 2},
// sceneFile "s.obj" and modelFile "m.obj".
CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine commandLine;
    if (argc > 0)
        commandLine.glutArguments.push_back(0);
    bool optionsEnded = false;
    bool modelNamed = false;
    bool sceneNamed = false;
    for (int k = 1; k < argc; ++k)
    {
        const char* const argument = argv[k];
        // A lone "-" counts as an option and fails as unknown, while an empty argument does not
        // and is taken as the model's name. After "--" this stays false, so a second "--" names a
        // model.
        const bool looksLikeOption = !optionsEnded && argument[0] == '-';
        if (looksLikeOption && std::strcmp(argument, "--") == 0)
        {
            optionsEnded = true;
        }
        else if (looksLikeOption &&
                 (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0))
        {
            commandLine.action = CommandLine::Action::ShowHelp;
            return commandLine;
        }
        else if (looksLikeOption && isOneOf(argument, GLUT_OPTIONS_WITH_OPERAND))
        {
            // Must come before the operand is stepped onto, or k would run past the last argument.
            if (k + 1 >= argc)
                return failure(std::string("option ") + argument + " needs a value");
            commandLine.glutArguments.push_back(k);
            // The increment records the operand and also makes the loop skip it, so "-h" behind
            // "-display" is a value, not a help request.
            commandLine.glutArguments.push_back(++k);
        }
        else if (looksLikeOption && isOneOf(argument, GLUT_FLAGS))
        {
            commandLine.glutArguments.push_back(k);
        }
        else if (looksLikeOption && std::strncmp(argument, SCENE_OPTION, SCENE_OPTION_LENGTH) == 0 &&
                 (argument[SCENE_OPTION_LENGTH] == '\0' || argument[SCENE_OPTION_LENGTH] == '='))
        {
            // The character behind the name was tested above, so "--scenery" never gets here.
            const bool joined = argument[SCENE_OPTION_LENGTH] == '=';
            if (!joined && k + 1 >= argc)
                return failure("option --scene needs a value");
            // The joined form splits at the first '=' only: "--scene=a=b.obj" names "a=b.obj".
            const char* const sceneFile = joined ? argument + SCENE_OPTION_LENGTH + 1 : argv[++k];
            // initScene takes an empty name as no scene, so letting one through would drop the
            // request silently.
            if (sceneFile[0] == '\0')
                return failure("option --scene needs a value");
            if (sceneNamed)
                return failure(std::string("one scene only, but a second one was given: ") +
                               sceneFile);
            commandLine.sceneFile = sceneFile;
            sceneNamed = true;
        }
        else if (looksLikeOption)
        {
            return failure(std::string("unknown option ") + argument);
        }
        else if (modelNamed)
        {
            return failure(std::string("one model only, but a second one was given: ") + argument);
        }
        else
        {
            commandLine.modelFile = argument;
            modelNamed = true;
        }
    }
    // Filled in after the loop, so a help or failure result leaves modelFile empty.
    if (!modelNamed)
        commandLine.modelFile = DEFAULT_MODEL_FILE;
    // Typing "camera.obj" gives true although the name equals the default; initApplicationState
    // then lists a failed read in startProblems.
    commandLine.modelNamed = modelNamed;
    return commandLine;
}

std::string usageLine(const std::string& program)
{
    return "usage: " + program + " [GLUT options] [--scene SCENE.obj] [MODEL.obj]";
}

std::string helpText(const std::string& program)
{
    // The 0.1 step, the 1/100 and camera.obj are typed out here, not taken from the constants, so
    // a changed default needs this text changed too.
    return usageLine(program) +
           "\n"
           "Shows MODEL.obj, with the MTL libraries it names read from beside it; without\n"
           "MODEL.obj, camera.obj in the working folder. The summary and the edge counts go\n"
           "to standard output, problems with the file to standard error.\n"
           "--scene SCENE.obj (or --scene=SCENE.obj): a scene drawn in both views, in its own\n"
           "world coordinates, with its materials and textures; the camera starts in front of\n"
           "it and the inset looks at all of it. MODEL.obj stays the camera's figure: a model\n"
           "to look at in the full window is loaded as the scene.\n"
           "GLUT options: -display DISPLAY, -geometry WxH+X+Y, -direct, -indirect, -iconic,\n"
           "-gldebug, -sync. \"--\" ends the options.\n"
           "\n"
           "Controls:\n"
           "  pointer         turn the camera, 0.1 degree per pixel from the window centre\n"
           "  arrow keys      shift the camera one step (0.1; with a scene 1/100 of its largest\n"
           "                  side) to its left, up, right or down\n"
           "  + or =, - or _  move the camera one step forward or back along its view\n"
           "  [, ]            halve or double the step\n"
           "  z, x            roll the camera by +1 or -1 degree\n"
           "  r               reset the camera (and turn the fit off)\n"
           "  d               cycle the model's drawing mode: fill, lines, points\n"
           "  f               fit the model into the inset: centred, largest side 1.35, with a\n"
           "                  scene 1/20 of the scene's largest side (on/off)\n"
           "  v               show or hide the camera's view volume in the inset (shown at start\n"
           "                  with a scene)\n"
           "  Esc             quit (closing the window quits too)\n";
}

std::string usageError(const std::string& program, const std::string& error)
{
    return program + ": " + error + "; " + usageLine(program) + " (-h for help)\n";
}
