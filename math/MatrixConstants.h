// Constants shared by the matrix types, and the singularity test of their inverses.
#pragma once

#include <cmath>

// Not the floats nearest pi / 180 and 180 / pi, on purpose: kept as written so that every
// rotation and angle extraction stays bit for bit what it has always been.
constexpr float DEG_TO_RAD = 0.017453294f;
constexpr float RAD_TO_DEG = 57.295773f;
// Singularity threshold of the inverses (relative, see isSingular); near-zero test of lookAt
// and toEulerAngles.
constexpr float MATRIX_EPSILON = 0.00001f;

// Whether a size by size matrix (column-major) with this determinant counts as singular:
// |det| at most MATRIX_EPSILON times the product of its column lengths. That product is the
// largest |det| columns of those lengths can give (Hadamard's inequality), reached when they
// are orthogonal, so the test asks how nearly dependent the columns are, whatever the scale:
// a uniform scale of 0.02 inverts, two equal columns or a zero column do not. A test of
// singularity, not of regularity: a NaN determinant is not singular and gives NaN entries.
// The lengths are taken in double, where no product of float squares overflows or underflows.
inline bool isSingular(float determinant, const float* columns, int size)
{
    double lengthProduct = 1.0;
    for (int column = 0; column < size; ++column)
    {
        double squaredLength = 0.0;
        for (int row = 0; row < size; ++row)
        {
            const double element = static_cast<double>(columns[size * column + row]);
            squaredLength += element * element;
        }
        lengthProduct *= std::sqrt(squaredLength);
    }
    return std::fabs(static_cast<double>(determinant)) <=
           static_cast<double>(MATRIX_EPSILON) * lengthProduct;
}
