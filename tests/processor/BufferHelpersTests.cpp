/*
 * Checks helpers that add, copy, sum and mix stereo or mono channels over the first n samples, and
 * makeTrimmedFadedCopy. makeTrimmedFadedCopy cuts a slice given by start and end fractions of the
 * source and ramps it in and out over lengths that are also fractions. Each source sample holds a
 * value that encodes its channel and index, so each expected number traces back to one source
 * sample. The edge cases covered are zero counts, an end before the start, a slice at the very
 * end, and NaN or out-of-range arguments.
 */
#include "processor/BufferHelpers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Each sample is base + channel * 100 + index, so sample (1, 4) of filled (3, 8, 1000) is 1104.
juce::AudioBuffer<float> filled (int channels, int samples, float base)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, base + static_cast<float> (c * 100 + i));
    return b;
}
} // namespace

TEST (BufferHelpers, StereoAndMonoMovesTouchOnlyTheirChannelsAndSamples)
{
    // The third channel never changes, which shows the stereo helpers stop at two channels.
    auto dst = filled (3, 8, 0.0f);
    auto src = filled (3, 8, 1000.0f);
    auto a = filled (2, 8, 10.0f);
    auto b = filled (2, 8, 20.0f);

    auto added = dst;
    // With n = 5, only samples 0 to 4 of channels 0 and 1 receive src, and sample 5 keeps its
    // value.
    addStereo (added, src, 5);
    EXPECT_EQ (added.getSample (0, 4), 0.0f + 4 + 1000.0f + 4);
    EXPECT_EQ (added.getSample (1, 4), 104.0f + 1104.0f);
    EXPECT_EQ (added.getSample (0, 5), 5.0f);   // beyond n
    EXPECT_EQ (added.getSample (2, 0), 200.0f); // third channel untouched

    auto mono = dst;
    // copyMono moves channel 0 alone, so channel 1 keeps its own 107.
    copyMono (mono, src, 8);
    EXPECT_EQ (mono.getSample (0, 7), 1007.0f);
    EXPECT_EQ (mono.getSample (1, 7), 107.0f);

    auto stereo = dst;
    copyStereo (stereo, src, 8);
    EXPECT_EQ (stereo.getSample (1, 3), 1103.0f);

    auto sum = dst;
    sumStereo (sum, a, b, 8);
    EXPECT_EQ (sum.getSample (1, 2), (10.0f + 102.0f) + (20.0f + 102.0f));

    auto mixed = dst;
    // The first gain scales what dst held and the second scales src, giving 101 * 0.5 + 1101 * 2.
    mixStereoWithGains (mixed, src, 8, 0.5f, 2.0f);
    EXPECT_EQ (mixed.getSample (1, 1), 101.0f * 0.5f + 1101.0f * 2.0f);

    auto mixedMono = dst;
    mixMonoWithGains (mixedMono, src, 8, 0.5f, 2.0f);
    EXPECT_EQ (mixedMono.getSample (0, 1), 1.0f * 0.5f + 1001.0f * 2.0f);
    EXPECT_EQ (mixedMono.getSample (1, 1), 101.0f);
}

TEST (BufferHelpers, ZeroCountChangesNoSampleButClearsTheMark)
{
    juce::AudioBuffer<float> dst (2, 4), src (2, 4);
    dst.clear();
    src.clear();
    // Even with a count of zero, both buffers lose their hasBeenCleared mark, so callers cannot
    // rely on it after a call.
    addStereo (dst, src, 0);
    EXPECT_FALSE (dst.hasBeenCleared());
    EXPECT_FALSE (src.hasBeenCleared());
    EXPECT_EQ (dst.getSample (0, 0), 0.0f);
}

TEST (MakeTrimmedFadedCopy, TrimsByFractions)
{
    const auto src = filled (2, 100, 0.0f);

    // Fractions 0.25 and 0.75 of 100 samples give indices 25 to 74: 50 samples, the last one on
    // channel 1 being 100 + 74.
    const auto middle = makeTrimmedFadedCopy (src, 0.25f, 0.75f, 0.0f, 0.5f, 0.0f, 0.5f);
    ASSERT_EQ (middle.getNumSamples(), 50);
    EXPECT_EQ (middle.getSample (0, 0), 25.0f);
    EXPECT_EQ (middle.getSample (1, 49), 174.0f);

    const auto atEnd = makeTrimmedFadedCopy (src, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f);
    ASSERT_EQ (atEnd.getNumSamples(), 2); // starts two samples before the end
    EXPECT_EQ (atEnd.getSample (0, 0), 98.0f);

    // An end before the start still yields one sample, taken at the start position.
    const auto reversed = makeTrimmedFadedCopy (src, 0.5f, 0.2f, 0.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ (reversed.getNumSamples(), 1);
    EXPECT_EQ (reversed.getSample (0, 0), 50.0f);
}

TEST (MakeTrimmedFadedCopy, LinearFadesRampToAndFromZero)
{
    juce::AudioBuffer<float> src (1, 100);
    juce::FloatVectorOperations::fill (src.getWritePointer (0), 1.0f, 100);

    // fadeIn 0.1 covers 10 samples with gain i / 10, so sample 5 is 0.5. fadeOut 0.2 covers the
    // last 20 samples, so sample 90 gets 10 / 20 and sample 99 gets 1 / 20.
    const auto faded = makeTrimmedFadedCopy (src, 0.0f, 1.0f, 0.1f, 0.5f, 0.2f, 0.5f);
    EXPECT_EQ (faded.getSample (0, 0), 0.0f);
    EXPECT_NEAR (faded.getSample (0, 5), 0.5f, 1.0e-6f);
    EXPECT_EQ (faded.getSample (0, 10), 1.0f);
    EXPECT_EQ (faded.getSample (0, 80), 1.0f); // first fade-out sample keeps full gain
    EXPECT_NEAR (faded.getSample (0, 90), 0.5f, 1.0e-6f);
    EXPECT_NEAR (faded.getSample (0, 99), 0.05f, 1.0e-6f);
}

TEST (MakeTrimmedFadedCopy, ExponentialFadesAreMonotonicAndEndOnZero)
{
    juce::AudioBuffer<float> src (2, 200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (src.getWritePointer (c), 1.0f, 200);

    for (float curve : {0.0f, 0.2f, 0.8f, 1.0f})
    {
        // Each fade is half the length: the fade-in rises over samples 0 to 100 and the fade-out
        // falls from there to the end, for every curve.
        const auto faded = makeTrimmedFadedCopy (src, 0.0f, 1.0f, 0.5f, curve, 0.5f, curve);
        EXPECT_EQ (faded.getSample (0, 0), 0.0f) << curve;
        EXPECT_NEAR (faded.getSample (0, 100), 1.0f, 1.0e-5f) << curve;
        for (int i = 1; i <= 100; ++i)
            ASSERT_GE (faded.getSample (0, i), faded.getSample (0, i - 1)) << curve << " at " << i;
        for (int i = 101; i < 200; ++i)
            ASSERT_LE (faded.getSample (0, i), faded.getSample (0, i - 1)) << curve << " at " << i;
        EXPECT_EQ (faded.getSample (0, 50), faded.getSample (1, 50)); // stereo copies fade both channels
    }
}

TEST (MakeTrimmedFadedCopy, OutOfRangeArgumentsStayInsideTheBuffer)
{
    const auto src = filled (2, 16, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float start, end, fadeIn, inCurve, fadeOut, outCurve;
    };

    // The last case has fades that together span the whole buffer.
    for (const auto c : {Case{-1.0f, 2.0f, 3.0f, 7.0f, 2.0f, -4.0f}, Case{nan, nan, nan, nan, nan, nan},
                         Case{0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f}})
    {
        const auto copy = makeTrimmedFadedCopy (src, c.start, c.end, c.fadeIn, c.inCurve, c.fadeOut, c.outCurve);
        EXPECT_GE (copy.getNumSamples(), 1);
        EXPECT_TRUE (testing_support::allFinite (copy));
        // The largest source value is 115, so a magnitude above 200 would mean a fade amplified
        // instead of attenuating.
        EXPECT_LE (copy.getMagnitude (0, copy.getNumSamples()), 200.0f);
    }

    juce::AudioBuffer<float> tiny (1, 1);
    tiny.setSample (0, 0, 0.5f);
    // A one-sample source with start and end at 1.0 must return that sample unchanged, not an
    // empty copy.
    const auto copy = makeTrimmedFadedCopy (tiny, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ (copy.getNumSamples(), 1);
    EXPECT_EQ (copy.getSample (0, 0), 0.5f);
}
