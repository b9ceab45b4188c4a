// The vector kernels of every instruction set this processor runs, against
// the same formulas evaluated one sample at a time with the scalar library.

#include "dsp/VectorMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using korvex::vectorised::InstructionSet;

namespace
{
// SSE2 is tested on every machine; AVX2 joins only when bestAvailable reports it, so each test
// runs every kernel set this processor can execute.
std::vector<InstructionSet> availableSets()
{
    std::vector<InstructionSet> sets{InstructionSet::sse2};
    if (korvex::vectorised::bestAvailable() == InstructionSet::avx2)
        sets.push_back (InstructionSet::avx2);
    return sets;
}

// Labels trace and failure messages; any set that is not AVX2 prints as SSE2.
const char* nameOf (InstructionSet set) { return set == InstructionSet::avx2 ? "AVX2" : "SSE2"; }

// Lengths around every vector width, and a block's worth.
const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 130};

/** Signal values with the awkward ones in: zeros of both signs, tiny, large, negative. */
std::vector<float> samples (int n, std::uint32_t seed)
{
    // Every fifth sample from index 2 on (2, 7, 12, ...) takes the next special value in turn,
    // cycling through all eight every 40 samples: i = 7 gives (7 / 5) % 8 = 1, so -0.0f. The rest
    // are uniform in [-1, 1).
    const float specials[] = {0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1000.0f, -1000.0f, 0.5f, -0.25f};
    // Seeded, so the same n and seed give the same signal on each call; the alignment test feeds
    // both of its runs from this.
    juce::Random random (seed);
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = i % 5 == 2 ? specials[(i / 5) % 8] : 2.0f * random.nextFloat() - 1.0f;
    return x;
}

/** The distance between two floats in units in the last place. */
int ulpsApart (float a, float b)
{
    // Equal values, +0 against -0 included, are zero apart; this also keeps two zeros from
    // dividing by a zero scale below.
    if (a == b)
        return 0;
    // The difference is counted in float epsilons of the larger magnitude and rounded up: 1
    // against 1 + 2^-23 gives 1. Zero against any nonzero value gives about 2^23, so a result of
    // zero where a nonzero value is expected fails a tolerance of 1.
    const double scale = std::max (std::abs (static_cast<double> (a)), std::abs (static_cast<double> (b)));
    return static_cast<int> (std::ceil (std::abs (static_cast<double> (a) - static_cast<double> (b)) /
                                        (scale * static_cast<double> (std::numeric_limits<float>::epsilon()))));
}

// Built from exp(-2|y|), which stays in (0, 1] for every y, so arguments as large as 17.5 * 1000
// cannot overflow; the sign is put back at the end.
double scalarTanh (double y)
{
    const double t = std::exp (-2.0 * std::abs (y));
    const double m = (1.0 - t) / (1.0 + t);
    return y < 0.0 ? -m : m;
}
} // namespace

// Forces SSE2 and then puts back the best set, leaving the active choice as the test found it.
TEST (VectorMath, TheBestSetIsChosenAndAnotherCanBeForced)
{
    EXPECT_EQ (korvex::vectorised::active(), korvex::vectorised::bestAvailable());
    korvex::vectorised::setActive (InstructionSet::sse2);
    EXPECT_EQ (korvex::vectorised::active(), InstructionSet::sse2);
    korvex::vectorised::setActive (korvex::vectorised::bestAvailable());
    EXPECT_EQ (korvex::vectorised::active(), korvex::vectorised::bestAvailable());
}

TEST (VectorMath, DriveIsXPlusMixTimesTanhOfDX)
{
    for (const auto set : availableSets())
    {
        // Kernels are fetched by set, so the results below do not depend on which set is active.
        const auto& k = korvex::vectorised::kernelsFor (set);
        for (const int n : lengths)
        {
            SCOPED_TRACE (testing::Message() << nameOf (set) << ", n " << n);
            const auto x = samples (n, 3);

            // A ramp of amounts through 0 (whose samples stay as they are), and one constant amount.
            std::vector<float> amounts (static_cast<size_t> (n));
            // amounts[i] = 4 (i - n/3) / n with integer n/3: for n = 9 the first three are
            // negative, i = 3 is exactly 0 and i = 8 is 20/9, so one block mixes pass-through and
            // driven samples.
            for (int i = 0; i < n; ++i)
                amounts[static_cast<size_t> (i)] = 4.0f * static_cast<float> (i - n / 3) / static_cast<float> (n);

            for (const bool ramped : {true, false})
            {
                auto out = x;
                // A null amounts pointer makes the kernel use the constant 17.5 for every sample;
                // 0.1 is the mix.
                k.drive (out.data(), n, ramped ? amounts.data() : nullptr, 17.5f, 0.1);

                for (int i = 0; i < n; ++i)
                {
                    const float in = x[static_cast<size_t> (i)];
                    const float d = ramped ? amounts[static_cast<size_t> (i)] : 17.5f;
                    // The product d * in is formed in float, then the sum is done in double and
                    // rounded to float once; the kernel may differ from this by one ulp at most.
                    const float expected =
                        d > 0.0f ? static_cast<float> (static_cast<double> (in) + 0.1 * scalarTanh (static_cast<double> (d * in)))
                                 : in;
                    ASSERT_LE (ulpsApart (out[static_cast<size_t> (i)], expected), 1) << "sample " << i << ", ramped " << ramped;
                    // Samples whose amount is zero or negative must come out equal to the input,
                    // not merely within one ulp.
                    if (d <= 0.0f)
                    {
                        ASSERT_EQ (out[static_cast<size_t> (i)], in) << "sample " << i;
                    }
                }
            }
        }
    }
}

TEST (VectorMath, KeyLevelsAreThePeakInDecibels)
{
    for (const auto set : availableSets())
    {
        const auto& k = korvex::vectorised::kernelsFor (set);
        for (const int n : lengths)
        {
            SCOPED_TRACE (testing::Message() << nameOf (set) << ", n " << n);
            const auto left = samples (n, 5), right = samples (n, 6);
            // One extra slot preset to -1 catches a kernel that writes past n.
            std::vector<double> levels (static_cast<size_t> (n) + 1, -1.0);
            k.keyLevels (left.data(), right.data(), levels.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const auto peak = static_cast<double> (
                    std::max (std::abs (left[static_cast<size_t> (i)]), std::abs (right[static_cast<size_t> (i)])));
                // The 1e-25 floor keeps the logarithm finite where both channels are zero, as at i
                // = 2 where both signals hold the special 0.0f: the level there is 20 log10(1e-25)
                // = -500 dB.
                const double expected = 20.0 * std::log10 (peak + 1e-25);
                // Relative tolerance of 1e-12, never under 1e-12 absolute: at -500 dB it allows
                // 5e-10.
                ASSERT_NEAR (levels[static_cast<size_t> (i)], expected, 1.0e-12 * std::max (1.0, std::abs (expected))) << i;
            }
            EXPECT_EQ (levels[static_cast<size_t> (n)], -1.0); // nothing written past n
        }
    }
}

TEST (VectorMath, GainsAreTheReductionInDecibelsTimesTheMakeup)
{
    for (const auto set : availableSets())
    {
        const auto& k = korvex::vectorised::kernelsFor (set);
        for (const int n : lengths)
        {
            SCOPED_TRACE (testing::Message() << nameOf (set) << ", n " << n);
            const auto left = samples (n, 7), right = samples (n, 8);
            std::vector<double> reductions (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                reductions[static_cast<size_t> (i)] = -60.0 * static_cast<double> (i) / std::max (1, n);

            auto l = left, r = right;
            // A makeup of 1.0 leaves the gain at 10^(r / 20): r = -20 dB scales a sample by 0.1.
            k.applyGains (l.data(), r.data(), reductions.data(), 1.0, n);

            for (int i = 0; i < n; ++i)
            {
                const double g = std::pow (10.0, reductions[static_cast<size_t> (i)] / 20.0);
                const auto idx = static_cast<size_t> (i);
                ASSERT_LE (ulpsApart (l[idx], static_cast<float> (static_cast<double> (left[idx]) * g)), 1) << i;
                ASSERT_LE (ulpsApart (r[idx], static_cast<float> (static_cast<double> (right[idx]) * g)), 1) << i;
            }
        }
    }
}

TEST (VectorMath, TangentsAreCorrectlyRounded)
{
    // Arguments across the filters' whole range (a cut-off of 1 Hz to just
    // under Nyquist), against the double-precision tangent rounded once.
    for (const auto set : availableSets())
    {
        const auto& k = korvex::vectorised::kernelsFor (set);
        for (const int n : lengths)
        {
            // The output has one sentinel slot of -1 past n, checked after the call.
            std::vector<float> in (static_cast<size_t> (n)), out (static_cast<size_t> (n) + 1, -1.0f);
            for (int i = 0; i < n; ++i)
                in[static_cast<size_t> (i)] =
                    1.0e-4f + 1.5706f * static_cast<float> (i) / static_cast<float> (std::max (1, n - 1));
            k.tangents (in.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const auto x = static_cast<double> (in[static_cast<size_t> (i)]);
                // One ulp of the double tangent rounded to float, even at the top where the
                // tangent is around ten thousand.
                ASSERT_LE (ulpsApart (out[static_cast<size_t> (i)], static_cast<float> (std::tan (x))), 1)
                    << nameOf (set) << ", n " << n << ", " << x;
            }
            EXPECT_EQ (out[static_cast<size_t> (n)], -1.0f);
        }
    }
}

TEST (VectorMath, SoftClipFollowsItsCurve)
{
    for (const auto set : availableSets())
    {
        const auto& k = korvex::vectorised::kernelsFor (set);

        // The curve's own values, and samples against the formula.
        struct Case
        {
            float in, out;
        };
        // Four points checked to five decimals; the values at 1 and -1 are opposite, as for an odd
        // curve.
        for (const auto c : {Case{0.0f, 0.0f}, Case{0.5f, 0.46293f}, Case{1.0f, 0.76104f}, Case{-1.0f, -0.76104f}})
        {
            float x = c.in;
            k.softClip (&x, 1);
            EXPECT_NEAR (x, c.out, 1.0e-5f) << nameOf (set) << ", " << c.in;
        }

        for (const int n : lengths)
        {
            const auto x = samples (n, 9);
            auto out = x;
            k.softClip (out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const auto v = static_cast<double> (x[static_cast<size_t> (i)]);
                const double a = std::abs (v);
                // The reference in double: p is a polynomial in v and |v|, and p / (|p| + c) with
                // a positive c stays between -1 and 1 however large the input, so the 1000
                // specials approach ±1.
                const double p = v * (1.0 + a + 1.05622909486427 * v * v + 0.215166815390934 * a * a * a * a * a);
                ASSERT_LE (ulpsApart (out[static_cast<size_t> (i)], static_cast<float> (p / (std::abs (p) + 1.02718982441289))),
                           1)
                    << nameOf (set) << ", n " << n << ", sample " << i;
            }
        }
    }
}

TEST (VectorMath, MultiplyAccumulateAddsEachProductInOrder)
{
    // Nine spectra of 12 bins (whole vectors of four, not of eight), in one
    // aligned block with a stride of 32 floats: real parts, then imaginary.
    constexpr int bins = 12, stride = 32, count = 9;
    // Each buffer gets 16 spare floats, so rounding its start up to a 16-byte boundary, at most 3
    // floats forward, keeps the whole used range inside the allocation.
    juce::HeapBlock<float> a (stride * count + 16), b (stride * count + 16), re (bins + 16), im (bins + 16);
    // Rounds an address up to the next multiple of 16; an address already on one is unchanged.
    auto aligned = [] (float* p)
    { return reinterpret_cast<float*> ((reinterpret_cast<std::uintptr_t> (p) + 15) & ~std::uintptr_t (15)); };
    float *pa = aligned (a.get()), *pb = aligned (b.get()), *pre = aligned (re.get()), *pim = aligned (im.get());

    juce::Random random (12);
    // Spectrum s holds its 12 real parts at s * 32 + i and its imaginary parts at s * 32 + 16 + i,
    // so bin 5 of spectrum 2 is at 69 and 85; the four floats after each half are filled but never
    // read.
    for (int i = 0; i < stride * count; ++i)
    {
        pa[i] = random.nextFloat() - 0.5f;
        pb[i] = random.nextFloat() - 0.5f;
    }

    for (const auto set : availableSets())
    {
        // The kernel adds into re and im, so both are reset to 0.25 before each set runs.
        for (int i = 0; i < bins; ++i)
            pre[i] = pim[i] = 0.25f;

        korvex::vectorised::kernelsFor (set).accumulateProducts (pre, pim, pa, pb, stride, count, bins);

        for (int i = 0; i < bins; ++i)
        {
            // Reference: one complex multiply-add in float per spectrum, spectra taken in order 0
            // to 8.
            float r = 0.25f, m = 0.25f;
            for (int s = 0; s < count; ++s)
            {
                const float ar = pa[s * stride + i], ai = pa[s * stride + stride / 2 + i];
                const float br = pb[s * stride + i], bi = pb[s * stride + stride / 2 + i];
                r = r + (ar * br - ai * bi);
                m = m + (ar * bi + ai * br);
            }
            // Exact equality: any regrouping of the float sums can change the last bit, so the
            // kernel must add in this same order.
            EXPECT_EQ (pre[i], r) << nameOf (set) << ", bin " << i;
            EXPECT_EQ (pim[i], m) << nameOf (set) << ", bin " << i;
        }
    }
}

TEST (VectorMath, SamplesAtAnOddFloatOffsetGiveTheSameValues)
{
    // Callers pass channel pointers at any float offset: one float past a
    // 16-byte boundary is aligned for a float but not for a double or a
    // vector. Each sample's value must not depend on where it lies.
    for (const auto set : availableSets())
    {
        const auto& k = korvex::vectorised::kernelsFor (set);
        for (const int n : lengths)
        {
            SCOPED_TRACE (testing::Message() << nameOf (set) << ", n " << n);
            const auto size = static_cast<size_t> (n);
            const auto x = samples (n, 21), y = samples (n, 22);
            std::vector<double> reductions (size);
            // Reductions cycle 0, -3, ..., -18 dB every seven samples.
            for (size_t i = 0; i < size; ++i)
                reductions[i] = -3.0 * static_cast<double> (i % 7);

            // The aligned reference first (a vector's data is 16-byte aligned), then the same at offset 1.
            auto run = [&] (float* a, float* b, float* out, double* levels)
            {
                std::copy (x.begin(), x.end(), a);
                std::copy (y.begin(), y.end(), b);
                // b serves as a's per-sample amounts before b is driven itself, so b's zero and
                // negative values leave those samples of a unchanged; the order of the six calls
                // fixes what each one reads.
                k.drive (a, n, b, 17.5f, 0.1);
                k.drive (b, n, nullptr, 3.0f, 0.5);
                k.keyLevels (a, b, levels, n);
                k.applyGains (a, b, reductions.data(), 1.5, n);
                k.softClip (a, n);
                k.tangents (b, out, n);
            };

            std::vector<float> alignedA (size), alignedB (size), alignedOut (size);
            std::vector<double> alignedLevels (size);
            run (alignedA.data(), alignedB.data(), alignedOut.data(), alignedLevels.data());

            // Three regions of size + 8 floats: rounding up to 16 bytes takes at most 3 floats and
            // the offset one more, so the n floats used always fit.
            juce::HeapBlock<float> block (3 * (size + 8));
            auto odd = [&block, size] (size_t which)
            {
                auto* const base = block.get() + which * (size + 8);
                // Four bytes past a 16-byte boundary: aligned for a float, not for a 16-byte
                // vector.
                return reinterpret_cast<float*> ((reinterpret_cast<std::uintptr_t> (base) + 15) & ~std::uintptr_t (15)) + 1;
            };
            float *a = odd (0), *b = odd (1), *out = odd (2);
            // The levels array keeps its normal alignment; only the float channels are shifted.
            std::vector<double> levels (size);
            run (a, b, out, levels.data());

            for (size_t i = 0; i < size; ++i)
            {
                // Bit-exact agreement is required for all four outputs, not a tolerance.
                ASSERT_EQ (a[i], alignedA[i]) << "sample " << i;
                ASSERT_EQ (b[i], alignedB[i]) << "sample " << i;
                ASSERT_EQ (out[i], alignedOut[i]) << "sample " << i;
                ASSERT_EQ (levels[i], alignedLevels[i]) << "sample " << i;
            }
        }
    }
}
