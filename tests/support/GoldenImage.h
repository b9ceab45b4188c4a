#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/**
    Compares a drawing with a committed reference picture.

    References live in tests/golden/<name>.png. When a comparison fails, the
    drawing is written beside the reference as <name>.actual.png, so a person
    can look at both. With QUORVELIN_UPDATE_GOLDENS=1 in the environment the
    reference is (re)written instead and the comparison passes; commit it only
    after looking at it.

    Two pixels match when every channel (alpha included) differs by at most
    `channelTolerance`; the comparison passes when at most `maxMismatchedPixels`
    pixels do not match and the sizes are equal.
*/
struct GoldenResult
{
    bool passed = false;
    juce::String message; // why it failed, with the file written for inspection
};

GoldenResult compareWithGolden (const juce::Image& actual, const juce::String& name, int channelTolerance = 2,
                                int maxMismatchedPixels = 0);

/** The folder of the committed references (tests/golden in the source tree). */
juce::File goldenFolder();

/** Draws a component and its children into an ARGB image at the given scale, without a window. */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);
} // namespace testing_support
