#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    The translucent cover with a caption and running dots that the window
    shows while the GUI images are rendered again. The window makes it
    visible and starts its timer (350 ms) when a render starts, and stops the
    timer and hides it when the render is done; the dots carry on from where
    they were at the next showing.
*/
class LoadingOverlay : public juce::Component, public juce::Timer
{
public:
    LoadingOverlay();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The one word shown while a render runs. */
    static constexpr const char* caption = "Loading";

    /** Where the caption (right-aligned) and the dots (left-aligned) are drawn: they meet at w/2 + 50. */
    static juce::Rectangle<int> getCaptionArea (int width, int height);
    static juce::Rectangle<int> getDotsArea (int width, int height);

    juce::String dots;
};
} // namespace korvex
