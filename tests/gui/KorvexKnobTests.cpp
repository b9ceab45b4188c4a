// The filmstrip knob driven through mouse events built as the framework
// delivers them, with the modifier keys held through the knob's modifier
// source: frames, drags, wheel, resets, the context menu and the padlock.

#include "support/GoldenImage.h"
#include "tests/gui/KnobFixture.h"

using namespace gui_testing;

namespace
{
// The middle of the knob's 90 x 90 bounds, the point every press, drag and release below starts
// from.
const juce::Point<float> centre{45.0f, 45.0f};

// Frames are stacked top to bottom in the strip, 180 pixels each, so frame n starts at y = 180 n;
// for example, frame 64 is cut from y 11520.
juce::Image frameOfStrip (int frame) { return knobFilmstrip().getClippedImage ({0, frame * 180, 180, 180}); }
} // namespace

//==============================================================================
TEST_F (KnobFixture, ValueChoosesTheFilmstripFrame)
{
    // 129 frames: frame = floor(128 x proportion), so the ends and the middle
    // land exactly on frames 0, 64 and 128.
    const struct
    {
        double value;
        int frame;
    } cases[] = {{0.0, 0}, {0.5, 64}, {1.0, 128}, {0.3, 38}, {63.5 / 128.0, 63}, {1.0 / 128.0, 1}, {0.999, 127}};

    // Traced through floor(128 x proportion): 0.3 gives 38.4, so 38; 63.5 / 128 gives 63.5, so 63;
    // 1 / 128 gives exactly 1; 0.999 gives 127.872, so 127.
    for (const auto& c : cases)
    {
        // No notification is sent, so the frame index must follow the value alone, with no
        // listener involved.
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.getFrameIndex(), c.frame) << "value " << c.value;
    }
}

TEST_F (KnobFixture, DrawsTheFrameOfItsValueAtTheKnobsSize)
{
    for (const int frame : {0, 64, 128})
    {
        // frame / 128 is the exact proportion the rule maps back to the same frame.
        knob.setValue (frame / 128.0, juce::dontSendNotification);
        // The picture is the frame itself: 180 x 180 pixels at scale 2.
        const auto drawn = testing_support::snapshot (knob, 2.0f);
        // Stops here on a wrong size, since comparing pictures of different sizes would say
        // nothing about the frame.
        ASSERT_EQ (drawn.getWidth(), 180);
        // A difference of up to 2 per channel is allowed for drawing at scale 2.
        EXPECT_LE (maxPixelDifference (drawn, frameOfStrip (frame)), 2) << "frame " << frame;
    }
}

TEST_F (KnobFixture, SingleFrameOrEmptyRangeAlwaysShowsFrameZero)
{
    // A single blank frame: with 1 frame the rule multiplies by 0, so every value must show frame
    // 0.
    juce::Image single (juce::Image::ARGB, 180, 180, true);
    korvex::KorvexKnob one;
    one.setup (&drive, single, 1, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    one.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (one.getFrameIndex(), 0);

    // A range with equal ends leaves no proportion to take, yet the knob must still report frame
    // 0.
    knob.setValueRange (0.5, 0.5, 0.0);
    EXPECT_EQ (knob.getFrameIndex(), 0);
}

TEST_F (KnobFixture, SetupBindsTheParameterAndPlacesTheKnob)
{
    // The knob sits where setup placed it, 90 pixels square, half the 180-pixel frame.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (100, 150, 90, 90));
    EXPECT_EQ (knob.getParameter(), &drive);
    // The knob starts at the parameter's value of 0.25, and a continuous parameter gives no step.
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    EXPECT_EQ (knob.getInterval(), 0.0);
    EXPECT_TRUE (knob.isLockEnabled());
    EXPECT_TRUE (knob.isEditValueEnabled());
    EXPECT_TRUE (knob.isRandomLockLinked());
    EXPECT_FALSE (knob.isLocked());
    EXPECT_EQ (knob.getTitle(), "Drive");
    // The parameter's percent unit formats the value: 0.5 shows as "50%".
    EXPECT_EQ (knob.getTextFromValue (0.5), "50%");
    // A double-click returns to the parameter's own default.
    EXPECT_EQ (knob.getDoubleClickReturnValue(), (double) drive.getDefaultValue());
}

TEST (KorvexKnob, WithoutParameterShowsNaAndOffersNoLock)
{
    korvex::KorvexKnob knob;
    // No parameter: the knob falls back to the middle value, a step of 0.001 and no lock or value
    // editor.
    knob.setup (nullptr, knobFilmstrip(), 129, 10, 20, juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextFromValue (0.3), "na");
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.001);
    EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), 0.5);
    EXPECT_FALSE (knob.isLockEnabled());
    EXPECT_FALSE (knob.isEditValueEnabled());

    // With nothing bound, the refresh must leave the value as it is, and asking for the editor
    // must create none.
    knob.updateFromParameter(); // nothing to follow
    knob.showEditValue();
    EXPECT_EQ (knob.findEditValueBubble(), nullptr);
}

TEST (KorvexKnob, DiscreteParameterGivesAStepInterval)
{
    ParameterHost host;
    auto& choice = host.addChoice ("Shape", {"a", "b", "c", "d", "e"}, 2);
    korvex::KorvexKnob knob;
    knob.setup (&choice, knobFilmstrip(), 129, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    // Five choices give four steps of 1/4; the third choice, index 2, sits at 2 x 0.25 = 0.5.
    EXPECT_DOUBLE_EQ (knob.getInterval(), 0.25); // five positions
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
}

//==============================================================================
TEST_F (KnobFixture, DragIsOneGestureOfValues)
{
    // Right and up both raise the value: proportion at the press plus the
    // movement over 250 pixels.
    press (centre);
    // 50 pixels right, then 25 up, is 75 pixels in all.
    drag (centre + juce::Point<float> (50.0f, 0.0f));
    drag (centre + juce::Point<float> (50.0f, -25.0f));
    release (centre + juce::Point<float> (50.0f, -25.0f));

    // One start, at least one value change, then one end; the next two checks allow only a single
    // start and a single end, so the drag is one gesture.
    EXPECT_TRUE (sliderCalls.calls.matchesWildcard ("SV*E", false)) << sliderCalls.calls;
    EXPECT_EQ (sliderCalls.calls.indexOfChar ('S'), sliderCalls.calls.lastIndexOfChar ('S'));
    EXPECT_EQ (sliderCalls.calls.indexOfChar ('E'), sliderCalls.calls.lastIndexOfChar ('E'));
    ASSERT_FALSE (sliderCalls.values.empty());
    // 0.25 + 75 / 250 = 0.55.
    EXPECT_NEAR (sliderCalls.values.back(), 0.25 + 75.0 / 250.0, 1e-9);
    EXPECT_FALSE (knob.isDragging());
}

TEST_F (KnobFixture, WhilePressedTheRefreshDoesNotMoveTheKnob)
{
    press (centre);
    // The host changes the parameter while the knob is held.
    drive.setValueNotifyingHost (0.9f); // the host's automation
    // The refresh is ignored during the press, so the knob stays where the hand has it.
    knob.updateFromParameter();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);

    release (centre);
    // After the release, the refresh takes the host's value again, up to float precision.
    knob.updateFromParameter();
    EXPECT_NEAR (knob.getValue(), 0.9, 1e-6);
}

TEST_F (KnobFixture, LockedKnobStillMoves)
{
    // The lock does not stop the hand: 25 pixels right moves the value by 25 / 250 = 0.1, from
    // 0.25 to 0.35.
    knob.setLocked (true);
    press (centre);
    drag (centre + juce::Point<float> (25.0f, 0.0f));
    release (centre + juce::Point<float> (25.0f, 0.0f));
    EXPECT_NEAR (knob.getValue(), 0.35, 1e-9);
}

TEST_F (KnobFixture, DoubleClickAndAltClickReturnToTheDefaultInOneGesture)
{
    for (const bool altClick : {false, true})
    {
        // Start each round away from the default, so the return to 0.25 shows.
        knob.setValue (0.8, juce::dontSendNotification);
        // Clear the recorded calls from the previous round.
        sliderCalls = {};

        if (altClick)
        {
            press (centre, leftButton | altKey);
            // A 60-pixel move with alt held moves nothing: the gesture is exactly start, one
            // value, end.
            drag (centre + juce::Point<float> (60.0f, 0.0f), leftButton | altKey); // not a drag
            release (centre);
            EXPECT_EQ (sliderCalls.calls, "SVE");
        }
        else
        {
            // The knob reads the buttons from the held modifiers, so both clicks of the
            // double-click come with the left button.
            held.mods = juce::ModifierKeys (leftButton);
            mouse.doubleClick (centre);
            // The second press is an ordinary press; the double-click is the reset gesture.
            EXPECT_TRUE (sliderCalls.calls.endsWith ("SVE")) << sliderCalls.calls;
        }
        // Both ways end at the parameter's default of 0.25.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.25) << (altClick ? "alt-click" : "double-click");
    }
}

TEST_F (KnobFixture, ShiftClickEditorSurvivesTheMouseShakingWhileHeld)
{
    // A hand never holds the mouse quite still: movement during the press
    // that opened the editor is no drag, and must not close it again.
    press (centre, leftButton | shiftKey);
    // One pixel of movement with shift still held.
    drag (centre + juce::Point<float> (1.0f, 1.0f), leftButton | shiftKey);
    release (centre + juce::Point<float> (1.0f, 1.0f));

    ASSERT_NE (knob.findEditValueBubble(), nullptr);
    EXPECT_TRUE (knob.findEditValueBubble()->isVisible());
    // The editor opened, and the knob began no gesture.
    EXPECT_EQ (sliderCalls.calls, "");
}

//==============================================================================
TEST_F (KnobFixture, WheelOnAContinuousKnobIsTheFrameworksStepInOneGesture)
{
    // 50 / 256 = 0.1953125.
    const float delta = 50.0f / 256.0f; // one notch
    mouse.wheel (delta);
    EXPECT_EQ (sliderCalls.calls, "SVE");
    // The value rises by 0.15 x delta: 0.25 + 0.0293 = 0.2793.
    EXPECT_NEAR (knob.getValue(), 0.25 + 0.15 * (double) delta, 1e-6);

    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr);
    // The value bubble shown by the wheel runs a timer of 600 ms.
    EXPECT_TRUE (bubble->isTimerRunning());
    EXPECT_EQ (bubble->getTimerInterval(), 600);
}

TEST (KorvexKnob, WheelStepsADiscreteParameterWithWrapAround)
{
    const struct
    {
        int positions;
        int startIndex;
        float deltaY;
        bool reversed;
        int expectedIndex;
    } cases[] = {
        {3, 2, 1.0f, false, 0},                                                  // up from the top wraps to the bottom
        {3, 0, -1.0f, false, 2},                                                 // down from the bottom wraps to the top
        {5, 2, 1.0f, false, 3},  {5, 2, -1.0f, false, 1}, {5, 2, 1.0f, true, 1}, // a reversed wheel goes the other way
        {5, 4, -1.0f, true, 0},
    };

    // Each case gets its own host, knob and recorder, so no state carries over.
    for (const auto& c : cases)
    {
        ParameterHost host;
        juce::StringArray names;
        for (int i = 0; i < c.positions; ++i)
            names.add (juce::String (i));
        auto& choice = host.addChoice ("Shape", names, c.startIndex);
        SliderRecorder calls;
        korvex::KorvexKnob knob;
        knob.setup (&choice, knobFilmstrip(), 129, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
        knob.addListener (&calls);

        // A wheel flagged reversed steps the other way for the same delta.
        MouseDriver (knob).wheel (c.deltaY, 0.0f, c.reversed);
        // n positions are 1 / (n - 1) apart: with 3 positions the step is 0.5, so the top index 2
        // stepped up wraps to index 0, value 0.
        const double step = 1.0 / (c.positions - 1);
        EXPECT_NEAR (knob.getValue(), c.expectedIndex * step, 1e-9)
            << c.positions << " positions from " << c.startIndex << " delta " << c.deltaY;
        // Each wheel step is one start, value and end.
        EXPECT_EQ (calls.calls, "SVE"); // the host records the step
    }
}

//==============================================================================
TEST_F (KnobFixture, ShiftClickOpensTheValueEditorEvenWithTheRightButton)
{
    // Shift decides the editor whichever button presses.
    for (const int button : {leftButton, rightButton})
    {
        press (centre, button | shiftKey);
        release (centre);

        auto* editor = knob.findEditValueBubble();
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isVisible());
        // The editor opens holding the current value, 0.25 formatted as "25%".
        EXPECT_EQ (editor->getEditor().getText(), "25%");
        EXPECT_EQ (sliderCalls.calls, "");
        EXPECT_FALSE (knob.isDragging());
        // Close the editor before the next button's round.
        editor->fadeOut();
    }
}

TEST_F (KnobFixture, RightClickOpensTheMenuWithoutDragging)
{
    // A right-button press begins no gesture.
    press (centre, rightButton);
    EXPECT_EQ (sliderCalls.calls, "");
    // A menu must have been open for closeOpenMenus to close.
    EXPECT_TRUE (closeOpenMenus());
}

TEST_F (KnobFixture, KnobLeftWithoutMouseUpByTheMenuFollowsTheHostAgain)
{
    // The menu takes the mouse, so the knob never sees the release.
    press (centre, rightButton);
    // The knob never gets a release here, yet it must not stay in its pressed state.
    closeOpenMenus();

    drive.setValueNotifyingHost (0.7f);
    knob.updateFromParameter();
    // It follows the host again: 0.7, up to float precision.
    EXPECT_NEAR (knob.getValue(), 0.7, 1e-6);
}

TEST_F (KnobFixture, LeftHandedMouseSwapsTheButtons)
{
    // The left button now opens the menu and the right button drags.
    knob.setLeftHandedMouse (true);

    press (centre, leftButton); // opens the menu
    EXPECT_TRUE (closeOpenMenus());
    EXPECT_EQ (sliderCalls.calls, "");

    press (centre, rightButton); // drags
    drag (centre + juce::Point<float> (25.0f, 0.0f), rightButton);
    release (centre + juce::Point<float> (25.0f, 0.0f));
    EXPECT_TRUE (sliderCalls.calls.startsWith ("SV"));
    EXPECT_TRUE (sliderCalls.calls.endsWith ("E"));
    // 25 / 250 = 0.1 above 0.25.
    EXPECT_NEAR (knob.getValue(), 0.35, 1e-9);
}

//==============================================================================
TEST_F (KnobFixture, MenuOffersEditValueAndTheLockGroup)
{
    const auto menu = knob.createPopupMenu(); // a copy: the knob rebuilds its own before each showing
    // In describeMenu's text a dash is a separator and a trailing > marks a submenu.
    EXPECT_EQ (describeMenu (menu).joinIntoString ("|"), "Edit Value|-|Parameter Lock>");
    // Edit Value carries id 8, the result menuCallback handles by opening the editor.
    EXPECT_EQ (findItem (menu, 8)->text, "Edit Value");
    const auto* lockMenu = findSubMenu (menu, "Parameter Lock");
    ASSERT_NE (lockMenu, nullptr);
    EXPECT_EQ (describeMenu (*lockMenu).joinIntoString ("|"), "Lock|-|Lock All|Unlock All");

    // Unlocked, the group offers Lock under id 1; locked, it offers Unlock under id 2.
    const auto* lockItem = findItem (*lockMenu, 1);
    ASSERT_NE (lockItem, nullptr);
    EXPECT_NE (lockItem->image, nullptr); // the open padlock
    EXPECT_FALSE (lockItem->isTicked);
    EXPECT_EQ (findItem (*lockMenu, 3)->text, "Lock All");
    EXPECT_EQ (findItem (*lockMenu, 4)->text, "Unlock All");

    knob.setLocked (true);
    const auto lockedMenu = knob.createPopupMenu();
    const auto* lockedGroup = findSubMenu (lockedMenu, "Parameter Lock");
    EXPECT_EQ (describeMenu (*lockedGroup).joinIntoString ("|"), "Unlock|-|Lock All|Unlock All");
    EXPECT_NE (findItem (*lockedGroup, 2)->image, nullptr);
}

TEST_F (KnobFixture, MidiLearnItemsFollowTheLearnState)
{
    // Turning MIDI learn on adds its submenu between separators, ahead of the lock group.
    knob.setMidiLearnMenuEnabled (true);
    EXPECT_EQ (describeMenu (knob.createPopupMenu()).joinIntoString ("|"), "Edit Value|-|MIDI Learn>|-|Parameter Lock>");

    auto learnItems = [&]
    {
        const auto menu = knob.createPopupMenu();
        return describeMenu (*findSubMenu (menu, "MIDI Learn")).joinIntoString ("|");
    };
    EXPECT_EQ (learnItems(), "Learn...");

    // Result 5 starts learning: the submenu then shows the learning state with a way to stop, and
    // item 5 is disabled.
    korvex::KorvexKnob::menuCallback (5, &knob);
    EXPECT_EQ (learnItems(), "Learning...|Stop Learning");
    const auto learning = knob.createPopupMenu();
    EXPECT_FALSE (findItem (learning, 5)->isEnabled);

    // Once a controller is learned, the submenu only offers its removal, under id 7, naming the
    // controller number.
    knob.setLearnedController (64);
    EXPECT_EQ (learnItems(), "Remove CC(64)");
    const auto learned = knob.createPopupMenu();
    EXPECT_EQ (findItem (learned, 7)->text, "Remove CC(64)");
}

TEST_F (KnobFixture, MenuResultsChangeTheKnobAndBroadcast)
{
    knob.setMidiLearnMenuEnabled (true);
    // The order matters: 1 locks, 3 and 4 leave the knob locked because Lock All and Unlock All
    // only broadcast, and 2 unlocks it. 0, 9 and -1 stand for results with no item: nothing
    // changes and nothing is sent.
    const struct
    {
        int result;
        bool lockedAfter;
        const char* message;
    } cases[] = {
        {1, true, "LockParameterUpdate"},
        {3, true, "LockParameterAll"},
        {4, true, "unLockParameterAll"},
        {2, false, "LockParameterUpdate"},
        {5, false, "midiLearning"},
        {6, false, "midiLearnCancel"},
        {7, false, "removeMidiLearned"},
        {0, false, nullptr},
        {9, false, nullptr},
        {-1, false, nullptr},
    };

    for (const auto& c : cases)
    {
        // Start each result with no messages.
        actions.messages.clear();
        korvex::KorvexKnob::menuCallback (c.result, &knob);
        // Wait for the one broadcast a result sends, or for none.
        waitForActions (c.message != nullptr ? 1 : 0);

        EXPECT_EQ (knob.isLocked(), c.lockedAfter) << "result " << c.result;
        // With a parameter, the random lock follows the lock.
        EXPECT_EQ (knob.isRandomLocked(), c.lockedAfter) << "result " << c.result;
        EXPECT_EQ (actions.messages.joinIntoString ("|"), c.message != nullptr ? c.message : "") << "result " << c.result;
    }
    // Result 7 marked the learned controller removed, and result 6 left learning idle.
    EXPECT_TRUE (knob.getMidiLearn().removed);
    EXPECT_EQ (knob.getMidiLearn().state, korvex::MidiLearnState::idle);
}

TEST_F (KnobFixture, EditValueItemOpensTheEditorWithoutAMessage)
{
    korvex::KorvexKnob::menuCallback (8, &knob);
    waitForActions (0);
    ASSERT_NE (knob.findEditValueBubble(), nullptr);
    EXPECT_TRUE (knob.findEditValueBubble()->isVisible());
    EXPECT_TRUE (actions.messages.isEmpty());
}

TEST_F (KnobFixture, MenuResultForAKnobThatIsGoneDoesNothing)
{
    auto other = std::make_unique<korvex::KorvexKnob>();
    build (*other, &drive);
    // forComponent keeps only a weak reference to the knob.
    std::unique_ptr<juce::ModalComponentManager::Callback> callback (
        juce::ModalCallbackFunction::forComponent (korvex::KorvexKnob::menuCallback, other.get()));

    other.reset();
    // The knob is gone, so the menu result reaches no knob and nothing is broadcast.
    callback->modalStateFinished (1);
    waitForActions (0);
    EXPECT_TRUE (actions.messages.isEmpty());
}

//==============================================================================
TEST_F (KnobFixture, PadlockShowsAtTheCornerWhileLockedAndVisible)
{
    auto& icon = knob.getLockIcon();
    // The padlock lives in the window, not in the knob, 2 pixels inside the knob's corner, 13
    // pixels square.
    EXPECT_EQ (icon.getParentComponent(), &window);
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (knobX + 2, knobY + 2, 13, 13));
    EXPECT_FALSE (icon.isVisible());
    bool clicksHere = true, clicksOnChildren = true;
    icon.getInterceptsMouseClicks (clicksHere, clicksOnChildren);
    // It takes no clicks, so presses on that corner still reach the knob, and it stays above its
    // siblings.
    EXPECT_FALSE (clicksHere || clicksOnChildren);
    EXPECT_TRUE (icon.isAlwaysOnTop());

    // Result 1 locks, which shows the padlock.
    korvex::KorvexKnob::menuCallback (1, &knob);
    EXPECT_TRUE (icon.isVisible());

    // While locked, the padlock follows the knob's visibility.
    knob.setVisible (false);
    EXPECT_FALSE (icon.isVisible());
    knob.setVisible (true);
    EXPECT_TRUE (icon.isVisible());

    knob.setLocked (false);
    EXPECT_FALSE (icon.isVisible());
    // Unlocked, showing the knob again does not bring the padlock back.
    knob.setVisible (false);
    knob.setVisible (true);
    EXPECT_FALSE (icon.isVisible());
}

TEST (KorvexKnob, WithoutTheLockFeatureThePadlockStaysHidden)
{
    TestWindow window;
    korvex::KorvexKnob knob;
    window.addAndMakeVisible (knob);
    knob.setup (nullptr, knobFilmstrip(), 129, 10, 10, juce::Slider::RotaryHorizontalVerticalDrag);
    // Without a parameter the lock feature is off: the lock flag is still set, but the padlock
    // stays hidden.
    knob.setFrames (2);
    knob.setLocked (true);
    EXPECT_TRUE (knob.isLocked());
    EXPECT_FALSE (knob.getLockIcon().isVisible());
    EXPECT_FALSE (knob.isRandomLocked()); // not linked without a parameter
}

TEST_F (KnobFixture, LockAllChangesNothingOnTheKnobItself)
{
    // Lock All only sends its message; this knob stays unlocked with no padlock.
    korvex::KorvexKnob::menuCallback (3, &knob);
    waitForActions (1);
    EXPECT_FALSE (knob.isLocked());
    EXPECT_FALSE (knob.getLockIcon().isVisible());
    EXPECT_EQ (actions.messages, juce::StringArray ("LockParameterAll"));
}

//==============================================================================
TEST_F (KnobFixture, DisplayModesSetTheirParentAndOptions)
{
    // The popup mode takes the given parent for its bubble and attaches the display to it.
    knob.setValueDisplayMode (korvex::KorvexKnob::popupDisplayMode, &window);
    EXPECT_EQ (knob.getBubbleParent(), &window);
    EXPECT_TRUE (knob.isDisplayAttachedToParent());

    // No display drops the parent and also turns off the value editor.
    knob.setValueDisplayMode (korvex::KorvexKnob::noDisplay, &window);
    EXPECT_EQ (knob.getBubbleParent(), nullptr);
    EXPECT_FALSE (knob.isDisplayAttachedToParent());
    EXPECT_FALSE (knob.isEditValueEnabled());

    knob.setValueDisplayMode (korvex::KorvexKnob::disabledDisplay, &window);
    EXPECT_EQ (knob.getBubbleParent(), nullptr);
    EXPECT_FALSE (knob.isEnabled());

    // An unlisted mode number is stored as given.
    knob.setValueDisplayMode (7, &window);
    EXPECT_EQ (knob.getValueDisplayMode(), 7);
}

TEST_F (KnobFixture, FramesKeepTheScaleWithinOneToThree)
{
    const struct
    {
        int asked, scale, size;
    } cases[] = {{0, 1, 180}, {1, 1, 180}, {2, 2, 90}, {3, 3, 60}, {7, 3, 60}};
    for (const auto& c : cases)
    {
        knob.setFrames (c.asked);
        EXPECT_EQ (knob.getImageScale(), c.scale);
        // Only the size changes; the knob keeps its place.
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (knobX, knobY, c.size, c.size)) << "scale " << c.asked;
    }
}

//==============================================================================
namespace
{
/** A knob that counts how often its value is turned into text. */
class FormattingCounter : public korvex::KorvexKnob
{
public:
    // Counts every conversion of a value to text, then formats as the knob does.
    juce::String getTextFromValue (double value) override
    {
        ++formatted;
        return korvex::KorvexKnob::getTextFromValue (value);
    }

    int formatted = 0;
};

// A slider's text box is a Label child, so this counts the text boxes a knob holds.
int textBoxesIn (const juce::Component& component)
{
    int count = 0;
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        count += dynamic_cast<juce::Label*> (component.getChildComponent (i)) != nullptr ? 1 : 0;
    return count;
}
} // namespace

TEST (KorvexKnob, HasNoTextBoxAfterSetupNorAfterALookChange)
{
    ParameterHost host;
    auto& drive = host.addFloat ("Drive", korvex::UnitType::percent, 0.25f);
    TestWindow window;
    FormattingCounter knob;
    window.addAndMakeVisible (knob);
    knob.setup (&drive, knobFilmstrip(), 129, 100, 150, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setValueDisplayMode (korvex::KorvexKnob::bubbleDisplay, &window);
    knob.setFrames (2);

    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (textBoxesIn (knob), 0);

    // A value change formats no text for a box nobody sees.
    knob.formatted = 0;
    knob.setValue (0.7, juce::dontSendNotification);
    knob.setValue (0.3, juce::sendNotificationSync);
    EXPECT_EQ (knob.formatted, 0);

    juce::LookAndFeel_V4 otherLook;
    // A look change makes a slider rebuild its parts; the knob must still gain no text box.
    window.setLookAndFeel (&otherLook);
    EXPECT_EQ (textBoxesIn (knob), 0);
    knob.setValue (0.6, juce::dontSendNotification);
    EXPECT_EQ (knob.formatted, 0);
    // Detach the look before otherLook is destroyed at the end of the test.
    window.setLookAndFeel (nullptr);
}

TEST_F (KnobFixture, PlacedAgainThePadlockStaysBehindWhatWasPutInFrontOfIt)
{
    // Something always on top added after the knob, as the window's covers are.
    juce::Component cover;
    cover.setAlwaysOnTop (true);
    window.addChildComponent (cover);
    // The cover is the window's last child, the top of the always-on-top group.
    ASSERT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), &cover);

    // Building again places the knob and its padlock once more.
    build (knob, &drive);
    knob.setLocked (true);

    // The padlock shown again is not put above the cover.
    EXPECT_EQ (window.getChildComponent (window.getNumChildComponents() - 1), &cover);
    EXPECT_EQ (knob.getLockIcon().getParentComponent(), &window);
    EXPECT_TRUE (knob.getLockIcon().isVisible());
    EXPECT_EQ (knob.getLockIcon().getBounds(), juce::Rectangle<int> (knobX + 2, knobY + 2, 13, 13));
}
