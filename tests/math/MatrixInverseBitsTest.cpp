// Every inverse of regular matrices at ordinary scales, compared bit for bit with results
// recorded before the inverses scaled their columns by powers of two: such a scaling changes no
// rounding as long as nothing overflows or underflows, so these results must never move.
#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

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
         {0x57c9378994309333ull, 0x57c9378994309333ull, 0x56e2125e7559053cull, 0x46233a315d7b6b0ull,
          0xe34c73f1060ffee9ull, 0x871186689ac0aecdull, 0x59d5ca8a2c6056a2ull}},
        {"integer",
         integer,
         {0xf9d6aeec929c2fdaull, 0x26e1076a855d19bdull, 0x5cab81b44d076e7ull, 0x94dee74062ed402dull,
          0xfa989c1b353a2e44ull, 0x11f5782347c5789cull, 0x7f98bf7a70edb908ull}},
        {"affine",
         affine,
         {0x641bc4cd424d0ba3ull, 0xab03c07d0082fc84ull, 0x7de4f04d433b3c02ull,
          0x641bc4cd424d0ba3ull, 0x7f4e9bcfc46f6e4bull, 0xc3b861ceb6070ddeull,
          0x22bf1bf0d6963285ull}},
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
         {0x2844d0c06a195e96ull, 0x2844d0c06a195e96ull, 0xd1ca26de1ded35adull,
          0xe4412867bc53d5cdull, 0xe9e412915b67f07cull, 0x307b8a3f5143729bull,
          0x62982f13a1a574a2ull}},
    };
    for (const Family& family : families)
    {
        SCOPED_TRACE(family.name);
        PortableRandom random;
        BitHash hashes[7];
        for (int n = 0; n < 4096; ++n)
        {
            const Matrix4 a = family.make(random);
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
        for (int method = 0; method < 7; ++method)
            EXPECT_EQ(hashes[method].value, family.hashes[method])
                << "method " << method << ": 0x" << std::hex << hashes[method].value;
    }
}
}  // namespace
