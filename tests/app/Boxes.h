// Bounding boxes written as the reader stores them, per axis, for the fitting tests.
#pragma once

#include "model/ObjModel.h"

inline BoundingBox box(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    BoundingBox b;
    b.minX = minX;
    b.maxX = maxX;
    b.minY = minY;
    b.maxY = maxY;
    b.minZ = minZ;
    b.maxZ = maxZ;
    return b;
}
