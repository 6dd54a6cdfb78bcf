// Framing the model in the inset (the f key): the model is drawn at the camera's pose in its
// own units, so a model of 150 units fills the inset and one far from its origin is not seen.
// Fitted, it is centred on its bounding box's centre and scaled to the shipped sample's size.
#pragma once

#include "math/Matrix4.h"
#include "model/ObjModel.h"

// The largest side of a fitted model, in world units: that of the shipped sample.
constexpr float FITTED_MODEL_SIZE = 1.35f;

// The transform of model coordinates that moves the box's centre to the origin and scales
// its largest side to `size` (FITTED_MODEL_SIZE unless a scene sets another), uniformly. A box of zero size is only moved; an
// empty box (no vertices: min above max) or one with a non-finite bound or result gives the
// identity, so such a model is drawn as it is.
Matrix4 modelFitMatrix(const BoundingBox& box, float size = FITTED_MODEL_SIZE);
