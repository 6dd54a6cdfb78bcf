// The Matrix4 inverses, Matrix3::invert and Matrix2::invert against the matrix product in one
// run, so that the ratios hold on a machine shared with other work: each over a ring of 1024
// diagonally dominant random matrices (regular, so every inverse computes its result; invert
// takes the cofactors, as their bottom rows are not (0, 0, 0, 1)).
#include "math/Matrix2.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
const std::vector<Matrix4>& matrices()
{
    static const std::vector<Matrix4> ring = [] {
        std::mt19937 engine(20261225);
        std::uniform_real_distribution<float> element(-1, 1), diagonal(4.5f, 5.5f);
        std::vector<Matrix4> made(1024);
        for (Matrix4& a : made)
        {
            for (float& value : a.m)
                value = element(engine);
            for (int i = 0; i < 4; ++i)
                a.m[5 * i] = diagonal(engine);
        }
        return made;
    }();
    return ring;
}

template <typename Operation> void overTheRing(benchmark::State& state, Operation operation)
{
    const std::vector<Matrix4>& ring = matrices();
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(operation(ring[next]));
        next = (next + 1) % ring.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Product(benchmark::State& state)
{
    overTheRing(state, [](const Matrix4& a) { return a * a; });
}

template <Matrix4& (Matrix4::*inverse)()> void BM_Matrix4Inverse(benchmark::State& state)
{
    overTheRing(state, [](const Matrix4& a) {
        Matrix4 inverted = a;
        return (inverted.*inverse)();
    });
}

void BM_Matrix3Invert(benchmark::State& state)
{
    overTheRing(state, [](const Matrix4& a) { return a.rotationPart().invert(); });
}

void BM_Matrix2Invert(benchmark::State& state)
{
    overTheRing(state, [](const Matrix4& a) { return Matrix2(a[0], a[1], a[4], a[5]).invert(); });
}
}  // namespace

BENCHMARK(BM_Product);
BENCHMARK(BM_Matrix4Inverse<&Matrix4::invert>)->Name("BM_Invert");
BENCHMARK(BM_Matrix4Inverse<&Matrix4::invertByCofactors>)->Name("BM_InvertByCofactors");
BENCHMARK(BM_Matrix4Inverse<&Matrix4::invertBlockwise>)->Name("BM_InvertBlockwise");
BENCHMARK(BM_Matrix4Inverse<&Matrix4::invertAffine>)->Name("BM_InvertAffine");
BENCHMARK(BM_Matrix3Invert);
BENCHMARK(BM_Matrix2Invert);
