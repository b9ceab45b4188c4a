/*
 * Checks EnvelopeFollower, a per-channel envelope detector set up from a sample rate, attack and
 * release times in milliseconds and a level, and OnePoleEnvelope, a simpler float detector. The
 * table pins the exponential coefficients and linear steps that setup derives from each time.
 * Later tests trace the envelope through single-sample, linear, block and metering calls. Setup
 * may be called again and keeps the envelope state, while reset clears it. Non-finite input must
 * be ignored, and a guard counts allocations, locks and file opens while the processing calls run.
 */
#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePoleEnvelope.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One row per rate and time pair: the coefficients and steps setup must derive, and the number of
// samples its level ramp takes.
struct FollowerCase
{
    int rate;
    double attackMs, releaseMs;
    double attackCoefficient, releaseCoefficient;
    double attackStep, releaseStep;
    int levelSteps;
};

// 0.01 ^ (1 / (ms * rate * 0.001)) and 1 / (ms * 0.001 * rate): the processor's noise (300/1000 ms) and howl
// (2600/1600 ms) followers at the three common rates.
const FollowerCase followerCases[] = {
    {44100, 300, 1000, 0.9996519751487027, 0.9998955798243659, 7.558578987150416e-05, 2.2675736961451248e-05, 44},
    {44100, 2600, 1600, 0.9999598371035506, 0.999934736112405, 8.721437292865864e-06, 1.417233560090703e-05, 44},
    {48000, 300, 1000, 0.9996802476465456, 0.9999040635566535, 6.944444444444444e-05, 2.0833333333333333e-05, 48},
    {48000, 2600, 1600, 0.9999631002786802, 0.9999400386442906, 8.012820512820513e-06, 1.3020833333333334e-05, 48},
    {96000, 300, 1000, 0.9998401110410332, 0.9999520306277965, 3.472222222222222e-05, 1.0416666666666666e-05, 96},
    {96000, 2600, 1600, 0.9999815499691382, 0.9999700188727113, 4.006410256410256e-06, 6.510416666666667e-06, 96},
};
} // namespace

TEST (EnvelopeFollower, DefaultsAreFiveAndHundredMillisecondsAt44100)
{
    EnvelopeFollower follower;
    // 5 ms at 44100 is 220.5 samples, so the attack coefficient is 0.01 ^ (1 / 220.5) and the step
    // 1 / 220.5; the 100 ms release uses 4410 samples.
    EXPECT_DOUBLE_EQ (follower.getAttackCoefficient(), 0.9793314582608171);
    EXPECT_DOUBLE_EQ (follower.getReleaseCoefficient(), 0.9989562887678463);
    EXPECT_DOUBLE_EQ (follower.getAttackStep(), 0.0045351473922902496);
    EXPECT_DOUBLE_EQ (follower.getReleaseStep(), 0.00022675736961451248);
    EXPECT_DOUBLE_EQ (follower.getSampleRate(), 44100.0);

    // The level fades in from 0.01 to 1 over 44 samples.
    EXPECT_EQ (follower.getLevelRamp().getCountdown(), 44);
    // The remaining 0.99 spread over 44 samples gives 0.99 / 44 = 0.0225 per sample.
    EXPECT_FLOAT_EQ (follower.getLevelRamp().getStep(), 0.0225f);
    EXPECT_FLOAT_EQ (follower.getLevelRamp().getTargetValue(), 1.0f);
}

TEST (EnvelopeFollower, SetupGivesTheCoefficientsStepsAndLevelRampOfEachRate)
{
    for (const auto& c : followerCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.attackMs << "/" << c.releaseMs << " ms");
        EnvelopeFollower follower;
        follower.setup (c.rate, c.attackMs, c.releaseMs, 1.0);

        // Coefficients must match to 1e-15 and steps to 1e-18, so setup's arithmetic has to follow
        // the formula above closely.
        EXPECT_NEAR (follower.getAttackCoefficient(), c.attackCoefficient, 1e-15);
        EXPECT_NEAR (follower.getReleaseCoefficient(), c.releaseCoefficient, 1e-15);
        EXPECT_NEAR (follower.getAttackStep(), c.attackStep, 1e-18);
        EXPECT_NEAR (follower.getReleaseStep(), c.releaseStep, 1e-18);
        // The ramp lasts one millisecond of samples, truncated: 44.1 at 44100 becomes 44, while
        // 48000 and 96000 give 48 and 96.
        EXPECT_EQ (follower.getLevelRamp().getNumSteps(), c.levelSteps);
        EXPECT_FALSE (follower.getLevelRamp().isSmoothing()); // landed on its target
        EXPECT_FLOAT_EQ (follower.getLevelRamp().getCurrentValue(), 1.0f);
    }
}

TEST (EnvelopeFollower, HowlFollowerReachesNinetyNinePercentAfterItsAttackTimeAndFallsOverItsRelease)
{
    for (const int rate : {44100, 48000, 96000})
    {
        SCOPED_TRACE (rate);
        EnvelopeFollower follower;
        follower.setup (rate, 2600.0, 1600.0, 1.0);

        // With the attack coefficient at 0.01 ^ (1 / attackSamples), a unit step leaves 1 - 0.01 =
        // 0.99 after exactly that many samples.
        const int attackSamples = static_cast<int> (2.6 * rate);
        float value = 0.0f;
        for (int i = 0; i < attackSamples; ++i)
            value = follower.process (1.0f);
        EXPECT_NEAR (value, 0.99f, 1e-4f);

        // Release multiplies the state by 0.01 over its length, so 0.99 falls to 0.0099.
        const int releaseSamples = static_cast<int> (1.6 * rate);
        for (int i = 0; i < releaseSamples; ++i)
            value = follower.process (0.0f);
        EXPECT_NEAR (value, 0.0099f, 1e-4f); // 1 % of where it started
    }
}

TEST (EnvelopeFollower, FollowsTheMagnitudeOfNegativeSamples)
{
    EnvelopeFollower follower;
    // A zero attack becomes 0.01 ms, which is 0.48 samples at 48000, so one sample of -0.5 already
    // brings the envelope to about 0.5.
    follower.setup (48000, 0.0, 100.0, 1.0);
    EXPECT_NEAR (follower.process (-0.5f), 0.5f, 1e-4f);
}

TEST (EnvelopeFollower, ZeroOrNegativeTimesBehaveAsOneHundredthOfAMillisecond)
{
    for (const double ms : {0.0, -5.0})
    {
        EnvelopeFollower follower;
        follower.setup (48000, ms, ms, 1.0);
        EXPECT_DOUBLE_EQ (follower.getAttackTime(), 0.01);
        EXPECT_DOUBLE_EQ (follower.getReleaseTime(), 0.01);
        // 0.01 ms at 48000 is 0.48 samples, hence the exponent 1 / 0.48.
        EXPECT_NEAR (follower.getAttackCoefficient(), std::pow (0.01, 1.0 / 0.48), 1e-15);

        // Practically instant both ways.
        EXPECT_NEAR (follower.process (0.8f), 0.8f, 1e-4f);
        // The release coefficient is just as small, so the envelope drops from 0.8 to 0.1 in one
        // sample.
        EXPECT_NEAR (follower.process (0.1f), 0.1f, 1e-4f);
    }
}

TEST (EnvelopeFollower, SetupTwiceWithTheSameLevelLeavesTheLevelRampIdle)
{
    EnvelopeFollower follower;
    follower.setup (48000, 300.0, 1000.0, 0.5);
    follower.setup (48000, 300.0, 1000.0, 0.5);
    EXPECT_FALSE (follower.getLevelRamp().isSmoothing());
    EXPECT_FLOAT_EQ (follower.getLevelRamp().getNextValue(), 0.5f);

    // A new level glides there over 1 ms.
    follower.setup (48000, 300.0, 1000.0, 1.0);
    // 1 ms at 48000 is 48 samples.
    EXPECT_EQ (follower.getLevelRamp().getCountdown(), 48);
}

TEST (EnvelopeFollower, SetupKeepsTheEnvelopesAndResetClearsThem)
{
    EnvelopeFollower follower;
    // A zero attack lets each channel reach its input in a single sample.
    follower.setup (48000, 0.0, 1000.0, 1.0);
    follower.processChannel (0, 0.7f);
    follower.processChannel (1, 0.3f);

    // A new rate and new times must not clear the stored envelopes.
    follower.setup (96000, 10.0, 100.0, 1.0);
    EXPECT_NEAR (follower.getEnvelope (0), 0.7, 1e-4);
    EXPECT_NEAR (follower.getEnvelope (1), 0.3, 1e-4);

    follower.reset();
    EXPECT_EQ (follower.getEnvelope (0), 0.0);
    EXPECT_EQ (follower.getEnvelope (1), 0.0);
    // reset keeps the last setup's coefficients: 10 ms at 96000 is 960 samples.
    EXPECT_NEAR (follower.getAttackCoefficient(), std::pow (0.01, 1.0 / 960.0), 1e-15);
}

TEST (EnvelopeFollower, LinearModeSlewsByItsStepsButNeverPastTheInput)
{
    EnvelopeFollower follower;
    follower.setup (1000, 10.0, 100.0, 1.0); // attack step 0.1, release step 0.01

    // The envelope rises by 0.1 per sample: 0 to 0.1, then 0.2.
    EXPECT_NEAR (follower.processLinear (1.0f), 0.1f, 1e-6f);
    EXPECT_NEAR (follower.processLinear (1.0f), 0.2f, 1e-6f);
    EXPECT_NEAR (follower.processLinear (0.25f), 0.25f, 1e-6f); // would overshoot: stops at the input
    // Falling by the release step: 0.25 - 0.01 = 0.24.
    EXPECT_NEAR (follower.processLinear (0.0f), 0.24f, 1e-6f);
    EXPECT_NEAR (follower.processLinear (0.235f), 0.235f, 1e-6f); // would undershoot: stops at the input
}

TEST (EnvelopeFollower, BlockModeTakesEverySecondSampleEndingOnTheLast)
{
    // With an instant attack the envelope is the largest sample taken; 9 marks the samples that must be skipped.
    const float left[] = {9.0f, 0.5f, 9.0f, 0.25f, 9.0f};
    // Five samples take indices 1 and 3, so left peaks at 0.5 and right at 0.2; a 100000 ms
    // release keeps the peak from decaying noticeably.
    const float right[] = {9.0f, 0.1f, 9.0f, 0.2f, 9.0f};
    const float* channels[] = {left, right};

    EnvelopeFollower stereo;
    stereo.setup (48000, 0.0, 100000.0, 1.0);
    stereo.processBlock (5, channels, false);
    EXPECT_NEAR (stereo.getEnvelope (0), 0.5, 1e-3);
    EXPECT_NEAR (stereo.getEnvelope (1), 0.2, 1e-3);

    EnvelopeFollower mono;
    mono.setup (48000, 0.0, 100000.0, 1.0);
    // With the mono flag set only the first channel is processed, so channel 1 stays at zero.
    mono.processBlock (5, channels, true);
    EXPECT_NEAR (mono.getEnvelope (0), 0.5, 1e-3);
    EXPECT_EQ (mono.getEnvelope (1), 0.0);

    // An even count starts at sample 0.
    EnvelopeFollower even;
    even.setup (48000, 0.0, 100000.0, 1.0);
    // With four samples, sample 0, a 9, is among those taken, and the envelope reports it.
    even.processBlock (4, channels, true);
    EXPECT_NEAR (even.getEnvelope (0), 9.0, 1e-3);
}

TEST (EnvelopeFollower, MeterReadings)
{
    EnvelopeFollower follower;
    follower.setup (48000, 0.0, 100000.0, 1.0);
    EXPECT_EQ (follower.getLevelDb (0), -97.0f); // empty envelope

    follower.processChannel (0, 1.0f);
    follower.processChannel (1, 0.5f);
    // A full-scale envelope reads 3 dB, and 0.5 reads 3 + 20 log10 0.5 = 3 - 6.0206.
    EXPECT_NEAR (follower.getLevelDb (0), 3.0f, 1e-3f);
    EXPECT_NEAR (follower.getLevelDb (1), 3.0f - 6.0206f, 1e-3f);
    // The mono level is the mean of both channels: (1 + 0.5) / 2.
    EXPECT_NEAR (follower.getLevelMono(), 0.75f, 1e-3f);

    follower.processChannel (0, 4.0f);
    EXPECT_EQ (follower.getLevelDb (0), 3.0f); // above full scale
    EXPECT_EQ (follower.getLevel (0), 1.0f);   // capped at 1
}

TEST (EnvelopeFollower, ANonFiniteInputDoesNotLockTheEnvelope)
{
    // NaN and both infinities, each fed once into an envelope that has settled on 0.5.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};

    for (const float sample : bad)
    {
        SCOPED_TRACE (sample);
        EnvelopeFollower follower, reference;
        follower.setup (48000, 300.0, 1000.0, 1.0);
        reference.setup (48000, 300.0, 1000.0, 1.0);

        // A thousand equal samples put both followers in the same state, so exact equality
        // afterwards shows the bad sample left no trace.
        for (int i = 0; i < 1000; ++i)
        {
            follower.process (0.5f);
            reference.process (0.5f);
        }

        // Both the exponential and the linear path must return a finite value for the bad sample.
        EXPECT_TRUE (std::isfinite (follower.process (sample)));
        EXPECT_TRUE (std::isfinite (follower.processLinear (sample)));

        // The next finite inputs carry on as if the bad sample had never come.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (follower.process (0.25f), reference.process (0.25f));
    }
}

TEST (EnvelopeFollower, ProcessingNeitherAllocatesNorLocks)
{
    EnvelopeFollower follower;
    follower.setup (48000, 300.0, 1000.0, 1.0);
    const float left[] = {0.1f, 0.2f, 0.3f}, right[] = {0.3f, 0.2f, 0.1f};
    const float* channels[] = {left, right};
    float sink = 0.0f;

    // The guard counts allocations, locks and file opens from here to the end of the test.
    testing_support::RealtimeGuard guard;
    for (int i = 0; i < 4800; ++i)
    {
        const float x = static_cast<float> (i % 100) * 0.01f;
        // Every processing and metering call runs on each pass, and sink collects their results so
        // they are used and can be checked finite at the end.
        sink += follower.process (x) + follower.processWithLevel (x) + follower.processLinearWithLevel (x);
        follower.processBlock (3, channels, false);
        sink += follower.getLevelDb (0) + follower.getLevelMono();
    }

    // The counts are checked only when the guard is active; otherwise the test is reported as
    // skipped.
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "no allocation counting in this build";

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_EQ (guard.fileOpens(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

TEST (OnePoleEnvelope, TimeConstantsReachOneOverEAndStateFollowsTheMagnitude)
{
    // This class uses time constants instead: 10 ms at 48000 is 480 samples, giving exp(-1 / 480),
    // and 100 ms gives exp(-1 / 4800).
    OnePoleEnvelope envelope (48000.0);
    envelope.setTimes (10.0f, 100.0f);
    EXPECT_NEAR (envelope.getAttackCoefficient(), static_cast<float> (std::exp (-1.0 / 480.0)), 1e-7f);
    EXPECT_NEAR (envelope.getReleaseCoefficient(), static_cast<float> (std::exp (-1.0 / 4800.0)), 1e-7f);

    // After one time constant of a unit step the state stands at 1 - 1/e.
    float value = 0.0f;
    // -1 is followed by its magnitude 1, so this is a unit step.
    for (int i = 0; i < 480; ++i)
        value = envelope.process (-1.0f);
    EXPECT_NEAR (value, 1.0f - std::exp (-1.0f), 1e-3f);

    // reset zeroes both state and coefficients but keeps the sample rate; a default-constructed
    // envelope uses 44100.
    envelope.reset();
    EXPECT_EQ (envelope.getState(), 0.0f);
    EXPECT_EQ (envelope.getAttackCoefficient(), 0.0f);
    EXPECT_EQ (envelope.getSampleRate(), 48000.0);
    EXPECT_EQ (OnePoleEnvelope().getSampleRate(), 44100.0);
}

TEST (OnePoleEnvelope, ANonFiniteInputDoesNotLockTheState)
{
    OnePoleEnvelope envelope (48000.0);
    envelope.setTimes (1.0f, 10.0f);
    envelope.process (0.5f);
    const float before = envelope.getState();

    // Non-finite inputs return the unchanged state instead of replacing it.
    EXPECT_EQ (envelope.process (std::numeric_limits<float>::quiet_NaN()), before);
    EXPECT_EQ (envelope.process (std::numeric_limits<float>::infinity()), before);
    EXPECT_TRUE (std::isfinite (envelope.process (0.25f)));
}
