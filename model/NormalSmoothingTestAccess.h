// For tests only: a look at the corner work state of smoothNormals and weldVertices, which
// lives inside NormalSmoothing.cpp for the length of one call and must be gone after it,
// however the call ended.
#pragma once

#include <cstddef>

struct NormalSmoothingTestAccess
{
    // Corner sets (the per-corner arrays of one call) that exist at this moment.
    static std::size_t liveCornerSets();
};
