/*
 * Reads and drives whatever modal component is in front, through JUCE's modal component manager.
 * The menu helpers all work from one collection of menu-item accessibility handlers taken from the
 * front component's direct children, so listing and choosing see the same items in the same order.
 * findButton searches a component tree depth-first for a button by its text.
 */
#include "tests/gui/ModalWindows.h"

namespace gui_testing
{
namespace
{
/** The accessibility handlers of the menu items that the open menu in front shows. */
juce::Array<juce::AccessibilityHandler*> shownMenuItemHandlers()
{
    juce::Array<juce::AccessibilityHandler*> handlers;

    // Only direct children are checked, so menu items nested deeper are not found; with no modal
    // component the list stays empty.
    if (auto* menuWindow = frontModalComponent())
        for (auto* child : menuWindow->getChildren())
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
                handlers.add (handler);

    return handlers;
}
} // namespace

// Index 0 is the most recently entered modal component, which is the one in front.
juce::Component* frontModalComponent() { return juce::ModalComponentManager::getInstance()->getModalComponent (0); }

juce::StringArray shownMenuItems()
{
    juce::StringArray texts;
    for (auto* handler : shownMenuItemHandlers())
        texts.add (handler->getTitle());
    return texts;
}

bool chooseShownMenuItem (const juce::String& text)
{
    // The first item with a matching title wins; the result is what invoking its press action
    // reports.
    for (auto* handler : shownMenuItemHandlers())
        if (handler->getTitle() == text)
            return handler->getActions().invoke (juce::AccessibilityActionType::press);

    return false;
}

juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        // Each child's own subtree is searched before its later siblings, so the first match in
        // depth-first order is returned.
        if (auto* deeper = findButton (*child, text))
            return deeper;
    }
    return nullptr;
}
} // namespace gui_testing
