/*
 * Paints a translucent, always-on-top cover with a large caption, a cycling row of dots and a
 * dashed border inset 7 pixels. timerCallback advances the dots and repaints.
 */
#include "gui/LoadingOverlay.h"

namespace korvex
{
LoadingOverlay::LoadingOverlay() { setAlwaysOnTop (true); }

// Both areas are 50 high and centred vertically: at 800 by 600, the caption gets {0, 275, 450, 50}
// and the dots {450, 275, 400, 50}.
juce::Rectangle<int> LoadingOverlay::getCaptionArea (int width, int height) { return {0, height / 2 - 25, width / 2 + 50, 50}; }

juce::Rectangle<int> LoadingOverlay::getDotsArea (int width, int height)
{
    return {width / 2 + 50, height / 2 - 25, width / 2, 50};
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (juce::Colour (0xffd2d2d2).darker (0.04f).withAlpha (0.55f));

    // The plain typeface of the installed look-and-feel, so the caption matches the rest of the window.
    const auto typeface = getLookAndFeel().getTypefaceForFont (juce::Font());
    g.setFont (typeface != nullptr ? juce::Font (typeface).withHeight (50.0f) : juce::Font (50.0f));
    g.setColour (juce::Colour (0xff202020).brighter (0.15f));
    g.drawText (caption, getCaptionArea (w, h), juce::Justification::topRight, true);
    g.drawText (dots, getDotsArea (w, h), juce::Justification::topLeft, true);

    // Dashes of 12 pixels with gaps of 12, 5 pixels thick, each side drawn corner to corner
    // clockwise.
    const float dashes[] = {12.0f, 12.0f};
    const auto right = static_cast<float> (w - 7);
    const auto bottom = static_cast<float> (h - 7);
    for (const auto& line : {juce::Line<float> (7.0f, 7.0f, right, 7.0f), juce::Line<float> (right, 7.0f, right, bottom),
                             juce::Line<float> (right, bottom, 7.0f, bottom), juce::Line<float> (7.0f, bottom, 7.0f, 7.0f)})
        g.drawDashedLine (line, dashes, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    dots += ".";
    // The dots run empty, one, two, three; adding a fourth clears them.
    if (dots.length() > 3)
        dots.clear();

    repaint();
}
} // namespace korvex
