/*
 * Tests KorvexBox, a combo box bound to a choice parameter: how it shows the parameter, steps
 * through items, paces its change notifications, reacts to arrow zones and menu clicks, builds its
 * context menu, shows its padlock and pictures, fades hover arrows, and matches golden snapshots.
 * The fixture's box has a combo recorder and an action recorder attached, and it reads buttons and
 * keys from HeldModifiers. Helpers therefore set the held modifiers before the mouse driver sends
 * the event. Asynchronous results are awaited with pumpUntil or settle, and the destructor closes
 * any menu a test left open.
 */
#include "gui/KorvexBox.h"
#include "resources/EmbeddedResources.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using gui_testing::leftButton;
using gui_testing::rightButton;

// Logs the selected index at each change notification, so both the number and the order of
// notifications can be compared.
struct ComboRecorder : juce::ComboBox::Listener
{
    // Records the index, not the id; with addItems, index 0 is id 1.
    void comboBoxChanged (juce::ComboBox* box) override { selections.add (box->getSelectedItemIndex()); }
    juce::Array<int> selections;
};

juce::Image plainPicture (juce::Colour colour)
{
    // A 40×20 ARGB picture filled with one colour, so any single pixel tells which item's picture
    // is shown.
    juce::Image picture (juce::Image::ARGB, 40, 20, true);
    picture.clear (picture.getBounds(), colour);
    return picture;
}

/** Where a drawable's own content lands in its parent. */
juce::Rectangle<float> drawnArea (const juce::Drawable& drawable)
{
    // The drawable bounds are in the drawable's own coordinates; the transform maps them into the
    // parent.
    return drawable.getDrawableBounds().transformedBy (drawable.getTransform());
}

/** A fit into the square, centred: one side fills it and the content's centre is the square's. */
void expectFittedCentred (const juce::Drawable& drawable, juce::Rectangle<float> square)
{
    const auto area = drawnArea (drawable);
    // The 0.01 pixel margin absorbs floating-point rounding in the fit.
    EXPECT_TRUE (square.expanded (0.01f).contains (area)) << area.toString() << " in " << square.toString();
    // Because the target is square, the larger side equalling its width means one side fills it.
    EXPECT_NEAR (juce::jmax (area.getWidth(), area.getHeight()), square.getWidth(), 0.01f);
    EXPECT_NEAR (area.getCentreX(), square.getCentreX(), 0.01f);
    EXPECT_NEAR (area.getCentreY(), square.getCentreY(), 0.01f);
}

class KorvexBoxTest : public ::testing::Test
{
protected:
    KorvexBoxTest()
    {
        // Set before any press, so the box always reads the buttons the test holds.
        box.modifierSource = held.source();
        box.addListeners (&comboChanges, &actions);
    }

    // Closes any context menu left open, so no menu outlives the box it would call back into.
    ~KorvexBoxTest() override { gui_testing::closeOpenMenus(); }

    void addItems (int count, bool lastExcluded = false)
    {
        // Ids are index plus one, so three items get ids 1 to 3 at indices 0 to 2; lastExcluded is
        // passed to every addItem call.
        for (int i = 0; i < count; ++i)
            box.addItem ("Item " + juce::String (i), i + 1, {}, lastExcluded);
    }

    /** A press as the box reads it: the event's position, the held buttons and keys. */
    void press (float x, int flags = leftButton)
    {
        // The box reads buttons through the modifier source, so the held state must be set before
        // the event arrives.
        held.mods = juce::ModifierKeys (flags);
        // y = 10 is the vertical middle of the 20-pixel-high boxes these tests use.
        mouse.press ({x, 10.0f}, flags);
    }

    /** Delivers asynchronous change notifications and lets the pacing timers run out. */
    void settle() { gui_testing::pumpMessages (250); }

    // Declared before the box, so the parameter is destroyed after the box that points to it.
    gui_testing::ParameterHost host;
    // With three choices, index 2 is normalised 1.0 and index 0 is 0.0, as the first test checks.
    korvex::KorvexParameterChoice& choice = host.addChoice ("Shape", {"Sine", "Triangle", "Saw"}, 0);
    korvex::KorvexBox box;
    gui_testing::HeldModifiers held;
    gui_testing::MouseDriver mouse{box};
    ComboRecorder comboChanges;
    gui_testing::ActionRecorder actions;
};

TEST_F (KorvexBoxTest, ShowsTheParameterWithoutNotifyingAndLeavesAFreshChoiceAlone)
{
    addItems (3);
    // The parameter is set to index 2 before setup, so setup must pick it up as id 3.
    choice.setValueNotifyingHost (choice.convertTo0to1 (2.0f));
    box.setup (&choice, 0, 0, 100, 20);

    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getLastShownId(), 3);
    EXPECT_TRUE (box.isLockEnabled());
    EXPECT_TRUE (box.isRandomLockLinked());
    EXPECT_FLOAT_EQ (box.getNormalisedValue(), 1.0f);
    settle();
    // Setup shows the value without notifying, so even after settling the recorder saw no
    // selection.
    EXPECT_TRUE (comboChanges.selections.isEmpty());

    // A step guards the choice for a second against the parameter's older value.
    box.previousItem();
    EXPECT_EQ (box.getSelectedId(), 2);
    // An unforced update while the guard runs keeps the user's step, id 2, instead of the
    // parameter's id 3.
    box.updateFromParameter (false);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_TRUE (box.isTimerRunning (korvex::KorvexBox::choiceGuardTimer));
    EXPECT_EQ (box.getTimerInterval (korvex::KorvexBox::choiceGuardTimer), 1000);

    // Forced, or once the guard has run out, the parameter shows again.
    box.updateFromParameter (true);
    EXPECT_EQ (box.getSelectedId(), 3);
    box.previousItem();
    // The guard is 1000 ms, well inside pumpUntil's default 3000 ms limit.
    ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !box.isTimerRunning (korvex::KorvexBox::choiceGuardTimer); }));
    choice.setValueNotifyingHost (0.0f);
    box.updateFromParameter (false);
    // Once the guard has expired, an unforced update takes the parameter's index 0 again, which is
    // id 1.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_FLOAT_EQ (box.getNormalisedValue(), 0.0f);

    korvex::KorvexBox unbound;
    unbound.addItem ("one", 1);
    // Without a parameter, the lock feature stays off and the normalised value is 0.
    unbound.setup (nullptr, 0, 0, 50, 20);
    EXPECT_FALSE (unbound.isLockEnabled());
    EXPECT_EQ (unbound.getNormalisedValue(), 0.0f);
}

TEST_F (KorvexBoxTest, ArrowStepsWrapSkipDisabledItemsAndAvoidAnExcludedLastItem)
{
    struct Case
    {
        int items;
        bool lastExcluded;
        int disabledId; // 0 for none
        int from;
        bool forward;
        int expected;
    };
    // Each row is a worked step. Forward from index 3 of 4 wraps to 0. With the last item
    // excluded, forward from 2 skips index 3 and wraps to 0. With id 3 (index 2) disabled, forward
    // from 1 lands on 3. With id 2 (index 1) disabled, back from 2 lands on 0. A single excluded
    // item stays at 0.
    const Case cases[] = {
        {4, false, 0, 3, true, 0}, {4, false, 0, 0, false, 3}, {4, false, 0, 1, true, 2},  {4, true, 0, 2, true, 0},
        {4, true, 0, 0, false, 2}, {4, false, 3, 1, true, 3},  {4, false, 2, 2, false, 0}, {1, true, 0, 0, true, 0},
    };

    for (const auto& c : cases)
    {
        korvex::KorvexBox stepped;
        for (int i = 0; i < c.items; ++i)
            stepped.addItem ("Item " + juce::String (i), i + 1, {}, c.lastExcluded);
        // disabledId is an item id, so disabled index = disabledId − 1.
        if (c.disabledId != 0)
            stepped.setItemEnabled (c.disabledId, false);
        // Not notifying, so setting the starting point does not count as a change.
        stepped.setSelectedItemIndex (c.from, juce::dontSendNotification);

        if (c.forward)
            stepped.nextItem();
        else
            stepped.previousItem();

        EXPECT_EQ (stepped.getSelectedItemIndex(), c.expected)
            << c.items << " items, from " << c.from << (c.forward ? " forward" : " back");
    }
}

TEST_F (KorvexBoxTest, QuickStepsReachTheListenerOneByOneAtAPace)
{
    addItems (5);
    box.setup (&choice, 0, 0, 100, 20);
    // Settling and clearing first keeps anything setup queued out of the count.
    settle();
    comboChanges.selections.clear();

    box.nextItem(); // applied at once
    box.nextItem(); // waits for the previous selection's guard
    // Only the first step has landed; the second waits on the deferred-selection timer.
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_TRUE (box.isTimerRunning (korvex::KorvexBox::deferredSelectionTimer));

    ASSERT_TRUE (gui_testing::pumpUntil ([&] { return comboChanges.selections.size() == 2; }));
    // Each step reaches the listener separately, index 1 then 2, rather than merged into one
    // change.
    EXPECT_EQ (comboChanges.selections, (juce::Array<int>{1, 2}));
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    // A negative index is ignored, so the selection stays at 2.
    box.selectItemIndexDeferred (-1); // ignored
    settle();
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

TEST_F (KorvexBoxTest, ArrowZonesStepOrOpenTheList)
{
    struct Case
    {
        bool threeZones;
        float x;
        int expectedIndex; // -1: the list opens instead
    };
    // The box is 100 wide. With two zones, x ≥ 50 steps forward and anything below steps back.
    // With three zones, x ≥ 80 steps forward, x ≤ 20 steps back, and the middle (21 to 79) opens
    // the list.
    const Case cases[] = {
        {false, 50.0f, 2}, {false, 99.0f, 2}, {false, 49.0f, 0}, {false, 0.0f, 0},
        {true, 80.0f, 2},  {true, 79.0f, -1}, {true, 21.0f, -1}, {true, 20.0f, 0},
    };

    for (const auto& c : cases)
    {
        korvex::KorvexBox arrows;
        for (int i = 0; i < 3; ++i)
            arrows.addItem ("Item " + juce::String (i), i + 1);
        arrows.setBounds (0, 0, 100, 20);
        arrows.setHoverArrows (true, c.threeZones, -1);
        arrows.setSelectedItemIndex (1, juce::dontSendNotification);
        arrows.modifierSource = held.source();
        // The driver does not touch HeldModifiers, so the left button is held here by hand before
        // the press.
        held.mods = juce::ModifierKeys (leftButton);

        gui_testing::MouseDriver driver (arrows);
        driver.press ({c.x, 10.0f});

        if (c.expectedIndex < 0)
        {
            EXPECT_TRUE (arrows.isPopupActive()) << c.x;
            EXPECT_EQ (arrows.getSelectedItemIndex(), 1) << c.x;
            // Hidden so the next case starts with no list open.
            arrows.hidePopup();
        }
        else
        {
            EXPECT_FALSE (arrows.isPopupActive()) << c.x;
            EXPECT_EQ (arrows.getSelectedItemIndex(), c.expectedIndex)
                << (c.threeZones ? "three zones, x " : "two zones, x ") << c.x;
            // The stepped arrow flashes, then both rest at their hover alpha.
            const auto* flashed = c.expectedIndex == 2 ? arrows.getNextArrow() : arrows.getPreviousArrow();
            // The stepped arrow jumps to 0.9 alpha until the flash timer stops; afterwards both
            // arrows rest at 0.42.
            EXPECT_NEAR (flashed->getAlpha(), 0.9f, 0.005f);
            ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !arrows.isTimerRunning (korvex::KorvexBox::arrowFlashTimer); }));
            EXPECT_NEAR (arrows.getPreviousArrow()->getAlpha(), 0.42f, 0.005f);
            EXPECT_TRUE (arrows.getNextArrow()->isVisible());
        }
    }
}

TEST_F (KorvexBoxTest, ArrowsSitAtTheEdgesInTheArrowColour)
{
    box.setBounds (0, 0, 120, 30);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff10e020));

    box.setHoverArrows (true, false, -1); // the box's height less 8, 4 from the top
    ASSERT_NE (box.getPreviousArrow(), nullptr);
    ASSERT_NE (box.getNextArrow(), nullptr);
    // Box height 30 gives 22-pixel arrows at y = 4; the right arrow starts at 120 − 22 = 98.
    expectFittedCentred (*box.getPreviousArrow(), {0.0f, 4.0f, 22.0f, 22.0f});
    expectFittedCentred (*box.getNextArrow(), {98.0f, 4.0f, 22.0f, 22.0f});
    EXPECT_FALSE (box.getPreviousArrow()->isVisible());
    bool takesClicks = true, childrenTakeClicks = true;
    box.getPreviousArrow()->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    // The arrows ignore clicks, so presses on them reach the box itself.
    EXPECT_FALSE (takesClicks);

    box.setHoverArrows (true, false, 10);
    box.setArrowMargin (5);
    // With size 10 and margin 5, the arrows sit at x = 5 and x = 120 − 5 − 10 = 105, centred
    // vertically at y = (30 − 10) / 2 = 10.
    expectFittedCentred (*box.getPreviousArrow(), {5.0f, 10.0f, 10.0f, 10.0f});
    expectFittedCentred (*box.getNextArrow(), {105.0f, 10.0f, 10.0f, 10.0f});

    // The chevron's black is drawn in the arrow colour.
    box.setArrowsAlpha (1.0f);
    const auto shown = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        box.paintEntireComponent (g, true);
        return image;
    }();
    bool green = false;
    // Only the left 20 columns are scanned, where the previous arrow lies. One opaque, strongly
    // green, low-red pixel is enough.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto pixel = shown.getPixelAt (x, y);
            green = green || (pixel.getAlpha() > 200 && pixel.getGreen() > 200 && pixel.getRed() < 60);
        }
    EXPECT_TRUE (green);

    box.setHoverArrows (false, false, 10);
    // Turning the hover arrows off removes them rather than hiding them.
    EXPECT_EQ (box.getPreviousArrow(), nullptr);
}

TEST_F (KorvexBoxTest, ContextMenuItemsChangeTheBoxAndBroadcast)
{
    addItems (3);
    box.setup (&choice, 0, 0, 100, 20);

    struct Case
    {
        int result;
        const char* message; // nullptr: nothing is sent
        bool locked;
        bool randomLocked;
        int midiState;
    };
    // The rows run in order and state carries over between them. Result 5 locks the parameter and
    // the random lock together, and 6 undoes both. Results 7 and 8 only broadcast; 9 starts
    // learning (state 1) and 10 cancels it; 0 and 12 do nothing.
    const Case cases[] = {
        {1, "LockRandomUpdate", false, true, 0},
        {2, "LockRandomUpdate", false, false, 0},
        {3, "LockRandomAll", false, false, 0},
        {4, "unLockRandomAll", false, false, 0},
        {5, "LockParameterUpdate", true, true, 0},
        {7, "LockParameterAll", true, true, 0},
        {8, "unLockParameterAll", true, true, 0},
        {6, "LockParameterUpdate", false, false, 0},
        {9, "midiLearning", false, false, 1},
        {10, "midiLearnCancel", false, false, 0},
        {0, nullptr, false, false, 0},
        {12, nullptr, false, false, 0},
    };

    for (const auto& c : cases)
    {
        actions.messages.clear();
        korvex::KorvexBox::menuCallback (c.result, &box);
        // When no message is expected, the 50 ms wait still gives a wrongly sent message time to
        // arrive.
        gui_testing::pumpUntil ([&] { return !actions.messages.isEmpty(); }, c.message != nullptr ? 3000 : 50);

        EXPECT_EQ (actions.messages, c.message != nullptr ? juce::StringArray{c.message} : juce::StringArray()) << c.result;
        EXPECT_EQ (box.isLocked(), c.locked) << c.result;
        EXPECT_EQ (box.isRandomLocked(), c.randomLocked) << c.result;
        EXPECT_EQ (box.getMidiLearnState().state, c.midiState) << c.result;
    }

    // A learned controller must exist before result 11 has something to remove.
    box.setLearnedController (64);
    actions.messages.clear();
    korvex::KorvexBox::menuCallback (11, &box);
    ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !actions.messages.isEmpty(); }));
    EXPECT_EQ (actions.messages, juce::StringArray{"removeMidiLearned"});
    EXPECT_TRUE (box.getMidiLearnState().removed);

    korvex::KorvexBox::menuCallback (5, nullptr); // the box has gone: nothing happens
}

TEST_F (KorvexBoxTest, ContextMenuHoldsTheLockItemsAndTheLearnItemsWhenAsked)
{
    addItems (3);
    box.setup (&choice, 0, 0, 100, 20);

    box.createPopupMenu();
    // Without the learn items, the lock items sit flat at the top level; findItem also reaches
    // into submenus, so the same lookups work in both layouts.
    EXPECT_EQ (gui_testing::describeMenu (box.getContextMenu()), (juce::StringArray{"Lock", "-", "Lock All", "Unlock All"}));
    ASSERT_NE (gui_testing::findItem (box.getContextMenu(), 5), nullptr);
    EXPECT_NE (gui_testing::findItem (box.getContextMenu(), 5)->image, nullptr);
    EXPECT_NE (gui_testing::findItem (box.getContextMenu(), 7), nullptr);
    EXPECT_NE (gui_testing::findItem (box.getContextMenu(), 8), nullptr);

    box.midiLearnMenuEnabled = true;
    box.setLocked (true);
    box.setLearnedController (7);
    // With the learn menu enabled, the lock items move into a submenu, and being locked turns
    // "Lock" into "Unlock" with id 6.
    EXPECT_EQ (gui_testing::describeMenu (box.getContextMenu()), (juce::StringArray{"Parameter Lock>", "-", "MIDI Learn>", "-"}));
    const auto* lockItems = gui_testing::findSubMenu (box.getContextMenu(), "Parameter Lock");
    ASSERT_NE (lockItems, nullptr);
    EXPECT_EQ (gui_testing::describeMenu (*lockItems), (juce::StringArray{"Unlock", "-", "Lock All", "Unlock All"}));
    EXPECT_NE (gui_testing::findItem (*lockItems, 6), nullptr);
    const auto* learnItems = gui_testing::findSubMenu (box.getContextMenu(), "MIDI Learn");
    ASSERT_NE (learnItems, nullptr);
    // The learn submenu names the learned controller number, 7 here, in its remove item.
    EXPECT_EQ (gui_testing::describeMenu (*learnItems), juce::StringArray{"Remove CC(7)"});
    EXPECT_NE (gui_testing::findItem (*learnItems, 11), nullptr);
}

TEST_F (KorvexBoxTest, MenuClickOpensTheContextMenuAndLeftHandedSwapsTheButtons)
{
    addItems (3);
    box.setup (&choice, 0, 0, 100, 20);
    juce::Component parent;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (box);

    struct Case
    {
        int flags;
        bool leftHanded;
        bool contextMenu;
    };
    // Right button or ctrl with left opens the context menu and a plain left press opens the list;
    // left-handed swaps the two buttons.
    const Case cases[] = {
        {rightButton, false, true}, {leftButton | gui_testing::ctrlKey, false, true},
        {leftButton, false, false}, {leftButton, true, true},
        {rightButton, true, false},
    };

    for (const auto& c : cases)
    {
        box.leftHandedMouse = c.leftHanded;
        press (50.0f, c.flags);
        // An active popup means the list opened, which is the opposite of the context menu
        // opening.
        EXPECT_EQ (box.isPopupActive(), !c.contextMenu) << c.flags << (c.leftHanded ? " left-handed" : "");
        box.hidePopup();
        // closeOpenMenus reports true only when the press opened the context menu.
        EXPECT_EQ (gui_testing::closeOpenMenus(), c.contextMenu) << c.flags << (c.leftHanded ? " left-handed" : "");
    }

    // Without the lock feature and the learn items, a menu click opens nothing.
    box.setLockEnabled (false);
    press (50.0f, rightButton);
    EXPECT_FALSE (gui_testing::closeOpenMenus());
}

TEST_F (KorvexBoxTest, PadlockShowsWhileVisibleEnabledAndLocked)
{
    addItems (3);
    box.setup (&choice, 0, 0, 100, 20);
    box.setVisible (true);
    const auto& icon = box.getLockIcon();
    // The padlock is 13×13 at (2, 2) and ignores clicks, so presses pass through to the box.
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    bool takesClicks = true, childrenTakeClicks = true;
    icon.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);

    box.setLocked (true);
    EXPECT_TRUE (icon.isVisible());
    // Locking also sets the random lock.
    EXPECT_TRUE (box.isRandomLocked());
    box.setVisible (false);
    EXPECT_FALSE (icon.isVisible());
    box.setVisible (true);
    EXPECT_TRUE (icon.isVisible());
    box.setLockEnabled (false);
    EXPECT_FALSE (icon.isVisible());
    box.setLocked (true);
    // With the lock feature off, locking again still leaves the padlock hidden.
    EXPECT_FALSE (icon.isVisible());
    box.setLockIconPosition (30, 4);
    // Moving the padlock keeps its 13×13 size.
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (30, 4, 13, 13));
}

TEST_F (KorvexBoxTest, PicturesFollowTheSelection)
{
    const juce::Colour colours[] = {juce::Colours::red, juce::Colours::green, juce::Colours::blue};
    for (int i = 0; i < 3; ++i)
        box.addItem ("Item " + juce::String (i), i + 1, plainPicture (colours[i]), false);
    choice.setValueNotifyingHost (choice.convertTo0to1 (1.0f));
    box.setup (&choice, 0, 0, 40, 20);

    // Items with pictures switch the box to showing pictures instead of text.
    ASSERT_TRUE (box.isImageMode());
    const auto& shown = box.getImageComponent();
    EXPECT_TRUE (shown.isVisible());
    EXPECT_EQ (shown.getBounds(), box.getLocalBounds());
    // The parameter was set to index 1, so the green picture shows.
    EXPECT_EQ (shown.getImage().getPixelAt (5, 5), colours[1]);

    // The wheel goes through the combo box's own handling, then the picture follows.
    box.setVisible (true);
    // A downward wheel step of −0.3 moves the selection forward from index 1 to 2.
    mouse.wheel (-0.3f);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    EXPECT_EQ (shown.getImage().getPixelAt (5, 5), colours[2]);

    // Clearing removes every item and leaves picture mode.
    box.clear (juce::dontSendNotification);
    EXPECT_FALSE (box.isImageMode());
    EXPECT_FALSE (shown.isVisible());
    EXPECT_EQ (box.getNumItems(), 0);
}

TEST_F (KorvexBoxTest, HoverFadesTheArrowsInAndOut)
{
    addItems (3);
    box.setBounds (0, 0, 100, 20);
    box.setHoverArrows (true, true, -1);

    // Entering the box fades the arrows in, and they rest at 0.42 once the animator stops.
    box.mouseEnter (mouse.event ({50.0f, 10.0f}, 0));
    EXPECT_TRUE (box.getAnimator().isAnimating());
    ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !box.getAnimator().isAnimating(); }));
    EXPECT_NEAR (box.getNextArrow()->getAlpha(), 0.42f, 0.01f);

    // x = 150 lies outside the 100-wide box, so this counts as leaving it, and the arrows fade to
    // 0.
    box.mouseExit (mouse.event ({150.0f, 10.0f}, 0));
    ASSERT_TRUE (gui_testing::pumpUntil ([&] { return !box.getAnimator().isAnimating(); }));
    EXPECT_NEAR (box.getNextArrow()->getAlpha(), 0.0f, 0.01f);
    EXPECT_EQ (box.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
TEST_F (KorvexBoxTest, Pictures)
{
    korvex::KorvexLookAndFeel lookAndFeel;
    lnf_testing::Backdrop backdrop;
    backdrop.setLookAndFeel (&lookAndFeel);
    backdrop.setSize (160, 36);

    addItems (3);
    choice.setValueNotifyingHost (choice.convertTo0to1 (1.0f));
    // The box shows index 1 with hover arrows at 0.42 and the padlock shown, all fixed before the
    // snapshots at scale 1 and scale 2.
    box.setup (&choice, 10, 6, 140, 24);
    backdrop.addAndMakeVisible (box);
    box.setHoverArrows (true, true, -1);
    box.setArrowsAlpha (0.42f);
    box.setLocked (true);

    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 1.0f), "korvex_box_1x");
    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 2.0f), "korvex_box_2x");

    // The fixture's box outlives both locals, so it is detached and the look and feel is cleared
    // before they are destroyed.
    backdrop.removeChildComponent (&box);
    backdrop.setLookAndFeel (nullptr);
}
} // namespace
