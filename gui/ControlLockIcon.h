#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/** The small padlock that a locked control shows over its top-left corner. */
namespace ControlLockIcon
{
inline constexpr int size = 13;
inline constexpr int inset = 2;

/** The closed-padlock picture. */
juce::Image loadLockImage();

/**
    Puts the padlock in front of the control's siblings, hidden, 2 pixels right
    of and below the control's corner (inside the control when it has no
    parent). It never takes mouse clicks, so the control under it still does.
    A padlock that is already there is only moved to the corner and hidden: it
    keeps its place among its siblings.
*/
void attach (juce::ImageComponent& icon, juce::Component& control, const juce::Image& lockImage, bool alwaysOnTop);

/** The padlock shows while its control is visible, has the lock feature and is locked. */
void updateVisibility (juce::ImageComponent& icon, const juce::Component& control, bool lockEnabled, bool locked);
} // namespace ControlLockIcon
} // namespace korvex
