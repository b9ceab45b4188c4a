#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    The red badge over the notifications bell showing the number of unread
    notifications; it draws nothing while that number is 0 or less. The
    window writes `count` and repaints. Clicks pass through to the bell.
*/
class KorvexTopNotificationAmount : public juce::Component
{
public:
    KorvexTopNotificationAmount();

    void paint (juce::Graphics& g) override;

    juce::int32 cornerSize = 1;
    juce::int32 count = 0;
    juce::Colour badgeColour{0xffe74f47};
    juce::Colour textColour = juce::Colours::white.darker (0.05f);
};
} // namespace korvex
