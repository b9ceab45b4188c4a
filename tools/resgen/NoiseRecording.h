#pragma once

#include <vector>

namespace resgen
{
/** The hiss, buzz and crackle of a loud-hailer's amplifier: 405428 samples at 44100 Hz that
    loop without a seam from the last sample to the first. */
std::vector<double> makeAmplifierNoise();
} // namespace resgen
