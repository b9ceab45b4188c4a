/*
 * Paints a rounded box. The body and outline are h-3 high and the edge h-2 high, so the edge,
 * drawn under the outline, shows one pixel below it. Clicks pass through; RoundedBox draws through
 * a cached image of itself.
 */
#include "gui/KorvexTopBox.h"

namespace korvex
{
KorvexTopBox::KorvexTopBox() { setInterceptsMouseClicks (false, false); }

void KorvexTopBox::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto corner = static_cast<float> (cornerSize);

    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner);

    g.setColour (edgeColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);

    g.setColour (outlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner, 1.0f);
}

RoundedBox::RoundedBox() { setBufferedToImage (true); }
} // namespace korvex
