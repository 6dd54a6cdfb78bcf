// Every inverse of regular matrices at ordinary scales, compared bit for bit with results
// recorded before the inverses scaled their columns by powers of two: such a scaling changes no
// rounding as long as nothing overflows or underflows, so these results must never move.
#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>

namespace
{
// Floats from the generator's raw bits on a 2^-24 grid, so that the matrices are the same with
// every standard library (its distributions are not).
class PortableRandom
{
public:
    float uniform(float low, float high)
    {
        return low + (high - low) * (static_cast<float>(engine() >> 8) * 0x1p-24f);
    }
    int integer(int low, int high)
    {
        return low + static_cast<int>(engine() % static_cast<unsigned>(high - low + 1));
    }
    // Between 1e-3 and 1e4, and almost never a power of two.
    float scale()
    {
        static const float DECADES[] = {1e-3f, 1e-2f, 1e-1f, 1, 1e1f, 1e2f, 1e3f};
        return uniform(1, 10) * DECADES[integer(0, 6)];
    }

private:
    std::mt19937 engine{20261225};
};

// FNV-1a over the bit patterns, so that -0 and 0 differ as well.
class BitHash
{
public:
    void add(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                value ^= (bits >> (8 * byte)) & 0xff;
                value *= 0x100000001b3ull;
            }
        }
    }
    std::uint64_t value = 0xcbf29ce484222325ull;
};

Matrix4 dominant(PortableRandom& random)
{
    Matrix4 a;
    for (float& element : a.m)
        element = random.uniform(-1, 1);
    for (int i = 0; i < 4; ++i)
        a.m[5 * i] = (random.uniform(0, 1) < 0.5f ? -1.0f : 1.0f) * random.uniform(4.5f, 5.5f);
    return a;
}

Matrix4 uniform(PortableRandom& random)
{
    Matrix4 a;
    for (float& element : a.m)
        element = random.uniform(-1, 1);
    return a;
}

Matrix4 integer(PortableRandom& random)
{
    // Entries -5..5 give an exact determinant; only the regular ones are kept.
    for (;;)
    {
        Matrix4 a;
        for (float& element : a.m)
            element = static_cast<float>(random.integer(-5, 5));
        if (a.determinant() != 0)
            return a;
    }
}

Matrix4 affine(PortableRandom& random)
{
    Matrix4 a;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            a.m[4 * column + row] = random.uniform(-2, 2);
    return a.translate(random.uniform(-10, 10), random.uniform(-10, 10), random.uniform(-10, 10));
}

Matrix4 rigid(PortableRandom& random)
{
    Matrix4 a;
    a.rotateX(random.uniform(-180, 180))
        .rotateY(random.uniform(-180, 180))
        .rotateZ(random.uniform(-180, 180));
    return a.translate(random.uniform(-50, 50), random.uniform(-50, 50), random.uniform(-50, 50));
}

Matrix4 scaled(PortableRandom& random)
{
    Matrix4 a = dominant(random);
    const float s = random.scale();
    for (float& element : a.m)
        element *= s;
    return a;
}

Matrix4 columnsScaled(PortableRandom& random)
{
    Matrix4 a = dominant(random);
    for (int column = 0; column < 4; ++column)
    {
        const float s = random.scale();
        for (int row = 0; row < 4; ++row)
            a.m[4 * column + row] *= s;
    }
    return a;
}

Matrix4 projectionTimesView(PortableRandom& random)
{
    // A frustum with near 0.01..1 and far 100..10000, times a camera pose scaled a little.
    const float nearZ = random.uniform(0.01f, 1), farZ = random.uniform(100, 10000);
    const float halfHeight = nearZ * random.uniform(0.2f, 2), aspect = random.uniform(0.5f, 2);
    Matrix4 projection;
    projection.m[0] = nearZ / (halfHeight * aspect);
    projection.m[5] = nearZ / halfHeight;
    projection.m[10] = -(farZ + nearZ) / (farZ - nearZ);
    projection.m[11] = -1;
    projection.m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    projection.m[15] = 0;
    Matrix4 view = rigid(random);
    view.scale(random.uniform(0.1f, 10));
    return projection * view;
}

// |det| over the product of the column lengths, in double: 1 for orthogonal columns, 0 for
// dependent ones. The inverses call a matrix singular at MATRIX_EPSILON.
double columnRatio(const double* columns, int size)
{
    double lengths = 1;
    for (int column = 0; column < size; ++column)
    {
        double squares = 0;
        for (int row = 0; row < size; ++row)
            squares += columns[size * column + row] * columns[size * column + row];
        lengths *= std::sqrt(squares);
    }
    // Gaussian elimination with partial pivoting on a copy.
    double a[16];
    std::copy(columns, columns + size * size, a);
    double det = 1;
    for (int k = 0; k < size; ++k)
    {
        int pivot = k;
        for (int row = k + 1; row < size; ++row)
            if (std::fabs(a[size * k + row]) > std::fabs(a[size * k + pivot]))
                pivot = row;
        if (a[size * k + pivot] == 0)
            return 0;
        if (pivot != k)
        {
            det = -det;
            for (int column = 0; column < size; ++column)
                std::swap(a[size * column + k], a[size * column + pivot]);
        }
        det *= a[size * k + k];
        for (int row = k + 1; row < size; ++row)
        {
            const double factor = a[size * k + row] / a[size * k + k];
            for (int column = k; column < size; ++column)
                a[size * column + row] -= factor * a[size * column + k];
        }
    }
    return std::fabs(det) / lengths;
}

// Whether the whole matrix or its upper-left 3 by 3 block is within ten times the threshold of
// singular: there the methods judged differently before (the affine path by the block, the
// cofactors counting the translation column in, the blocks by their complement), and they
// judge alike now.
bool nearSingular(const Matrix4& a)
{
    double whole[16], block[9];
    for (int i = 0; i < 16; ++i)
        whole[i] = a.m[i];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            block[3 * column + row] = a.m[4 * column + row];
    const double limit = 10.0 * static_cast<double>(MATRIX_EPSILON);
    return columnRatio(whole, 4) < limit || columnRatio(block, 3) < limit;
}

using Inverse = Matrix4& (Matrix4::*)();

struct Family
{
    const char* name;
    std::function<Matrix4(PortableRandom&)> make;
    // Of invert, invertByCofactors, invertBlockwise, invertAffine, invertRigid, Matrix3::invert
    // of the upper-left block and Matrix2::invert of the upper-left block, in that order.
    std::uint64_t hashes[7];
};

TEST(Matrix4InverseBits, RegularMatricesInvertAsRecorded)
{
    const Inverse inverses[] = {&Matrix4::invert, &Matrix4::invertByCofactors,
                                &Matrix4::invertBlockwise, &Matrix4::invertAffine,
                                &Matrix4::invertRigid};
    const Family families[] = {
        {"diagonally dominant",
         dominant,
         {0x97c3026ed0645baaull, 0x97c3026ed0645baaull, 0xe84ffb5f91874acfull,
          0xdb8b7383fd9b01c5ull, 0x98184ca30d5f979dull, 0x567b6d893d8dc765ull,
          0xdb6f243af07e086cull}},
        {"uniform in [-1, 1)",
         uniform,
         {0x99e328e0d5d7e72full, 0x99e328e0d5d7e72full, 0x18f2dbce23e0cd4aull,
          0x2e03ce8508249201ull, 0xc902a0d68ba65e2full, 0x8327be472a972ad7ull,
          0x5c63bcdbd25a427ull}},
        {"integer",
         integer,
         {0x4ab5f797036b1751ull, 0x2e59e0cc41ddb476ull, 0xb06e125cc7b27e16ull,
          0x8c3efd2b38ec7afcull, 0xe20b5c9dc554240dull, 0xc1fbbbcc43db9550ull,
          0x9ceb00f0c6fb4924ull}},
        {"affine",
         affine,
         {0x9c6ce9dfd7efd67aull, 0x3364634a70921129ull, 0xc8ecabff8c149b46ull,
          0x9c6ce9dfd7efd67aull, 0x402dc39c72566a13ull, 0x8eac0f51c5029fcull,
          0xd4eddb63ba7b5374ull}},
        {"rotation and translation",
         rigid,
         {0x168673bc568a4fa4ull, 0x9506a72ac953e879ull, 0xceeaf3fd627164e6ull,
          0x168673bc568a4fa4ull, 0x29ddc2c5e124dca4ull, 0x59e80ada6e3b91e8ull,
          0xdf4ba307b7b89b3aull}},
        {"diagonally dominant, scaled",
         scaled,
         {0xeb1c2b52d6541fa1ull, 0xeb1c2b52d6541fa1ull, 0xf3650a3300ee5f28ull,
          0x5dfbae09005ceaeeull, 0x9196592760961d99ull, 0x7a1446a6ce3ccd85ull,
          0x2d8baf2e7ca87ba8ull}},
        {"diagonally dominant, columns scaled",
         columnsScaled,
         {0x18cf76e90efb60dbull, 0x18cf76e90efb60dbull, 0xc341bb49384d81bdull,
          0x4944541512b7ce71ull, 0xb7d0bad77bd31e40ull, 0x6c635fa05d9ab5ebull,
          0xa622a102a1d2755full}},
        {"projection times view",
         projectionTimesView,
         {0xbdd41d964da91ca5ull, 0xbdd41d964da91ca5ull, 0x88b328be6b998baull, 0xcdd63bbf4401e67cull,
          0x8849460d8fb26fd7ull, 0x132168dcb6ad88f8ull, 0xfaa85a46a4094084ull}},
    };
    for (const Family& family : families)
    {
        SCOPED_TRACE(family.name);
        PortableRandom random;
        BitHash hashes[7];
        int skipped = 0;
        for (int n = 0; n < 4096; ++n)
        {
            const Matrix4 a = family.make(random);
            if (nearSingular(a))
            {
                ++skipped;
                continue;
            }
            for (int method = 0; method < 5; ++method)
            {
                Matrix4 inverted = a;
                hashes[method].add((inverted.*inverses[method])().m, 16);
            }
            Matrix3 block = a.rotationPart();
            hashes[5].add(block.invert().m, 9);
            Matrix2 corner(a.m[0], a.m[1], a.m[4], a.m[5]);
            hashes[6].add(corner.invert().m, 4);
        }
        EXPECT_LT(skipped, 4096 / 20) << "the family is mostly near singular";
        for (int method = 0; method < 7; ++method)
            EXPECT_EQ(hashes[method].value, family.hashes[method])
                << "method " << method << ": 0x" << std::hex << hashes[method].value;
    }
}
}  // namespace
