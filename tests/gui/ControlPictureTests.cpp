// Every control of the kit drawn with the product's look-and-feel, at one and
// two device pixels per logical pixel, against committed reference pictures
// (tests/golden/gui/). A failing comparison writes the drawing beside its
// reference.

#include "gui/KorvexButton.h"
#include "gui/KorvexCircularButton.h"
#include "gui/KorvexKnob.h"
#include "gui/KorvexKnobBubbles.h"
#include "gui/KorvexLookAndFeel.h"
#include "gui/KorvexSwitch.h"
#include "resources/EmbeddedResources.h"
#include "support/GoldenImage.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace gui_testing;

namespace
{
/** A flat panel that holds the controls under test, with their bubbles and padlocks. */
class Stage : public juce::Component
{
public:
    // Fills every pixel with one opaque grey before the controls paint, so a snapshot has no
    // transparent areas and its background does not depend on the look-and-feel.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2e3033)); }
};

// Each test sizes the stage, adds its controls and calls expectPictures once; gtest builds a fresh
// fixture for every test, so knobs and buttons always start empty.
class ControlPictures : public ::testing::Test
{
protected:
    void SetUp() override { stage.setLookAndFeel (&lookAndFeel); }
    void TearDown() override
    {
        // The controls go first, while the stage still has its look-and-feel and the parameters
        // still exist; the stage is then detached so no component still points at lookAndFeel when
        // the members are destroyed.
        knobs.clear();
        buttons.clear();
        stage.setLookAndFeel (nullptr);
    }

    // Uses EXPECT rather than ASSERT, so a mismatch at 1x still lets the 2x picture be drawn and
    // compared, and each failing scale writes its own drawing.
    void expectPictures (const juce::String& name)
    {
        for (const float scale : {1.0f, 2.0f})
        {
            const auto picture = testing_support::snapshot (stage, scale);
            // For name "knob_values" the references are "gui/knob_values_1x" and
            // "gui/knob_values_2x"; the last two arguments go to compareWithGolden as they are.
            const auto result =
                testing_support::compareWithGolden (picture, "gui/" + name + (scale == 1.0f ? "_1x" : "_2x"), 2, 0);
            EXPECT_TRUE (result.passed) << result.message;
        }
    }

    /** A knob built as the window builds its knobs, at (x, y) on the stage. */
    korvex::KorvexKnob& addKnob (juce::AudioProcessorParameter* parameter, int x, int y, bool bipolar = false)
    {
        // The vector owns the knob through a unique_ptr, so the returned reference stays valid
        // when later knobs make the vector grow; the stage only shows the knob.
        auto& knob = *knobs.emplace_back (std::make_unique<korvex::KorvexKnob>());
        stage.addAndMakeVisible (knob);
        // The bipolar flag only picks the filmstrip; every other setting below is the same for
        // both kinds of knob.
        knob.setup (parameter, bipolar ? bipolarKnobFilmstrip() : knobFilmstrip(), 129, x, y,
                    juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setValueDisplayMode (korvex::KorvexKnob::bubbleDisplay, &stage);
        knob.setPopupPlacement (2);
        knob.setBubbleAlpha (0.95f);
        knob.setBubbleOffset (0, -125);
        knob.setFrames (2);
        knob.setEditValueWidth (58);
        return knob;
    }

    // Button must convert to KorvexButton, since ownership moves into buttons; KorvexSwitch and
    // KorvexCircularButton are added this way below.
    template <typename Button>
    Button& addButton()
    {
        auto owned = std::make_unique<Button>();
        // The reference is taken before the move, which hands over ownership without moving the
        // button object itself.
        auto& button = *owned;
        buttons.push_back (std::move (owned));
        stage.addAndMakeVisible (button);
        return button;
    }

    // Cancelling with true puts the bubble straight into the state its animation would end in, so
    // the picture never catches a fade half way.
    static void finishFades (juce::Component& bubble, juce::ComponentAnimator& animator)
    {
        animator.cancelAnimation (&bubble, true);
    }

    korvex::KorvexLookAndFeel lookAndFeel; // outlives every component below
    ParameterHost host;
    // drive, mix and limiter are references into host, so they must stay declared after it,
    // because members initialise in declaration order.
    korvex::KorvexParameterFloat& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.5f);
    korvex::KorvexParameterFloat& mix = host.addFloat ("Mix", korvex::UnitType::percent, 0.5f);
    korvex::KorvexParameterBool& limiter = host.addBool ("Limiter", false);
    Stage stage;
    std::vector<std::unique_ptr<korvex::KorvexKnob>> knobs;
    std::vector<std::unique_ptr<korvex::KorvexButton>> buttons;

    const juce::Image switchOff =
        loadEmbeddedImage (EmbeddedResources::button_2x_off_png, EmbeddedResources::button_2x_off_pngSize);
    const juce::Image switchOn = loadEmbeddedImage (EmbeddedResources::button_2x_on_png, EmbeddedResources::button_2x_on_pngSize);
};
} // namespace

//==============================================================================
TEST_F (ControlPictures, KnobAtItsEndsAndMiddle)
{
    stage.setSize (420, 110);
    const double values[] = {0.0, 0.5, 1.0};
    // Three knobs share the drive parameter, at x = 10, 110 and 210, set without notification to
    // 0.0, 0.5 and 1.0.
    for (int i = 0; i < 3; ++i)
        addKnob (&drive, 10 + 100 * i, 10).setValue (values[i], juce::dontSendNotification);
    addKnob (&mix, 320, 10, true); // the bipolar strip at its centre
    expectPictures ("knob_values");
}

TEST_F (ControlPictures, LockedKnobShowsItsPadlock)
{
    stage.setSize (110, 110);
    addKnob (&drive, 10, 10).setLocked (true);
    expectPictures ("knob_locked");
}

TEST_F (ControlPictures, ValueBubbleAboveTheKnob)
{
    stage.setSize (130, 150);
    auto& knob = addKnob (&drive, 20, 45);
    knob.showValueBubble (false);
    finishFades (*knob.findValueBubble(), knob.findValueBubble()->getAnimator());
    expectPictures ("knob_value_bubble");
}

TEST_F (ControlPictures, ValueEditorAboveTheKnob)
{
    stage.setSize (130, 150);
    auto& knob = addKnob (&drive, 20, 45);
    knob.showEditValue();
    finishFades (*knob.findEditValueBubble(), knob.findEditValueBubble()->getAnimator());
    expectPictures ("knob_value_editor");
}

TEST_F (ControlPictures, PopupDisplayBelowTheKnob)
{
    stage.setSize (130, 160);
    auto& knob = addKnob (&drive, 20, 10);
    // Replaces the bubble mode that addKnob chose, before the popup is shown.
    knob.setValueDisplayMode (korvex::KorvexKnob::popupDisplayMode, &stage);
    knob.showPopupDisplay (false);
    expectPictures ("knob_popup_display");
}

TEST_F (ControlPictures, ValueLabelUnderTheKnob)
{
    stage.setSize (220, 130);
    for (int i = 0; i < 2; ++i)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<korvex::KorvexKnob>());
        stage.addAndMakeVisible (knob);
        // Unlike addKnob, the display mode is chosen before setup. Knob 0, at x = 10, refreshes
        // its value text; knob 1, at x = 120, shows the parameter name.
        knob.setValueDisplayMode (korvex::KorvexKnob::labelDisplay, nullptr);
        knob.setup (&drive, knobFilmstrip(), 129, 10 + 110 * i, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setFrames (2);
        knob.setLabelTextColour (juce::Colour (0xffd2d2d2));
        if (i == 0)
            knob.refreshValueText();
        else
            knob.setLabelShowsName (true);
    }
    expectPictures ("knob_value_label");
}

TEST_F (ControlPictures, VectorKnobStyle)
{
    stage.setSize (420, 100);
    const double values[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<korvex::KorvexKnob>());
        stage.addAndMakeVisible (knob);
        knob.setValueDisplayMode (korvex::KorvexKnob::noDisplay, nullptr);
        // Knobs 0 to 2 use the default style at 0.0, 0.5 and 1.0. Knob 3 uses a style made from
        // its own colour, at 0.7. values[i] is therefore only read for i below 3.
        const auto style = i == 3 ? korvex::KorvexKnob::makeVectorStyle (juce::Colour (0xffd0702a)) : korvex::KorvexKnobStyle();
        knob.setupVector (&drive, 10 + 100 * i, 10, 80, juce::Slider::RotaryHorizontalVerticalDrag, style);
        knob.setValue (i == 3 ? 0.7 : values[i], juce::dontSendNotification);
    }
    // Disables the default-style knob at 0.5, so one picture holds both enabled and disabled
    // drawing.
    knobs[1]->setEnabled (false);
    expectPictures ("knob_vector");
}

//==============================================================================
TEST_F (ControlPictures, SwitchOffOnAndLocked)
{
    stage.setSize (250, 70);
    // Four switches bound to limiter, at x = 10, 70, 130 and 190: off, on, off and locked, on and
    // locked.
    for (int i = 0; i < 4; ++i)
    {
        auto& button = addButton<korvex::KorvexButton>();
        button.setupWithParameter (&limiter, switchOff, switchOn, 10 + 60 * i, 10);
        button.setFrames();
        button.setToggleState (i % 2 == 1, juce::dontSendNotification);
        button.setLocked (i >= 2);
    }
    expectPictures ("switch_buttons");
}

TEST_F (ControlPictures, ActionButtonNormalAndPressed)
{
    stage.setSize (90, 45);
    const auto normal = loadEmbeddedImage (EmbeddedResources::save_off_2x_png, EmbeddedResources::save_off_2x_pngSize);
    const auto pressed = loadEmbeddedImage (EmbeddedResources::save_on_2x_png, EmbeddedResources::save_on_2x_pngSize);
    // The button at x = 10 stays untoggled and the one at x = 50 is toggled on, showing both
    // images.
    for (int i = 0; i < 2; ++i)
    {
        auto& button = addButton<korvex::KorvexButton>();
        button.setup (normal, pressed, 10 + 40 * i, 10, nullptr);
        button.setFrames();
        button.setToggleState (i == 1, juce::dontSendNotification);
    }
    expectPictures ("action_button");
}

TEST_F (ControlPictures, SelfDrawnSwitch)
{
    stage.setSize (280, 62);
    // Switch 0 has no parameter and is disabled below, since buttons starts empty and buttons[0]
    // is this switch. Switch 1 has no parameter and is on. Switch 2 is bound to limiter, off and
    // locked.
    for (int i = 0; i < 3; ++i)
    {
        auto& sw = addButton<korvex::KorvexSwitch>();
        sw.setupWithParameter (i == 2 ? &limiter : nullptr, 10 + 90 * i, 10);
        sw.setToggleState (i == 1, juce::dontSendNotification);
        if (i == 2)
            sw.setLocked (true);
    }
    buttons[0]->setEnabled (false);
    expectPictures ("self_drawn_switch");
}

TEST_F (ControlPictures, RoundButtonsWithEachGlyph)
{
    stage.setSize (310, 110);
    // Twelve buttons: glyphs 0 to 5 across at x = 10 to 260, an untoggled row at y = 10 and a
    // toggled row at y = 60, inside the 310 by 110 stage.
    for (int row = 0; row < 2; ++row)
        for (int glyph = 0; glyph <= 5; ++glyph)
        {
            auto& button = addButton<korvex::KorvexCircularButton>();
            button.setup (10 + 50 * glyph, 10 + 50 * row, glyph, nullptr, 41);
            button.setToggleState (row == 1, juce::dontSendNotification);
        }
    expectPictures ("round_buttons");
}
