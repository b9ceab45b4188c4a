#pragma once

#include <juce_graphics/juce_graphics.h>

namespace resgen
{
/** The knob filmstrip: 129 frames of 180 x 180 pixels stacked top to bottom, frame 0 at the
    minimum. The unipolar ring lights from the minimum up to the value, the bipolar one from
    the centre (frame 64) out to the value. */
juce::Image makeKnobStrip (bool bipolar);
} // namespace resgen
