// The viewer's entry: start-up without a window, then the window, its OpenGL state, and
// GLUT's loop, which runs every callback until Esc or the window's close ends the process.
#include "app/AppState.h"
#include "app/Window.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
    initApplicationState();
    initGlut(argc, argv);
    initGl();  // needs the context that the window's creation made current
    glutMainLoop();
    return 0;
}
