/*
 * Checks FadeAudioThumbnailComponent against the fade code of the audio path. In a 400 by 100
 * view, the drawn fades must follow, column by column, the gains that FadeParameters leaves in a
 * buffer of ones. Further tests cover how buffers are copied into the framework thumbnail, and how
 * a ctrl wheel zooms by powers of ten within 1 to 2000 while keeping the point under the mouse.
 * They also cover how the playhead rectangle tracks a sample position through zoom and scroll, the
 * scroll bar's look, and reference pictures of three curve settings.
 */
#include "dsp/FadeParameters.h"
#include "gui/FadeAudioThumbnailComponent.h"
#include "support/GoldenImage.h"
#include "support/TestHelpers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using korvex::FadeAudioThumbnailComponent;

// The gains are computed over width samples, so one buffer sample falls on each pixel column.
constexpr int width = 400, height = 100;

// The wheel moves only vertically and is neither smooth nor inertial, so the component sees one
// plain notch of deltaY.
juce::MouseWheelDetails wheelDelta (float deltaY)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}

/**
    The fade gains as the audio path applies them: a buffer of ones faded in
    place, so sample k holds g(k) wherever a fade covers it and 1 elsewhere.
*/
std::vector<double> appliedGains (int length, float fadeIn, float curveIn, float fadeOut, float curveOut)
{
    FadeParameters fades;
    fades.set (fadeIn, curveIn, fadeOut, curveOut, 80.0f);
    juce::AudioBuffer<float> ones (1, length);
    for (int i = 0; i < length; ++i)
        ones.setSample (0, i, 1.0f);
    fades.applyToBuffer (ones, length);

    std::vector<double> gains;
    for (int i = 0; i < length; ++i)
        gains.push_back (ones.getSample (0, i));
    return gains;
}

/** Where each fade curve should run in a view as wide as the buffer: one point per sample of the fade. */
std::vector<juce::Point<float>> expectedCurve (const std::vector<double>& gains, int fadeLength, bool fadeOut)
{
    // Worked example at width 400 with fadeOut 0.75: the fade is 100 samples, and the curve starts
    // at (400, 101). Point 0 sits at x = 400 with gains[398], and point 99 at x = 301 with
    // gains[299]. Fade-in 0.25 runs from (0, 101) through x = 0 to 99, using gains[1] to
    // gains[100].
    const int last = static_cast<int> (gains.size()) - 1;

    // Each curve starts just below the view's bottom edge, at its own end of the view.
    std::vector<juce::Point<float>> points{{fadeOut ? static_cast<float> (gains.size()) : 0.0f, height + 1.0f}};

    // Point i of a fade sits at the gain of sample i + 1 counted from the fade's own end of the view.
    for (int i = 0; i < fadeLength; ++i)
    {
        const double gain = fadeOut ? gains[static_cast<size_t> (last - 1 - i)] : gains[static_cast<size_t> (i + 1)];
        const int x = fadeOut ? static_cast<int> (gains.size()) - i : i;
        // Gain 1 maps to the top row, y = 0, and gain 0 to the bottom edge, y = 100.
        points.push_back ({static_cast<float> (x), static_cast<float> (height * (1.0 - gain))});
    }
    return points;
}

// With fewer than two points there is no segment and 1e9 comes back, so a fade whose length rounds
// to 0 is never close to any pixel.
float distanceToPolyline (juce::Point<float> p, const std::vector<juce::Point<float>>& line)
{
    float best = 1.0e9f;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        juce::Point<float> nearest;
        best = juce::jmin (best, juce::Line<float> (line[i], line[i + 1]).getDistanceFromPoint (p, nearest));
    }
    return best;
}

// The expected fade colour 0xff9e4b1c passes, with red minus blue 158 - 28 = 130; a grey has red
// close to blue and fails.
bool isFadeColoured (juce::Colour c)
{
    // The curve's orange against the grey waveform and the transparent background.
    return c.getAlpha() > 0x30 && static_cast<int> (c.getRed()) - static_cast<int> (c.getBlue()) > 40;
}

class FadeThumbnailTest : public ::testing::Test
{
protected:
    FadeThumbnailTest() { thumbnail.setSize (width, height); }

    // Ctrl is held by default, and the event sits at (x, 50) in the thumbnail's own coordinates.
    void wheel (float deltaY, float x = 100.0f, juce::ModifierKeys mods = juce::ModifierKeys::ctrlModifier)
    {
        const gui_testing::MouseDriver mouse (thumbnail);
        thumbnail.mouseWheelMove (mouse.event ({x, 50.0f}, mods.getRawFlags()), wheelDelta (deltaY));
    }

    FadeAudioThumbnailComponent thumbnail{64};
};

TEST_F (FadeThumbnailTest, CurvesRunWhereTheAudioPathPutsItsGains)
{
    struct Case
    {
        float fadeIn, curveIn, fadeOut, curveOut;
    };
    const Case cases[] = {
        {0.25f, 0.0f, 0.75f, 1.0f}, {0.25f, 0.5f, 0.75f, 0.5f}, {0.25f, 1.0f, 0.75f, 0.0f},
        {0.4f, 0.2f, 0.5f, 0.8f},   {0.1f, 0.9f, 0.95f, 0.3f},
    };

    thumbnail.clear();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.curveIn) + " / " + juce::String (c.curveOut));
        thumbnail.setFade (c.fadeIn, c.curveIn, c.fadeOut, c.curveOut, 80.0f);
        const auto image = testing_support::snapshot (thumbnail);

        const auto gains = appliedGains (width, c.fadeIn, c.curveIn, c.fadeOut, c.curveOut);
        // For fadeIn 0.25 and fadeOut 0.75, both fades cover roundToInt(400 * 0.25) = 100 samples.
        const auto fadeInCurve = expectedCurve (gains, juce::roundToInt (width * c.fadeIn), false);
        const auto fadeOutCurve = expectedCurve (gains, juce::roundToInt (width * (1.0f - c.fadeOut)), true);

        // Every curve point is painted ...
        for (const auto* curve : {&fadeInCurve, &fadeOutCurve})
            for (const auto& p : *curve)
            {
                // Skips points outside the 400 by 100 image, such as each curve's start at y = 101
                // and the fade-out point at x = 400.
                if (p.x > width - 1 || p.y > height)
                    continue;
                bool painted = false;
                // Allows one pixel of slack in each direction for rounding; off the image
                // getPixelAt gives transparent black, which isFadeColoured rejects.
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        painted = painted ||
                                  isFadeColoured (image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy));
                EXPECT_TRUE (painted) << p.x << ", " << p.y;
            }

        // ... and nothing else is painted in the fade colour.
        int strayPixels = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (isFadeColoured (image.getPixelAt (x, y)))
                {
                    // Distances are taken from the pixel centre, and a pixel counts as stray only
                    // beyond 1.6 from both curves.
                    const juce::Point<float> centre (x + 0.5f, y + 0.5f);
                    const float distance =
                        juce::jmin (distanceToPolyline (centre, fadeInCurve), distanceToPolyline (centre, fadeOutCurve));
                    if (distance > 1.6f)
                        ++strayPixels;
                }
        EXPECT_EQ (strayPixels, 0);
    }
}

TEST_F (FadeThumbnailTest, DefaultsShowNoFadeAndTheFadeColourIsTheDarkenedOrange)
{
    thumbnail.clear();
    const auto image = testing_support::snapshot (thumbnail);

    // After clear() no fade is set, so no pixel may pass the colour test; ASSERT stops at the
    // first one that does.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_FALSE (isFadeColoured (image.getPixelAt (x, y))) << x << ", " << y;

    EXPECT_EQ (thumbnail.getInner().fadeColour.getARGB(), 0xff9e4b1cu);
}

TEST_F (FadeThumbnailTest, BuffersAreCopiedScaledAndTooShortOnesClearTheView)
{
    auto& inner = thumbnail.getInner();
    auto& view = inner.getThumbnail();

    // Channel 0 alternates between +0.5 and -0.5, channel 1 between +0.2 and -0.2, so the peak
    // across channels is 0.5 before scaling.
    juce::AudioBuffer<float> halfScale (2, 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            halfScale.setSample (c, i, (i % 2 == 0 ? 0.5f : -0.5f) * (c == 0 ? 1.0f : 0.4f));

    // The framework's thumbnail keeps whole points of 64 samples, each level in 1/127 steps.
    const auto expectLength = [&] (double samples, double rate)
    {
        // For 1000 samples at 48000 Hz, the length must lie from 0.020833 up to, but not
        // including, 0.022167 seconds, which allows at most one extra 64-sample point.
        EXPECT_GE (view.getTotalLength(), samples / rate);
        EXPECT_LT (view.getTotalLength(), (samples + 64.0) / rate);
    };
    constexpr float levelStep = 1.0f / 127.0f;

    thumbnail.setBuffer (halfScale, true, 48000.0, 2.0f);
    EXPECT_EQ (view.getNumChannels(), 2);
    expectLength (1000.0, 48000.0);
    // The factor 2 lifts the 0.5 peak to 1.0, within one level step.
    EXPECT_NEAR (view.getApproximatePeak(), 1.0f, levelStep);
    EXPECT_TRUE (inner.isUpdatePending());
    EXPECT_EQ (thumbnail.getLength(), 1000.0);
    EXPECT_EQ (thumbnail.getSampleRate(), 48000.0);
    EXPECT_FLOAT_EQ (halfScale.getSample (0, 0), 0.5f); // the caller's buffer is left alone

    thumbnail.setBuffer (halfScale, false, 48000.0, 0.0f);
    EXPECT_LE (view.getApproximatePeak(), levelStep);

    juce::AudioBuffer<float> oneSample (1, 1);
    oneSample.setSample (0, 0, 1.0f);
    // A single sample is too short, so the view ends with no length and no channels.
    thumbnail.setBuffer (oneSample, true, 44100.0, 1.0f);
    EXPECT_EQ (view.getTotalLength(), 0.0);
    EXPECT_EQ (view.getNumChannels(), 0);

    // clear() leaves one silent channel of 500 samples at 44100 Hz, and getLength reports those
    // 500.
    thumbnail.clear();
    EXPECT_EQ (view.getNumChannels(), 1);
    expectLength (500.0, 44100.0);
    EXPECT_LE (view.getApproximatePeak(), levelStep);
    EXPECT_EQ (thumbnail.getLength(), 500.0);
}

TEST_F (FadeThumbnailTest, ThumbnailOfZeroSamplesPerPointStillWorks)
{
    // A count of 0 per point must still give a usable thumbnail: the single 0.8 sample shows as a
    // peak within two level steps.
    FadeAudioThumbnailComponent coarse (0);
    juce::AudioBuffer<float> buffer (1, 100);
    buffer.clear();
    buffer.setSample (0, 10, 0.8f);
    coarse.setBuffer (buffer, false, 44100.0, 1.0f);
    EXPECT_NEAR (coarse.getInner().getThumbnail().getApproximatePeak(), 0.8f, 2.0f / 127.0f);
}

TEST_F (FadeThumbnailTest, ModifiedWheelZoomsWithinItsLimits)
{
    struct Step
    {
        float deltaY;
        float expectedZoom;
    };
    // The steps run in order on one thumbnail. Each delta multiplies the zoom by 10^(deltaY / 10),
    // held between 1 and 2000. So 0.1 gives 10^0.01, -0.05 more would go under 1 and stops there,
    // 30 gives 1000, 1e6 and infinity stop at 2000, and -30 brings 2000 down to 2.
    const Step steps[] = {
        {0.1f, std::pow (10.0f, 0.01f)}, // one small step in
        {-0.5f, 1.0f},                   // below 1 stops at 1
        {30.0f, 1000.0f},
        {1.0e6f, 2000.0f}, // never past 2000, whatever the delta
        {std::numeric_limits<float>::infinity(), 2000.0f},
        {-30.0f, 2.0f},
    };

    for (const auto& step : steps)
    {
        wheel (step.deltaY);
        EXPECT_NEAR (thumbnail.getZoom(), step.expectedZoom, step.expectedZoom * 1.0e-4f) << step.deltaY;
        // The inner view is the zoom times the 400-pixel width, for instance 800 at zoom 2 and
        // 800000 at zoom 2000.
        EXPECT_EQ (thumbnail.getInner().getWidth(), juce::roundToInt (thumbnail.getZoom() * width)) << step.deltaY;
    }

    // Alt changes the zoom too: from 2, a delta of -10 would give 0.2, which stops at 1, and the
    // scroll returns to 0.
    wheel (-10.0f, 100.0f, juce::ModifierKeys::altModifier);
    EXPECT_EQ (thumbnail.getZoom(), 1.0f);
    EXPECT_EQ (thumbnail.getScrollPosition(), 0.0f);
}

TEST_F (FadeThumbnailTest, UnmodifiedWheelLeavesTheZoomToTheViewport)
{
    // Zooms in first, so an unchanged value cannot simply be the starting zoom of 1.
    wheel (1.0f, 100.0f, juce::ModifierKeys::ctrlModifier);
    const float zoomed = thumbnail.getZoom();
    const float scrolled = thumbnail.getScrollPosition();

    for (const auto mods : {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier)})
    {
        wheel (1.0f, 100.0f, mods);
        EXPECT_EQ (thumbnail.getZoom(), zoomed);
        EXPECT_EQ (thumbnail.getScrollPosition(), scrolled);
    }
}

TEST_F (FadeThumbnailTest, ZoomKeepsTheSampleUnderTheMouse)
{
    const float mouseXs[] = {37.0f, 200.0f, 391.0f};

    for (const float mouseX : mouseXs)
    {
        // A delta of -100 scales any zoom up to 2000 below 1, so it always stops at 1.
        wheel (-100.0f); // back to 1
        for (int i = 0; i < 6; ++i)
        {
            auto& inner = thumbnail.getInner();
            const double before = (thumbnail.getViewport().getViewPositionX() + mouseX) / inner.getWidth();

            // Delivered to the inner view, as the framework would: it passes the wheel up.
            const gui_testing::MouseDriver mouse (inner);
            // Subtracting inner.getX() turns the thumbnail's mouse x into inner-view coordinates.
            const auto event = mouse.event ({mouseX + static_cast<float> (-inner.getX()), 50.0f}, gui_testing::ctrlKey);
            inner.mouseWheelMove (event, wheelDelta (7.0f));

            const double after = (thumbnail.getViewport().getViewPositionX() + mouseX) / inner.getWidth();
            // Both fractions are scaled by the new width, so the sample under the mouse may move
            // by at most 1.5 pixels.
            EXPECT_NEAR (after * inner.getWidth(), before * inner.getWidth(), 1.5) << mouseX << " step " << i;
        }
        // Each step multiplies the zoom by 10^0.7, about 5.01, so three steps already pass 100
        // (about 126), and later steps stop at 2000.
        EXPECT_GT (thumbnail.getZoom(), 100.0f);
    }
}

TEST_F (FadeThumbnailTest, ZoomOnAViewWithoutWidthStartsAtTheLeft)
{
    // With no width, the zoom still rises by 10^0.1, and the scroll position must come out as a
    // finite 0.
    thumbnail.setSize (0, 0);
    wheel (1.0f, 0.0f);
    EXPECT_NEAR (thumbnail.getZoom(), std::pow (10.0f, 0.1f), 1.0e-4f);
    EXPECT_TRUE (std::isfinite (thumbnail.getScrollPosition()));
    EXPECT_EQ (thumbnail.getScrollPosition(), 0.0f);
}

TEST_F (FadeThumbnailTest, PlayheadFollowsThePositionThroughZoomAndScroll)
{
    juce::AudioBuffer<float> buffer (1, 1000);
    buffer.clear();
    thumbnail.setBuffer (buffer, false, 44100.0, 1.0f);

    struct Case
    {
        double position;
        float zoomDelta; // ctrl-wheel applied from zoom 1 with the mouse at x = 0
        float expectedLeft;
    };
    // The playhead is 1.5 wide, and its left edge is the position's x minus 0.75. So 250 of 1000
    // samples gives 100 - 0.75 = 99.25. A delta of 3.0103 is a zoom of 10^0.30103 = 2, so 500
    // samples gives 800 * 0.5 - 0.75 = 399.25.
    const Case cases[] = {
        {250.0, 0.0f, width * 0.25f - 0.75f},
        {1000.0, 0.0f, width - 0.75f},
        {500.0, 3.0103f, 2.0f * width * 0.5f - 0.75f}, // zoom 2, view at the left edge
    };

    for (const auto& c : cases)
    {
        wheel (-100.0f, 0.0f);
        if (c.zoomDelta != 0.0f)
            wheel (c.zoomDelta, 0.0f);
        thumbnail.playheadPosition = c.position;
        // Called directly, so the playhead updates without waiting for the timer.
        thumbnail.timerCallback();

        const auto shape = thumbnail.getPlayhead().getRectangle();
        EXPECT_NEAR (shape.topLeft.x, c.expectedLeft, 0.01f) << c.position;
        EXPECT_NEAR (shape.topRight.x - shape.topLeft.x, 1.5f, 1.0e-4f);
        EXPECT_EQ (shape.topLeft.y, 1.0f);
        // The rectangle spans from y = 1 to height - 2 = 98 at every position.
        EXPECT_EQ (shape.bottomLeft.y, height - 2.0f);
        EXPECT_EQ (shape.bottomLeft.x, shape.topLeft.x);
    }

    // Scrolled: the playhead moves left by the view's offset.
    wheel (3.0103f, 200.0f);
    thumbnail.playheadPosition = 500.0;
    thumbnail.timerCallback();
    // Zoom 2 with the mouse at x = 200 scrolls the view, so the offset is positive, and the
    // 400-pixel mark of the 800-pixel inner view moves left by it.
    const float offset = static_cast<float> (thumbnail.getViewport().getViewPositionX());
    EXPECT_GT (offset, 0.0f);
    EXPECT_NEAR (thumbnail.getPlayhead().getRectangle().topLeft.x,
                 static_cast<float> (thumbnail.getInner().getWidth()) * 0.5f - offset - 0.75f, 0.01f);

    // At 0 or before, the playhead stays where it was.
    const auto kept = thumbnail.getPlayhead().getRectangle();
    thumbnail.playheadPosition = 0.0;
    thumbnail.timerCallback();
    EXPECT_EQ (thumbnail.getPlayhead().getRectangle().topLeft, kept.topLeft);
}

TEST_F (FadeThumbnailTest, ScrollBarIsThinAndPaleAndTheInnerViewSizesWithTheZoom)
{
    auto& viewport = thumbnail.getViewport();
    EXPECT_EQ (viewport.getScrollBarThickness(), 8);
    EXPECT_EQ (viewport.getHorizontalScrollBar().findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x59abb9c4u);
    EXPECT_FALSE (viewport.isVerticalScrollBarShown());
    EXPECT_EQ (viewport.getBounds(), thumbnail.getLocalBounds());
    EXPECT_EQ (thumbnail.getPlayhead().getFill().colour.getARGB(), 0xa6ffffffu);
    EXPECT_FALSE (thumbnail.getPlayhead().isVisible());
}
TEST (FadeThumbnailPictures, EachCurveOverAWaveform)
{
    // A decaying noise burst, like an impulse response, different on each channel.
    auto response = testing_support::makeNoise (2, 6000, 0.9f, 7);
    // Channel 0 decays with a 900-sample time constant and channel 1 with 1500, so at sample 900
    // channel 0 is down to 1/e of its noise.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i)
            response.setSample (c, i,
                                response.getSample (c, i) * std::exp (-static_cast<float> (i) / (c == 0 ? 900.0f : 1500.0f)));

    korvex::KorvexLookAndFeel lookAndFeel;
    lnf_testing::Backdrop backdrop;
    backdrop.setLookAndFeel (&lookAndFeel);
    backdrop.setSize (320, 100);
    FadeAudioThumbnailComponent thumbnail (32);
    backdrop.addAndMakeVisible (thumbnail);
    thumbnail.setBounds (10, 10, 300, 80);
    thumbnail.setBuffer (response, false, 44100.0, 1.0f);

    const std::pair<float, const char*> curves[] = {{0.0f, "0"}, {0.5f, "05"}, {1.0f, "1"}};
    // Curve settings 0, 0.5 and 1 give reference names such as fade_thumbnail_curve05_1x and
    // fade_thumbnail_curve05_2x.
    for (const auto& [curve, name] : curves)
    {
        thumbnail.setFade (0.2f, curve, 0.7f, curve, 80.0f);
        const juce::String golden = juce::String ("fade_thumbnail_curve") + name;
        EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 1.0f), golden + "_1x");
        EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 2.0f), golden + "_2x");
    }

    // Detaches backdrop before the locals are destroyed in reverse order: thumbnail, then
    // backdrop, then lookAndFeel.
    backdrop.setLookAndFeel (nullptr);
}
} // namespace
