#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    A text bubble that its owner fades in with `animator`; a click on it
    while it shows fades it out over 300 ms and sends one change message.
    It starts hidden at alpha 0, and clicks at alpha 0 do nothing.

    Drawn as a plain rounded box, or, with `speechShape`, as a speech bubble
    whose arrow points from `bodyArea` to `arrowTip` (both set at
    construction from `arrowSide`: 1 above the body, 2 below it).
*/
class KorvexBubble : public juce::Component, public juce::ChangeBroadcaster
{
public:
    KorvexBubble();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** A font equal to the current one changes nothing. */
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

    bool speechShape = false;
    juce::int32 arrowSide = 2;
    float bubbleWidth = 100.0f;
    float bubbleHeight = 20.0f;
    float arrowSize = 10.0f;
    float arrowPosition = 12.5f;
    juce::Rectangle<float> bodyArea;
    juce::Point<float> arrowTip;

    juce::ComponentAnimator animator;

private:
    juce::Font font;
    juce::String text;
};
} // namespace korvex
