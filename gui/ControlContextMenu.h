#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace korvex
{
/**
    The strings every control of the kit broadcasts to its action listeners.
    They carry no control identity: a listener that needs to know which control
    changed reads the lock state of every control.
*/
namespace ControlMessages
{
inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
inline constexpr const char* lockParameterAll = "LockParameterAll";
inline constexpr const char* unlockParameterAll = "unLockParameterAll";
inline constexpr const char* midiLearning = "midiLearning";
inline constexpr const char* midiLearnCancel = "midiLearnCancel";
inline constexpr const char* removeMidiLearned = "removeMidiLearned";
} // namespace ControlMessages

/** What a chosen context-menu item asks the control to do. */
enum class ControlMenuAction
{
    none,
    lock,
    unlock,
    lockAll,
    unlockAll,
    learn,
    stopLearning,
    removeLearned,
    editValue
};

/**
    The item ids a control's context menu uses. Knobs and buttons use the
    defaults (1 to 8); a control with its own numbering passes other ids, and 0
    for an action it never offers.
*/
struct ControlMenuIds
{
    int lock = 1;
    int unlock = 2;
    int lockAll = 3;
    int unlockAll = 4;
    int learn = 5;
    int stopLearning = 6;
    int removeLearned = 7;
    int editValue = 8;

    /** The action behind a menu result; 0 (dismissed) and unknown ids give none. */
    ControlMenuAction actionFor (int result) const noexcept;
};

/** The MIDI-learn state of one control: idle, learning or learned. */
struct MidiLearnState
{
    static constexpr int idle = 0;
    static constexpr int learning = 1;
    static constexpr int learned = 2;

    int state = idle;
    bool removed = false;       // set by "Remove CC"
    int learnedController = -1; // -1 for none
    bool learningFlag = false;  // the owner's MIDI-learning switch

    /** Stores the switch; switching it off returns the state to idle. */
    void setMidiLearning (bool shouldLearn) noexcept;

    /** A new controller number: -1 makes the state idle, any other learned. Returns whether it changed. */
    bool setLearnedController (int controllerNumber) noexcept;

    /**
        Applies a MIDI-learn menu action and returns the message to broadcast,
        or nullptr when the action is not a MIDI-learn one.
    */
    const char* apply (ControlMenuAction action) noexcept;
};

/** Where a control reads the modifier keys; tests replace it. */
using ModifierSource = std::function<juce::ModifierKeys()>;

namespace ControlContextMenu
{
/** The modifier source of a real session: the keys and buttons held at this moment. */
ModifierSource realtimeModifiers();

/**
    The modifiers as a left-handed user means them: the right button reads as
    the left one and the left button as the right one.
*/
juce::ModifierKeys swapForLeftHand (juce::ModifierKeys mods, bool leftHanded) noexcept;

/** The keys that ask a button or box for its context menu: the right button or ctrl. */
bool isMenuClick (juce::ModifierKeys mods) noexcept;

/**
    The padlock shown beside "Lock" (an open padlock) or "Unlock" (a closed
    one), its black drawn in the given colour.
*/
std::unique_ptr<juce::Drawable> createLockIcon (bool forUnlockItem, juce::Colour colour);

/** "Lock" or "Unlock" with its padlock, a separator, "Lock All", "Unlock All". */
void addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour, const ControlMenuIds& ids = {});

/** "Learn...", or "Learning..." (disabled) and "Stop Learning", or "Remove CC(n)". */
void addMidiLearnItems (juce::PopupMenu& menu, const MidiLearnState& midiLearn, const ControlMenuIds& ids = {});

/** The text of the item that removes a learned controller, e.g. "Remove CC(64)". */
juce::String removeLearnedText (int controllerNumber);

/**
    Menu options for a control: targeted at the control (or at its parent's
    parent when asked and there is one), at the mouse position, items 24 high.
*/
juce::PopupMenu::Options optionsFor (juce::Component& control, bool targetGrandparent);

/** The message a menu action broadcasts: lock and unlock report an update; nullptr for none. */
const char* messageFor (ControlMenuAction action) noexcept;

/**
    Shows a control's menu asynchronously; the result reaches
    Control::menuCallback (int, Control*) only while the control exists.
*/
template <typename Control>
void show (Control& control, juce::PopupMenu& menu, bool targetGrandparent)
{
    menu.showMenuAsync (optionsFor (control, targetGrandparent),
                        juce::ModalCallbackFunction::forComponent (Control::menuCallback, &control));
}
} // namespace ControlContextMenu
} // namespace korvex
