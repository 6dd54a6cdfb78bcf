// The scene in both views, drawn in world coordinates as stored, under the view matrix that
// the pass has loaded: opaque groups first, then the half-transparent ones.
#pragma once

// Every group of the scene in its material's colours (Ka, Kd, Ks, Ns), lit by the viewer's
// light, textured where its material's image was read (modulated by the lighting), in fill
// mode with the depth test, whatever the d key set: opaque groups from their front side
// (back faces culled), then those whose material's alpha is below 1 from both sides,
// blended, without writing depth. The first call, which needs the window's context, makes the texture
// objects and frees the images. Restores every state it changes, the bound texture included.
void drawSceneModel();
