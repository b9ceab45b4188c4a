// The knob's value bubble, value editor and popup display: where they appear,
// how they fade, and what a typed value does to the parameter and the host.

#include "gui/KorvexLookAndFeel.h"
#include "tests/gui/KnobFixture.h"

#include <cmath>

using namespace gui_testing;

namespace
{
// The middle of the knob's 90 by 90 picture area.
const juce::Point<float> centre{45.0f, 45.0f};

/** The knob fixture with its window on screen, so fades animate as they do in a host. */
class ShownKnobFixture : public KnobFixture
{
protected:
    // Puts the window on the desktop and waits until it is showing, so fades run as they would in
    // a host.
    void SetUp() override
    {
        KnobFixture::SetUp();
        window.addToDesktop (0);
        window.setVisible (true);
        pumpUntil ([&] { return window.isShowing(); });
    }

    // Takes the window off the desktop again, so each test starts from the same point.
    void TearDown() override { window.removeFromDesktop(); }

    /** Types into the value editor key by key, as the keyboard would, and presses a key at the end. */
    void type (const juce::String& text, int finalKey)
    {
        // Select-all and Backspace clear the field first. Each character is then sent as its own
        // key press carrying that text character.
        auto& editor = knob.getEditValueBubble().getEditor();
        editor.selectAll();
        editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, 0, c));
        editor.keyPressed (juce::KeyPress (finalKey));
        pumpMessages (30); // the editor reports Return and Escape asynchronously
    }
};

juce::Rectangle<int> expectedBubbleBounds (korvex::KorvexKnob& knob, const juce::String& text)
{
    // Centred over the knob, its top 5 pixels below the knob's bottom plus the offset.
    const auto font = knob.getLookAndFeel().getSliderPopupFont (knob);
    // For a text 30 pixels wide on a 90-wide knob, the bubble is 51 wide and starts (90 - 50) / 2
    // = 20 pixels right of the knob. Text wider than 70 makes the offset negative, so the bubble
    // overhangs both sides evenly.
    const int textWidth = font.getStringWidth (text);
    const auto k = knob.getBounds();
    // The top works out to the knob's bottom minus 120. The height is the font height times 1.6,
    // truncated, plus 3.
    return {k.getX() + (k.getWidth() - (textWidth + 20)) / 2, -125 + k.getBottom() + 5, textWidth + 21,
            (int) (font.getHeight() * 1.6f) + 3};
}
} // namespace

//==============================================================================
TEST_F (KnobFixture, PressShowsTheValueBubbleAboveTheKnob)
{
    press (centre);
    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &window);
    EXPECT_TRUE (bubble->isVisible());
    // The bubble shows the parameter's text at the knob's starting 25%. It fades toward an alpha
    // of 0.95.
    EXPECT_EQ (bubble->getText(), "25%");
    EXPECT_EQ (bubble->getBounds(), expectedBubbleBounds (knob, "25%"));
    EXPECT_FLOAT_EQ (bubble->getTargetAlpha(), 0.95f);

    bool clicksHere = true, clicksOnChildren = true;
    // The bubble takes no clicks, for itself or its children, so it cannot block the mouse under
    // it.
    bubble->getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    EXPECT_FALSE (clicksHere || clicksOnChildren);

    // 25 pixels to the right raise the value by 10 points, 0.4 per pixel, from 25% to 35%.
    drag (centre + juce::Point<float> (25.0f, 0.0f));
    EXPECT_EQ (bubble->getText(), "35%");
    release (centre);
    // The release starts a 500 ms timer before the bubble fades out.
    EXPECT_TRUE (bubble->isTimerRunning());
    EXPECT_EQ (bubble->getTimerInterval(), 500);
}

TEST_F (KnobFixture, BubbleWiderThanTheKnobStaysCentredOnIt)
{
    // With the name in the text, the bubble grows wider than the 90-pixel knob. It still stays
    // centred on the knob within a pixel.
    knob.setShowNameInValueText (true);
    drive.setValueNotifyingHost (1.0f);
    knob.updateFromParameter();
    knob.showValueBubble (false);

    const auto& bubble = *knob.findValueBubble();
    EXPECT_EQ (bubble.getText(), "Drive: 100%");
    EXPECT_EQ (bubble.getBounds(), expectedBubbleBounds (knob, "Drive: 100%"));
    EXPECT_NEAR (bubble.getBounds().getCentreX(), knob.getBounds().getCentreX(), 1);
}

TEST_F (ShownKnobFixture, BubbleFadesInAndOutAndComesBackAtOnceWhenPressedAgain)
{
    press (centre);
    auto& bubble = *knob.findValueBubble();
    // Waits for the fade-in to approach its 0.95 target before releasing.
    ASSERT_TRUE (pumpUntil ([&] { return bubble.getAlpha() > 0.94f; }));
    release (centre);

    // 500 ms after the release it fades out and ends hidden at alpha 0.
    ASSERT_TRUE (pumpUntil ([&] { return !bubble.isVisible(); }));
    pumpMessages (50);
    // The second press comes 50 ms after the bubble hid. It makes the bubble visible at once and
    // restarts the fade-in from near zero instead of continuing an old alpha.
    press (centre); // while the fade-out may still run
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_LT (bubble.getAlpha(), 0.5f); // a fresh fade-in from 0
    EXPECT_TRUE (pumpUntil ([&] { return bubble.getAlpha() > 0.94f; }));
    release (centre);
    EXPECT_TRUE (pumpUntil ([&] { return !bubble.isVisible() && bubble.getAlpha() == 0.0f; }));
}

TEST_F (KnobFixture, BubbleHiddenOffScreenCanShowAgain)
{
    // Off screen nothing animates; the bubble must still come back on the next press.
    press (centre);
    release (centre);
    auto& bubble = *knob.findValueBubble();
    // The alpha is set as though the fade-in had finished, and the timer is fired by hand. Off
    // screen, the bubble must hide without any animation.
    bubble.setAlpha (0.95f);
    bubble.timerCallback();
    EXPECT_FALSE (bubble.isVisible());

    press (centre);
    EXPECT_TRUE (bubble.isVisible());
}

//==============================================================================
TEST_F (KnobFixture, ValueEditorOpensCentredOverTheKnobWithTheParameterText)
{
    // A width of 0 or -1 falls back to the knob's 90. The editor is centred at knobX - (width -
    // 90) / 2: 58 gives knobX + 16 and 120 gives knobX - 15. It always sits 30 above the knob and
    // is 28 high.
    const struct
    {
        int editorWidth;
        int expectedWidth;
    } cases[] = {{58, 58}, {0, 90}, {-1, 90}, {120, 120}};

    for (const auto& c : cases)
    {
        knob.setEditValueWidth (c.editorWidth);
        knob.showEditValue();
        const auto& bubble = *knob.findEditValueBubble();
        EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (knobX - (c.expectedWidth - 90) / 2, knobY - 30, c.expectedWidth, 28))
            << "width " << c.editorWidth;
        EXPECT_EQ (knob.findEditValueBubble()->getParentComponent(), &window);
    }

    auto& editor = knob.getEditValueBubble().getEditor();
    EXPECT_EQ (editor.getText(), "25%");
    // The editor opens with the parameter's text, with all three characters selected so typing
    // replaces them.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 3)); // all selected
}

TEST_F (ShownKnobFixture, TypedValueReachesTheHostInsideOneGesture)
{
    HostRecorder hostEvents (host);
    knob.showEditValue();
    // Opening the editor gives its text field the keyboard focus.
    EXPECT_TRUE (knob.getEditValueBubble().getEditor().hasKeyboardFocus (false));

    type ("40", juce::KeyPress::returnKey);
    // Return sends the typed value to the host as begin, value, end. The middle event carries 0.4.
    EXPECT_EQ (hostEvents.pattern(), "BVE");
    ASSERT_EQ (hostEvents.events.size(), 3u);
    EXPECT_NEAR (hostEvents.events[1].value, 0.4f, 1e-6f);
    EXPECT_NEAR (drive.getValue(), 0.4f, 1e-6f);

    // The field shows the parameter's own text, all selected, and stays open.
    auto& editor = knob.getEditValueBubble().getEditor();
    // After the change the field shows the parameter's own text for the new value, all selected,
    // and stays open.
    EXPECT_EQ (editor.getText(), "40%");
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_TRUE (knob.findEditValueBubble()->isVisible());

    // The knob's picture follows at the window's next refresh.
    knob.updateFromParameter();
    // 129 frames give 128 steps, so 0.4 maps to floor(51.2) = 51. The small addition keeps float
    // rounding just under a whole number from dropping a frame.
    EXPECT_EQ (knob.getFrameIndex(), (int) std::floor (128 * 0.4 + 1e-6));
}

TEST_F (ShownKnobFixture, TypedTextIsReadByTheParametersOwnParser)
{
    // A gain parameter from 0 to 4: unity at the centre, linear above it, and
    // "-inf" for silence. Expected positions follow the gain curve.
    auto& gain = host.addFloat ("Output", korvex::UnitType::gain, 0.5f, 0.0f, 4.0f);
    auto& pan = host.addFloat ("Pan", korvex::UnitType::pan, 0.25f);
    // Converts decibels to amplitude v. Up to unity the position is half of sqrt(v). Above unity
    // it rises linearly from 0.5 at v = 1 to 1.0 at v = 4. So 6 dB gives about 0.666 and -6 dB
    // about 0.354.
    const auto gainPosition = [] (double decibels)
    {
        const double v = std::pow (10.0, 0.05 * decibels);
        return v <= 1.0 ? 0.5 * std::sqrt (v) : 0.5 / 3.0 * (v - 1.0) + 0.5;
    };

    const struct
    {
        juce::AudioProcessorParameter* parameter;
        const char* typed;
        bool changes;
        // Rows marked as changing nothing must leave the value untouched and send no host events.
        // Padding spaces and "%" alone are handled as shown.
        double expected;
    } cases[] = {
        {&drive, "40", true, 0.40},
        {&drive, " 75 % ", true, 0.75},
        {&drive, "abc", false, 0.0},
        {&drive, "", false, 0.0},
        {&drive, "%", false, 0.0},
        {&gain, "6", true, gainPosition (6.0)},
        {&gain, "-6 dB", true, gainPosition (-6.0)},
        {&gain, "-inf", true, 0.0},
        {&gain, "loud", false, 0.0},
        {&pan, "Center", true, 0.5},
        {&pan, "20 L", true, 0.4},
        {&pan, "left", false, 0.0},
    };

    for (const auto& c : cases)
    {
        // Rebinds the knob to this row's parameter before opening the editor.
        build (knob, c.parameter);
        const float before = c.parameter->getValue();
        HostRecorder hostEvents (host);
        knob.showEditValue();
        type (c.typed, juce::KeyPress::returnKey);

        if (c.changes)
        {
            EXPECT_NEAR (c.parameter->getValue(), c.expected, 1e-5) << c.typed;
            EXPECT_EQ (hostEvents.pattern(), "BVE") << c.typed;
        }
        else
        {
            EXPECT_EQ (c.parameter->getValue(), before) << c.typed;
            EXPECT_EQ (hostEvents.pattern(), "") << "'" << c.typed << "'";
        }
        // Whether or not the value changed, the field ends up showing the parameter's own text for
        // its current value.
        EXPECT_EQ (knob.getEditValueBubble().getEditor().getText(), c.parameter->getText (c.parameter->getValue(), 12))
            << c.typed;
    }
}

TEST_F (ShownKnobFixture, EscapeClosesTheEditorWithoutChangingAnything)
{
    HostRecorder hostEvents (host);
    knob.showEditValue();
    auto& bubble = *knob.findEditValueBubble();
    // Waits for the editor to fade in, so the later hide is a real fade-out.
    ASSERT_TRUE (pumpUntil ([&] { return bubble.getAlpha() > 0.94f; }));

    // Escape starts a 250 ms hide. The parameter stays at 0.25 and the host hears nothing.
    type ("80", juce::KeyPress::escapeKey);
    EXPECT_TRUE (bubble.isTimerRunning());
    EXPECT_EQ (bubble.getTimerInterval(), 250);
    EXPECT_TRUE (pumpUntil ([&] { return !bubble.isVisible(); }));
    EXPECT_FLOAT_EQ (drive.getValue(), 0.25f);
    EXPECT_EQ (hostEvents.pattern(), "");
}

TEST_F (ShownKnobFixture, EditorClosesOnFocusLossAndOnTheWindowsClick)
{
    knob.showEditValue();
    auto& bubble = *knob.findEditValueBubble();
    // Losing focus schedules the hide 500 ms later.
    bubble.textEditorFocusLost (bubble.getEditor());
    EXPECT_EQ (bubble.getTimerInterval(), 500);

    // Closing from the window cuts the pending hide down to 100 ms.
    knob.closeEditValue();
    EXPECT_EQ (bubble.getTimerInterval(), 100);
    EXPECT_TRUE (pumpUntil ([&] { return !bubble.isVisible(); }));
}

TEST_F (ShownKnobFixture, DraggingFadesAnOpenEditorOut)
{
    knob.showEditValue();
    auto& bubble = *knob.findEditValueBubble();
    ASSERT_TRUE (pumpUntil ([&] { return bubble.getAlpha() > 0.94f; }));

    // A drag on the knob hides the open editor at once and leaves no timer running.
    press (centre);
    drag (centre + juce::Point<float> (10.0f, 0.0f));
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_FALSE (bubble.isTimerRunning());
    release (centre);
}

//==============================================================================
TEST_F (KnobFixture, PopupDisplayShowsTheValueNextToTheKnob)
{
    // Popup mode with the window as the display's parent.
    knob.setValueDisplayMode (korvex::KorvexKnob::popupDisplayMode, &window);
    press (centre);
    auto* display = knob.findPopupDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getParentComponent(), &window);
    EXPECT_TRUE (display->isVisible());
    EXPECT_EQ (display->getText(), "25%");

    int w = 0, h = 0;
    // Its content is 18 wider than the text and exactly 1.6 font heights high, truncated. That is
    // without the bubble's extra 21 and 3.
    display->getContentSize (w, h);
    const auto font = knob.getLookAndFeel().getSliderPopupFont (knob);
    EXPECT_EQ (w, font.getStringWidth ("25%") + 18);
    EXPECT_EQ (h, (int) (font.getHeight() * 1.6f));
    // Placed below the knob (placement 2), clear of it.
    EXPECT_GE (display->getY(), knob.getBottom());

    // A 50-pixel drag adds 20 points, the same 0.4 per pixel as the bubble.
    drag (centre + juce::Point<float> (50.0f, 0.0f));
    EXPECT_EQ (display->getText(), "45%");
    release (centre);
    EXPECT_EQ (display->getTimerInterval(), 500);

    // Firing the timer by hand stands for the 500 ms running out. The knob then no longer holds
    // the display.
    display->timerCallback(); // its time is up: the knob lets it go
    EXPECT_EQ (knob.findPopupDisplay(), nullptr);
}

TEST (KorvexKnobBubbles, WithoutABubbleParentNothingAppears)
{
    ParameterHost host;
    auto& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.5f);
    korvex::KorvexKnob knob;
    // Created with no window and no bubble parent.
    knob.setup (&drive, knobFilmstrip(), 129, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setValueDisplayMode (korvex::KorvexKnob::bubbleDisplay, nullptr);
    knob.showValueBubble (false);
    knob.showEditValue();
    // Both bubbles are still created, but without a parent, so nothing shows.
    EXPECT_EQ (knob.findValueBubble()->getParentComponent(), nullptr);
    EXPECT_EQ (knob.findEditValueBubble()->getParentComponent(), nullptr);
    EXPECT_FALSE (knob.findValueBubble()->isShowing());
}

TEST (KorvexKnobBubbles, TextNamesAValueOnlyWhenTheParameterCanReadIt)
{
    ParameterHost host;
    auto& width = host.addFloat ("Width", korvex::UnitType::stereoWidth, 0.5f);
    auto& offset = host.addFloat ("Offset", korvex::UnitType::offset, 0.5f);
    // The check holds only when the parameter's own parser reads the text back as a value. For
    // example, "wide" fails because its parser reads it as 0 instead.
    const struct
    {
        juce::AudioProcessorParameter& parameter;
        const char* text;
        bool names;
    } cases[] = {
        {width, "mono", true},  // its own text for 0
        {width, "wide", false}, // shown for 1, but its parser reads it as 0
        {width, ".5", true},    {width, "-3", true}, {width, "+", false}, {offset, "off", true}, {offset, "on", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (korvex::textNamesParameterValue (c.parameter, c.text), c.names) << c.text;
}

//==============================================================================
TEST_F (KnobFixture, WithTheProductLookTheBubbleIs25HighAnd30AboveTheKnob)
{
    // With this look and feel, the bubble is 25 high and its top is 30 above the knob. It is
    // centred at knobX + 45. The editor is 58 wide at knobX + 16.
    korvex::KorvexLookAndFeel look;
    window.setLookAndFeel (&look);

    knob.showValueBubble (false);
    const auto bubble = knob.findValueBubble()->getBounds();
    EXPECT_EQ (bubble.getHeight(), 25);
    EXPECT_EQ (bubble.getY(), knobY - 30);
    EXPECT_NEAR (bubble.getCentreX(), knobX + 45, 1);

    knob.showEditValue();
    EXPECT_EQ (knob.findEditValueBubble()->getBounds(), juce::Rectangle<int> (knobX + 16, knobY - 30, 58, 28));

    // The bubbles are dropped and the window's look and feel is reset before the local look and
    // feel is destroyed at the end of the test.
    knob.deleteBubbles();
    window.setLookAndFeel (nullptr);
}

TEST_F (KnobFixture, WithTheProductLookTheMenuOpensInsideTheWindow)
{
    korvex::KorvexLookAndFeel look;
    window.setLookAndFeel (&look);
    const int childrenBefore = window.getNumChildComponents();

    // A right press with this look and feel opens the menu as one more child of the window.
    press (centre, rightButton);
    EXPECT_EQ (window.getNumChildComponents(), childrenBefore + 1); // the menu
    EXPECT_TRUE (closeOpenMenus());

    window.setLookAndFeel (nullptr);
}
