#pragma once

#include <juce_graphics/juce_graphics.h>

namespace resgen
{
/** The window's background at scale 2 (1760 x 798): the light top bar with the beds of its
    boxes, and the four section plates with the wells and scales of their controls. Texts are
    left to the window, which draws them over it. */
juce::Image makePanelBackground();
} // namespace resgen
