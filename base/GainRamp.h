#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    A fade gain applied in place to every channel of a buffer: rising from its
    floor to 1, or falling from 1 to its floor, by a fixed step per sample.

    The bypass switch may restart a ramp from any thread while the audio thread
    applies it. The fields are relaxed atomics, and `apply` publishes the value
    it reached with a compare-and-swap against the value it started from: a
    restart that lands during a block is kept and takes effect from the next
    block on, instead of being overwritten by the audio thread.
*/
class GainRamp
{
public:
    GainRamp() = default;
    GainRamp (float initialStep, float initialValue, float initialFloor, bool isFalling) noexcept;

    GainRamp (const GainRamp& other) noexcept { copyFrom (other); }
    GainRamp& operator= (const GainRamp& other) noexcept
    {
        if (this != &other)
            copyFrom (other);
        return *this;
    }

    /** Multiplies the first numSamples samples of every channel by the running gain. */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Falling ramps go back to 1, rising ones to their floor. */
    void restart() noexcept;

    bool isFinished() const noexcept;

    /** step = 1 / (seconds * rate), computed in float. */
    void setLength (float seconds, double rate) noexcept;

    void setFalling (bool shouldFall) noexcept { falling.store (shouldFall ? 1 : 0, std::memory_order_relaxed); }
    void setValue (float newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    void setStep (float newStep) noexcept { step.store (newStep, std::memory_order_relaxed); }
    void setFloor (float newFloor) noexcept { floor.store (newFloor, std::memory_order_relaxed); }

    bool isFalling() const noexcept { return falling.load (std::memory_order_relaxed) != 0; }
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }
    float getStep() const noexcept { return step.load (std::memory_order_relaxed); }
    float getFloor() const noexcept { return floor.load (std::memory_order_relaxed); }

    std::atomic<float> step{0.01f};
    std::atomic<float> value{1.0f};
    std::atomic<float> floor{0.0f};
    std::atomic<int> falling{0};

private:
    void copyFrom (const GainRamp& other) noexcept;
};
