// The box of a run of vertices, as ObjModel::computeBoundingBox finds it, in pieces: the box
// of consecutive runs, joined in order, is the box of the whole, bit for bit (strict
// comparisons keep the first of equal values, -0 or 0, in both), so that a large model's box
// can be found on several threads.
#pragma once

#include "model/ObjModel.h"

#include <cstddef>

// No vertex yet: the largest float and its negative.
inline BoundingBox emptyBox()
{
    constexpr float SENTINEL = 3.4028235e38f;
    BoundingBox box;
    box.minX = box.minY = box.minZ = SENTINEL;
    box.maxX = box.maxY = box.maxZ = -SENTINEL;
    return box;
}

// Grows box by the x, y, z of each of count vertices. A NaN coordinate never enters it.
inline void extendBox(BoundingBox& box, const float* xyz, std::size_t count)
{
    for (const float* end = xyz + 3 * count; xyz != end; xyz += 3)
    {
        if (box.minX > xyz[0])
            box.minX = xyz[0];
        if (xyz[0] > box.maxX)
            box.maxX = xyz[0];
        if (box.minY > xyz[1])
            box.minY = xyz[1];
        if (xyz[1] > box.maxY)
            box.maxY = xyz[1];
        if (box.minZ > xyz[2])
            box.minZ = xyz[2];
        if (xyz[2] > box.maxZ)
            box.maxZ = xyz[2];
    }
}

// Grows box by the box of the vertices after its own (an empty one changes nothing).
inline void extendBox(BoundingBox& box, const BoundingBox& later)
{
    if (box.minX > later.minX)
        box.minX = later.minX;
    if (later.maxX > box.maxX)
        box.maxX = later.maxX;
    if (box.minY > later.minY)
        box.minY = later.minY;
    if (later.maxY > box.maxY)
        box.maxY = later.maxY;
    if (box.minZ > later.minZ)
        box.minZ = later.minZ;
    if (later.maxZ > box.maxZ)
        box.maxZ = later.maxZ;
}
