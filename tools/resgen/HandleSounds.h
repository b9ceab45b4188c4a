#pragma once

#include <vector>

namespace resgen
{
constexpr int numHandleSounds = 13;

/** Handle sound `index` (0..12): the click and rattle of pressing a loud-hailer's trigger and
    the thump of its amplifier switching on, 46970 samples at 44100 Hz, starting and ending in
    silence. */
std::vector<double> makeHandleSound (int index);
} // namespace resgen
