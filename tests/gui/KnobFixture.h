#pragma once

#include "gui/KorvexKnob.h"
#include "gui/KorvexKnobBubbles.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace gui_testing
{
/**
    A knob built as the plug-in window builds each of its knobs: a percent
    parameter (default 25 %), the 129-frame filmstrip, top-left (100, 150),
    value bubble 125 pixels higher, image scale 2, value editor 58 wide. The
    test holds the modifier keys, and records the slider and action messages.
*/
class KnobFixture : public ::testing::Test
{
protected:
    static constexpr int knobX = 100, knobY = 150;

    void SetUp() override
    {
        window.addAndMakeVisible (knob);
        build (knob, &drive);
    }

    void build (korvex::KorvexKnob& k, juce::AudioProcessorParameter* parameter)
    {
        k.setup (parameter, knobFilmstrip(), 129, knobX, knobY, juce::Slider::RotaryHorizontalVerticalDrag);
        k.setValueDisplayMode (korvex::KorvexKnob::bubbleDisplay, &window);
        k.addListeners (&sliderCalls, &actions);
        k.setPopupPlacement (2);
        k.setBubbleAlpha (0.95f);
        k.setBubbleOffset (0, -125);
        k.setFrames (2);
        k.setEditValueWidth (58);
        k.setLeftHandedMouse (false);
        k.setModifierSource (held.source());
    }

    /** Presses with the given buttons and keys held, as the knob reads them. */
    void press (juce::Point<float> position, int flags = leftButton)
    {
        held.mods = juce::ModifierKeys (flags);
        mouse.press (position, flags);
    }

    void drag (juce::Point<float> position, int flags = leftButton)
    {
        held.mods = juce::ModifierKeys (flags);
        mouse.drag (position, flags);
    }

    void release (juce::Point<float> position)
    {
        held.mods = {};
        mouse.release (position);
    }

    /** Messages are asynchronous: waits until n have arrived (or a little longer when n is 0). */
    void waitForActions (int n)
    {
        if (n == 0)
            pumpMessages (60);
        else
            pumpUntil ([&] { return actions.messages.size() >= n; });
    }

    // Listeners first: a knob destroyed in the middle of a drag still reports its end.
    ParameterHost host;
    korvex::KorvexParameterFloat& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.25f);
    SliderRecorder sliderCalls;
    ActionRecorder actions;
    HeldModifiers held;
    TestWindow window;
    korvex::KorvexKnob knob;
    MouseDriver mouse{knob};
};
} // namespace gui_testing
