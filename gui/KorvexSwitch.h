#pragma once

#include "gui/KorvexButton.h"

namespace korvex
{
/** A sliding toggle switch drawn by code: a rounded track with a round thumb at its left (off) or right (on) end. */
class KorvexSwitch : public KorvexButton
{
public:
    KorvexSwitch();

    /** A switch bound to a two-state parameter (may be null); sizes are picture pixels, at least 12. */
    void setupWithParameter (juce::AudioProcessorParameter* parameterToUse, int x, int y, int width = 76, int height = 42);
    void setup (int x, int y, juce::Button::Listener* listener, int width = 76, int height = 42);
    void setSwitchSize (int width, int height, bool relayoutNow);
    void setColours (juce::Colour off, juce::Colour on, juce::Colour track);
    void setOffThumbColour (juce::Colour colour);
    void setOnThumbColour (juce::Colour colour);
    void setTrackColour (juce::Colour colour);
    void setTrackInnerColour (juce::Colour colour);

    int getSwitchWidth() const noexcept { return switchWidth; }
    int getSwitchHeight() const noexcept { return switchHeight; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void storeSize (int width, int height);
    juce::Image makeBlankPicture() const;

    int switchWidth = 76, switchHeight = 42;
    juce::Colour offThumbColour{0xffc7bcab};
    juce::Colour onThumbColour{0xff8f9f6e};
    juce::Colour trackColour{0xff181914};
    juce::Colour trackInnerColour{0xff050505};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexSwitch)
};
} // namespace korvex
