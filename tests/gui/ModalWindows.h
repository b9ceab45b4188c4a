#pragma once

#include "tests/gui/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_testing
{
/** The modal component in front (an open menu, alert or dialog box), or nullptr. */
juce::Component* frontModalComponent();

/**
    Waits until a modal component of that type is in front and returns it, or
    nullptr when none came within the time.
*/
template <typename ComponentType>
ComponentType* waitForFront (int timeoutMilliseconds = 3000)
{
    ComponentType* found = nullptr;
    pumpUntil ([&] { return (found = dynamic_cast<ComponentType*> (frontModalComponent())) != nullptr; }, timeoutMilliseconds);
    return found;
}

/**
    The texts of the items that the open menu in front shows, in order
    (separators left out). They are read through the items' accessibility,
    which needs the menu to be on the desktop or inside a component that is.
*/
juce::StringArray shownMenuItems();

/**
    Chooses the item with that text in the open menu in front, as a user
    does (its accessible press action); false when the menu shows no such
    item. The menu's result arrives later, on the message thread.
*/
bool chooseShownMenuItem (const juce::String& text);

/** The first component of that type inside parent (depth-first), or nullptr. */
template <typename ComponentType>
ComponentType* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;
        if (auto* deeper = findInside<ComponentType> (*child))
            return deeper;
    }
    return nullptr;
}

/** The button inside parent whose text is this, or nullptr. */
juce::Button* findButton (juce::Component& parent, const juce::String& text);
} // namespace gui_testing
