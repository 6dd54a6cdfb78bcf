#include "model/NormalTransform.h"

#include "model/ObjModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far the columns of an orthonormal block may stray from unit length and from right
// angles through float rounding: composed rotations stay within a few 1e-7.
constexpr float ORTHONORMAL_TOLERANCE = 1e-5f;

float block(const Matrix4& m, int row, int column)
{
    return m[4 * column + row];
}

template <typename Entry> bool isOrthonormal(Entry (&columns)[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            Entry dot = 0;
            for (int r = 0; r < 3; ++r)
                dot += columns[i][r] * columns[j][r];
            if (!(std::fabs(dot - Entry(i == j ? 1 : 0)) <= Entry(ORTHONORMAL_TOLERANCE)))
                return false;
        }
    return true;
}
}  // namespace

NormalTransform::NormalTransform(const Matrix4& transform)
{
    float columns[3][3];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            columns[column][row] = block(transform, row, column);
    if (isOrthonormal(columns))
    {
        for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            turn[index] = transform[index];
        return;
    }

    // The inverse transpose is the cofactor matrix over the determinant. Only its direction
    // counts, since normals are made unit again. Worked out in double from the block divided
    // by its largest entry, so that no finite block overflows or underflows on the way (the
    // squares of a scale of 2e19, or of 1e-23, are beyond a float's range).
    double largestEntry = 0;
    for (const auto& column : columns)
        for (float value : column)
            largestEntry = std::max(largestEntry, std::fabs(static_cast<double>(value)));
    double b[3][3];  // row, column
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            b[row][column] = static_cast<double>(columns[column][row]);
            if (largestEntry > 0 && std::isfinite(largestEntry))
                b[row][column] /= largestEntry;
        }
    const double cofactors[3][3] = {
        {b[1][1] * b[2][2] - b[1][2] * b[2][1], b[1][2] * b[2][0] - b[1][0] * b[2][2],
         b[1][0] * b[2][1] - b[1][1] * b[2][0]},
        {b[0][2] * b[2][1] - b[0][1] * b[2][2], b[0][0] * b[2][2] - b[0][2] * b[2][0],
         b[0][1] * b[2][0] - b[0][0] * b[2][1]},
        {b[0][1] * b[1][2] - b[0][2] * b[1][1], b[0][2] * b[1][0] - b[0][0] * b[1][2],
         b[0][0] * b[1][1] - b[0][1] * b[1][0]},
    };
    const double determinant =
        b[0][0] * cofactors[0][0] + b[0][1] * cofactors[0][1] + b[0][2] * cofactors[0][2];
    // The cofactors take the determinant's sign, so that a mirror still turns normals as it
    // turns the surface.
    const double sign = determinant < 0 ? -1.0 : 1.0;

    // A rotation or mirror with a uniform scale: scaled to a unit determinant, its inverse
    // transpose is the rotation itself, which turns normals without rescaling, so that a
    // uniform scale leaves them exactly as the rotation alone does.
    if (determinant != 0)
    {
        const double root = std::cbrt(std::fabs(determinant));
        const double unitScale = sign / (root * root);
        double rotation[3][3];  // column, row
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                rotation[column][row] = cofactors[row][column] * unitScale;
        if (isOrthonormal(rotation))
        {
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    turn[4 * column + row] = static_cast<float>(rotation[column][row]);
            return;
        }
    }

    // Otherwise the cofactors are scaled by their largest magnitude. A singular block keeps
    // its cofactors: a flattening scale then sends normals to the plane's own normal.
    double largest = 0;
    for (const auto& row : cofactors)
        for (double value : row)
            largest = std::max(largest, std::fabs(value));
    const double scale = largest > 0 && std::isfinite(largest) ? sign / largest : 1.0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            inverseTranspose[row][column] = cofactors[row][column] * scale;
    normalise = true;
}

Vector3 NormalTransform::apply(const Vector3& normal) const
{
    if (!normalise)
        return ObjModel::transformPoint(turn, normal);
    double turned[3];
    for (int row = 0; row < 3; ++row)
        turned[row] = inverseTranspose[row][0] * static_cast<double>(normal.x) +
                      inverseTranspose[row][1] * static_cast<double>(normal.y) +
                      inverseTranspose[row][2] * static_cast<double>(normal.z);
    // Divided by the largest component first, so that the squares stay in range however
    // small the turned normal is.
    const double largest =
        std::max({std::fabs(turned[0]), std::fabs(turned[1]), std::fabs(turned[2])});
    if (largest > 0 && std::isfinite(largest))
    {
        for (double& component : turned)
            component /= largest;
        const double length =
            std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
        for (double& component : turned)
            component /= length;
    }
    return {static_cast<float>(turned[0]), static_cast<float>(turned[1]),
            static_cast<float>(turned[2])};
}
