/*
 * Produces a stepped control signal: each call adds an increment to a phase, and once the phase
 * reaches 256 points the position moves one step as the mode says. The output is the offset
 * position, wrapped over the divisions and taken as a fraction, times the level ramp. The rate
 * setters and setSampleRate recompute the increment, and syncToSamplePosition jumps phase and
 * position to where a run of that many samples would leave them.
 */
#include "dsp/LfoVowel.h"

#include <cmath>

namespace korvex
{
namespace
{
// Phase units per step: with increment = 256 * rate / sampleRate, a step lasts 1 / rate seconds.
constexpr float pointsPerStep = 256.0f;

/** Remainder that is never negative, for a positive divisor. */
int wrapIndex (int value, int divisor) noexcept
{
    const int r = value % divisor;
    // C++ keeps the dividend's sign, so -1 % 10 is -1; adding the divisor gives 9.
    return r < 0 ? r + divisor : r;
}
} // namespace

LfoVowel::LfoVowel() : random (juce::Time::currentTimeMillis())
{
    updateIncrement();
    level.setTarget (1.0f); // 441 steps from 0.01: a fade-in after construction
}

void LfoVowel::updateIncrement() noexcept
{
    increment = static_cast<float> (static_cast<double> (pointsPerStep) * static_cast<double> (rate) / sampleRate);
}

void LfoVowel::setSampleRate (double newRate) noexcept
{
    sampleRate = newRate;
    // The stored rate, which already holds any clamping, is reapplied at the new sample rate.
    rate = storedRate;
    updateIncrement();
    level.reset (newRate, 0.01);
}

void LfoVowel::setRate (float hz) noexcept
{
    if (hz == storedRate)
        return;

    setRateUnclamped (hz <= 0.0f ? 0.01f : hz);
}

void LfoVowel::setRateUnclamped (float hz) noexcept
{
    rate = hz;
    storedRate = hz;
    updateIncrement();
}

void LfoVowel::setTempoSync (float tempo, float multiplier) noexcept
{
    // At 120 BPM and multiplier 1 this gives 0.5 Hz, one step every four beats.
    float hz = tempo / 240.0f * multiplier;
    if (hz <= 0.0f)
        hz = 0.01f;

    if (hz != storedRate)
        setRateUnclamped (hz);
}

void LfoVowel::stepPingPong (bool startDownward) noexcept
{
    // The walk's direction flips at each turn, so the starting direction is combined with the
    // reversed flag.
    const bool downward = startDownward != reversed;

    if (highestPosition <= 0)
    {
        position = 0;
        return;
    }

    if (downward)
    {
        if (position <= 0)
        {
            // Bouncing to 1 keeps the end from sounding twice: with highest position 2 the walk
            // runs 0, 1, 2, 1, 0, 1.
            position = 1;
            reversed = !reversed;
        }
        else
        {
            --position;
        }
    }
    else
    {
        if (position >= highestPosition)
        {
            position = highestPosition - 1;
            reversed = !reversed;
        }
        else
        {
            ++position;
        }
    }
}

float LfoVowel::getNextStep (int mode) noexcept
{
    if (phase >= pointsPerStep)
    {
        phase -= pointsPerStep;

        switch (mode)
        {
            case 4:
                position = random.nextInt (highestPosition + 1);
                break;
            case 10:
                position = position >= highestPosition ? 0 : position + 1;
                break;
            case 11:
                position = position <= 0 ? highestPosition : position - 1;
                break;
            case 12:
                stepPingPong (false);
                break;
            case 13:
                stepPingPong (true);
                break;
            default:
                break;
        }
    }

    phase += increment;

    // Ten divisions, position 3 and offset 0 give 3 / 9, about 0.33.
    const float value = static_cast<float> (wrapIndex (position + offset, divisions)) / static_cast<float> (divisions - 1);
    return value * level.getNextValue();
}

void LfoVowel::syncToSamplePosition (int samples, int mode) noexcept
{
    syncSamples = samples;

    // Steps elapsed, fraction included: at 1 Hz and 44100 Hz, 88200 samples give 2.
    const double x = static_cast<double> (samples) * static_cast<double> (increment) / static_cast<double> (pointsPerStep);
    if (!std::isfinite (x))
        return;

    const double steps = std::floor (x);
    // The phase is placed so that the next step comes when a whole step would: a fraction of 0.25
    // gives 192, and a whole count gives 256, so the next call steps at once.
    phase = static_cast<float> (static_cast<double> (pointsPerStep) - (x - steps) * static_cast<double> (pointsPerStep));

    // Positions count back from the last division; the count is taken modulo N in double so that a long
    // sync time can neither overflow nor leave a negative position.
    const int back = static_cast<int> (std::fmod (steps, static_cast<double> (divisions)));
    position = wrapIndex (divisions - 1 - back, divisions);

    // The two modes that start downward begin one position higher.
    if (mode == 11 || mode == 13)
        position = wrapIndex (position + 1, divisions);
}
} // namespace korvex
