// The GLUT window, its OpenGL state and light, the reshape callback, and the one way to ask
// for a frame.
#pragma once

// glutInit, a 1200 by 800 double-buffered RGBA window with depth and stencil at (100, 100),
// titled argv[0], and every callback registered.
void initGlut(int argc, char** argv);
// The OpenGL state every frame starts from; ends with initLights. Needs the window's context.
void initGl();
// Light 0: a point light at (0, 0, 20) in eye coordinates, so it moves with each view.
void initLights();

// GLUT callback: stores the size (the next frame uses it) and asks for that frame.
void onReshape(int width, int height);

// Frames are drawn on demand: whatever changes something a frame shows (input, a reshape, a
// model or texture that has arrived) calls this, and GLUT draws one frame for any number of
// calls before it gets to it; it also redraws by itself when the window is exposed. An idle
// viewer draws nothing. Before the window exists this does nothing: its first frame shows
// whatever start-up left. GUI thread only, like every GLUT call.
void requestRedraw();
