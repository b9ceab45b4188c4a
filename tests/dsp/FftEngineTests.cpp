/*
 * Checks the real FFT engine against a double-precision direct DFT, then against itself across
 * instruction sets and memory offsets. Each test calls init with a power-of-two size before fft or
 * ifft: fft turns n samples into n/2 + 1 real and imaginary bins, and ifft takes those bins back
 * to n samples, scaled so that a forward then inverse pass returns the input. The parameterised
 * suite runs a full DFT for sizes 2 to 4096. Larger sizes check only a few bins, so the direct sum
 * stays cheap. The vector tests switch the active instruction set for the whole process and
 * restore the best one when they finish.
 */
#include "dsp/FftEngine.h"
#include "dsp/VectorMath.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace
{
std::vector<float> noiseVector (std::size_t n, std::uint32_t seed)
{
    // The caller picks the seed, so each size or case gets its own signal. The samples of the
    // single channel are then copied into a plain vector.
    const auto noise = testing_support::makeNoise (1, static_cast<int> (n), 1.0f, seed);
    return {noise.getReadPointer (0), noise.getReadPointer (0) + n};
}

/** The unnormalised DFT X[k] = sum x[j] e^(-2 pi i jk / N), k = 0 ... N/2, in double. */
std::vector<std::complex<double>> directDft (const std::vector<float>& x)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> result (n / 2 + 1);

    // The loop is O(n^2). For this reason the full reference is used only up to 4096 points, and
    // the large-size test samples single bins instead.
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Reduce jk mod N first so the phase stays exact for large sizes.
            const double phase = -2.0 * M_PI * static_cast<double> ((j * k) % n) / static_cast<double> (n);
            // The sum accumulates x[j] times cos(phase) + i·sin(phase), with every term in double,
            // so the reference adds almost no error of its own to the float output it is checked
            // against.
            sum += static_cast<double> (x[j]) * std::complex<double> (std::cos (phase), std::sin (phase));
        }
        result[k] = sum;
    }

    return result;
}

// The fixture carries only the transform size as its parameter and has no setup of its own.
class FftSizes : public ::testing::TestWithParam<std::size_t>
{
};
} // namespace

TEST (FftEngine, ComplexSizeIsHalfPlusOne)
{
    // n / 2 + 1 bins: for 1024 that is 512 + 1 = 513, and for 2 it is DC and Nyquist, 1 + 1 = 2.
    EXPECT_EQ (FftEngine::complexSize (1024), 513u);
    EXPECT_EQ (FftEngine::complexSize (2), 2u);
}

TEST (FftEngine, SizeTwoIsSumAndDifference)
{
    FftEngine engine;
    // For n = 2 the DFT is X[0] = x0 + x1 = 0.75 - 0.25 = 0.5 and X[1] = x0 - x1 = 0.75 + 0.25 =
    // 1.0.
    engine.init (2);
    const float x[2] = {0.75f, -0.25f};
    float re[2] = {};
    // The imaginary outputs start as 5 so the test shows that fft writes exact zeros there rather
    // than leaving them untouched.
    float im[2] = {5.0f, 5.0f};
    engine.fft (x, re, im);
    EXPECT_FLOAT_EQ (re[0], 0.5f);
    EXPECT_FLOAT_EQ (re[1], 1.0f);
    EXPECT_EQ (im[0], 0.0f);
    EXPECT_EQ (im[1], 0.0f);

    float back[2] = {};
    // The inverse must divide by n: (0.5 + 1.0) / 2 = 0.75 and (0.5 - 1.0) / 2 = -0.25, which
    // gives back the input exactly.
    engine.ifft (back, re, im);
    EXPECT_FLOAT_EQ (back[0], 0.75f);
    EXPECT_FLOAT_EQ (back[1], -0.25f);
}

TEST_P (FftSizes, ForwardMatchesDirectDftAndInverseRestoresInput)
{
    const std::size_t n = GetParam();
    // Seeding with n gives each size a different but repeatable signal.
    const auto x = noiseVector (n, static_cast<std::uint32_t> (n));
    const auto expected = directDft (x);

    FftEngine engine;
    engine.init (n);
    // The spectrum buffers are sized by complexSize, the same count that the directDft loop
    // produces.
    std::vector<float> re (FftEngine::complexSize (n)), im (FftEngine::complexSize (n));
    engine.fft (x.data(), re.data(), im.data());

    // Single-precision output of a double transform: error relative to the spectrum's scale.
    const double scale = std::sqrt (static_cast<double> (n));
    // The tolerance grows with the noise spectrum's typical magnitude. At n = 4096 it is 1e-5 · 64
    // = 6.4e-4 per component.
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        ASSERT_NEAR (re[k], expected[k].real(), 1e-5 * scale) << "bin " << k;
        ASSERT_NEAR (im[k], expected[k].imag(), 1e-5 * scale) << "bin " << k;
    }
    // For real input, DC and Nyquist are real, so the engine is held to exact zeros there, not
    // just to within tolerance.
    EXPECT_EQ (im[0], 0.0f);
    EXPECT_EQ (im[n / 2], 0.0f);

    // The inverse ignores the imaginary parts of DC and Nyquist.
    im[0] = 123.0f;
    // These values must have no effect, so the round trip below still reaches 2e-6 per sample.
    im[n / 2] = -77.0f;
    std::vector<float> back (n);
    engine.ifft (back.data(), re.data(), im.data());
    for (std::size_t j = 0; j < n; ++j)
        ASSERT_NEAR (back[j], x[j], 2e-6) << "sample " << j;
}

// Every power of two from 2 to 4096 goes through a full direct DFT and a round trip.
INSTANTIATE_TEST_SUITE_P (PowersOfTwo, FftSizes,
                          ::testing::Values (2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u, 2048u, 4096u));

// At 65536 a full DFT would need about 2.1e9 complex terms. Six bins at n terms each keep the
// check linear while still covering both edges and the interior.
TEST (FftEngine, LargeSizesRoundTripAndMatchSampledBins)
{
    for (const std::size_t n : {8192u, 16384u, 32768u, 65536u})
    {
        const auto x = noiseVector (n, 7u);
        FftEngine engine;
        engine.init (n);
        std::vector<float> re (n / 2 + 1), im (n / 2 + 1), back (n);
        engine.fft (x.data(), re.data(), im.data());

        // The bins are DC, the two lowest odd bins, one interior bin (n = 8192 gives bin 1029),
        // the bin below Nyquist, and Nyquist itself.
        for (const std::size_t k : {std::size_t (0), std::size_t (1), std::size_t (3), n / 8 + 5, n / 2 - 1, n / 2})
        {
            std::complex<double> sum;
            for (std::size_t j = 0; j < n; ++j)
            {
                const double phase = -2.0 * M_PI * static_cast<double> ((j * k) % n) / static_cast<double> (n);
                sum += static_cast<double> (x[j]) * std::complex<double> (std::cos (phase), std::sin (phase));
            }
            EXPECT_NEAR (re[k], sum.real(), 1e-5 * std::sqrt (double (n))) << n << " bin " << k;
            EXPECT_NEAR (im[k], sum.imag(), 1e-5 * std::sqrt (double (n))) << n << " bin " << k;
        }

        engine.ifft (back.data(), re.data(), im.data());
        float worst = 0.0f;
        for (std::size_t j = 0; j < n; ++j)
            worst = std::max (worst, std::abs (back[j] - x[j]));
        // The round-trip bound stays 2e-6 at every size, so the inverse's error must not grow with
        // n.
        EXPECT_LT (worst, 2e-6f) << n;
    }
}

TEST (FftEngine, UnitImpulseHasFlatSpectrum)
{
    FftEngine engine;
    engine.init (64);
    std::vector<float> x (64, 0.0f), re (33), im (33);
    // A unit impulse at sample 0 has X[k] = 1 + 0i for every k, because only the j = 0 term, e^0,
    // is non-zero.
    x[0] = 1.0f;
    engine.fft (x.data(), re.data(), im.data());
    for (std::size_t k = 0; k < 33; ++k)
    {
        EXPECT_FLOAT_EQ (re[k], 1.0f);
        EXPECT_EQ (im[k], 0.0f);
    }
}

TEST (FftEngine, ReinitialisingSwitchesSizeAndSameSizeKeepsWorking)
{
    FftEngine engine;
    engine.init (16);
    // Calling init twice with the same size must leave the engine usable, not in a half-set state.
    engine.init (16);
    const auto x16 = noiseVector (16, 3u);
    std::vector<float> re (9), im (9), back (16);
    engine.fft (x16.data(), re.data(), im.data());
    engine.ifft (back.data(), re.data(), im.data());
    for (std::size_t j = 0; j < 16; ++j)
        EXPECT_NEAR (back[j], x16[j], 1e-6);

    // Switching to a larger size must fully replace the 16-point setup. The absolute tolerance
    // 1e-4 is about 6e-6 · sqrt(256).
    engine.init (256);
    const auto x256 = noiseVector (256, 4u);
    const auto expected = directDft (x256);
    std::vector<float> re2 (129), im2 (129);
    engine.fft (x256.data(), re2.data(), im2.data());
    for (std::size_t k = 0; k <= 128; ++k)
        EXPECT_NEAR (re2[k], expected[k].real(), 1e-4);
}

TEST (FftEngine, VectorTransformGivesTheScalarOneValueForValue)
{
    // The AVX2 transform does the scalar form's arithmetic, operand for
    // operand: every bin of the forward transform and every sample of the
    // inverse come out the same, bit for bit, at every size that uses them.
    using korvex::vectorised::InstructionSet;
    // Without AVX2 there is nothing to compare, so the test is skipped rather than failing.
    if (korvex::vectorised::bestAvailable() != InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";

    struct RestoreBest
    {
        // The destructor puts back the best instruction set even when an ASSERT below leaves the
        // test early, so later tests do not run on a forced set.
        ~RestoreBest() { korvex::vectorised::setActive (korvex::vectorised::bestAvailable()); }
    } restore;

    for (const std::size_t n : {32u, 64u, 128u, 256u, 512u, 1024u, 2048u, 8192u, 65536u})
    {
        const auto x = noiseVector (n, static_cast<std::uint32_t> (n + 1));
        // Index 0 holds the SSE2 results and index 1 the AVX2 results, for comparison after both
        // runs.
        std::vector<float> re[2], im[2], back[2];

        for (const auto set : {InstructionSet::sse2, InstructionSet::avx2})
        {
            korvex::vectorised::setActive (set);
            const auto s = set == InstructionSet::avx2 ? 1u : 0u;
            // A fresh engine per set is built and initialised after setActive, so each run is set
            // up under the chosen instruction set.
            FftEngine engine;
            engine.init (n);
            re[s].resize (n / 2 + 1);
            im[s].resize (n / 2 + 1);
            back[s].resize (n);
            engine.fft (x.data(), re[s].data(), im[s].data());

            // An inverse of a spectrum that is not just the forward's, so its own path shows.
            auto spectrumRe = re[s], spectrumIm = im[s];
            for (std::size_t k = 0; k < spectrumRe.size(); ++k)
                spectrumIm[k] += 0.25f * spectrumRe[k];
            engine.ifft (back[s].data(), spectrumRe.data(), spectrumIm.data());
        }

        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            // Exact equality is required here, not a tolerance: any reordering of operations in
            // one set would show.
            ASSERT_EQ (re[1][k], re[0][k]) << n << " bin " << k;
            ASSERT_EQ (im[1][k], im[0][k]) << n << " bin " << k;
        }
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_EQ (back[1][j], back[0][j]) << n << " sample " << j;
    }
}

TEST (FftEngine, ArraysAtAnOddFloatOffsetGiveTheSameValues)
{
    // The signal and the spectrum may lie at any float offset; one float past
    // a 16-byte boundary is aligned for a float but not for a double. Each
    // set's transform gives the same bins and samples there as from aligned
    // arrays.
    using korvex::vectorised::InstructionSet;
    struct RestoreBest
    {
        ~RestoreBest() { korvex::vectorised::setActive (korvex::vectorised::bestAvailable()); }
    } restore;

    // SSE2 always runs; AVX2 is added only when this processor has it.
    std::vector<InstructionSet> sets{InstructionSet::sse2};
    if (korvex::vectorised::bestAvailable() == InstructionSet::avx2)
        sets.push_back (InstructionSet::avx2);

    for (const auto set : sets)
    {
        korvex::vectorised::setActive (set);
        for (const std::size_t n : {32u, 64u, 1024u})
        {
            SCOPED_TRACE (testing::Message() << (set == InstructionSet::avx2 ? "AVX2" : "SSE2") << ", n " << n);
            const auto x = noiseVector (n, static_cast<std::uint32_t> (n + 5));
            FftEngine engine;
            engine.init (n);

            // The aligned reference (a vector's data is 16-byte aligned).
            std::vector<float> re (n / 2 + 1), im (n / 2 + 1), back (n);
            engine.fft (x.data(), re.data(), im.data());
            for (std::size_t k = 0; k < re.size(); ++k)
                im[k] += 0.25f * re[k];
            engine.ifft (back.data(), re.data(), im.data());

            // The same one float past a 16-byte boundary: the signal, both spectrum arrays and the output.
            std::vector<float> block (4 * (n + 8));
            auto odd = [&block, n] (std::size_t which)
            {
                auto* const base = block.data() + which * (n + 8);
                // Example: a base ending in 0x...4 rounds up to 0x...10 and then moves 4 bytes to
                // 0x...14, one float past the boundary.
                return reinterpret_cast<float*> ((reinterpret_cast<std::uintptr_t> (base) + 15) & ~std::uintptr_t (15)) + 1;
            };
            float *oddX = odd (0), *oddRe = odd (1), *oddIm = odd (2), *oddBack = odd (3);
            std::copy (x.begin(), x.end(), oddX);
            engine.fft (oddX, oddRe, oddIm);
            for (std::size_t k = 0; k < re.size(); ++k)
                oddIm[k] += 0.25f * oddRe[k];
            engine.ifft (oddBack, oddRe, oddIm);

            for (std::size_t k = 0; k <= n / 2; ++k)
            {
                // Exact equality shows that alignment changes no arithmetic, only the addresses
                // used.
                ASSERT_EQ (oddRe[k], re[k]) << "bin " << k;
                ASSERT_EQ (oddIm[k], im[k]) << "bin " << k;
            }
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_EQ (oddBack[j], back[j]) << "sample " << j;
        }
    }
}
