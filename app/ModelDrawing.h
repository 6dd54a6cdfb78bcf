// The loaded model and its hard edges in the inset, drawn under the model-view matrix
// thirdPersonViewMatrix * cameraModelMatrix, so in the model's own coordinates.
#pragma once

// Every group, half-transparent yellow: back faces first (lit on their back side), then
// front faces, in the polygon mode, depth test and face culling of drawMode (the d key), and
// leaves those set. Leaves the current colour (1, 1, 0, 0.5); restores arrays, the culled
// face and two-sided lighting.
void drawModel();
// Every hard edge as a black line, one pixel wide, over the model: with the depth test as
// drawModel left it. Leaves polygon mode GL_FILL and the depth test enabled for the rest of
// the frame, whatever they were.
void drawHardEdges();
