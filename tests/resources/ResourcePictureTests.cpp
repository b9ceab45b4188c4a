// The pictures show what the window expects at each place: knob frames in value order, switch
// states, and a background that leaves the window's texts room.

#include "tests/resources/ResourceTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace resource_tests;

namespace
{
constexpr int frameSize = 180, frames = 129;
constexpr double pi = juce::MathConstants<double>::pi;

/** The accent colour of lit rings and lamps: a saturated amber. */
bool isLit (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 215 && c.getBlue() < 120;
}

int litPixels (const juce::Image& img, juce::Rectangle<int> area)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += isLit (img.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

juce::Rectangle<int> frameArea (int frame) { return {0, frame * frameSize, frameSize, frameSize}; }

/** Angle of the knob's pointer, clockwise from 12 o'clock in degrees: the centroid of the
    near-white pixels on the cap's face. */
double pointerAngle (const juce::Image& strip, int frame)
{
    double sx = 0, sy = 0;
    int n = 0;

    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
        {
            const double dx = x + 0.5 - 90.0, dy = y + 0.5 - 90.0, r = std::hypot (dx, dy);
            const auto c = strip.getPixelAt (x, frame * frameSize + y);

            if (r > 14 && r < 46 && c.getRed() > 215 && c.getGreen() > 210 && c.getBlue() > 200)
            {
                sx += dx;
                sy += dy;
                ++n;
            }
        }

    return n == 0 ? 1000.0 : std::atan2 (sx, -sy) * 180.0 / pi;
}

double luminance (juce::Colour c) { return (0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue()) / 255.0; }

double meanLuminance (const juce::Image& img, juce::Rectangle<int> area)
{
    double sum = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += luminance (img.getPixelAt (x, y));

    return sum / area.getWidth() / area.getHeight();
}

/** Largest luminance step inside an area: small where nothing is drawn but the plate's grain
    and shading. */
double luminanceRange (const juce::Image& img, juce::Rectangle<int> area)
{
    double lo = 1, hi = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const double l = luminance (img.getPixelAt (x, y));
            lo = std::min (lo, l);
            hi = std::max (hi, l);
        }

    return hi - lo;
}
} // namespace

TEST (KnobFilmstrips, PointerTurnsThroughTheFramesFromSevenToFiveOClock)
{
    for (const char* name : {"knob_2x_png", "knob_bi_2x_png"})
    {
        SCOPED_TRACE (name);
        const auto strip = image (name);
        ASSERT_TRUE (strip.isValid());

        for (int frame = 0; frame < frames; frame += 16)
        {
            SCOPED_TRACE (frame);
            const double expected = -135.0 + 270.0 * frame / (frames - 1);
            EXPECT_NEAR (pointerAngle (strip, frame), expected, 4.0);
        }

        EXPECT_NEAR (pointerAngle (strip, 128), 135.0, 4.0);
    }
}

TEST (KnobFilmstrips, UnipolarRingLightsFromTheMinimum)
{
    const auto strip = image ("knob_2x_png");
    EXPECT_EQ (litPixels (strip, frameArea (0)), 0);

    int previous = 0;

    for (int frame = 8; frame < frames; frame += 8)
    {
        const int lit = litPixels (strip, frameArea (frame));
        EXPECT_GT (lit, previous) << "frame " << frame;
        previous = lit;
    }

    // At the maximum the ring is lit on both sides, from the start to the end.
    const auto full = frameArea (128);
    EXPECT_GT (litPixels (strip, full.withWidth (90)), 0);
    EXPECT_GT (litPixels (strip, full.withTrimmedLeft (90)), 0);
}

TEST (KnobFilmstrips, BipolarRingLightsOutwardsFromTheCentreFrame)
{
    const auto strip = image ("knob_bi_2x_png");
    EXPECT_EQ (litPixels (strip, frameArea (64)), 0);

    for (int k = 8; k <= 64; k += 8)
    {
        SCOPED_TRACE (k);
        const int below = litPixels (strip, frameArea (64 - k)), above = litPixels (strip, frameArea (64 + k));
        EXPECT_GT (below, 0);
        EXPECT_NEAR (below, above, 0.08 * above); // mirror images of each other

        // Turned down, only the left half lights; turned up, only the right half.
        EXPECT_EQ (litPixels (strip, frameArea (64 - k).withTrimmedLeft (92)), 0);
        EXPECT_EQ (litPixels (strip, frameArea (64 + k).withWidth (88)), 0);
    }
}

TEST (SwitchPictures, OnStateIsLitAndOffStateIsNot)
{
    const auto on = image ("button_2x_on_png"), off = image ("button_2x_off_png");
    EXPECT_EQ (litPixels (off, off.getBounds()), 0);
    EXPECT_GT (litPixels (on, on.getBounds()), 500);
}

TEST (TopBarPictures, PressedAndRunningStatesAreLitInTheAccent)
{
    for (const char* stem : {"bell", "bypass", "delete", "more", "next", "prev", "random", "save"})
    {
        SCOPED_TRACE (stem);
        const auto on = image ((juce::String (stem) + "_on_2x_png").toRawUTF8());
        const auto off = image ((juce::String (stem) + "_off_2x_png").toRawUTF8());
        EXPECT_EQ (litPixels (off, off.getBounds()), 0);
        EXPECT_GT (litPixels (on, on.getBounds()), 8);
    }
}

TEST (PanelBackground, LightTopBarOverADarkPanel)
{
    const auto bg = image ("background_2x_png");
    // The product name and logo are drawn in dark ink on the top bar; captions in light grey
    // on the panel.
    EXPECT_GT (meanLuminance (bg, {0, 0, 560, 96}), 0.7);
    EXPECT_LT (meanLuminance (bg, {0, 110, 1760, 680}), 0.2);
}

TEST (PanelBackground, LeavesTheWindowsTextAreasPlain)
{
    const auto bg = image ("background_2x_png");

    struct Text
    {
        const char* text;
        float x, y, w, h; // logical bounds the window gives the label
        float fontHeight;
    };

    // Captions: 17 below each control, 20 wider, 12 high; titles and end captions as placed.
    const Text texts[] = {
        {"BANDWIDTH", 15, 216, 110, 12, 14.0f}, {"DRIVE", 127, 216, 110, 12, 14.0f},  {"TIME", 263, 216, 110, 12, 14.0f},
        {"AMOUNT", 263, 357, 110, 12, 14.0f},   {"SOURCE", 396, 357, 110, 12, 14.0f}, {"LEVEL", 510, 357, 110, 12, 14.0f},
        {"INPUT", 639, 216, 110, 12, 14.0f},    {"OUTPUT", 754, 216, 110, 12, 14.0f}, {"MIX", 754, 357, 110, 12, 14.0f},
        {"MODE I", 34, 343, 72, 12, 14.0f},     {"MODE II", 146, 343, 72, 12, 14.0f}, {"TRIGGER", 416, 201, 72, 12, 14.0f},
        {"ENVELOPE", 529, 201, 72, 12, 14.0f},  {"LIMITER", 659, 343, 72, 12, 14.0f}, {"BUTTON", 364, 337, 110, 12, 10.0f},
        {"BURST", 431, 337, 110, 12, 10.0f},    {"MAIN", 9, 53, 236, 40, 16.5f},      {"FEEDBACK", 255, 53, 127, 40, 16.5f},
        {"NOISE", 389, 53, 235, 40, 16.5f},     {"MASTER", 634, 53, 235, 40, 16.5f},
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.text);
        // The centred text's ink: Open Sans capitals are about 0.65 of the font's height wide and
        // 0.72 of it high; with a little margin.
        const float width = std::min (t.w, 0.65f * t.fontHeight * static_cast<float> (std::strlen (t.text)) + 6.0f);
        const auto area = juce::Rectangle<float> (width, 0.8f * t.fontHeight).withCentre ({t.x + t.w / 2, t.y + t.h / 2}) * 2.0f;
        const auto pixels = area.toNearestInt();

        EXPECT_EQ (litPixels (bg, pixels), 0);
        EXPECT_LT (luminanceRange (bg, pixels), 0.06);
        EXPECT_LT (meanLuminance (bg, pixels), 0.2); // light captions need a dark ground
    }

    // The product name's area on the top bar is plain light enamel (shaded top to bottom).
    const auto nameArea = juce::Rectangle<int> (39 * 2 + 10, 10 * 2, 140 * 2, 30 * 2);
    EXPECT_LT (luminanceRange (bg, nameArea), 0.1);
    EXPECT_GT (meanLuminance (bg, nameArea), 0.75);
}

TEST (LockPictures, ClosedAndOpenPadlocksDiffer)
{
    const auto locked = image ("lock_png"), unlocked = image ("unlock_png");
    int differing = 0;

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            differing += locked.getPixelAt (x, y) != unlocked.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 400);
    EXPECT_GT (litPixels (locked, locked.getBounds()), 200); // the closed lock is the accent colour
}
