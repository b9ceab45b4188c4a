#pragma once

#include <atomic>
#include <cmath>

/**
    A float that glides to its target in a fixed number of equal steps, one
    step per sample.

    A parameter listener may retarget a ramp on the host's or the message
    thread while the audio thread steps it. Every field is therefore a relaxed
    atomic: no thread ever waits, and there is no data race. A retarget that
    lands between two steps may leave the audio thread taking a step or two
    with the old increment, or may shorten the glide, but the step that brings
    the countdown to zero assigns the target, so the ramp always ends exactly
    on the newest target.
*/
class LinearRamp
{
public:
    LinearRamp() = default;

    LinearRamp (const LinearRamp& other) noexcept { copyFrom (other); }
    LinearRamp& operator= (const LinearRamp& other) noexcept
    {
        if (this != &other)
            copyFrom (other);
        return *this;
    }

    /** Heads for newTarget over the ramp's step count (at once when that count is below 1). */
    void setTarget (float newTarget) noexcept
    {
        const int numSteps = steps.load (std::memory_order_relaxed);

        if (numSteps < 1)
            current.store (newTarget, std::memory_order_relaxed);
        else
            step.store ((newTarget - current.load (std::memory_order_relaxed)) / static_cast<float> (numSteps),
                        std::memory_order_relaxed);

        target.store (newTarget, std::memory_order_relaxed);
        countdown.store (numSteps, std::memory_order_relaxed);
    }

    /** Retargets only when newTarget differs from the current target, so a running glide is not restarted. */
    void setTargetIfChanged (float newTarget) noexcept
    {
        if (newTarget != target.load (std::memory_order_relaxed))
            setTarget (newTarget);
    }

    /** One step; returns the value for this sample. */
    float getNextValue() noexcept
    {
        int remaining = countdown.load (std::memory_order_relaxed);

        if (remaining <= 0)
            return target.load (std::memory_order_relaxed);

        --remaining;
        countdown.store (remaining, std::memory_order_relaxed);

        float value;
        if (remaining == 0)
            value = target.load (std::memory_order_relaxed);
        else
            value = current.load (std::memory_order_relaxed) + step.load (std::memory_order_relaxed);

        current.store (value, std::memory_order_relaxed);
        return value;
    }

    /** Re-times the ramp to `seconds` at `rate` and ends any glide on its target. */
    void reset (double rate, double seconds) noexcept
    {
        sampleRate.store (rate, std::memory_order_relaxed);
        steps.store (toSteps (seconds * rate), std::memory_order_relaxed);
        jumpToTarget();
    }

    /** Ends any glide on the target at once. */
    void jumpToTarget() noexcept
    {
        countdown.store (-1, std::memory_order_relaxed);
        current.store (target.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    /** Sets the step count directly (a length already converted to samples). */
    void setNumSteps (int numSteps) noexcept { steps.store (numSteps, std::memory_order_relaxed); }

    float getCurrentValue() const noexcept { return current.load (std::memory_order_relaxed); }
    float getTargetValue() const noexcept { return target.load (std::memory_order_relaxed); }
    float getStep() const noexcept { return step.load (std::memory_order_relaxed); }
    int getCountdown() const noexcept { return countdown.load (std::memory_order_relaxed); }
    int getNumSteps() const noexcept { return steps.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    bool isSmoothing() const noexcept { return getCountdown() > 0; }

    static constexpr float initialValue = 0.01f;
    static constexpr int initialSteps = 441; // 0.01 s at 44100 Hz

    std::atomic<double> sampleRate{44100.0};
    std::atomic<float> current{initialValue};
    std::atomic<float> target{initialValue};
    std::atomic<float> step{0.0f};
    std::atomic<int> countdown{-1};
    std::atomic<int> steps{initialSteps};

private:
    static int toSteps (double samples) noexcept
    {
        // Guard the conversion: a NaN or an absurd rate must not be undefined behaviour.
        if (!(samples > 0.0))
            return 0;
        if (samples >= 2147483647.0)
            return 2147483647;
        return static_cast<int> (std::floor (samples));
    }

    void copyFrom (const LinearRamp& other) noexcept
    {
        sampleRate.store (other.sampleRate.load (std::memory_order_relaxed), std::memory_order_relaxed);
        current.store (other.current.load (std::memory_order_relaxed), std::memory_order_relaxed);
        target.store (other.target.load (std::memory_order_relaxed), std::memory_order_relaxed);
        step.store (other.step.load (std::memory_order_relaxed), std::memory_order_relaxed);
        countdown.store (other.countdown.load (std::memory_order_relaxed), std::memory_order_relaxed);
        steps.store (other.steps.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }
};
