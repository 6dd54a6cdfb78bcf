// The GLUT input callbacks and the d key's OpenGL state. The callbacks change the camera
// state through the camera rules (Camera.h), rebuild its matrices and ask for a frame
// (requestRedraw, Window.h); keys that change nothing ask for none.
#pragma once

// Pointer: yaw and pitch are absolute, 0.1 degree per pixel from the window centre.
// Keys: + - move, z x roll, r reset (and fit off), d drawing mode, f fits the model into the
// inset (on and off), v shows or hides the view volume, [ and ] halve and double the step of
// the moves, Esc quits with status 0; the arrow keys shift the camera in its own plane.
void onPassiveMotion(int x, int y);
void onKeyboard(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);

// Sets the OpenGL state of a drawing mode (0 fill, 1 line, 2 point): polygon mode for both
// faces, depth test and face culling. Called by the d key and again by drawModel in every
// frame, since the crosshair and the hard edges reset that state; needs the window's context.
void applyDrawMode(int mode);
