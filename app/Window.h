// The GLUT window, its OpenGL state and light, and the two callbacks that keep frames coming.
#pragma once

// glutInit, a 1200 by 800 double-buffered RGBA window with depth and stencil at (100, 100),
// titled argv[0], and every callback registered.
void initGlut(int argc, char** argv);
// The OpenGL state every frame starts from; ends with initLights. Needs the window's context.
void initGl();
// Light 0: a point light at (0, 0, 20) in eye coordinates, so it moves with each view.
void initLights();

// GLUT callbacks: the reshape stores the size (the next frame uses it); the timer re-arms
// itself with its own value in milliseconds and requests a redisplay.
void onReshape(int width, int height);
void onTimer(int value);
