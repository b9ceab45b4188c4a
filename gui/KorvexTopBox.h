#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    The raised rounded box drawn behind groups of top-bar controls: a filled
    body, a black outline and, one pixel below the outline's bottom edge, a
    slightly lighter edge. It lets every click through to what lies under it.
*/
class KorvexTopBox : public juce::Component
{
public:
    KorvexTopBox();

    void paint (juce::Graphics& g) override;

    juce::int32 cornerSize = 3;
    juce::Colour fillColour{0xff1f2020};
    juce::Colour outlineColour{0xff000000};
    juce::Colour edgeColour = juce::Colour (0xff232526).darker (0.1f);
};

/** The same box, drawn through an image of itself and with an animator for its owner's use. */
class RoundedBox : public KorvexTopBox
{
public:
    RoundedBox();

    juce::ComponentAnimator animator;
};
} // namespace korvex
