#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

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

    The audio thread steps most ramps a block at a time (beginBlock, then
    BlockSteps::next per sample, then endBlock): the fields are read once and
    written once per block. The countdown shares one atomic word with a count
    of retargets, so the write-back at the end of a block is one
    compare-and-swap that fails when any retarget came in meanwhile: that
    retarget is then kept whole and glides from the next block on, instead of
    being overwritten (or, worse, followed with the old increment).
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
        restartCountdown (numSteps);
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
        const std::uint64_t word = countdownWord.load (std::memory_order_relaxed);
        int remaining = countdownOf (word);

        if (remaining <= 0)
            return target.load (std::memory_order_relaxed);

        --remaining;
        countdownWord.store (withCountdown (word, remaining), std::memory_order_relaxed);

        float value;
        if (remaining == 0)
            value = target.load (std::memory_order_relaxed);
        else
            value = current.load (std::memory_order_relaxed) + step.load (std::memory_order_relaxed);

        current.store (value, std::memory_order_relaxed);
        return value;
    }

    /**
        A ramp's state held in locals for one block. Every `next` is the same
        arithmetic as getNextValue, without touching the shared fields, so the
        compiler keeps the state in registers (and a loop over a ramp at rest
        needs no step at all).
    */
    struct BlockSteps
    {
        float current;
        float target;
        float step;
        int countdown;
        std::uint64_t wordAtStart;

        float next() noexcept
        {
            if (countdown <= 0)
                return target;

            if (--countdown == 0)
                current = target;
            else
                current += step;

            return current;
        }

        bool isMoving() const noexcept { return countdown > 0; }
    };

    /** Reads the fields once for a block of steps. */
    BlockSteps beginBlock() const noexcept
    {
        const std::uint64_t word = countdownWord.load (std::memory_order_relaxed);
        return {current.load (std::memory_order_relaxed), target.load (std::memory_order_relaxed),
                step.load (std::memory_order_relaxed), countdownOf (word), word};
    }

    /**
        Writes back what a block's steps reached. A retarget from another
        thread during the block wins: its fields are left as it wrote them, so
        it takes effect from the next block, gliding from the value the ramp
        had when it was retargeted.
    */
    void endBlock (const BlockSteps& taken) noexcept
    {
        if (countdownOf (taken.wordAtStart) <= 0)
            return; // at rest for the whole block: nothing moved

        std::uint64_t expected = taken.wordAtStart;
        if (countdownWord.compare_exchange_strong (expected, withCountdown (taken.wordAtStart, taken.countdown),
                                                   std::memory_order_relaxed))
            current.store (taken.current, std::memory_order_relaxed);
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
        restartCountdown (-1);
        current.store (target.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    /** Sets the step count directly (a length already converted to samples). */
    void setNumSteps (int numSteps) noexcept { steps.store (numSteps, std::memory_order_relaxed); }

    float getCurrentValue() const noexcept { return current.load (std::memory_order_relaxed); }
    float getTargetValue() const noexcept { return target.load (std::memory_order_relaxed); }
    float getStep() const noexcept { return step.load (std::memory_order_relaxed); }
    int getCountdown() const noexcept { return countdownOf (countdownWord.load (std::memory_order_relaxed)); }
    int getNumSteps() const noexcept { return steps.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    bool isSmoothing() const noexcept { return getCountdown() > 0; }

    static constexpr float initialValue = 0.01f;
    static constexpr int initialSteps = 441; // 0.01 s at 44100 Hz

    std::atomic<double> sampleRate{44100.0};
    std::atomic<float> current{initialValue};
    std::atomic<float> target{initialValue};
    std::atomic<float> step{0.0f};
    std::atomic<int> steps{initialSteps};

private:
    // The countdown in the low 32 bits, the number of retargets in the high 32.
    static int countdownOf (std::uint64_t word) noexcept
    {
        return static_cast<int> (static_cast<std::int32_t> (static_cast<std::uint32_t> (word & 0xffffffffu)));
    }

    static std::uint64_t withCountdown (std::uint64_t word, int newCountdown) noexcept
    {
        return (word & ~std::uint64_t (0xffffffffu)) | static_cast<std::uint32_t> (newCountdown);
    }

    void restartCountdown (int newCountdown) noexcept
    {
        const std::uint64_t word = countdownWord.load (std::memory_order_relaxed);
        countdownWord.store (withCountdown (word + (std::uint64_t (1) << 32), newCountdown), std::memory_order_relaxed);
    }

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
        countdownWord.store (other.countdownWord.load (std::memory_order_relaxed), std::memory_order_relaxed);
        steps.store (other.steps.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    std::atomic<std::uint64_t> countdownWord{0xffffffffu}; // countdown -1, no retargets yet
};
