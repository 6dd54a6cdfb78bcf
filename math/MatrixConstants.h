// Constants shared by the matrix types, and what their inverses share: the singularity test and
// the scaling of the columns by powers of two.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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

// The inverses work on the matrix with every column divided by a power of two 2^e: B = A D^-1,
// D = diag(2^e), so A^-1 = D^-1 B^-1, row r of B^-1 divided by 2^e[r]. Dividing by a power of
// two is exact in binary, and every term of a determinant or cofactor holds one element of
// each column it draws on, so the arithmetic on B rounds exactly as on A wherever neither
// overflows or underflows. A column whose largest |element| is f 2^e, f in [0.5, 1), with e
// within +-SCALE_FREE_EXPONENT keeps e = 0, and the others are brought into [0.5, 1): then every
// column's length lies between 2^-25 and 2^25, so the determinant of a regular matrix of up to
// four columns (isSingular is blind to the scaling) lies between MATRIX_EPSILON 2^-100 and
// 2^100, and its reciprocal between 2^-100 and 2^117, well inside the float range. A matrix at
// ordinary scales is thus left as it is, its arithmetic unchanged to the bit. A zero column,
// or one with an infinite element, keeps e = 0; NaN elements are passed over.
constexpr int SCALE_FREE_EXPONENT = 24;

// 2^power as a double, |power| < 1023, from its bits: std::ldexp costs more than the
// arithmetic it scales.
inline double powerOfTwo(int power)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(1023 + power) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void scaleColumns(float* columns, int size, int* exponents)
{
    for (int column = 0; column < size; ++column)
    {
        float* elements = columns + size * column;
        float largest = 0;
        for (int row = 0; row < size; ++row)
            largest = std::fabs(elements[row]) > largest ? std::fabs(elements[row]) : largest;
        std::uint32_t bits;
        std::memcpy(&bits, &largest, sizeof bits);
        const int biased = static_cast<int>(bits >> 23);  // the sign bit is clear
        int exponent = biased - 126;                      // largest = f 2^exponent
        if (biased == 0)
            std::frexp(largest, &exponent);  // subnormal, or 0 for a zero column
        if (biased == 255 || (exponent >= -SCALE_FREE_EXPONENT && exponent <= SCALE_FREE_EXPONENT))
            exponent = 0;
        exponents[column] = exponent;
        if (exponent == 0)
            continue;
        // In double: 2^-exponent reaches 2^149 for a column of subnormals.
        const double factor = powerOfTwo(-exponent);
        for (int row = 0; row < size; ++row)
            elements[row] = static_cast<float>(static_cast<double>(elements[row]) * factor);
    }
}

// Turns the inverse of the scaled matrix into the inverse of the matrix as given, each element
// rounded once: row r divided by 2^exponents[r].
inline void unscaleRows(float* inverse, int size, const int* exponents)
{
    for (int row = 0; row < size; ++row)
    {
        if (exponents[row] == 0)
            continue;
        const double factor = powerOfTwo(-exponents[row]);
        for (int column = 0; column < size; ++column)
        {
            float& element = inverse[size * column + row];
            element = static_cast<float>(static_cast<double>(element) * factor);
        }
    }
}
