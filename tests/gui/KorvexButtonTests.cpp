// The image button as a switch bound to a two-state parameter and as a
// momentary action button, driven through built mouse and wheel events.

#include "gui/KorvexButton.h"
#include "resources/EmbeddedResources.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace gui_testing;

namespace
{
// The point used for every press and release, in each button's own coordinates. It lies inside
// both the 52 by 52 switch and the 31 by 25 action button.
const juce::Point<float> inside{20.0f, 20.0f};

class ButtonFixture : public ::testing::Test
{
protected:
    // Both buttons are added to the window before their setup. The first test then finds the
    // switch's padlock as a child of that same window. Both buttons read modifiers from the one
    // shared held object.
    void SetUp() override
    {
        window.addAndMakeVisible (toggle);
        toggle.setupWithParameter (&limiter, offImage, onImage, 300, 200);
        // Only the switch reports to the action recorder. The menu-result test reads its broadcast
        // messages from there.
        toggle.addListeners (&toggleClicks, &actions);
        toggle.setFrames();
        toggle.setModifierSource (held.source());

        window.addAndMakeVisible (action);
        action.setup (saveOff, saveOn, 400, 20, &actionClicks);
        action.setFrames();
        action.setModifierSource (held.source());
    }

    // Sets the held modifiers before sending the press. Anything the button reads through its
    // modifier source during the press then matches the pressed flags. The default is a plain left
    // press.
    void press (MouseDriver& mouse, int flags = leftButton)
    {
        held.mods = juce::ModifierKeys (flags);
        mouse.press (inside, flags);
    }

    // Clears the held modifiers first, so no button counts as held while the release is handled.
    void release (MouseDriver& mouse)
    {
        held.mods = {};
        mouse.release (inside);
    }

    const juce::Image offImage =
        loadEmbeddedImage (EmbeddedResources::button_2x_off_png, EmbeddedResources::button_2x_off_pngSize);
    const juce::Image onImage = loadEmbeddedImage (EmbeddedResources::button_2x_on_png, EmbeddedResources::button_2x_on_pngSize);
    const juce::Image saveOff = loadEmbeddedImage (EmbeddedResources::save_off_2x_png, EmbeddedResources::save_off_2x_pngSize);
    const juce::Image saveOn = loadEmbeddedImage (EmbeddedResources::save_on_2x_png, EmbeddedResources::save_on_2x_pngSize);

    ParameterHost host;
    // Members initialise in declaration order, so host already exists when this reference is bound
    // to the parameter it creates.
    korvex::KorvexParameterBool& limiter = host.addBool ("Limiter", false);
    ButtonRecorder toggleClicks, actionClicks;
    ActionRecorder actions;
    HeldModifiers held;
    TestWindow window;
    // Declared after the window and the recorders, so both buttons are destroyed before them. The
    // mouse drivers, declared last, go first.
    korvex::KorvexButton toggle, action;
    MouseDriver toggleMouse{toggle}, actionMouse{action};
};
} // namespace

//==============================================================================
TEST_F (ButtonFixture, SwitchIsHalfItsPictureWithThePadlockAtItsCorner)
{
    // The switch sits at 300,200 and is 52 square. Its 13-pixel padlock is inset 2 pixels from the
    // switch's top-left corner, at 302,202, and stays hidden while the switch is unlocked.
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (300, 200, 52, 52));
    EXPECT_EQ (action.getBounds(), juce::Rectangle<int> (400, 20, 31, 25));
    EXPECT_TRUE (toggle.isLockEnabled());
    EXPECT_FALSE (action.isLockEnabled());
    EXPECT_EQ (toggle.getParameter(), &limiter);
    EXPECT_EQ (toggle.getTitle(), "Limiter");
    EXPECT_EQ (toggle.getLockIcon().getParentComponent(), &window);
    EXPECT_EQ (toggle.getLockIcon().getBounds(), juce::Rectangle<int> (302, 202, 13, 13));
    EXPECT_FALSE (toggle.getLockIcon().isVisible());
    EXPECT_TRUE (toggle.getClickingTogglesState());
    EXPECT_FALSE (action.getClickingTogglesState());
}

TEST_F (ButtonFixture, SwitchStartsFromItsParameter)
{
    // Each pass builds a fresh button, so its state comes from setup alone. It is on only when the
    // value is strictly above 0.5: 0.5 gives off and 0.51 gives on.
    for (const float value : {0.0f, 0.5f, 0.51f, 1.0f})
    {
        limiter.setValueNotifyingHost (value);
        korvex::KorvexButton button;
        button.setupWithParameter (&limiter, offImage, onImage, 0, 0);
        EXPECT_EQ (button.getToggleState(), value > 0.5f) << value;
    }
}

TEST_F (ButtonFixture, SwitchTogglesOnThePressWithOneClick)
{
    // The press alone flips the state and fires the single click. The release that follows adds no
    // click and keeps the new state.
    press (toggleMouse);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggleClicks.clicks, 1); // fired at the press
    release (toggleMouse);
    EXPECT_EQ (toggleClicks.clicks, 1);
    EXPECT_TRUE (toggle.getToggleState());

    press (toggleMouse);
    release (toggleMouse);
    EXPECT_FALSE (toggle.getToggleState());
    // Each listener call records the state it saw. The two clicks therefore saw on, then off.
    EXPECT_EQ (toggleClicks.statesAtClick, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ (limiter.getValue(), 0.0f); // the button never writes its parameter itself
}

TEST_F (ButtonFixture, MenuKeysOpenTheLockMenuWithoutAClick)
{
    // Both the right button and a left press with Ctrl open a menu. A true result from
    // closeOpenMenus shows one was open. Neither press toggles the switch or counts as a click.
    for (const int flags : {rightButton, leftButton | ctrlKey})
    {
        press (toggleMouse, flags);
        EXPECT_TRUE (closeOpenMenus()) << flags;
        release (toggleMouse);
        EXPECT_FALSE (toggle.getToggleState());
        EXPECT_EQ (toggleClicks.clicks, 0);
    }
}

TEST_F (ButtonFixture, LeftHandedMouseSwapsTheButtons)
{
    // With left-handed mode the left button opens the menu and the right button clicks.
    toggle.setLeftHandedMouse (true);
    press (toggleMouse, leftButton);
    EXPECT_TRUE (closeOpenMenus());
    release (toggleMouse);
    EXPECT_EQ (toggleClicks.clicks, 0);

    press (toggleMouse, rightButton);
    release (toggleMouse);
    EXPECT_EQ (toggleClicks.clicks, 1);
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (ButtonFixture, ActionButtonWithoutLockIgnoresTheMenuKeys)
{
    // Without the lock feature, a right press opens no menu, fires nothing and leaves the button
    // off.
    press (actionMouse, rightButton);
    EXPECT_FALSE (closeOpenMenus());
    release (actionMouse);
    EXPECT_EQ (actionClicks.clicks, 0);
    EXPECT_FALSE (action.getToggleState());
}

//==============================================================================
TEST_F (ButtonFixture, ActionButtonShowsItsPressedPictureUntilShortlyAfterRelease)
{
    // The action fires and the pressed picture shows at the press, not at the release. Holding it
    // for 150 ms does not let the picture drop back.
    press (actionMouse);
    EXPECT_EQ (actionClicks.clicks, 1); // its action fires at the press
    EXPECT_TRUE (action.getToggleState());
    EXPECT_TRUE (action.getCurrentImage() == saveOn);

    pumpMessages (150); // held longer than the release delay
    EXPECT_TRUE (action.getToggleState());

    // After the release the button stays on and an 80 ms timer runs. When the timer ends it
    // returns to the off picture without a second click.
    release (actionMouse);
    EXPECT_TRUE (action.getToggleState());
    EXPECT_EQ (action.getTimerInterval(), 80);
    EXPECT_TRUE (pumpUntil ([&] { return !action.getToggleState(); }));
    EXPECT_TRUE (action.getCurrentImage() == saveOff);
    EXPECT_EQ (actionClicks.clicks, 1);
}

TEST_F (ButtonFixture, QuickSecondPressKeepsThePressedPicture)
{
    press (actionMouse);
    release (actionMouse);
    // This second press lands inside the 80 ms left by the first release. After 150 ms held the
    // button is still on, so the pending return did not clear it while held. Each press fired
    // once, giving 2 clicks.
    press (actionMouse); // before the first release's 80 ms are up
    pumpMessages (150);
    EXPECT_TRUE (action.getToggleState());
    release (actionMouse);
    EXPECT_EQ (actionClicks.clicks, 2);
}

//==============================================================================
TEST_F (ButtonFixture, WheelSetsASwitchOnOrOff)
{
    // The rows run in order on one switch, so each row's expected state and click count carry on
    // from the row before. A step of 0.005 is too small to count. A step of 0.05 on the horizontal
    // axis is enough. Moving up while already on adds no click.
    const struct
    {
        float deltaY, deltaX;
        bool stateAfter;
        int clicksAfter;
    } steps[] = {
        {0.2f, 0.0f, true, 1},     // up: on, one click
        {0.2f, 0.0f, true, 1},     // up again: nothing more
        {0.005f, 0.0f, true, 1},   // too small to count
        {-0.2f, 0.0f, false, 2},   // down: off
        {0.0f, -0.05f, true, 3},   // left counts as up
        {0.0f, 0.05f, false, 4},   // right as down
        {-0.005f, 0.0f, false, 4}, // too small
    };

    for (const auto& step : steps)
    {
        toggleMouse.wheel (step.deltaY, step.deltaX);
        EXPECT_EQ (toggle.getToggleState(), step.stateAfter) << step.deltaY << ", " << step.deltaX;
        EXPECT_EQ (toggleClicks.clicks, step.clicksAfter) << step.deltaY << ", " << step.deltaX;
    }
}

TEST_F (ButtonFixture, WheelOverAnActionButtonDoesNotFireIt)
{
    // Wheel steps in either direction neither fire the action button nor switch it on.
    for (const float delta : {0.2f, -0.2f, 0.2f})
    {
        actionMouse.wheel (delta);
        EXPECT_EQ (actionClicks.clicks, 0);
        EXPECT_FALSE (action.getToggleState());
    }
}

//==============================================================================
TEST_F (ButtonFixture, SwitchMenuIsTheFlatLockGroup)
{
    // In the described menu, "-" is a separator. Item 1 carries an image, and there is no item 8.
    const auto menu = toggle.createPopupMenu();
    EXPECT_EQ (describeMenu (menu).joinIntoString ("|"), "Lock|-|Lock All|Unlock All");
    EXPECT_NE (findItem (menu, 1)->image, nullptr);
    EXPECT_EQ (findItem (menu, 8), nullptr); // no "Edit Value" on a button

    toggle.setLocked (true);
    const auto locked = toggle.createPopupMenu();
    // Locking changes only the first entry, from Lock to Unlock.
    EXPECT_EQ (describeMenu (locked).joinIntoString ("|"), "Unlock|-|Lock All|Unlock All");

    toggle.setMidiLearnEnabled (true);
    toggle.setLearnedController (64);
    const auto withLearn = toggle.createPopupMenu();
    // With MIDI learn enabled, the lock entries move into a Parameter Lock submenu beside a MIDI
    // Learn submenu. With controller 64 learned, that submenu offers only its removal.
    EXPECT_EQ (describeMenu (withLearn).joinIntoString ("|"), "Parameter Lock>|-|MIDI Learn>|-");
    EXPECT_EQ (describeMenu (*findSubMenu (withLearn, "MIDI Learn")).joinIntoString ("|"), "Remove CC(64)");

    // The action button has no lock feature and no learn, so its menu comes out empty.
    EXPECT_TRUE (describeMenu (action.createPopupMenu()).isEmpty());
}

TEST_F (ButtonFixture, MenuResultsLockAndBroadcast)
{
    toggle.setMidiLearnEnabled (true);
    // The rows run in order on one switch, so its lock state carries over between rows. Row 4
    // broadcasts an unlock-all but leaves this switch locked from row 1. Row 3 broadcasts a
    // lock-all and leaves it unlocked after row 2. Results 8 and 0 do nothing.
    const struct
    {
        int result;
        bool lockedAfter;
        bool padlockAfter;
        const char* message;
    } cases[] = {
        {1, true, true, "LockParameterUpdate"},
        {4, true, true, "unLockParameterAll"},
        {2, false, false, "LockParameterUpdate"},
        {3, false, false, "LockParameterAll"},
        {5, false, false, "midiLearning"},
        {6, false, false, "midiLearnCancel"},
        {7, false, false, "removeMidiLearned"},
        {8, false, false, nullptr},
        {0, false, false, nullptr},
    };

    for (const auto& c : cases)
    {
        actions.messages.clear();
        korvex::KorvexButton::menuCallback (c.result, &toggle);
        // Messages arrive asynchronously, so rows that expect one wait for it. Rows that expect
        // none pump a fixed 60 ms so that a late message would still show up.
        if (c.message != nullptr)
            pumpUntil ([&] { return !actions.messages.isEmpty(); });
        else
            pumpMessages (60);

        EXPECT_EQ (toggle.isLocked(), c.lockedAfter) << c.result;
        EXPECT_EQ (toggle.getLockIcon().isVisible(), c.padlockAfter) << c.result;
        EXPECT_EQ (actions.messages.joinIntoString ("|"), c.message != nullptr ? c.message : "") << c.result;
    }
    // No menu result counts as a click.
    EXPECT_EQ (toggleClicks.clicks, 0);
}

TEST_F (ButtonFixture, WithoutTheLockFeatureTheButtonCountsAsLocked)
{
    // The Bypass switch: bound, but its lock feature switched off by the window.
    toggle.setLockEnabled (false);
    // With the lock feature off, the button reads as locked whatever it is set to, and the padlock
    // stays hidden.
    toggle.setLocked (false);
    EXPECT_TRUE (toggle.isLocked());
    EXPECT_FALSE (toggle.getLockIcon().isVisible());

    // The action button never had the lock feature, so it also reads as locked.
    action.setLocked (false);
    EXPECT_TRUE (action.isLocked());
}

TEST_F (ButtonFixture, PadlockFollowsVisibility)
{
    // The padlock shows only while the switch is both locked and visible. Hiding and showing the
    // switch while unlocked does not bring it back.
    toggle.setLocked (true);
    EXPECT_TRUE (toggle.getLockIcon().isVisible());
    toggle.setVisible (false);
    EXPECT_FALSE (toggle.getLockIcon().isVisible());
    toggle.setVisible (true);
    EXPECT_TRUE (toggle.getLockIcon().isVisible());
    toggle.setLocked (false);
    toggle.setVisible (false);
    toggle.setVisible (true);
    EXPECT_FALSE (toggle.getLockIcon().isVisible());
}

//==============================================================================
TEST_F (ButtonFixture, RefreshMirrorsTheParameterWithoutAClick)
{
    // A refresh uses the same above-0.5 rule as setup, so 0.5 reads as off. It fires no click.
    for (const float value : {0.7f, 0.5f, 1.0f, 0.2f})
    {
        limiter.setValueNotifyingHost (value);
        toggle.updateFromParameter();
        EXPECT_EQ (toggle.getToggleState(), value > 0.5f) << value;
    }
    EXPECT_EQ (toggleClicks.clicks, 0);

    // The action button has no parameter, so a refresh keeps the state set here.
    action.setToggleState (true, juce::dontSendNotification);
    action.updateFromParameter(); // no parameter: left alone
    EXPECT_TRUE (action.getToggleState());
}

TEST_F (ButtonFixture, ResetModeHoldsTheParameterWhilePressed)
{
    korvex::KorvexButton momentary;
    window.addAndMakeVisible (momentary);
    // Set up as a plain action button first, then bound. Turning off click toggling and turning on
    // reset mode makes it momentary.
    momentary.setup (saveOff, saveOn, 0, 0, nullptr);
    // Bound but momentary: a parameter that is 1 only while the button is held.
    momentary.setupWithParameter (&limiter, saveOff, saveOn, 0, 0);
    momentary.setClickingTogglesState (false);
    momentary.setResetMode (true);
    momentary.setModifierSource (held.source());
    HostRecorder hostEvents (host);
    MouseDriver mouse (momentary);

    // The press drives the parameter to 1 inside a single B, V, E sequence of host events.
    press (mouse);
    EXPECT_FLOAT_EQ (limiter.getValue(), 1.0f);
    EXPECT_EQ (hostEvents.pattern(), "BVE");
    // After the release, the parameter returns to 0 in a second sequence. The test waits for that,
    // and then for the pressed picture to go.
    release (mouse);
    EXPECT_TRUE (pumpUntil ([&] { return limiter.getValue() == 0.0f; }));
    EXPECT_EQ (hostEvents.pattern(), "BVEBVE");
    EXPECT_TRUE (pumpUntil ([&] { return !momentary.getToggleState(); }));
}

TEST_F (ButtonFixture, KeysNeverPressTheButton)
{
    // Space and Return are not consumed and fire no click.
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (toggleClicks.clicks, 0);
}

TEST_F (ButtonFixture, PictureFollowsTheToggleStateOnly)
{
    // The picture follows the toggle state even when that state is set without notification.
    EXPECT_TRUE (toggle.getCurrentImage() == offImage);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (toggle.getCurrentImage() == onImage);

    // Drawn at twice the size the switch shows the on picture itself.
    const auto drawn = juce::Image (juce::Image::ARGB, 104, 104, true);
    {
        juce::Graphics g (drawn);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        toggle.paintEntireComponent (g, true);
    }
    EXPECT_LE (maxPixelDifference (drawn, onImage), 2);
}
