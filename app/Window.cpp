// The window and its callbacks' registration, the OpenGL state and light 0, the reshape
// callback and the requests for a frame.
#include "app/Window.h"

#include "app/AppState.h"
#include "app/Input.h"
#include "app/Scene.h"

#include <GL/glut.h>

namespace
{
constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 100;

// glutPostRedisplay needs a current window: without one freeglut ends the process.
bool windowCreated = false;
}  // namespace

void initGlut(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(argv[0]);
    windowCreated = true;

    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutPassiveMotionFunc(onPassiveMotion);
    glutSpecialFunc(onSpecialKey);
}

void initGl()
{
    glShadeModel(GL_SMOOTH);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);

    // No texture is ever made; GL_TEXTURE_2D stays on, and the text routine switches it
    // off around each line.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    // Always on: the inset's clear then touches only the inset's rectangle.
    glEnable(GL_SCISSOR_TEST);

    // From here on every glColor sets the ambient and diffuse material of both faces.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);

    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClearDepth(1);
    glDepthFunc(GL_LEQUAL);

    initLights();
}

void initLights()
{
    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat diffuse[] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Given while the model-view matrix is the identity and never again: the light sits
    // at (0, 0, 20) in eye coordinates of whichever view is drawn.
    const GLfloat position[] = {0.0f, 0.0f, 20.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
}

void onReshape(int width, int height)
{
    // Stored as it comes, 0 included: fullWindowAspect keeps the projection finite.
    windowWidth = width;
    windowHeight = height;
    requestRedraw();
}

void requestRedraw()
{
    if (windowCreated)
        glutPostRedisplay();
}
