// The steered camera and the input callbacks that move it. The callbacks only change the
// camera state and rebuild its matrices; the 33 ms timer redraws. The camera's axes are
// the rotation rows of viewMatrix: right (m[0], m[4], m[8]), up (m[1], m[5], m[9]),
// back (m[2], m[6], m[10]); left and forward are their negatives.
#pragma once

// Rebuilds cameraModelMatrix, viewMatrix and cameraTarget from position, angles and distance.
void updateCameraMatrices();
// Eye (0, 0, 10), target (0, 0, 0), distance 10, all angles 0, then the matrices.
void resetCamera();
// Moves the eye `left` units along the camera's left axis and `up` along its up axis.
void shiftCamera(float left, float up);
// Moves the eye `delta` units along the forward axis; the target stays cameraDistance ahead.
void moveCameraForward(float delta);

// GLUT callbacks. Pointer: yaw and pitch are absolute, 0.1 degree per pixel from the window
// centre. Keys: + - move, z x roll, r reset, d drawing mode, Esc quits with status 0.
void onPassiveMotion(int x, int y);
void onKeyboard(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);

// Sets the OpenGL state of a drawing mode (0 fill, 1 line, 2 point): polygon mode for both
// faces, depth test and face culling. Called by the d key; defined with the GL code
// (DrawMode.cpp), so the camera rules build and test without a window.
void applyDrawMode(int mode);
