// Helpers of the math tests: where a matrix sends a point, element-wise comparison with the
// failing index named, and reproducible random matrices of the kinds each inverse is for.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

// gtest prints a Matrix4 through this rather than as raw bytes.
inline void PrintTo(const Matrix4& matrix, std::ostream* out)
{
    *out << "{";
    for (int i = 0; i < 16; ++i)
        *out << (i ? ", " : "") << matrix.m[i];
    *out << "}";
}

// The point p (w = 1) transformed by the matrix, with the homogeneous divide left out:
// every matrix it is used on has the bottom row (0, 0, 0, 1).
inline Vector3 transformPoint(const Matrix4& a, const Vector3& p)
{
    return Vector3(a.m[0] * p.x + a.m[4] * p.y + a.m[8] * p.z + a.m[12],
                   a.m[1] * p.x + a.m[5] * p.y + a.m[9] * p.z + a.m[13],
                   a.m[2] * p.x + a.m[6] * p.y + a.m[10] * p.z + a.m[14]);
}

inline void expectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x of " << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y of " << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z of " << actual;
}

inline void expectAllNan(const Vector3& v)
{
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z)) << v;
}

inline void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element m[" << i << "]";
}

// Exact, element by element (so -0 equals 0); for results that involve no rounding.
inline void expectMatrixEq(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual.m[i], expected.m[i]) << "element m[" << i << "]";
}

inline Matrix4 matrixOf(const float (&elements)[16])
{
    Matrix4 a;
    for (int i = 0; i < 16; ++i)
        a.m[i] = elements[i];
    return a;
}

// A fixed seed: a failure reproduces on every run and machine with the same library.
class RandomMatrices
{
public:
    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }

    // Turned about all three axes and moved: what invertRigid is for.
    Matrix4 rigid()
    {
        Matrix4 a;
        a.rotateX(uniform(-180, 180)).rotateY(uniform(-180, 180)).rotateZ(uniform(-180, 180));
        return a.translate(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
    }

    // A diagonally dominant 3 by 3 block (so well conditioned, with mixed signs and scales
    // from 0.5 to 4.5) and a translation, bottom row (0, 0, 0, 1): what invertAffine is for.
    Matrix4 affine()
    {
        Matrix4 a;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                a.m[4 * column + row] = uniform(-1, 1);
        for (int i = 0; i < 3; ++i)
            a.m[5 * i] = (uniform(0, 1) < 0.5f ? -1.0f : 1.0f) * uniform(3.5f, 4.5f);
        a.m[12] = uniform(-10, 10);
        a.m[13] = uniform(-10, 10);
        a.m[14] = uniform(-10, 10);
        return a;
    }

    // All sixteen elements free, diagonally dominant so that every leading block is well
    // conditioned: what invertBlockwise and invertByCofactors are for.
    Matrix4 general()
    {
        Matrix4 a;
        for (float& element : a.m)
            element = uniform(-1, 1);
        for (int i = 0; i < 4; ++i)
            a.m[5 * i] = (uniform(0, 1) < 0.5f ? -1.0f : 1.0f) * uniform(4.5f, 5.5f);
        return a;
    }

private:
    std::mt19937 engine{20261222};
};
