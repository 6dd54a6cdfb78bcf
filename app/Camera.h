// The steered camera's rules: its two matrices, its target and its axes, shifting and moving
// forward, on the process-wide camera state. No OpenGL: the GLUT callbacks that drive these
// rules live with the GL code (Input.cpp).
#pragma once

#include "math/Vector3.h"

// The camera's axes in world coordinates, the rotation rows of viewMatrix: right (m[0], m[4],
// m[8]), up (m[1], m[5], m[9]), back (m[2], m[6], m[10]); left and forward are their negatives.
struct CameraAxes
{
    Vector3 right, up, back;

    Vector3 left() const { return -right; }
    Vector3 forward() const { return -back; }
};

// The axes of the current viewMatrix.
CameraAxes cameraAxes();

// Rebuilds cameraModelMatrix, viewMatrix and cameraTarget from position, angles and distance.
void updateCameraMatrices();
// Eye (0, 0, 10), target (0, 0, 0), distance 10, all angles 0, then the matrices. With a
// scene, the eye in front of its box and the target at the box's centre (sceneStartCamera,
// for the window's aspect now).
void resetCamera();
// Moves the eye `left` units along the camera's left axis and `up` along its up axis.
void shiftCamera(float left, float up);
// Moves the eye `delta` units along the forward axis; the target stays cameraDistance ahead.
void moveCameraForward(float delta);
