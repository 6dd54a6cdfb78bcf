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

// Grows box by the box of the vertices after its own (an empty one changes nothing). A NaN
// coordinate never enters it.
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

// Grows box by the x, y, z of each of count vertices, each the box of itself alone.
inline void extendBox(BoundingBox& box, const float* xyz, std::size_t count)
{
    for (const float* end = xyz + 3 * count; xyz != end; xyz += 3)
        extendBox(box, BoundingBox{xyz[0], xyz[0], xyz[1], xyz[1], xyz[2], xyz[2]});
}
