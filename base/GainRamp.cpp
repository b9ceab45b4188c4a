/*
 * Implements GainRamp's per-block fade. apply reads the shared step, value and floor once per
 * block and scales the samples in place. It then publishes the gain it reached, so the next block
 * continues from there. restart and setLength may change that state between blocks.
 */
#include "base/GainRamp.h"

GainRamp::GainRamp (float initialStep, float initialValue, float initialFloor, bool isFalling) noexcept
{
    step.store (initialStep, std::memory_order_relaxed);
    value.store (initialValue, std::memory_order_relaxed);
    floor.store (initialFloor, std::memory_order_relaxed);
    falling.store (isFalling ? 1 : 0, std::memory_order_relaxed);
}

void GainRamp::apply (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Taking write pointers clears the buffer's "is clear" mark even when no sample is touched.
    float* const* channels = buffer.getArrayOfWritePointers();

    // An empty block returns here without writing value back, so the ramp does not advance.
    if (numSamples < 1)
        return;

    const int numChannels = buffer.getNumChannels();
    float startValue = value.load (std::memory_order_relaxed);
    const float increment = step.load (std::memory_order_relaxed);
    const float lowest = floor.load (std::memory_order_relaxed);
    float gain = startValue;

    if (isFalling())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The clamp comes before the multiply, but the running gain keeps falling. With value
            // 1, step 0.25, floor 0.5 and 4 samples, the gains used are 1, 0.75, 0.5, 0.5, and
            // 0.25 is stored.
            if (gain < lowest)
                gain = lowest;

            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= gain;

            gain -= increment;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Once the gain reaches 1, samples pass unchanged, yet the gain keeps growing past 1.
            if (gain < 1.0f)
                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] *= gain;

            gain += increment;
        }
    }

    // A restart from another thread during this block wins over our result.
    value.compare_exchange_strong (startValue, gain, std::memory_order_relaxed);
}

void GainRamp::restart() noexcept
{
    value.store (isFalling() ? 1.0f : floor.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

bool GainRamp::isFinished() const noexcept
{
    const float v = value.load (std::memory_order_relaxed);
    // Because a falling gain can end below the floor, the test is <=, not ==.
    return isFalling() ? v <= floor.load (std::memory_order_relaxed) : v >= 1.0f;
}

void GainRamp::setLength (float seconds, double rate) noexcept
{
    // For example, 0.01 s at 48000 Hz gives a step of 1/480, which is 480 samples from 0 to 1.
    step.store (1.0f / (seconds * static_cast<float> (rate)), std::memory_order_relaxed);
}

void GainRamp::copyFrom (const GainRamp& other) noexcept
{
    step.store (other.step.load (std::memory_order_relaxed), std::memory_order_relaxed);
    value.store (other.value.load (std::memory_order_relaxed), std::memory_order_relaxed);
    floor.store (other.floor.load (std::memory_order_relaxed), std::memory_order_relaxed);
    falling.store (other.falling.load (std::memory_order_relaxed), std::memory_order_relaxed);
}
