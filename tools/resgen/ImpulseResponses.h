#pragma once

#include <vector>

namespace resgen
{
/** The impulse response of "Mode I" (index 0, 1759 samples) or "Mode II" (index 1, 2394
    samples) at 44100 Hz, already scaled to the level the chain expects. */
std::vector<double> makeHornResponse (int mode);

/** Level of the chain's wet path (0.195 x 95 % convolved + 5 % direct) over its input, in dB,
    measured K-weighted with speech-shaped noise. */
double wetPathGainDb (const std::vector<double>& response);
} // namespace resgen
