/*
 * Turns a control's context-menu interaction into actions and broadcast messages. A right or ctrl
 * click, after an optional left-hand button swap, is recognised by isMenuClick. addLockItems and
 * addMidiLearnItems fill a juce::PopupMenu with ids from a ControlMenuIds, optionsFor places it,
 * and the chosen id comes back through actionFor. MidiLearnState::apply and messageFor then map
 * that action to one of the ControlMessages strings. Because apply also moves the MIDI-learn
 * state, a caller that needs both tries apply first and falls back to messageFor.
 */
#include "gui/ControlContextMenu.h"

#include "resources/EmbeddedResources.h"

namespace korvex
{
// Searches the eight ids linearly in declaration order, so if two actions share an id the earlier
// one wins. With the defaults, result 5 gives learn and result 9 gives none.
ControlMenuAction ControlMenuIds::actionFor (int result) const noexcept
{
    // A dismissed menu reports 0, which is answered before the search.
    if (result == 0)
        return ControlMenuAction::none;

    const std::pair<int, ControlMenuAction> table[] = {
        {lock, ControlMenuAction::lock},
        {unlock, ControlMenuAction::unlock},
        {lockAll, ControlMenuAction::lockAll},
        {unlockAll, ControlMenuAction::unlockAll},
        {learn, ControlMenuAction::learn},
        {stopLearning, ControlMenuAction::stopLearning},
        {removeLearned, ControlMenuAction::removeLearned},
        {editValue, ControlMenuAction::editValue},
    };

    // An id of 0 marks an action the control never offers, so it is skipped and can never match.
    for (const auto& [id, action] : table)
        if (id != 0 && id == result)
            return action;

    return ControlMenuAction::none;
}

void MidiLearnState::setMidiLearning (bool shouldLearn) noexcept
{
    // Switching learning off sends a learning or learned state back to idle. Switching it on
    // leaves the state alone until a learn action arrives.
    learningFlag = shouldLearn;
    if (!shouldLearn)
        state = idle;
}

bool MidiLearnState::setLearnedController (int controllerNumber) noexcept
{
    // A repeat of the current number reports false and leaves the state untouched. Example: -1 to
    // 64 gives learned and true; 64 back to -1 gives idle.
    if (controllerNumber == learnedController)
        return false;

    learnedController = controllerNumber;
    state = controllerNumber == -1 ? idle : learned;
    return true;
}

const char* MidiLearnState::apply (ControlMenuAction action) noexcept
{
    // Only the three MIDI-learn actions change state. removeLearned also raises removed but keeps
    // learnedController as it was.
    switch (action)
    {
        case ControlMenuAction::learn:
            state = learning;
            return ControlMessages::midiLearning;
        case ControlMenuAction::stopLearning:
            state = idle;
            return ControlMessages::midiLearnCancel;
        case ControlMenuAction::removeLearned:
            state = idle;
            removed = true;
            return ControlMessages::removeMidiLearned;
        case ControlMenuAction::none:
        case ControlMenuAction::lock:
        case ControlMenuAction::unlock:
        case ControlMenuAction::lockAll:
        case ControlMenuAction::unlockAll:
        case ControlMenuAction::editValue:
            break;
    }
    return nullptr;
}

namespace ControlContextMenu
{
ModifierSource realtimeModifiers()
{
    return [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); };
}

juce::ModifierKeys swapForLeftHand (juce::ModifierKeys mods, bool leftHanded) noexcept
{
    if (!leftHanded)
        return mods;

    auto flags = mods.getRawFlags();
    // Only one button is swapped per call, and right is checked first. With both buttons held, the
    // right flag is cleared and the left stays, leaving just the left button.
    if (mods.isRightButtonDown())
        flags = (flags & ~juce::ModifierKeys::rightButtonModifier) | juce::ModifierKeys::leftButtonModifier;
    else if (mods.isLeftButtonDown())
        flags = (flags & ~juce::ModifierKeys::leftButtonModifier) | juce::ModifierKeys::rightButtonModifier;

    return juce::ModifierKeys (flags);
}

// Ctrl counts as well as the right button, so ctrl plus a left click also asks for the menu.
bool isMenuClick (juce::ModifierKeys mods) noexcept { return mods.isRightButtonDown() || mods.isCtrlDown(); }

std::unique_ptr<juce::Drawable> createLockIcon (bool forUnlockItem, juce::Colour colour)
{
    // Each icon shows the current state: the Unlock item, offered when locked, gets the locksolid
    // picture, and the Lock item gets the unlocksolid one.
    auto icon = forUnlockItem ? juce::Drawable::createFromImageData (EmbeddedResources::locksolid_svg,
                                                                     (size_t) EmbeddedResources::locksolid_svgSize)
                              : juce::Drawable::createFromImageData (EmbeddedResources::unlocksolid_svg,
                                                                     (size_t) EmbeddedResources::unlocksolid_svgSize);
    // Picture data that fails to load gives nullptr, which is returned as is.
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);
    return icon;
}

void addLockItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour, const ControlMenuIds& ids)
{
    // Only one of Lock or Unlock is offered, chosen by the current state, while Lock All and
    // Unlock All are always added.
    if (locked)
        menu.addItem (ids.unlock, "Unlock", true, false, createLockIcon (true, iconColour));
    else
        menu.addItem (ids.lock, "Lock", true, false, createLockIcon (false, iconColour));

    menu.addSeparator();
    menu.addItem (ids.lockAll, "Lock All");
    menu.addItem (ids.unlockAll, "Unlock All");
}

juce::String removeLearnedText (int controllerNumber) { return "Remove CC(" + juce::String (controllerNumber) + ")"; }

void addMidiLearnItems (juce::PopupMenu& menu, const MidiLearnState& midiLearn, const ControlMenuIds& ids)
{
    // learning shows a disabled item under the learn id plus Stop Learning, and learned shows only
    // the removal item. idle, and any other state value, falls to Learn...
    switch (midiLearn.state)
    {
        case MidiLearnState::learning:
            menu.addItem (ids.learn, "Learning...", false);
            menu.addItem (ids.stopLearning, "Stop Learning");
            break;
        case MidiLearnState::learned:
            menu.addItem (ids.removeLearned, removeLearnedText (midiLearn.learnedController));
            break;
        default:
            menu.addItem (ids.learn, "Learn...");
            break;
    }
}

juce::PopupMenu::Options optionsFor (juce::Component& control, bool targetGrandparent)
{
    auto* target = &control;
    // Each step is optional: if the control has no parent, or the parent has none, the menu stays
    // targeted at the control itself.
    if (targetGrandparent)
        if (auto* parent = control.getParentComponent())
            if (auto* grandparent = parent->getParentComponent())
                target = grandparent;

    return juce::PopupMenu::Options().withTargetComponent (target).withMousePosition().withStandardItemHeight (24);
}

const char* messageFor (ControlMenuAction action) noexcept
{
    // lock and unlock share one message because it names no control. editValue and none return
    // nullptr, so the caller broadcasts nothing.
    switch (action)
    {
        case ControlMenuAction::lock:
        case ControlMenuAction::unlock:
            return ControlMessages::lockParameterUpdate;
        case ControlMenuAction::lockAll:
            return ControlMessages::lockParameterAll;
        case ControlMenuAction::unlockAll:
            return ControlMessages::unlockParameterAll;
        case ControlMenuAction::learn:
            return ControlMessages::midiLearning;
        case ControlMenuAction::stopLearning:
            return ControlMessages::midiLearnCancel;
        case ControlMenuAction::removeLearned:
            return ControlMessages::removeMidiLearned;
        case ControlMenuAction::none:
        case ControlMenuAction::editValue:
            break;
    }
    return nullptr;
}
} // namespace ControlContextMenu
} // namespace korvex
