#pragma once

#include "base/LinearRamp.h"

#include <juce_core/juce_core.h>

namespace korvex
{
/**
    Step oscillator: walks over a small set of positions, one step per cycle
    of 256 phase points, and returns the position as a fraction of the
    divisions, ((position + offset) mod N) / (N - 1), scaled by a level ramp
    that fades in after construction.

    Modes of getNextStep: 4 random position, 10 up (wrapping to 0), 11 down
    (wrapping to the highest), 12 ping-pong starting upward, 13 ping-pong
    starting downward; any other mode holds the position.
*/
class LfoVowel
{
public:
    LfoVowel();
    virtual ~LfoVowel() = default;

    LfoVowel (const LfoVowel&) = delete;
    LfoVowel& operator= (const LfoVowel&) = delete;

    float getNextStep (int mode) noexcept;

    void setSampleRate (double rate) noexcept;

    /** Unchanged rate: nothing; 0 or less becomes 0.01 Hz. */
    void setRate (float hz) noexcept;
    void setRateUnclamped (float hz) noexcept;

    /** rate = tempo / 240 * multiplier (0 or less becomes 0.01), applied when it differs from the stored rate. */
    void setTempoSync (float tempo, float multiplier) noexcept;

    /** Places phase and position as if the oscillator had run `samples` samples from its start. */
    void syncToSamplePosition (int samples, int mode) noexcept;

    int getPosition() const noexcept { return position; }
    float getPhase() const noexcept { return phase; }
    float getRate() const noexcept { return rate; }
    float getIncrement() const noexcept { return increment; }
    LinearRamp& getLevelRamp() noexcept { return level; }

private:
    void updateIncrement() noexcept;
    void stepPingPong (bool startDownward) noexcept;

    float phase = 0.0f;
    int divisions = 10;
    int position = 0;
    int offset = 0;
    int highestPosition = 1;
    bool reversed = false; // ping-pong: moving against its starting direction
    float rate = 1.0f;
    float storedRate = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f;
    LinearRamp level;
    juce::Random random;
    int syncSamples = 0;
};
} // namespace korvex
