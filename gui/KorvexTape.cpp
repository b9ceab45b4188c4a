/*
 * Shows a strip of text that sizes itself from its own height. fitToText picks a font height from
 * the current height, then sets the bounds to the text's width and that font height plus the
 * margins. A resizer child covers the whole strip; resized keeps it there and fits the strip
 * again.
 */
#include "gui/KorvexTape.h"

namespace korvex
{
KorvexTape::KorvexTape()
{
    text = "This is a test";
    resizer = std::make_unique<juce::ResizableBorderComponent> (this, nullptr);
    addAndMakeVisible (*resizer);
    fitToText();
}

KorvexTape::~KorvexTape() = default;

void KorvexTape::fitToText()
{
    // From zero height, the font is 10 and the strip 30 high; 30 less both margins gives 10 again.
    const int fontHeight = juce::jlimit (10, 50, getHeight() - 2 * margin);
    font.setHeight (static_cast<float> (fontHeight));

    const int textWidth = font.getStringWidth (text);
    textArea = juce::Rectangle<int> (margin, margin, textWidth, fontHeight).toFloat();

    // Settles at once: the new height gives the same font height again.
    setBounds (getX(), getY(), textWidth + 2 * margin, fontHeight + 2 * margin);
    repaint();
}

bool KorvexTape::isInInnerArea (const juce::MouseEvent& e) const
{
    const auto p = e.getPosition(); // the tape's own events: relative to the tape
    // The bounds are inclusive: on a 200-wide strip, x from 10 to 190 counts.
    return p.x >= margin && p.x <= getWidth() - margin && p.y >= margin && p.y <= getHeight() - margin;
}

void KorvexTape::mouseDown (const juce::MouseEvent& e)
{
    if (!isInInnerArea (e))
        return;

    dragger.startDraggingComponent (this, e);
    dragger.startDraggingComponent (resizer.get(), e);
    fitToText();
}

void KorvexTape::mouseDrag (const juce::MouseEvent& e)
{
    if (!isInInnerArea (e))
        return;

    dragger.dragComponent (this, e, nullptr);
    dragger.dragComponent (resizer.get(), e, nullptr);
    fitToText();
}

void KorvexTape::mouseUp (const juce::MouseEvent&) {}

void KorvexTape::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffecdba5));
    g.setFont (font);
    g.setColour (juce::Colour (0xff000000));
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centred, 1);
}

void KorvexTape::resized()
{
    resizer->setBounds (getLocalBounds());
    fitToText();
}
} // namespace korvex
