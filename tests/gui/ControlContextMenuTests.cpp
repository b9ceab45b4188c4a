// The context menu and messages every control of the kit shares.

#include "gui/ControlContextMenu.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace gui_testing;
using korvex::ControlMenuAction;

TEST (ControlContextMenu, IdsMapToActionsForEitherNumbering)
{
    // Default numbering runs 1 to 8 in the order of inOrder below.
    const korvex::ControlMenuIds standard;
    korvex::ControlMenuIds boxes; // a control that numbers its items from 5 and offers no editor
    boxes.lock = 5;
    boxes.unlock = 6;
    boxes.lockAll = 7;
    boxes.unlockAll = 8;
    boxes.learn = 9;
    boxes.stopLearning = 10;
    boxes.removeLearned = 11;
    // An id of 0 disables the editor item: actionFor(0) must give none, as checked at the end.
    boxes.editValue = 0;

    const ControlMenuAction inOrder[] = {ControlMenuAction::lock,          ControlMenuAction::unlock,
                                         ControlMenuAction::lockAll,       ControlMenuAction::unlockAll,
                                         ControlMenuAction::learn,         ControlMenuAction::stopLearning,
                                         ControlMenuAction::removeLearned, ControlMenuAction::editValue};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (standard.actionFor (i + 1), inOrder[i]) << i + 1;
        if (i < 7)
        {
            // Only the first seven actions are checked for boxes, because it offers no editValue
            // item.
            EXPECT_EQ (boxes.actionFor (i + 5), inOrder[i]) << i + 5;
        }
    }
    // 9 is one past the last default id; 0 and negative ids never map to an action.
    for (const int outside : {0, -1, 9, 100})
        EXPECT_EQ (standard.actionFor (outside), ControlMenuAction::none) << outside;
    EXPECT_EQ (boxes.actionFor (0), ControlMenuAction::none);
    EXPECT_EQ (boxes.actionFor (12), ControlMenuAction::none);
}

TEST (ControlContextMenu, EachActionHasItsMessage)
{
    const struct
    {
        ControlMenuAction action;
        const char* message;
    } cases[] = {
        {ControlMenuAction::lock, "LockParameterUpdate"},
        {ControlMenuAction::unlock, "LockParameterUpdate"},
        {ControlMenuAction::lockAll, "LockParameterAll"},
        {ControlMenuAction::unlockAll, "unLockParameterAll"},
        {ControlMenuAction::learn, "midiLearning"},
        {ControlMenuAction::stopLearning, "midiLearnCancel"},
        {ControlMenuAction::removeLearned, "removeMidiLearned"},
        {ControlMenuAction::editValue, nullptr},
        {ControlMenuAction::none, nullptr},
    };
    for (const auto& c : cases)
    {
        const char* message = korvex::ControlContextMenu::messageFor (c.action);
        if (c.message == nullptr)
            EXPECT_EQ (message, nullptr);
        else
            EXPECT_STREQ (message, c.message);
    }
}

TEST (ControlContextMenu, LeftHandSwapsOnlyTheTwoMainButtons)
{
    using korvex::ControlContextMenu::swapForLeftHand;
    const struct
    {
        int held;
        bool leftHanded;
        int seen;
    } cases[] = {
        {leftButton, false, leftButton},
        {rightButton, false, rightButton},
        {leftButton, true, rightButton},
        {rightButton, true, leftButton},
        {leftButton | shiftKey, true, rightButton | shiftKey},
        {rightButton | altKey, true, leftButton | altKey},
        {juce::ModifierKeys::middleButtonModifier, true, juce::ModifierKeys::middleButtonModifier},
        {shiftKey, true, shiftKey},
    };
    for (const auto& c : cases)
        EXPECT_EQ (swapForLeftHand (juce::ModifierKeys (c.held), c.leftHanded).getRawFlags(), c.seen)
            << c.held << (c.leftHanded ? " left-handed" : "");
}

TEST (ControlContextMenu, MenuKeysAreTheRightButtonOrCtrl)
{
    using korvex::ControlContextMenu::isMenuClick;
    // The right button alone, or the left with ctrl, opens the menu; shift and alt do not.
    EXPECT_TRUE (isMenuClick (juce::ModifierKeys (rightButton)));
    EXPECT_TRUE (isMenuClick (juce::ModifierKeys (leftButton | ctrlKey)));
    EXPECT_FALSE (isMenuClick (juce::ModifierKeys (leftButton)));
    EXPECT_FALSE (isMenuClick (juce::ModifierKeys (leftButton | shiftKey | altKey)));
}

TEST (ControlContextMenu, MidiLearnStateMovesThroughItsThreeStates)
{
    korvex::MidiLearnState midi;
    EXPECT_EQ (midi.state, korvex::MidiLearnState::idle);
    EXPECT_STREQ (midi.apply (ControlMenuAction::learn), "midiLearning");
    EXPECT_EQ (midi.state, korvex::MidiLearnState::learning);
    EXPECT_STREQ (midi.apply (ControlMenuAction::stopLearning), "midiLearnCancel");
    EXPECT_EQ (midi.state, korvex::MidiLearnState::idle);

    // The first number moves the state to learned and returns true; the same number again returns
    // false.
    EXPECT_TRUE (midi.setLearnedController (64));
    EXPECT_EQ (midi.state, korvex::MidiLearnState::learned);
    EXPECT_FALSE (midi.setLearnedController (64));
    // Removing sets removed and returns the state to idle.
    EXPECT_STREQ (midi.apply (ControlMenuAction::removeLearned), "removeMidiLearned");
    EXPECT_TRUE (midi.removed);
    EXPECT_EQ (midi.state, korvex::MidiLearnState::idle);

    midi.apply (ControlMenuAction::learn);
    // Turning learning off from outside returns the state to idle without apply.
    midi.setMidiLearning (false);
    EXPECT_EQ (midi.state, korvex::MidiLearnState::idle);
    // A non-learn action yields no message.
    EXPECT_EQ (midi.apply (ControlMenuAction::lock), nullptr);
}

TEST (ControlContextMenu, LockGroupAndLearnGroupItems)
{
    juce::PopupMenu unlocked, locked;
    korvex::ControlContextMenu::addLockItems (unlocked, false, juce::Colours::red);
    korvex::ControlContextMenu::addLockItems (locked, true, juce::Colours::red);
    // Lock or Unlock follows the locked flag, then a separator, then both group items; Lock keeps
    // id 1 and Unlock id 2, matching the default numbering.
    EXPECT_EQ (describeMenu (unlocked).joinIntoString ("|"), "Lock|-|Lock All|Unlock All");
    EXPECT_EQ (describeMenu (locked).joinIntoString ("|"), "Unlock|-|Lock All|Unlock All");
    EXPECT_EQ (findItem (unlocked, 1)->text, "Lock");
    EXPECT_EQ (findItem (locked, 2)->text, "Unlock");

    korvex::MidiLearnState midi;
    midi.setLearnedController (7);
    juce::PopupMenu learn;
    korvex::ControlContextMenu::addMidiLearnItems (learn, midi);
    // With a controller learned, the learn group holds only the remove item naming its number.
    EXPECT_EQ (describeMenu (learn).joinIntoString ("|"), "Remove CC(7)");
    EXPECT_EQ (korvex::ControlContextMenu::removeLearnedText (64), "Remove CC(64)");
}

TEST (ControlContextMenu, PadlockIconsAreDrawnInTheGivenColour)
{
    for (const bool closed : {false, true})
    {
        auto icon = korvex::ControlContextMenu::createLockIcon (closed, juce::Colour (0xff20c040));
        ASSERT_NE (icon, nullptr);
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        {
            juce::Graphics g (image);
            icon->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        int coloured = 0, black = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Counts opaque pixels close to the given green, then opaque near-black pixels.
                if (p.getAlpha() == 255 && p.getGreen() > 150 && p.getRed() < 60)
                    ++coloured;
                if (p.getAlpha() == 255 && p.getBrightness() < 0.1f)
                    ++black;
            }
        EXPECT_GT (coloured, 200) << (closed ? "closed" : "open");
        // More than 200 pixels in the colour and none in black: the icon is drawn in the given
        // colour only.
        EXPECT_EQ (black, 0);
    }

    // The open and the closed padlock are different pictures.
    auto open = korvex::ControlContextMenu::createLockIcon (false, juce::Colours::black);
    auto closed = korvex::ControlContextMenu::createLockIcon (true, juce::Colours::black);
    juce::Image a (juce::Image::ARGB, 48, 48, true), b (juce::Image::ARGB, 48, 48, true);
    {
        juce::Graphics ga (a), gb (b);
        open->drawWithin (ga, a.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        closed->drawWithin (gb, b.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    // The two icons must differ somewhere by more than 200.
    EXPECT_GT (maxPixelDifference (a, b), 200);
}

TEST (ControlContextMenu, MenuTargetsTheControlOrItsGrandparent)
{
    juce::Component grandparent, parent, control;
    grandparent.addAndMakeVisible (parent);
    parent.addAndMakeVisible (control);

    EXPECT_EQ (korvex::ControlContextMenu::optionsFor (control, false).getTargetComponent(), &control);
    // Asked for the grandparent, the options target the component two levels up, with a standard
    // item height of 24.
    EXPECT_EQ (korvex::ControlContextMenu::optionsFor (control, true).getTargetComponent(), &grandparent);
    EXPECT_EQ (korvex::ControlContextMenu::optionsFor (control, true).getStandardItemHeight(), 24);

    juce::Component alone;
    // A component with no parents falls back to itself.
    EXPECT_EQ (korvex::ControlContextMenu::optionsFor (alone, true).getTargetComponent(), &alone);
}
