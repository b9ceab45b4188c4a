#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace resgen
{
struct SvgFile
{
    juce::String fileName, text;
};

/** The 17 vector icons, drawn in pure black (the program recolours black). */
std::vector<SvgFile> makeSvgIcons();
} // namespace resgen
