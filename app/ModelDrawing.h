// The loaded model and its hard edges in the inset, drawn under the model-view matrix
// thirdPersonViewMatrix * cameraModelMatrix, so in the model's own coordinates.
#pragma once

// Every group, half-transparent yellow: back faces first (lit on their back side), then
// front faces. Leaves the current colour (1, 1, 0, 0.5); restores arrays, culling, lighting.
void drawModel();
// Every hard edge as a black line, one pixel wide. Leaves polygon mode GL_FILL and the
// depth test enabled, whatever they were (so the d key's line or point mode lasts a frame).
void drawHardEdges();
