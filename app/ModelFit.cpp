// The f key's fit of the model into the inset, from its bounding box.
#include "app/ModelFit.h"

#include <algorithm>
#include <cmath>

Matrix4 modelFitMatrix(const BoundingBox& box, float size)
{
    Matrix4 fit;
    fit.identity();
    // In double: the sides and centre of a box near the float range must not overflow.
    const double sizeX = static_cast<double>(box.maxX) - static_cast<double>(box.minX);
    const double sizeY = static_cast<double>(box.maxY) - static_cast<double>(box.minY);
    const double sizeZ = static_cast<double>(box.maxZ) - static_cast<double>(box.minZ);
    const double largest = std::max({sizeX, sizeY, sizeZ});
    if (!(sizeX >= 0 && sizeY >= 0 && sizeZ >= 0) || !std::isfinite(largest))
        return fit;  // empty, NaN or infinite

    const auto centre = [](float low, float high) {
        return static_cast<float>((static_cast<double>(low) + static_cast<double>(high)) / 2);
    };
    const float scale =
        largest > 0 ? static_cast<float>(static_cast<double>(size) / largest) : 1.0f;
    if (!std::isfinite(scale) || scale == 0.0f)
        return fit;
    fit.translate(-centre(box.minX, box.maxX), -centre(box.minY, box.maxY),
                  -centre(box.minZ, box.maxZ));
    fit.scale(scale);
    return fit;
}
