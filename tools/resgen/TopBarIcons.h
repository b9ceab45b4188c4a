#pragma once

#include "tools/resgen/SharedLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace resgen
{
/** A top-bar button picture at twice the button's logical size: its glyph in grey (off) or lit
    in the accent colour (on: pressed, or for the bypass switch, running). */
juce::Image makeTopBarIcon (const layout::TopButton& button, bool on);
} // namespace resgen
