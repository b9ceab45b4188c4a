/*
 * Tests a state-variable filter against closed-form expectations. The impulse response of each of
 * eight modes is transformed at chosen frequencies and compared with bilinear-transformed analog
 * prototypes. The filter's own coefficients are used there, so further tests check those
 * coefficients and the rate-dependent limits separately. The highest cutoff at each rate is
 * checked against a double-precision copy of the same trapezoidal design. The rest covers the
 * cutoff and resonance smoothers, stereo blocks, and invalid modes, channels and targets.
 */
#include "dsp/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;

/** The bilinear-transformed analog prototype of each mode at digital frequency f. */
Complex analyticResponse (int mode, double f, double rate, double g, double R, double shelfGain)
{
    // Dividing the prewarped frequency by the filter's own g puts its cutoff at s = j. For
    // example, 1200 Hz at 48000 Hz gives g = tan(π·0.025) ≈ 0.0787, so f = 1200 maps to exactly s
    // = j.
    const Complex s (0.0, std::tan (M_PI * f / rate) / g);
    // At s = j this is 2Rj, so the low-pass gain at the cutoff is 1/(2R): 2.5 for resonance 0.8,
    // where R is 0.2.
    const Complex d = s * s + 2.0 * R * s + 1.0;
    const Complex lp = 1.0 / d, bp = s / d, hp = s * s / d;

    switch (mode)
    {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            // Scaled by 2R, the band-pass has unity gain at s = j.
            return 2.0 * R * bp;
        case 4:
            // At the cutoff this is 1 + shelfGain, so 3.5 for the 2.5 used below.
            return 1.0 + shelfGain * 2.0 * R * bp;
        case 5:
            // Equals (s² + 1)/d, which is zero at the cutoff.
            return 1.0 - 2.0 * R * bp;
        case 6:
            // Equals (s² − 2Rs + 1)/d, whose magnitude is 1 at every frequency.
            return 1.0 - 4.0 * R * bp;
        case 7:
            return lp - hp;
        default:
            return 0.0;
    }
}

/** The measured response at f: the DFT of the filter's impulse response. */
Complex measuredResponse (std::vector<float>& impulseResponse, double f, double rate)
{
    // This is the DFT of the impulse response at frequency f, truncated at the vector's length. It
    // matches the analytic value only if the response has decayed by then.
    Complex sum;
    for (std::size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -2.0 * M_PI * f * static_cast<double> (n) / rate);
    return sum;
}
} // namespace

TEST (StateVariableFilter, EveryModeMatchesItsTransferFunction)
{
    const double rate = 48000.0;
    for (int mode = 0; mode < 8; ++mode)
    {
        for (const float resonance : {0.0f, 0.3f, 0.8f})
        {
            StateVariableFilter filter;
            filter.setSampleRate (rate);
            // The 2.5 given here is the value passed to analyticResponse as the shelf gain.
            filter.setAll (mode, 1200.0f, resonance, 2.5f);

            // The buffer holds 0.5 s at 48000 Hz, so even the sharpest tested resonance rings out
            // before the sum stops.
            std::vector<float> ir (24000);
            for (std::size_t n = 0; n < ir.size(); ++n)
                ir[n] = filter.processSampleUnsmoothed (n == 0 ? 1.0f : 0.0f, 0);

            for (const double f : {30.0, 300.0, 1000.0, 1200.0, 1500.0, 4000.0, 15000.0, 23000.0})
            {
                // The filter's own g and R are used, so this checks the structure. The coefficient
                // derivation is tested separately.
                const auto expected = analyticResponse (mode, f, rate, filter.getG(), filter.getR(), 2.5);
                const auto measured = measuredResponse (ir, f, rate);
                // The tolerance is absolute for gains up to 1 and relative above that, so resonant
                // peaks are not held to a stricter bound.
                EXPECT_LT (std::abs (measured - expected), 2e-4 * std::max (1.0, std::abs (expected)))
                    << "mode " << mode << " resonance " << resonance << " at " << f << " Hz: measured "
                    << 20.0 * std::log10 (std::abs (measured)) << " dB, expected " << 20.0 * std::log10 (std::abs (expected))
                    << " dB";
            }
        }
    }
}

TEST (StateVariableFilter, CoefficientsFollowThePrewarpedCutoff)
{
    StateVariableFilter filter;
    filter.setSampleRate (48000.0);
    filter.setAll (0, 1000.0f, 0.5f, 1.0f);
    // The cutoff is prewarped: tan(π·1000/48000) ≈ 0.0655. Q = 1 with R = 0.5 fits Q = 1/(2R).
    EXPECT_NEAR (filter.getG(), std::tan (M_PI * 1000.0 / 48000.0), 1e-6);
    EXPECT_FLOAT_EQ (filter.getQ(), 1.0f);
    EXPECT_FLOAT_EQ (filter.getR(), 0.5f);

    filter.setResonanceImmediate (1.0f, true);
    // Resonance 1 drives R to 0, and the same relation gives an infinite Q.
    EXPECT_TRUE (std::isinf (filter.getQ()));
    EXPECT_EQ (filter.getR(), 0.0f);
}

TEST (StateVariableFilter, ConstructionDefaultsAndTheFirstSnap)
{
    StateVariableFilter filter;
    EXPECT_EQ (filter.getMode(), 0);
    EXPECT_EQ (filter.getCutoff(), 1000.0f);
    EXPECT_EQ (filter.getQ(), 1.0f);
    EXPECT_EQ (filter.getG(), 1.0f);
    EXPECT_EQ (filter.getR(), 1.0f);
    // This is 0.01 s at the constructor's 44100 Hz.
    EXPECT_EQ (filter.getCutoffSmoother().getNumSteps(), 441);

    // The constructor's rate: nothing changes.
    filter.setSampleRate (44100.0);
    EXPECT_EQ (filter.getCutoffSmoother().getNumSteps(), 441);
    EXPECT_EQ (filter.getG(), 1.0f);

    // A reset re-times the smoothers (0.01 s held in float: 440 steps) and derives Q from resonance 0.01.
    filter.reset (true);
    EXPECT_EQ (filter.getCutoffSmoother().getNumSteps(), 440);
    EXPECT_NEAR (filter.getQ(), 1.0f / 1.98f, 1e-6f);
}

TEST (StateVariableFilter, RatesSetStepCountsAndMaximumCutoff)
{
    struct Case
    {
        double rate;
        int steps;
        float maximum;
    };
    // Never above 22000 Hz, nor closer to the Nyquist frequency than 22000 Hz is at 44100 Hz.
    const auto limit = [] (double rate) { return static_cast<float> (rate * 22000.0 / 44100.0); };
    // Step counts are the float 0.01 s times the rate, truncated. For example, 48000 gives just
    // under 480, so 479. The caps come from limit: 8000 Hz gets about 3990.9 Hz, and 48000 Hz is
    // held at 22000 Hz.
    for (const auto c : {Case{8000.0, 79, limit (8000.0)}, Case{22050.0, 220, 11000.0f}, Case{32000.0, 319, limit (32000.0)},
                         Case{48000.0, 479, 22000.0f}, Case{96000.0, 959, 22000.0f}})
    {
        StateVariableFilter filter;
        filter.setSampleRate (c.rate);
        EXPECT_EQ (filter.getCutoffSmoother().getNumSteps(), c.steps) << c.rate;
        EXPECT_EQ (filter.getMaximumCutoff(), c.maximum) << c.rate;
    }
}

TEST (StateVariableFilter, StaysAccurateAtItsHighestCutoffAtEveryRateFrom8kHz)
{
    // The single-precision filter against the same trapezoidal design computed
    // in double precision, for a unit impulse. Close to the Nyquist frequency
    // the design's coefficient g grows without bound, and single precision
    // loses the response as g grows: 1 Hz under Nyquist the low-pass was off by
    // 0.4 % of the impulse, and the chain's response came to depend on where in
    // the block a sound fell.
    for (const double rate : {8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 96000.0})
    {
        for (const int mode : {0, 2})
        {
            StateVariableFilter filter;
            filter.setMode (mode);
            filter.setSampleRate (rate);
            filter.setCutoff (1.0e6f);
            filter.setResonance (0.05f);
            // Snapping the smoothers makes the smoothed processSample run at the capped cutoff
            // from the first sample.
            filter.reset (true);
            const float cutoff = filter.getCutoff();
            // The requested 1 MHz is capped. At 8000 Hz the cap is about 3990.9 Hz, which gives g
            // ≈ 280.
            ASSERT_LT (cutoff, rate / 2.0);

            const double g = std::tan (M_PI * static_cast<double> (cutoff) / rate);
            // This is R = 1 − resonance, as the coefficient test shows for 0.5.
            const double R = 1.0 - 0.05;
            double s1 = 0.0, s2 = 0.0, worst = 0.0;

            for (int i = 0; i < 8192; ++i)
            {
                const double x = i == 0 ? 1.0 : 0.0;
                // High-pass output solved from the implicit trapezoidal equations; the denominator
                // stays positive for positive R and g.
                const double hp = (x - (2.0 * R + g) * s1 - s2) / (1.0 + 2.0 * R * g + g * g);
                const double bp = s1 + g * hp;
                // The state update is equivalent to s1 = 2·bp − s1; the low-pass state follows the
                // same rule.
                s1 = bp + g * hp;
                const double lp = s2 + g * bp;
                s2 = lp + g * bp;
                const double expected = mode == 0 ? lp : hp;

                const float y = filter.processSample (static_cast<float> (x), 0);
                worst = std::max (worst, std::abs (static_cast<double> (y) - expected));
            }

            EXPECT_LT (worst, 1.0e-4) << rate << " Hz, mode " << mode << ", cutoff " << cutoff << " Hz: off by " << worst;
        }
    }
}

TEST (StateVariableFilter, CutoffTargetsAreLimitedAndNotRestarted)
{
    StateVariableFilter filter;
    filter.setSampleRate (32000.0);
    filter.setCutoff (0.5f);
    // Targets below 1 Hz are raised to 1 Hz.
    EXPECT_EQ (filter.getCutoffSmoother().getTargetValue(), 1.0f);
    filter.setCutoff (30000.0f);
    const float highest = filter.getMaximumCutoff();
    // At 32000 Hz the cap is 32000·22000/44100 ≈ 15963.7 Hz.
    EXPECT_EQ (filter.getCutoffSmoother().getTargetValue(), highest);

    // Ramps from the smoother's 0.01 Hz; the same target again does not restart the ramp.
    for (int i = 0; i < 10; ++i)
        filter.processSample (0.0f, 0);
    const int countdown = filter.getCutoffSmoother().getCountdown();
    filter.setCutoff (30000.0f);
    // An unchanged target leaves the countdown where it was instead of starting a fresh ramp.
    EXPECT_EQ (filter.getCutoffSmoother().getCountdown(), countdown);

    // The ramp ends on the target after the smoothing time.
    for (int i = 0; i < 400; ++i)
        filter.processSample (0.0f, 0);
    // Ten plus 400 samples exceed the 319 steps at this rate, so the ramp has ended.
    EXPECT_EQ (filter.getCutoff(), highest);
}

TEST (StateVariableFilter, OnlyChannelZeroAdvancesTheSmoothers)
{
    StateVariableFilter filter;
    filter.setSampleRate (48000.0);
    filter.setCutoff (5000.0f);
    const int countdown = filter.getCutoffSmoother().getCountdown();
    for (int i = 0; i < 50; ++i)
        filter.processSample (0.1f, 1);
    // Samples on channel 1 use the current coefficients without moving the ramp.
    EXPECT_EQ (filter.getCutoffSmoother().getCountdown(), countdown);
    filter.processSample (0.1f, 0);
    EXPECT_EQ (filter.getCutoffSmoother().getCountdown(), countdown - 1);

    // Same rate again: the ramp keeps going.
    filter.setSampleRate (48000.0);
    // Setting the current rate again neither re-times nor restarts the smoother.
    EXPECT_EQ (filter.getCutoffSmoother().getCountdown(), countdown - 1);
}

TEST (StateVariableFilter, StereoBlockMatchesPerSampleCalls)
{
    StateVariableFilter a, b;
    for (auto* f : {&a, &b})
    {
        f->setSampleRate (44100.0);
        f->setMode (2);
        f->setCutoff (800.0f);
        f->setResonance (0.4f);
    }
    std::vector<float> left (600), right (600), expectedLeft (600), expectedRight (600);
    for (std::size_t i = 0; i < 600; ++i)
    {
        left[i] = std::sin (0.05f * static_cast<float> (i));
        right[i] = std::cos (0.031f * static_cast<float> (i));
        // Left goes before right for each sample. Channel 0 advances the smoothers, so the right
        // sample sees the already advanced coefficients, which the block call must reproduce
        // exactly.
        expectedLeft[i] = b.processSample (left[i], 0);
        expectedRight[i] = b.processSample (right[i], 1);
    }
    a.processBlockStereo (left.data(), right.data(), 600);
    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}

TEST (StateVariableFilter, UnknownModeOutputsSilenceWhileTheStateIntegrates)
{
    StateVariableFilter silent, lowPass;
    for (auto* f : {&silent, &lowPass})
    {
        f->setSampleRate (48000.0);
        f->setAll (0, 500.0f, 0.2f, 1.0f);
    }
    silent.setMode (9);
    for (int i = 0; i < 100; ++i)
    {
        // Mode 9 yields silence, yet the state integrates as for a known mode.
        EXPECT_EQ (silent.processSampleUnsmoothed (1.0f, 0), 0.0f);
        lowPass.processSampleUnsmoothed (1.0f, 0);
    }
    silent.setMode (0);
    // Both filters were fed the same input, so equal state gives equal low-pass output.
    EXPECT_EQ (silent.processSampleUnsmoothed (1.0f, 0), lowPass.processSampleUnsmoothed (1.0f, 0));
}

TEST (StateVariableFilter, InvalidChannelsAndTargetsLeaveTheFilterIntact)
{
    StateVariableFilter filter;
    filter.setSampleRate (48000.0);
    filter.setAll (0, 1000.0f, 0.2f, 1.0f);
    // Out-of-range channels, here 2 and −1, return 0.
    EXPECT_EQ (filter.processSample (1.0f, 2), 0.0f);
    EXPECT_EQ (filter.processSample (1.0f, -1), 0.0f);
    // NaN targets leave the previous targets in place, as the finite outputs below require.
    filter.setCutoff (std::nanf (""));
    filter.setResonance (std::nanf (""));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (filter.processSample (0.5f, 0)));
}

TEST (StateVariableFilter, OnePoleDisplayMagnitude)
{
    StateVariableFilter filter;
    filter.setSampleRate (48000.0);
    filter.setCutoffImmediate (1000.0f, true);
    // −6.0206 dB is 20·log10(0.5), so the display gives half amplitude at the cutoff.
    EXPECT_NEAR (filter.onePoleMagnitudeDb (1000.0f), -6.0206f, 1e-3f);
    EXPECT_NEAR (filter.onePoleMagnitudeDb (1.0f), 0.0f, 0.01f);
    filter.setMode (2);
    EXPECT_NEAR (filter.onePoleMagnitudeDb (1000.0f), -6.0206f, 1e-3f);
    // −100 dB is the value returned at 0 Hz in mode 2, and for mode 5 at 1000 Hz.
    EXPECT_EQ (filter.onePoleMagnitudeDb (0.0f), -100.0f);
    filter.setMode (5);
    EXPECT_EQ (filter.onePoleMagnitudeDb (1000.0f), -100.0f);
}
