/*
 * Draws a text bubble that its owner fades in and that a click fades out again. The constructor
 * works out where the body and the arrow go from the size fields' start values, and paint uses
 * them only when speechShape is set. Otherwise paint draws a plain rounded box filling the
 * component.
 */
#include "gui/KorvexBubble.h"

namespace korvex
{
KorvexBubble::KorvexBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);

    // bodyArea and arrowTip are worked out once, here, from the fields' start values. Changing
    // arrowSide or the sizes later does not move them, though the owner can assign both directly.
    // Any side other than 1 or 2 leaves them at their defaults.
    if (arrowSide == 1)
    {
        bodyArea = {0.5f, 0.5f + arrowSize, bubbleWidth, bubbleHeight};
        arrowTip = {arrowPosition, 0.0f};
    }
    else if (arrowSide == 2)
    {
        bodyArea = {0.5f, 0.5f, bubbleWidth, bubbleHeight};
        arrowTip = {arrowPosition, static_cast<float> (getHeight()) - arrowSize};
    }
}

void KorvexBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void KorvexBubble::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;

    font = newFont;
    repaint();
}

void KorvexBubble::mouseDown (const juce::MouseEvent&)
{
    // A click on a bubble that has already faded out, or was never shown, must not start another
    // fade or send a message.
    if (getAlpha() <= 0.0f)
        return;

    animator.fadeOut (this, 300);
    sendChangeMessage();
}

void KorvexBubble::paint (juce::Graphics& g)
{
    const auto background = getLookAndFeel().findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = getLookAndFeel().findColour (juce::BubbleComponent::outlineColourId);
    const auto textColour = findColour (juce::TooltipWindow::textColourId, true);

    if (!speechShape)
    {
        // Inset by half a pixel so the one-pixel outline falls on pixel centres and stays sharp.
        const juce::Rectangle<float> box (0.5f, 0.5f, static_cast<float> (getWidth()) - 1.0f,
                                          static_cast<float> (getHeight()) - 1.0f);
        g.setColour (background);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);

        g.setFont (font);
        g.setColour (textColour);
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    juce::Path shape;
    // Body and arrow become one path, so fill and outline run without a seam. The whole component
    // is the limit the arrow may reach.
    shape.addBubble (bodyArea, getLocalBounds().toFloat(), arrowTip, 4.0f, 5.0f);

    g.setColour (background);
    g.fillPath (shape);
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setFont (font);
    g.setColour (textColour);
    // The text is fitted into the body alone, on one line, so it never runs into the arrow.
    g.drawFittedText (text, bodyArea.toNearestInt(), juce::Justification::centred, 1);
}
} // namespace korvex
