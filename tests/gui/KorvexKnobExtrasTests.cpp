// What the knob offers beyond the plug-in's own use: the value label under
// the knob, the vector drawing style and the further setters.

#include "tests/gui/KnobFixture.h"

using namespace gui_testing;

namespace
{
/** A knob in label mode (value label under the picture), as a product that shows values so would build it. */
class LabelKnobFixture : public ::testing::Test
{
protected:
    // The label display mode is chosen before setup, and the first test finds the label already
    // counted in the knob's height. Frames at scale 2 make the 180-pixel picture 90 logical
    // pixels.
    void SetUp() override
    {
        window.addAndMakeVisible (knob);
        knob.setValueDisplayMode (korvex::KorvexKnob::labelDisplay, nullptr);
        knob.setup (&drive, knobFilmstrip(), 129, 20, 30, juce::Slider::RotaryHorizontalVerticalDrag);
        knob.addListeners (&sliderCalls, nullptr);
        knob.setFrames (2);
        knob.setModifierSource (held.source());
    }

    ParameterHost host;
    // The host is declared first, so it exists when this reference is initialised.
    korvex::KorvexParameterFloat& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.25f);
    SliderRecorder sliderCalls;
    HeldModifiers held;
    TestWindow window;
    korvex::KorvexKnob knob;
    MouseDriver mouse{knob};
};
} // namespace

TEST_F (LabelKnobFixture, LabelSitsUnderThePicture)
{
    // Picture 90 x 90 at scale 2, then the 10-pixel gap (5 logical) and a 16-high label.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (20, 30, 90, (10 + 180) / 2 + 16));
    auto& label = knob.getValueLabel();
    EXPECT_EQ (label.getParentComponent(), &knob);
    EXPECT_TRUE (label.isVisible());
    // The label starts at (180 + 6) / 2 = 93 and spans the full width of 90.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, (180 + 6) / 2, 90, 16));
}

TEST_F (LabelKnobFixture, DraggingShowsTheValueInTheLabel)
{
    held.mods = juce::ModifierKeys (leftButton);
    mouse.press ({45.0f, 45.0f});
    // A 25-pixel drag gives the same +10 points as the bubble, so the label reads 35%.
    mouse.drag ({70.0f, 45.0f});
    EXPECT_EQ (knob.getValueLabel().getText(), "35%");
    held.mods = {};
    mouse.release ({70.0f, 45.0f});
}

TEST_F (LabelKnobFixture, TypedLabelTextBecomesTheValueInOneGesture)
{
    const struct
    {
        const char* typed;
        double expected;
        // The rows share one knob. "nonsense" is rejected and keeps the previous row's 0.6 with no
        // recorded calls. "5%" gives 0.05.
        const char* calls;
    } cases[] = {{"60", 0.6, "SVE"}, {"nonsense", 0.6, ""}, {"5%", 0.05, "SVE"}};

    for (const auto& c : cases)
    {
        sliderCalls = {};
        knob.getValueLabel().setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (knob.getValue(), c.expected, 1e-6) << c.typed;
        EXPECT_EQ (sliderCalls.calls, c.calls) << c.typed;
        // After any entry, the label is rewritten with the knob's text for its current value.
        EXPECT_EQ (knob.getValueLabel().getText(), knob.getTextFromValue (knob.getValue())) << c.typed;
    }
}

TEST_F (LabelKnobFixture, LabelShowsTheNameWhenIdleIfAsked)
{
    // While idle, the label shows the name and follows a display name set later. Turning the
    // option off returns it to "25%".
    knob.setLabelShowsName (true);
    EXPECT_EQ (knob.getValueLabel().getText(), "Drive");
    knob.setDisplayName ("Heat");
    EXPECT_EQ (knob.getValueLabel().getText(), "Heat");
    knob.setLabelShowsName (false);
    EXPECT_EQ (knob.getValueLabel().getText(), "25%");
}

TEST_F (LabelKnobFixture, EditingWidensTheLabelAndRestoresItAfterwards)
{
    knob.setLabelEditorWidth (70);
    juce::TextEditor editor;
    // With an editor width of 70, the label moves to x = 45 - 35 = 10 and keeps its 90 width.
    // Hiding the editor puts it back at x = 0.
    knob.editorShown (&knob.getValueLabel(), editor);
    EXPECT_EQ (knob.getValueLabel().getBounds(), juce::Rectangle<int> (90 / 2 - 70 / 2, 93, 90, 16));
    knob.editorHidden (&knob.getValueLabel(), editor);
    EXPECT_EQ (knob.getValueLabel().getBounds(), juce::Rectangle<int> (0, 93, 90, 16));
}

//==============================================================================
TEST (KorvexKnobVector, VectorStyleSizesTheKnobFromTheStyle)
{
    ParameterHost host;
    auto& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.5f);
    korvex::KorvexKnob knob;
    knob.setValueDisplayMode (korvex::KorvexKnob::noDisplay, nullptr);

    const struct
    {
        int size;
        int expected;
    } cases[] = {{0, 70}, {-3, 70}, {10, 16}, {48, 48}};
    // A size of 0 or less falls back to 70, 10 is raised to 16, and 48 is kept as given.
    for (const auto& c : cases)
    {
        knob.setupVector (&drive, 5, 6, c.size, juce::Slider::RotaryHorizontalVerticalDrag, {});
        EXPECT_TRUE (knob.isVectorStyle());
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (5, 6, c.expected, c.expected)) << c.size;
    }

    // At scale 2 the frame becomes 96 pixels, twice the 48, while the knob's bounds stay 48 wide.
    knob.setFrames (2); // picture pixels double, the knob keeps its size
    EXPECT_EQ (knob.getFrameWidth(), 96);
    EXPECT_EQ (knob.getBounds().getWidth(), 48);

    knob.setVectorSize (0, true); // ignored
    EXPECT_EQ (knob.getBounds().getWidth(), 48);
    // A size of 8 is raised to the same 16 as in the table above.
    knob.setVectorSize (8, true);
    EXPECT_EQ (knob.getBounds().getWidth(), 16);

    knob.setFilmstrip (knobFilmstrip(), 129, false);
    knob.useFilmstripStyle (true);
    EXPECT_FALSE (knob.isVectorStyle());
    // Returning to the filmstrip restores the picture's 90-pixel width.
    EXPECT_EQ (knob.getBounds().getWidth(), 90);
}

TEST (KorvexKnobVector, MadeStyleTakesTheAccentColour)
{
    const juce::Colour accent (0xffc04020);
    const auto style = korvex::KorvexKnob::makeVectorStyle (accent);
    // The accent fills the accent, pointer and centre dot colours. The ring highlight is the
    // accent brightened by 0.8 at alpha 0.4, and the size stays at the style's default.
    EXPECT_EQ (style.accentColour, accent);
    EXPECT_EQ (style.pointerColour, accent);
    EXPECT_EQ (style.centreDotColour, accent);
    EXPECT_EQ (style.ringHighlightColour, accent.brighter (0.8f).withAlpha (0.4f));
    EXPECT_EQ (style.size, korvex::KorvexKnobStyle().size);
}

TEST (KorvexKnobVector, PointerTurnsWithTheValue)
{
    // The pointer's colour is found at the angle of the value on the sweep
    // from 0.75 pi to 2.25 pi, and not at the opposite angle.
    ParameterHost host;
    auto& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.5f);
    korvex::KorvexKnob knob;
    knob.setValueDisplayMode (korvex::KorvexKnob::noDisplay, nullptr);
    korvex::KorvexKnobStyle style;
    style.pointerColour = style.pointerCoreColour = juce::Colour (0xff00ff00);
    knob.setupVector (&drive, 0, 0, 100, juce::Slider::RotaryHorizontalVerticalDrag, style);

    for (const double value : {0.0, 0.5, 1.0})
    {
        knob.setValue (value, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            knob.paintEntireComponent (g, true);
        }
        // At value 0.5 the angle is 1.5 pi. Its cosine is 0 and its sine is -1, so the sample
        // lands at (50, 21) straight above the centre, and the opposite sample at (50, 79).
        const double angle = (double) style.startAngle + (double) (style.endAngle - style.startAngle) * value;
        // 0.3 of the 98-pixel diameter gives a radius of 29.4 pixels from the centre at 50,50.
        const double radius = 0.3 * 98.0; // between the pointer's inner and outer radius
        auto pixelAt = [&] (double a) {
            return image.getPixelAt (juce::roundToInt (50.0 + radius * std::cos (a)),
                                     juce::roundToInt (50.0 + radius * std::sin (a)));
        };
        EXPECT_GT (pixelAt (angle).getGreen(), 200) << value;
        EXPECT_LT (pixelAt (angle + juce::MathConstants<double>::pi).getGreen(), 200) << value;
    }
}

//==============================================================================
TEST_F (KnobFixture, FrameStepsWrapAtBothEnds)
{
    // At value 1.0 the frame is 128. The next frame wraps to 0, and stepping back wraps to 128 and
    // then 127, with no notifications.
    knob.setValue (1.0, juce::dontSendNotification);
    knob.nextFrame();
    EXPECT_EQ (knob.getFrameIndex(), 0);
    knob.previousFrame();
    EXPECT_EQ (knob.getFrameIndex(), 128);
    knob.previousFrame();
    EXPECT_EQ (knob.getFrameIndex(), 127);
    EXPECT_TRUE (sliderCalls.calls.isEmpty()); // no notification
}

TEST_F (KnobFixture, FrameSourceChoosesTheFrameInsteadOfTheValue)
{
    float step = 10.4f;
    // The frame comes from the source rather than the value. 10.4 gives frame 10, 500 is held at
    // 128 and -3 at 0. Turning the source off returns to 32, which is 0.25 of 128 for the knob's
    // starting 25%.
    knob.setFrameSource (true, [&] { return step; });
    EXPECT_EQ (knob.getFrameIndex(), 10);
    step = 500.0f;
    EXPECT_EQ (knob.getFrameIndex(), 128);
    step = -3.0f;
    EXPECT_EQ (knob.getFrameIndex(), 0);
    knob.setFrameSource (false, {});
    EXPECT_EQ (knob.getFrameIndex(), 32);
}

TEST_F (KnobFixture, RandomLockFollowsTheLockOnlyWhileLinked)
{
    // While linked, the random lock follows the lock. Once unlinked it reads false, and
    // setRandomLocked(true) still leaves it false.
    knob.setLocked (true);
    EXPECT_TRUE (knob.isRandomLocked());
    knob.setRandomLockLinked (false);
    EXPECT_FALSE (knob.isRandomLocked());
    knob.setRandomLocked (true);
    EXPECT_FALSE (knob.isRandomLocked());
    knob.setRandomLockLinked (true);
    knob.setRandomLocked (true);
    EXPECT_TRUE (knob.isRandomLocked());
}

TEST_F (KnobFixture, LockFeatureOffHidesThePadlock)
{
    knob.setLocked (true);
    ASSERT_TRUE (knob.getLockIcon().isVisible());
    // Turning the lock feature off hides the padlock of a locked knob, and turning it on shows it
    // again.
    knob.setLockEnabled (false);
    EXPECT_FALSE (knob.getLockIcon().isVisible());
    knob.setLockEnabled (true);
    EXPECT_TRUE (knob.getLockIcon().isVisible());

    // The position is an offset from the knob's own top-left corner. The icon stays 13 pixels
    // square.
    knob.setLockIconPosition (70, 4);
    EXPECT_EQ (knob.getLockIcon().getBounds(), juce::Rectangle<int> (knobX + 70, knobY + 4, 13, 13));
}

TEST_F (KnobFixture, MidiLearningOffReturnsToIdle)
{
    knob.setMidiLearnMenuEnabled (true);
    // Menu result 5 starts learning once the learn menu is enabled.
    korvex::KorvexKnob::menuCallback (5, &knob);
    EXPECT_EQ (knob.getMidiLearn().state, korvex::MidiLearnState::learning);
    knob.setMidiLearning (false);
    EXPECT_EQ (knob.getMidiLearn().state, korvex::MidiLearnState::idle);
    knob.setLearnedController (12);
    EXPECT_EQ (knob.getMidiLearn().state, korvex::MidiLearnState::learned);
    // A controller of -1 clears a learned controller back to idle.
    knob.setLearnedController (-1);
    EXPECT_EQ (knob.getMidiLearn().state, korvex::MidiLearnState::idle);
}

TEST_F (KnobFixture, KnobAreaIsThePictureInLogicalPixels)
{
    // The area is the picture's 90 by 90 in logical pixels. It reads "40" as 0.4, while an unbound
    // knob reads it as 0.
    EXPECT_EQ (knob.getKnobArea(), juce::Rectangle<float> (0.0f, 0.0f, 90.0f, 90.0f));
    EXPECT_FLOAT_EQ (knob.getValueForText ("40"), 0.4f);

    korvex::KorvexKnob unbound;
    EXPECT_FLOAT_EQ (unbound.getValueForText ("40"), 0.0f);
}

TEST_F (KnobFixture, BubblesCanBeHiddenAndDropped)
{
    knob.showValueBubble (false);
    knob.showEditValue();
    // A 200 ms delayed hide only sets the timer. A delay of 0 with the immediate flag hides it at
    // once.
    knob.hideEditValue (200, false);
    EXPECT_EQ (knob.findEditValueBubble()->getTimerInterval(), 200);
    knob.hideEditValue (0, true);
    EXPECT_FALSE (knob.findEditValueBubble()->isVisible());

    knob.hideValueBubble();
    EXPECT_FALSE (knob.findValueBubble()->isVisible());

    knob.deleteBubbles();
    EXPECT_EQ (knob.findValueBubble(), nullptr);
    EXPECT_EQ (knob.findEditValueBubble(), nullptr);
    // Once the bubbles are deleted, the window holds only the knob and its padlock.
    EXPECT_EQ (window.getNumChildComponents(), 2); // the knob and its padlock
}

TEST_F (KnobFixture, BubbleOnHoverShowsOnEnterAndGoesOnExit)
{
    knob.setBubbleOnHover (true);
    // The enter and exit events are built directly with no button held. Hovering shows the bubble,
    // and leaving hides it immediately.
    knob.mouseEnter (mouse.event ({10.0f, 10.0f}, 0));
    ASSERT_NE (knob.findValueBubble(), nullptr);
    EXPECT_TRUE (knob.findValueBubble()->isVisible());
    pumpMessages (40);
    knob.mouseExit (mouse.event ({-10.0f, 10.0f}, 0));
    EXPECT_FALSE (knob.findValueBubble()->isVisible());
}

TEST_F (KnobFixture, BubbleLeftAtTheStartOfItsFadeInDoesNotStayBehind)
{
    // The mouse passes over the knob faster than the first step of the fade-in.
    knob.setBubbleOnHover (true);
    // Leaving straight after entering, before any fade step, must not let the started fade-in show
    // the bubble 80 ms later.
    knob.mouseEnter (mouse.event ({10.0f, 10.0f}, 0));
    knob.mouseExit (mouse.event ({-10.0f, 10.0f}, 0));
    pumpMessages (80);
    EXPECT_FALSE (knob.findValueBubble()->isVisible());
}
