// The text overlay: the mouse position and the steered camera's state in the upper left
// corner, one help line in the lower left with any notices above it, white, in GLUT's
// 8-by-13 bitmap font.
#pragma once

#include <iosfwd>

// The overlay's lines: 1 to 9 the block from the top, 10 the help line.
constexpr int INFO_OVERLAY_LINES = 10;
constexpr int OVERLAY_LINE_PIXELS = 13;

// Writes the text of one overlay line into `text` (fixed, 3 decimals, set by the caller).
void writeInfoOverlayLine(std::ostream& text, int line);

// Draws every line, line k of the block at y = windowHeight - 13 k, the help line at (1, 1),
// and the notices (noticeLines) on the rows above it, from x = 421, right of the inset.
// Expects GL_MODELVIEW and leaves it so; both matrix stacks end where they were.
void drawInfoOverlay();
// One line of text, its first character's origin at window pixel (x, y), origin
// bottom-left. Restores lighting, colour and raster position; leaves GL_TEXTURE_2D on.
void drawString(const char* text, int x, int y, const float colour[4], void* font);
