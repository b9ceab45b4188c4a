#pragma once

#include <cmath>

/**
    A small single-precision attack-release follower. Its coefficients use the
    time constant to 1/e: coef = exp(-1 / (ms * rate * 0.001)).

    A sample that is not finite is ignored, so it cannot lock the state.
*/
class OnePoleEnvelope
{
public:
    OnePoleEnvelope() noexcept = default;
    explicit OnePoleEnvelope (double rate) noexcept : sampleRate (rate) {}
    ~OnePoleEnvelope() = default;

    /** Clears everything but the sample rate. */
    void reset() noexcept
    {
        lastInput = 0.0f;
        state = 0.0f;
        attackCoefficient = 0.0f;
        releaseCoefficient = 0.0f;
    }

    void setTimes (float attackMs, float releaseMs) noexcept
    {
        attackCoefficient = coefficientFor (attackMs);
        releaseCoefficient = coefficientFor (releaseMs);
    }

    float process (float sample) noexcept
    {
        if (std::isfinite (sample))
        {
            lastInput = std::abs (sample);
            state = lastInput + (state - lastInput) * (lastInput > state ? attackCoefficient : releaseCoefficient);
        }

        return state;
    }

    double getSampleRate() const noexcept { return sampleRate; }
    float getState() const noexcept { return state; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    float coefficientFor (float ms) const noexcept
    {
        const double samples = static_cast<double> (ms) * sampleRate * 0.001;
        // A time or rate of 0 or less follows at once rather than dividing by zero or growing without bound.
        return samples > 0.0 ? static_cast<float> (std::exp (-1.0 / samples)) : 0.0f;
    }

    double sampleRate = 44100.0;
    float lastInput = 0.0f;
    float state = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
};
