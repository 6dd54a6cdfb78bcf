// The viewer's entry: the command line, start-up without a window, then the window, its
// OpenGL state, and GLUT's loop, which runs every callback until Esc or the window's close
// ends the process.
#include "app/AppState.h"
#include "app/CommandLine.h"
#include "app/Window.h"

#include <GL/glut.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Read before glutInit, which would need a display: help and usage errors work
    // without one, and nothing is loaded for a command line that is wrong.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    const std::string program = argc > 0 ? argv[0] : "viewer";
    switch (commandLine.action)
    {
    case CommandLine::Action::ShowHelp:
        std::cout << helpText(program);
        return 0;
    case CommandLine::Action::Fail:
        std::cerr << usageError(program, commandLine.error);
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    initApplicationState(commandLine.modelFile, commandLine.sceneFile, commandLine.modelNamed);
    // glutInit gets the program path (the window's title) and its own options only.
    std::vector<char*> glutArgv;
    for (int position : commandLine.glutArguments)
        glutArgv.push_back(argv[position]);
    glutArgv.push_back(nullptr);
    initGlut(static_cast<int>(glutArgv.size()) - 1, glutArgv.data());
    initGl();  // needs the context that the window's creation made current
    glutMainLoop();
    return 0;
}
