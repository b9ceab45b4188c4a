/*
 * Tests FadeParameters, which multiplies a buffer by a fade-in over a leading fraction of a given
 * length and by a fade-out that starts at a later fraction and runs to the end. Each curve is bent
 * by a shape from 0 to 1 and reaches down a depth in dB, and each can also be drawn as a path. The
 * helpers fill a buffer with ones, so after a fade the buffer holds the gains themselves. The
 * cases cover defaults, the curve's midpoint and mirroring, rounding of short fades, monotonic
 * shapes, out-of-range and non-finite settings, and the bounds of the paths.
 */
#include "dsp/FadeParameters.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every sample is set to 1, so any gain applied becomes the sample value.
juce::AudioBuffer<float> ones (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, numSamples);
    return buffer;
}

/** The gains a fade-in of the given length, shape and depth leaves on a buffer of ones. */
juce::AudioBuffer<float> fadeInGains (float fadeIn, float curve, float rangeDb, int length, int numSamples)
{
    FadeParameters fade;
    // A fade-out at 1 with the default shape leaves the end alone, so only the fade-in acts.
    fade.set (fadeIn, curve, 1.0f, 0.5f, rangeDb);
    auto buffer = ones (1, length);
    fade.applyToBuffer (buffer, numSamples);
    return buffer;
}

float toDb (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST (FadeParameters, DefaultsLeaveTheBufferUntouchedAndPathsEmpty)
{
    FadeParameters fade;
    EXPECT_EQ (fade.getFadeIn(), 0.0f);
    EXPECT_EQ (fade.getCurveIn(), 0.5f);
    EXPECT_EQ (fade.getFadeOut(), 1.0f);
    EXPECT_EQ (fade.getCurveOut(), 0.5f);
    EXPECT_EQ (fade.getRangeDb(), 80.0f);

    // Two channels of 500 noise samples must come through bit-identical.
    auto buffer = testing_support::makeNoise (2, 500, 1.0f, 1u);
    const auto original = buffer;
    fade.applyToBuffer (buffer, 500);
    EXPECT_EQ (testing_support::maxAbsDifference (buffer, original), 0.0f);

    // A zero fade-in and a fade-out at 1 both have no length, so their paths are empty.
    EXPECT_TRUE (FadeParameters::makeFadeInPath (500, 100, 0.0f, 0.5f, 80.0f).isEmpty());
    EXPECT_TRUE (FadeParameters::makeFadeOutPath (500, 100, 1.0f, 0.5f, 80.0f).isEmpty());
}

TEST (FadeParameters, LinearishFadeInCoversItsFractionOfTheBuffer)
{
    // A fraction of 0.1 over 1000 samples fades the first 100.
    const auto gains = fadeInGains (0.1f, 0.5f, 80.0f, 1000, 1000);
    EXPECT_EQ (gains.getSample (0, 0), 0.0f);
    // The curve's middle at -6 dB: 1 / (1 / 10^(-6/20)) = 0.50119.
    EXPECT_NEAR (gains.getSample (0, 50), 0.50119f, 1e-4f);
    // The last faded sample comes close to 1 without reaching it; from sample 100 on the gain is
    // exactly 1.
    EXPECT_GT (gains.getSample (0, 99), 0.98f);
    EXPECT_LT (gains.getSample (0, 99), 1.0f);
    for (int i = 100; i < 1000; ++i)
        ASSERT_EQ (gains.getSample (0, i), 1.0f) << i;
    // The gains rise strictly across the whole fade.
    for (int i = 1; i < 100; ++i)
        ASSERT_GT (gains.getSample (0, i), gains.getSample (0, i - 1)) << i;
}

TEST (FadeParameters, FadeOutMirrorsTheFadeInAtTheEnd)
{
    FadeParameters fade;
    // A fade-out at 0.9 covers the last 100 samples with shape 0.3.
    fade.set (0.0f, 0.5f, 0.9f, 0.3f, 80.0f);
    auto buffer = ones (2, 1000);
    fade.applyToBuffer (buffer, 1000);

    const auto fadeIn = fadeInGains (0.1f, 0.3f, 80.0f, 1000, 1000);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 999), 0.0f);
        // Sample 999 - j must equal fade-in sample j, so the fade-out is the fade-in read
        // backwards.
        for (int j = 1; j < 100; ++j)
            ASSERT_NEAR (buffer.getSample (c, 999 - j), fadeIn.getSample (0, j), 1e-6f) << j;
        for (int i = 0; i < 900; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 1.0f) << i;
    }
}

TEST (FadeParameters, ShapesBendTheCurveTowardsEitherEnd)
{
    // Both curves span all 400 samples.
    const auto slow = fadeInGains (1.0f, 0.0f, 80.0f, 400, 400);
    const auto fast = fadeInGains (1.0f, 1.0f, 80.0f, 400, 400);

    // Shape 0 stays below -40 dB over the first quarter and still sits at the full -80 dB depth
    // halfway through, while shape 1 is above -1 dB from the first quarter on.
    for (int i = 1; i < 100; ++i)
        ASSERT_LT (toDb (slow.getSample (0, i)), -40.0f) << i;
    for (int i = 100; i < 400; ++i)
        ASSERT_GT (toDb (fast.getSample (0, i)), -1.0f) << i;
    EXPECT_NEAR (toDb (slow.getSample (0, 200)), -80.0f, 0.1f);
}

TEST (FadeParameters, ShortFadesOnlyZeroTheEdgeSample)
{
    // L = 10: a fade-in of 0.05 rounds to N = 0 (0.5 to even), 0.1 to N = 1.
    for (const float fraction : {0.05f, 0.1f})
    {
        FadeParameters fade;
        // Each fraction is used at both ends, the fade-out starting at 1 - fraction.
        fade.set (fraction, 0.5f, 1.0f - fraction, 0.5f, 80.0f);
        auto buffer = ones (2, 10);
        fade.applyToBuffer (buffer, 10);
        for (int c = 0; c < 2; ++c)
        {
            // Whether N is 0 or 1, only the first and last samples become zero and the rest are
            // untouched.
            EXPECT_EQ (buffer.getSample (c, 0), 0.0f);
            EXPECT_EQ (buffer.getSample (c, 9), 0.0f);
            for (int i = 1; i < 9; ++i)
                EXPECT_EQ (buffer.getSample (c, i), 1.0f) << fraction << " " << i;
        }
    }
}

TEST (FadeParameters, EveryShapeRisesMonotonicallyFromZeroToOne)
{
    // Includes the shapes where the curve's base is 1 and the recurrence degenerates.
    std::vector<float> shapes;
    // 1001 evenly spaced shapes from 0 to 1.
    for (int i = 0; i <= 1000; ++i)
        shapes.push_back (static_cast<float> (i) / 1000.0f);
    // The extra values lie within about 0.00015 of 0.5 on either side.
    for (const float s : {0.49986f, 0.499855f, 0.499865f, 0.50014f, 0.500135f, 0.500145f})
        shapes.push_back (s);

    for (const float shape : shapes)
    {
        const auto gains = fadeInGains (1.0f, shape, 80.0f, 64, 64);
        for (int i = 1; i < 64; ++i)
        {
            const float g = gains.getSample (0, i);
            ASSERT_TRUE (std::isfinite (g)) << shape;
            // Gains may stay level but never fall; they must also be finite and at most 1.
            ASSERT_GE (g, gains.getSample (0, i - 1)) << shape << " " << i;
            ASSERT_LE (g, 1.0f) << shape << " " << i;
        }
    }
}

// Settings outside their range must not give NaN, gains above 1, or touch samples beyond numSamples.
struct OutOfRangeCase
{
    // Settings passed straight to set.
    float fadeIn, curveIn, fadeOut, curveOut, rangeDb;
    // The length given to applyToBuffer and used as the path width; it may be negative or exceed
    // the 300-sample buffer.
    int numSamples;
};

class FadeOutOfRange : public ::testing::TestWithParam<OutOfRangeCase>
{
};

TEST_P (FadeOutOfRange, StaysFiniteBoundedAndInsideTheGivenLength)
{
    const auto p = GetParam();
    FadeParameters fade;
    fade.set (p.fadeIn, p.curveIn, p.fadeOut, p.curveOut, p.rangeDb);
    auto buffer = ones (2, 300);
    fade.applyToBuffer (buffer, p.numSamples);

    // Only the first numSamples, limited to 0 to 300, may change: -5 leaves every sample at 1,
    // while 1000 lets all 300 change.
    const int touched = std::clamp (p.numSamples, 0, 300);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 300; ++i)
        {
            const float g = buffer.getSample (c, i);
            ASSERT_TRUE (std::isfinite (g)) << i;
            ASSERT_GE (g, 0.0f) << i;
            ASSERT_LE (g, 1.0f) << i;
            if (i >= touched)
            {
                ASSERT_EQ (g, 1.0f) << i;
            }
        }
    }

    // Each path is drawn at height 50 with numSamples as its width.
    for (const auto& path : {FadeParameters::makeFadeInPath (p.numSamples, 50, p.fadeIn, p.curveIn, p.rangeDb),
                             FadeParameters::makeFadeOutPath (p.numSamples, 50, p.fadeOut, p.curveOut, p.rangeDb)})
    {
        const auto bounds = path.getBounds();
        EXPECT_TRUE (std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight()));
        // Curves span y = 0 (gain 1) to height + 2 (gain 0).
        EXPECT_GE (bounds.getY(), -1e-4f);
        EXPECT_LE (bounds.getBottom(), 52.0f);
    }
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The last case, a length of zero, must leave every sample at 1.
INSTANTIATE_TEST_SUITE_P (Cases, FadeOutOfRange,
                          ::testing::Values (OutOfRangeCase{3.0f, 0.5f, 1.0f, 0.5f, 80.0f, 100},  // fade longer than the length
                                             OutOfRangeCase{0.0f, 0.5f, -2.0f, 0.5f, 80.0f, 100}, // fade-out before the start
                                             OutOfRangeCase{0.5f, -1.0f, 0.5f, 2.0f, 80.0f, 300}, // shapes outside [0, 1]
                                             OutOfRangeCase{0.5f, 0.0f, 0.5f, 1.0f, 200.0f, 300}, // depth beyond 100 dB
                                             OutOfRangeCase{0.5f, 0.0f, 0.5f, 1.0f, -20.0f, 300}, // negative depth
                                             OutOfRangeCase{0.5f, notANumber, 0.5f, notANumber, notANumber, 300}, // not numbers
                                             OutOfRangeCase{inf, 0.2f, -inf, 0.8f, inf, 300},                     // infinities
                                             OutOfRangeCase{0.5f, 0.5f, 0.5f, 0.5f, 80.0f, 1000}, // more samples than the buffer
                                             OutOfRangeCase{0.5f, 0.5f, 0.5f, 0.5f, 80.0f, -5},   // negative length
                                             OutOfRangeCase{0.5f, 0.5f, 0.5f, 0.5f, 80.0f, 0}));

TEST (FadeParameters, PathsRunFromTheBottomEdgeToTheTop)
{
    // Half of 200 gives a 100-point fade-in at height 100, and its lowest point, gain 0, lies at y
    // = 101.
    const auto in = FadeParameters::makeFadeInPath (200, 100, 0.5f, 0.5f, 80.0f);
    const auto inBounds = in.getBounds();
    EXPECT_FLOAT_EQ (inBounds.getX(), 0.0f);
    EXPECT_FLOAT_EQ (inBounds.getRight(), 99.0f); // N = 100 points, the last at x = N - 1
    EXPECT_NEAR (inBounds.getY(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ (inBounds.getBottom(), 101.0f);

    // A fade-out starting at 0.75 of 200 leaves 50 points at the end.
    const auto out = FadeParameters::makeFadeOutPath (200, 100, 0.75f, 0.5f, 80.0f);
    const auto outBounds = out.getBounds();
    EXPECT_FLOAT_EQ (outBounds.getRight(), 200.0f);
    EXPECT_FLOAT_EQ (outBounds.getX(), 151.0f); // N = 50 points from x = 200 leftwards
    EXPECT_NEAR (outBounds.getY(), 0.0f, 1e-4f);
}
