#pragma once

#include "gui/KorvexLookAndFeel.h"
#include "support/GoldenImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace lnf_testing
{
/** A neutral backdrop for the reference pictures, so light and dark drawing both show. */
inline const juce::Colour backdrop (0xff5f656c);

/** A component filled with the backdrop, to hold the controls of a reference picture. */
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (backdrop); }
};

/**
    Draws into a fresh image of w x h logical pixels at the given scale. The image starts fully
    transparent unless a backdrop colour is given, so measured alphas are the drawing's own.
*/
inline juce::Image drawn (int w, int h, const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f,
                          std::optional<juce::Colour> background = {})
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);

    if (background)
        g.fillAll (*background);

    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

inline int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** True when no pixel of the image holds any ink. */
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) != 0)
                return false;

    return true;
}

/** The smallest rectangle holding every pixel that matches, empty when none does. */
inline juce::Rectangle<int> boundsWhere (const juce::Image& image, const std::function<bool (juce::Colour)>& matches,
                                         juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();

    int left = within.getRight(), top = within.getBottom(), right = within.getX() - 1, bottom = within.getY() - 1;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** Bounds of the pixels whose alpha exceeds a threshold. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int minAlpha = 0, juce::Rectangle<int> within = {})
{
    return boundsWhere (
        image, [minAlpha] (juce::Colour c) { return c.getAlpha() > minAlpha; }, within);
}

/** The most opaque pixel of an area (the first one found among equals). */
inline juce::Colour mostOpaque (const juce::Image& image, juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = image.getBounds();

    juce::Colour best = juce::Colours::transparentBlack;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

/** Each channel within a tolerance of the expected ARGB value. */
inline bool near (juce::Colour actual, juce::uint32 expected, int tolerance = 1)
{
    const juce::Colour e (expected);
    return std::abs (actual.getAlpha() - e.getAlpha()) <= tolerance && std::abs (actual.getRed() - e.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - e.getGreen()) <= tolerance && std::abs (actual.getBlue() - e.getBlue()) <= tolerance;
}

inline juce::String argb (juce::Colour c) { return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8); }

/** Compares with tests/golden/gui/<name>.png and reports the message on failure. */
#define EXPECT_MATCHES_GOLDEN(image, name)                                                                                       \
    do                                                                                                                           \
    {                                                                                                                            \
        const auto goldenResult = testing_support::compareWithGolden ((image), juce::String ("gui/") + (name));                  \
        EXPECT_TRUE (goldenResult.passed) << goldenResult.message;                                                               \
    } while (false)
} // namespace lnf_testing
