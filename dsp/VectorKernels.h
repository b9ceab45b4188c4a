// The vector kernels' bodies, written once over a lane type and compiled once
// per instruction set: VectorMathSse2.cpp and VectorMathAvx2.cpp each include
// this file after defining KORVEX_KERNEL_NAMESPACE (a namespace of their own,
// so the two builds never share a symbol) and the lane types it uses:
//
//   Lanes   width doubles per vector D, with set1, loadFloats, storeFloats,
//           loadDoubles, storeDoubles, add, sub, mul, div, abs, lessThan,
//           greaterThan, select, negateWhere, exp, log, multiplyFloats,
//           peakOfFloats
//   accumulateProductsImpl   the single-precision multiply-accumulate, each bin
//                            adding its products in the order of k
//   forwardTransformKernel, inverseTransformKernel   the real FFT, or null
//
// It includes nothing, and everything it defines has internal linkage: a
// function compiled for AVX2 must never stand in, at link time, for one that
// baseline code calls.

#ifndef KORVEX_KERNEL_NAMESPACE
#error "define KORVEX_KERNEL_NAMESPACE before including VectorKernels.h"
#endif

namespace korvex::vectorised::KORVEX_KERNEL_NAMESPACE
{
namespace
{
/** Runs body (index, count) over n samples in whole vectors, the last one padded through a small local copy. */
template <int width, typename Body, typename Tail>
inline void forEachVector (int n, Body&& body, Tail&& tail) noexcept
{
    int i = 0;
    for (; i + width <= n; i += width)
        body (i);
    if (i < n)
        tail (i, n - i);
}

inline void driveKernel (float* samples, int n, const float* amounts, float constantAmount, double mix) noexcept
{
    using D = Lanes::D;
    const D one = Lanes::set1 (1.0);
    const D minusTwo = Lanes::set1 (-2.0);
    const D zero = Lanes::set1 (0.0);
    const D k = Lanes::set1 (mix);

    auto drivePart = [&] (float* x, const float* d)
    {
        const D y = Lanes::multiplyFloats (x, d); // d x in float, then widened
        const D t = Lanes::exp (Lanes::mul (minusTwo, Lanes::abs (y)));
        D m = Lanes::div (Lanes::sub (one, t), Lanes::add (one, t));
        m = Lanes::negateWhere (Lanes::lessThan (y, zero), m);
        const D in = Lanes::loadFloats (x);
        D out = Lanes::add (in, Lanes::mul (k, m));
        if (amounts != nullptr)
            out = Lanes::select (Lanes::greaterThan (Lanes::loadFloats (d), zero), out, in);
        Lanes::storeFloats (x, out);
    };

    float constant[Lanes::width];
    for (int j = 0; j < Lanes::width; ++j)
        constant[j] = constantAmount;

    forEachVector<Lanes::width> (
        n, [&] (int i) { drivePart (samples + i, amounts != nullptr ? amounts + i : constant); },
        [&] (int i, int count)
        {
            float x[Lanes::width] = {}, d[Lanes::width] = {};
            for (int j = 0; j < count; ++j)
            {
                x[j] = samples[i + j];
                d[j] = amounts != nullptr ? amounts[i + j] : constantAmount;
            }
            drivePart (x, d);
            for (int j = 0; j < count; ++j)
                samples[i + j] = x[j];
        });
}

inline void keyLevelsKernel (const float* left, const float* right, double* levelsDb, int n) noexcept
{
    using D = Lanes::D;
    const D floorLevel = Lanes::set1 (1e-25);
    const D toDb = Lanes::set1 (8.685889638065037);

    auto levels = [&] (const float* l, const float* r, double* out)
    {
        const D key = Lanes::add (Lanes::peakOfFloats (l, r), floorLevel);
        Lanes::storeDoubles (out, Lanes::mul (Lanes::log (key), toDb));
    };

    forEachVector<Lanes::width> (
        n, [&] (int i) { levels (left + i, right + i, levelsDb + i); },
        [&] (int i, int count)
        {
            float l[Lanes::width] = {}, r[Lanes::width] = {};
            double out[Lanes::width];
            for (int j = 0; j < count; ++j)
            {
                l[j] = left[i + j];
                r[j] = right[i + j];
            }
            levels (l, r, out);
            for (int j = 0; j < count; ++j)
                levelsDb[i + j] = out[j];
        });
}

inline void applyGainsKernel (float* left, float* right, const double* reductionsDb, double makeup, int n) noexcept
{
    using D = Lanes::D;
    const D fromDb = Lanes::set1 (0.11512925464970228);
    const D makeupGain = Lanes::set1 (makeup);

    auto gains = [&] (float* l, float* r, const double* reduction)
    {
        const D g = Lanes::mul (Lanes::exp (Lanes::mul (Lanes::loadDoubles (reduction), fromDb)), makeupGain);
        Lanes::storeFloats (l, Lanes::mul (Lanes::loadFloats (l), g));
        Lanes::storeFloats (r, Lanes::mul (Lanes::loadFloats (r), g));
    };

    forEachVector<Lanes::width> (
        n, [&] (int i) { gains (left + i, right + i, reductionsDb + i); },
        [&] (int i, int count)
        {
            float l[Lanes::width] = {}, r[Lanes::width] = {};
            double reduction[Lanes::width] = {};
            for (int j = 0; j < count; ++j)
            {
                l[j] = left[i + j];
                r[j] = right[i + j];
                reduction[j] = reductionsDb[i + j];
            }
            gains (l, r, reduction);
            for (int j = 0; j < count; ++j)
            {
                left[i + j] = l[j];
                right[i + j] = r[j];
            }
        });
}

inline void tangentsKernel (const float* in, float* out, int n) noexcept
{
    forEachVector<Lanes::width> (
        n, [&] (int i) { Lanes::storeFloats (out + i, Lanes::tan (Lanes::loadFloats (in + i))); },
        [&] (int i, int count)
        {
            float x[Lanes::width] = {}, y[Lanes::width];
            for (int j = 0; j < count; ++j)
                x[j] = in[i + j];
            Lanes::storeFloats (y, Lanes::tan (Lanes::loadFloats (x)));
            for (int j = 0; j < count; ++j)
                out[i + j] = y[j];
        });
}

inline void softClipKernel (float* samples, int n) noexcept
{
    using D = Lanes::D;
    const D one = Lanes::set1 (1.0);
    const D c2 = Lanes::set1 (1.05622909486427);
    const D c5 = Lanes::set1 (0.215166815390934);
    const D knee = Lanes::set1 (1.02718982441289);

    auto clip = [&] (float* s)
    {
        const D x = Lanes::loadFloats (s);
        const D a = Lanes::abs (x);
        const D a2 = Lanes::mul (a, a);
        // x (((1 + a) + c2 x x) + c5 a2 a2 a), each product left to right.
        const D sum = Lanes::add (Lanes::add (Lanes::add (one, a), Lanes::mul (Lanes::mul (c2, x), x)),
                                  Lanes::mul (Lanes::mul (Lanes::mul (c5, a2), a2), a));
        const D p = Lanes::mul (x, sum);
        Lanes::storeFloats (s, Lanes::div (p, Lanes::add (Lanes::abs (p), knee)));
    };

    forEachVector<Lanes::width> (
        n, [&] (int i) { clip (samples + i); },
        [&] (int i, int count)
        {
            float s[Lanes::width] = {};
            for (int j = 0; j < count; ++j)
                s[j] = samples[i + j];
            clip (s);
            for (int j = 0; j < count; ++j)
                samples[i + j] = s[j];
        });
}

inline void accumulateProductsKernel (float* accRe, float* accIm, const float* a, const float* b, int stride, int count,
                                      int n) noexcept
{
    accumulateProductsImpl (accRe, accIm, a, b, stride, count, n);
}

const Kernels table{driveKernel,    keyLevelsKernel,          applyGainsKernel,       tangentsKernel,
                    softClipKernel, accumulateProductsKernel, forwardTransformKernel, inverseTransformKernel};
} // namespace
} // namespace korvex::vectorised::KORVEX_KERNEL_NAMESPACE
