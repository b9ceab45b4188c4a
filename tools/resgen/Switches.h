#pragma once

#include <juce_graphics/juce_graphics.h>

namespace resgen
{
/** The panel switch, 104 x 104 pixels: a push button in a metal bezel with a lamp ring, lit
    when on. */
juce::Image makeSwitch (bool on);

/** The closed (locked) or open padlock, 64 x 64 pixels, shown at 13 x 13 over a control's
    corner. */
juce::Image makeLock (bool locked);
} // namespace resgen
