// The frame: the full window through the steered camera, then the 400 by 250 inset at
// (13, 13) from the fixed third-person view. Each draw routine sets the state it needs and
// restores lighting, widths, sizes and the depth function; what it leaves changed is named
// in its comment.
#pragma once

// The inset's rectangle in window pixels, origin bottom-left.
constexpr int INSET_X = 13;
constexpr int INSET_Y = 13;
constexpr int INSET_WIDTH = 400;
constexpr int INSET_HEIGHT = 250;

// GLUT display callback: both passes, then the buffer swap.
void onDisplay();

// Lines at every multiple of step up to size on both sides in the z = 0 plane, the x line
// red and the y line green. Leaves the current colour changed.
void drawGrid(float size, float step);
// World axes from the origin, red x, green y, blue z, with points twice as wide at the tips,
// drawn over everything. Leaves the current colour changed.
void drawAxes(float length, float widthPixels);
// The yellow target point, drawn over everything. Leaves the colour changed.
void drawTargetPoint(float sizePixels);
// A yellow cross as wide and high as sizePixels at the window centre. Leaves the depth test
// enabled (even if it was off) and the matrix mode GL_MODELVIEW.
void drawCrosshair(float sizePixels);
// The steered camera's line of sight, fading over 50 units, and its hit point on z = 0
// (NaN when parallel, passed on as it is). Leaves the point size at 6 and the colour changed.
void drawLineOfSight();
// The steered camera's view volume as the full window's projection defines it, in world
// coordinates: four yellow lines from the eye along the corner rays to cameraDistance ahead
// and the rectangle joining their ends. Leaves the current colour changed.
void drawViewVolume();
// The camera's left (red), up (green) and forward (blue) axes in model coordinates.
// Leaves the current colour changed.
void drawCameraAxes(float length);
