#include "dsp/SimpleComp.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

using chunkware_simple::AttRelEnvelope;
using chunkware_simple::EnvelopeDetector;
using chunkware_simple::SimpleComp;
using chunkware_simple::SimpleCompRms;

namespace
{
/** The processor's settings at every preparation. */
void prepareLikeTheProcessor (SimpleComp& comp, double rate)
{
    comp.setSampleRate (rate);
    comp.setAttack (10.0);
    comp.setRelease (200.0);
    comp.setRatio (0.1);
    comp.setThreshold (-18.0);
    comp.setMakeupGain (1.0f);
}

/** Runs a steady pair of magnitude `level` (alternating sign) for `seconds`; returns the last gain. */
double settle (SimpleComp& comp, float level, double rate, double seconds)
{
    double gain = 1.0;
    const int count = static_cast<int> (seconds * rate);
    for (int i = 0; i < count; ++i)
    {
        const float in = (i % 2 == 0) ? level : -level;
        float l = in, r = in;
        comp.process (l, r);
        gain = static_cast<double> (l) / static_cast<double> (in);
    }
    return gain;
}

float dbToGain (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }
} // namespace

TEST (SimpleComp, DefaultsPassEverySampleUnchanged)
{
    SimpleComp comp;
    EXPECT_DOUBLE_EQ (comp.getAttack(), 0.05);
    EXPECT_DOUBLE_EQ (comp.getRelease(), 500.0);
    EXPECT_DOUBLE_EQ (comp.getSampleRate(), 44100.0);
    EXPECT_EQ (comp.getEnvelope(), 1e-25);

    // A ratio of 1 gives a gain of exactly 1, whatever the level.
    for (const float x : {0.0f, 1e-30f, 0.001f, 0.5f, 1.0f, 30.0f, -8.0f})
    {
        float l = x, r = -x;
        comp.process (l, r);
        EXPECT_EQ (l, x);
        EXPECT_EQ (r, -x);
    }
}

TEST (SimpleComp, ProcessorSettingsGiveTheStatedCoefficientsAtEachRate)
{
    struct Case
    {
        double rate, attack, release;
    };
    const Case stated[] = {{44100.0, 0.9977350, 0.9998866}, {48000.0, 0.9979188, 0.9998958}};

    for (const auto& c : stated)
    {
        SCOPED_TRACE (c.rate);
        SimpleComp comp;
        prepareLikeTheProcessor (comp, c.rate);
        EXPECT_NEAR (comp.getAttackDetector().getCoefficient(), c.attack, 5e-8);
        EXPECT_NEAR (comp.getReleaseDetector().getCoefficient(), c.release, 5e-8);
        EXPECT_DOUBLE_EQ (comp.getSampleRate(), c.rate);

        // The key detector keeps its 1 ms at 44100 Hz whatever the host rate.
        EXPECT_DOUBLE_EQ (comp.getKeyDetector().getSampleRate(), 44100.0);
        EXPECT_DOUBLE_EQ (comp.getKeyDetector().getTimeConstant(), 1.0);
    }

    // At twice the rate the same times take twice the steps: each coefficient is the square root of the one at 48 kHz.
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 96000.0);
    EXPECT_NEAR (std::pow (comp.getAttackDetector().getCoefficient(), 2.0), stated[1].attack, 5e-8);
    EXPECT_NEAR (std::pow (comp.getReleaseDetector().getCoefficient(), 2.0), stated[1].release, 5e-8);
    EXPECT_DOUBLE_EQ (comp.getKeyDetector().getSampleRate(), 44100.0);
}

TEST (SimpleComp, TenDecibelsOverTheThresholdSettleNineDecibelsDown)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        SimpleComp comp;
        prepareLikeTheProcessor (comp, rate);

        // A steady peak level of -8 dBFS comes out at -17 dBFS: a gain of 10^(-9/20).
        EXPECT_NEAR (settle (comp, dbToGain (-8.0), rate, 0.5), std::pow (10.0, -9.0 / 20.0), 1e-6);

        // Below the threshold the gain goes back to 1 over the release.
        EXPECT_NEAR (settle (comp, dbToGain (-30.0), rate, 3.0), 1.0, 1e-6);
    }
}

TEST (SimpleComp, AttackIsFasterThanRelease)
{
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 48000.0);

    // 10 ms into a 10 dB overshoot the envelope has covered 1 - 1/e of it.
    settle (comp, dbToGain (-8.0), 48000.0, 0.010);
    EXPECT_NEAR (comp.getEnvelope(), 10.0 * (1.0 - std::exp (-1.0)), 0.01);

    settle (comp, dbToGain (-8.0), 48000.0, 1.0);
    settle (comp, dbToGain (-40.0), 48000.0, 0.200);
    EXPECT_NEAR (comp.getEnvelope(), 10.0 * std::exp (-1.0), 0.01);
}

TEST (SimpleComp, DigitalSilenceLetsTheGainReturnToOne)
{
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 48000.0);
    settle (comp, 1.0f, 48000.0, 0.5);
    EXPECT_GT (comp.getEnvelope(), 17.0);

    settle (comp, 0.0f, 48000.0, 10.0);
    EXPECT_LT (comp.getEnvelope(), 1e-15);

    float l = 1e-3f, r = 1e-3f;
    comp.process (l, r);
    EXPECT_FLOAT_EQ (l, 1e-3f);
}

TEST (SimpleComp, APeakInOneChannelLowersBothByTheSameGain)
{
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 48000.0);

    for (int i = 0; i < 4800; ++i)
    {
        float l = 0.9f, r = 0.01f;
        comp.process (l, r);
        ASSERT_FLOAT_EQ (l / 0.9f, r / 0.01f);
    }

    float l = 0.9f, r = 0.01f;
    comp.process (l, r);
    EXPECT_LT (r, 0.005f); // the quiet channel is compressed by the loud one
}

TEST (SimpleComp, TheBlockPathSoundsLikeThePerSamplePath)
{
    // Four seconds of two unrelated channels whose levels sweep from far below
    // the threshold to well above it at different speeds, with gaps of digital
    // silence and single full-scale clicks, cut into blocks of changing sizes.
    constexpr double rate = 48000.0;
    constexpr int length = 4 * 48000;
    juce::Random random (5);
    std::vector<float> left (length), right (length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const bool gap = std::fmod (t, 0.5) < 0.05;
        const double levelLeft = -40.0 + 46.0 * std::pow (std::sin (juce::MathConstants<double>::pi * 0.7 * t), 2.0);
        const double levelRight = -50.0 + 44.0 * std::pow (std::sin (juce::MathConstants<double>::pi * 1.3 * t + 1.0), 2.0);
        left[static_cast<size_t> (i)] =
            gap ? 0.0f : dbToGain (levelLeft) * (2.0f * random.nextFloat() - 1.0f) + (i % 9973 == 0 ? 1.0f : 0.0f);
        right[static_cast<size_t> (i)] = gap ? 0.0f : dbToGain (levelRight) * (2.0f * random.nextFloat() - 1.0f);
    }

    SimpleComp perSample, perBlock;
    prepareLikeTheProcessor (perSample, rate);
    prepareLikeTheProcessor (perBlock, rate);

    const int sizes[] = {1, 7, 64, 256, 1000, 3, 4096};
    std::vector<double> scratch (4096);
    std::vector<float> blockLeft (left), blockRight (right);
    for (int start = 0, k = 0; start < length; start += sizes[k], k = (k + 1) % 7)
        perBlock.processBlock (blockLeft.data() + start, blockRight.data() + start, std::min (sizes[k], length - start),
                               scratch.data());

    double lowest = 1.0;
    for (int i = 0; i < length; ++i)
    {
        const auto n = static_cast<size_t> (i);
        float l = left[n], r = right[n];
        perSample.process (l, r);

        // Both channels get the per-sample gain, to within float rounding.
        ASSERT_NEAR (blockLeft[n], l, 1e-6f * std::abs (l) + 1e-30f) << "left, sample " << i;
        ASSERT_NEAR (blockRight[n], r, 1e-6f * std::abs (r) + 1e-30f) << "right, sample " << i;
        if (std::abs (left[n]) > 0.01f)
            lowest = std::min (lowest, static_cast<double> (l / left[n]));
    }

    EXPECT_NEAR (perBlock.getEnvelope(), perSample.getEnvelope(), 1e-9);
    EXPECT_LT (lowest, 0.5); // the signal did reach well over the threshold
}

TEST (SimpleComp, ThresholdAndRatioOnlyStoreAndActFromTheNextSample)
{
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 48000.0);
    settle (comp, dbToGain (-8.0), 48000.0, 0.5);
    const double envelope = comp.getEnvelope();

    comp.setRatio (0.5);
    comp.setThreshold (-12.0);
    EXPECT_EQ (comp.getEnvelope(), envelope);
    EXPECT_EQ (comp.getRatio(), 0.5);
    EXPECT_EQ (comp.getThreshold(), -12.0);

    // The next sample sits 4 dB over the new threshold, below the envelope: the release pulls it down one step.
    const float in = dbToGain (-8.0);
    float l = in, r = in;
    comp.process (l, r);
    const double expectedEnvelope = 4.0 + 1e-25 + comp.getReleaseDetector().getCoefficient() * (envelope - 4.0 - 1e-25);
    EXPECT_NEAR (comp.getEnvelope(), expectedEnvelope, 1e-9);
    EXPECT_NEAR (l / in, std::pow (10.0, -0.5 * expectedEnvelope / 20.0), 1e-6);
}

TEST (SimpleComp, MakeupGainScalesTheOutput)
{
    SimpleComp comp;
    comp.setMakeupGain (2.0f);
    float l = 0.25f, r = -0.125f;
    comp.process (l, r);
    EXPECT_EQ (l, 0.5f);
    EXPECT_EQ (r, -0.25f);
}

TEST (SimpleComp, ANonFiniteInputDoesNotLockTheEnvelope)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> bad[] = {{nan, 0.5f}, {0.5f, nan}, {inf, 0.5f}, {0.5f, -inf}, {nan, inf}};

    for (const auto& [badLeft, badRight] : bad)
    {
        SCOPED_TRACE (testing::Message() << badLeft << ", " << badRight);
        SimpleComp comp, reference;
        prepareLikeTheProcessor (comp, 48000.0);
        prepareLikeTheProcessor (reference, 48000.0);
        settle (comp, 0.5f, 48000.0, 0.1);
        settle (reference, 0.5f, 48000.0, 0.1);

        float l = badLeft, r = badRight;
        comp.process (l, r);
        EXPECT_TRUE (std::isfinite (comp.getEnvelope()));

        // The next finite input is compressed as if the bad pair had never come (a NaN beside a finite sample
        // may still count that sample as the key).
        for (int i = 0; i < 100; ++i)
        {
            float a = 0.4f, b = 0.4f, c = 0.4f, d = 0.4f;
            comp.process (a, b);
            reference.process (c, d);
            ASSERT_TRUE (std::isfinite (a) && std::isfinite (b));
            ASSERT_NEAR (a, c, 1e-5f);
        }
    }
}

TEST (SimpleComp, ProcessingNeitherAllocatesNorLocks)
{
    SimpleComp comp;
    prepareLikeTheProcessor (comp, 48000.0);
    SimpleCompRms rms;
    float sink = 0.0f;

    testing_support::RealtimeGuard guard;
    for (int i = 0; i < 48000; ++i)
    {
        float l = std::sin (static_cast<float> (i) * 0.05f), r = 0.5f * l;
        comp.process (l, r);
        rms.process (l, r);
        sink += l + r;
    }

    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "no allocation counting in this build";

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

namespace
{
class CountingDetector : public EnvelopeDetector
{
public:
    CountingDetector() : EnvelopeDetector (1.0, 44100.0) {}
    int updates = 0;

protected:
    void updateCoefficient() noexcept override
    {
        ++updates;
        EnvelopeDetector::updateCoefficient();
    }
};
} // namespace

TEST (EnvelopeDetector, SettersRecomputeTheCoefficientThroughTheOverridableUpdate)
{
    CountingDetector detector;
    detector.setTimeConstant (10.0);
    detector.setSampleRate (48000.0);
    EXPECT_EQ (detector.updates, 2);
    EXPECT_NEAR (detector.getCoefficient(), 0.9979188, 5e-8); // 10 ms at 48 kHz

    // A time or rate of 0 or less follows at once instead of giving a coefficient of 1 or more.
    detector.setTimeConstant (-1.0);
    EXPECT_EQ (detector.getCoefficient(), 0.0);
}

TEST (AttRelEnvelope, EachTimeSetterTouchesOnlyItsOwnDetector)
{
    AttRelEnvelope envelope (10.0, 200.0, 44100.0);
    const double release = envelope.getReleaseDetector().getCoefficient();
    envelope.setAttack (5.0);
    EXPECT_EQ (envelope.getReleaseDetector().getCoefficient(), release);
    EXPECT_DOUBLE_EQ (envelope.getAttack(), 5.0);
    EXPECT_DOUBLE_EQ (envelope.getRelease(), 200.0);

    envelope.setSampleRate (96000.0);
    EXPECT_DOUBLE_EQ (envelope.getAttackDetector().getSampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ (envelope.getReleaseDetector().getSampleRate(), 96000.0);
    EXPECT_NEAR (std::pow (envelope.getReleaseDetector().getCoefficient(), 2.0), 0.9998958, 5e-8); // 200 ms at 48 kHz, squared
}

TEST (SimpleCompRms, SampleRateReachesTheWindowAndResetClearsBothStates)
{
    SimpleCompRms comp;
    EXPECT_DOUBLE_EQ (comp.getWindow(), 5.0);
    comp.setWindow (50.0);
    prepareLikeTheProcessor (comp, 48000.0);
    EXPECT_DOUBLE_EQ (comp.getWindow(), 50.0);

    // A sine whose RMS level sits 10 dB over the threshold settles about 9 dB down.
    const float amplitude = dbToGain (-8.0) * std::sqrt (2.0f);
    double sumGain = 0.0;
    int count = 0;
    for (int i = 0; i < 48000; ++i)
    {
        const float in = amplitude * std::sin (2.0f * 3.14159265f * 1000.0f * static_cast<float> (i) / 48000.0f);
        float l = in, r = in;
        comp.process (l, r);
        if (i >= 24000 && std::abs (in) > 0.1f)
        {
            sumGain += static_cast<double> (l / in);
            ++count;
        }
    }
    EXPECT_NEAR (20.0 * std::log10 (sumGain / count), -9.0, 0.2);

    comp.resetEnvelope();
    EXPECT_EQ (comp.getEnvelope(), 1e-25);
    EXPECT_EQ (comp.getMeanSquare(), 1e-25);
}
