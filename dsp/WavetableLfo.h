#pragma once

#include "base/LinearRamp.h"

#include <juce_core/juce_core.h>

#include <array>

/**
    Table oscillator: reads one of five 1024-point single-cycle tables (sine,
    triangle, saw, square, random hold) with linear interpolation, smooths the
    result with a one-pole low-pass (100 Hz once a sample rate is set) and
    scales it by a level ramp. Built as a low-frequency oscillator, it also
    runs at audio rate.

    Shapes: 0 sine, 1 triangle, 2 and 6 saw, 3 and 5 square, 4 random hold,
    7 and 9 falling saw, 8 inverted triangle; any other shape repeats the last
    value.

    The phase always stays inside the table: a rate at or above the sample
    rate, a negative rate or a NaN rate gives a wrong tone but never a read
    past the table's guard point.

    Setup runs on the preparing thread and the per-sample calls on the audio
    thread. The level ramp may be retargeted from any thread (LinearRamp is
    made for that); nothing else is shared.
*/
class WavetableLfo
{
public:
    static constexpr int tableSize = 1024;
    static constexpr int numShapes = 5;

    enum Shape
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3,
        randomHold = 4
    };

    WavetableLfo();

    /** Sets the rate, recomputes the increments, re-times the level ramp to 10 ms (landing on its target)
        and tunes the smoother to 100 Hz. */
    void setSampleRate (double rate) noexcept;

    /** Changes the frequency unless it equals the stored one; 0.01 Hz or less becomes 0.01 Hz. */
    void setRate (float hz) noexcept;

    /** Changes the frequency with no comparison and no floor. */
    void setRateUnclamped (float hz) noexcept;

    /** One cycle per 4/4 bar at multiplier 1: rate = tempo / 240 * multiplier, applied like setRate. */
    void setTempoSync (bool force, float tempo, float multiplier) noexcept;

    /** Arms the phase reset and pre-positions the phase so that it reaches the start position after `samples`. */
    void syncToSamplePosition (int samples) noexcept;

    /** One output sample: table read, smoother, level. */
    float getNextValue (int shape) noexcept
    {
        countDownToPhaseReset();
        lastValue = static_cast<float> (smooth (readAndAdvance (shape)));
        return lastValue * level.getNextValue();
    }

    /**
        out[k] = getNextValue (shape) for k = 0 ... n - 1, in order: the same
        values, with the oscillator's state and its level ramp held in locals
        for the block (the random-hold shape, which rebuilds its table as it
        goes, takes the calls one by one).
    */
    void getNextValues (int shape, float* out, int n) noexcept;

    /**
        getNextValues for several oscillators at once, outs[o] receiving
        oscillator o's values: the same values, with the oscillators' steps
        interleaved sample by sample so that their recursions overlap.
    */
    template <std::size_t count>
    static void getNextValues (std::array<WavetableLfo, count>& oscillators, int shape, float* const* outs, int n) noexcept
    {
        float sign;
        if (oscillators[0].tableForShape (shape, sign) == nullptr)
        {
            for (std::size_t o = 0; o < count; ++o)
                oscillators[o].getNextValues (shape, outs[o], n);
            return;
        }

        std::array<BlockState, count> states;
        for (std::size_t o = 0; o < count; ++o)
            states[o] = oscillators[o].beginBlock (*oscillators[o].tableForShape (shape, sign), sign);

        for (int k = 0; k < n; ++k)
            for (std::size_t o = 0; o < count; ++o)
                outs[o][k] = states[o].next();

        for (std::size_t o = 0; o < count; ++o)
            oscillators[o].endBlock (states[o]);
    }

    /** As getNextValue with a unipolar result: (smoothed + 1) / 2 * level, which becomes the last value. */
    float getNextValueWithOffset (int shape) noexcept;

    /** Without the phase reset: the unipolar smoothed value crossfaded by the level from the unipolar table
        value at the start position. */
    float getNextValueNoDelay (int shape) noexcept;

    /** Runs the table read and the smoother `count` times without the level; stores the unipolar last value. */
    void advance (int shape, int count) noexcept;

    /** Steps the phase on a 600-point cycle and returns 0. */
    float getNextValue600() noexcept;

    /** Steps the phase on a cycle of `period` points by increment600; returns the last value. */
    float advanceOverPeriod (float period) noexcept;

    /** Rebuilds a table: 0 to 3 as at construction, 4 draws a new pair of random values. */
    void buildTable (int shape) noexcept;

    LinearRamp& getLevelRamp() noexcept { return level; }
    const LinearRamp& getLevelRamp() const noexcept { return level; }

    float getFrequency() const noexcept { return frequency; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getIncrement() const noexcept { return increment; }
    float getIncrement600() const noexcept { return increment600; }
    float getPeriodIncrement() const noexcept { return periodIncrement; }
    float getPhase() const noexcept { return phase; }
    float getLastValue() const noexcept { return lastValue; }
    double getSmootherPole() const noexcept { return a; }
    double getSmootherGain() const noexcept { return b; }
    const std::array<float, tableSize + 1>& getTable (int shape) const noexcept;

private:
    using Table = std::array<float, tableSize + 1>;

    void updateIncrements() noexcept;
    void applyRate (float hz) noexcept;

    /** The steps of getNextValue for one shape's table, with the state in locals for a block. */
    struct BlockState
    {
        const float* values = nullptr;
        float sign = 1.0f;
        float step = 0.0f;
        double pole = 0.0, weight = 0.0;
        float phase = 0.0f;
        double smoothed = 0.0;
        float last = 0.0f;
        int countdown = -1;
        int startPosition = 0;
        LinearRamp::BlockSteps levelSteps{};

        float next() noexcept
        {
            // The phase reset's countdown, the wrap, the interpolated read and
            // the advance, the smoother and the level, as getNextValue.
            if (countdown == 0)
            {
                phase = static_cast<float> (startPosition);
                countdown = -1;
            }
            else if (countdown > 0)
            {
                --countdown;
            }

            constexpr auto size = static_cast<float> (tableSize);
            if (phase >= size)
                phase -= size;
            else if (phase < 0.0f)
                phase += size;
            if (!(phase >= 0.0f && phase < size))
                phase = 0.0f;

            const int i = static_cast<int> (phase);
            const float f = phase - static_cast<float> (i);
            phase += step;
            const float read = f * values[i + 1] + (1.0f - f) * values[i];

            smoothed = weight * static_cast<double> (sign < 0.0f ? -read : read) + pole * smoothed;
            last = static_cast<float> (smoothed);
            return last * levelSteps.next();
        }
    };

    /** The table a shape reads, its sign in sign; null for the shapes that do not read a table plainly. */
    const Table* tableForShape (int shape, float& sign) const noexcept;
    BlockState beginBlock (const Table& table, float sign) const noexcept;
    void endBlock (const BlockState& state) noexcept;

    /** At 0 the phase restarts at the start position and the countdown stops; a positive count runs down. */
    void countDownToPhaseReset() noexcept
    {
        if (phaseResetCountdown == 0)
        {
            phase = static_cast<float> (startPosition);
            phaseResetCountdown = -1;
        }
        else if (phaseResetCountdown > 0)
        {
            --phaseResetCountdown;
        }
    }

    /** Brings the phase back into [0, 1024); true when it had to move. */
    bool wrapPhase() noexcept
    {
        bool wrapped = false;

        if (phase >= static_cast<float> (tableSize))
        {
            phase -= static_cast<float> (tableSize);
            wrapped = true;
        }
        else if (phase < 0.0f)
        {
            phase += static_cast<float> (tableSize);
            wrapped = true;
        }

        // Still outside (a jump of more than a cycle, or NaN): restart at 0 rather than read past the guard point.
        if (!(phase >= 0.0f && phase < static_cast<float> (tableSize)))
        {
            phase = 0.0f;
            wrapped = true;
        }

        return wrapped;
    }

    static float interpolate (const Table& table, int i, float f) noexcept
    {
        return f * table[static_cast<size_t> (i + 1)] + (1.0f - f) * table[static_cast<size_t> (i)];
    }

    /** Wraps, reads the shape at the phase and advances the phase. */
    float readAndAdvance (int shape) noexcept
    {
        if (wrapPhase() && shape == randomHold)
            buildTable (randomHold);

        const int i = static_cast<int> (phase);
        const float f = phase - static_cast<float> (i);
        phase += increment;

        switch (shape)
        {
            case 0:
                return interpolate (tables[0], i, f);
            case 1:
                return interpolate (tables[1], i, f);
            case 2:
            case 6:
                return interpolate (tables[2], i, f);
            case 3:
            case 5:
                return interpolate (tables[3], i, f);
            case 4:
                return tables[4][static_cast<size_t> (i)];
            case 7:
            case 9:
                return -interpolate (tables[2], i, f);
            case 8:
                return -interpolate (tables[1], i, f);
            default:
                return lastValue;
        }
    }

    double smooth (float value) noexcept
    {
        z = b * static_cast<double> (value) + a * z;
        return z;
    }

    float unipolarSmoothed() const noexcept { return (static_cast<float> (z) + 1.0f) * 0.5f; }

    double b = 0.9408354887059224;   // input weight, always 1 - a
    double a = 0.059164511294077585; // pole: a normalised cutoff of 0.45 until a rate is set
    double z = 0.0;
    float phase = 0.0f;
    float lastValue = 0.0f;
    float period = 226800.0f;
    int startPosition = 0;
    float frequency = 1.0f;
    double sampleRate = 44100.0;
    float increment = 0.0f;
    float increment600 = 0.0f;
    float periodIncrement = 0.0f;
    LinearRamp level;
    std::array<Table, numShapes> tables{};
    float storedFrequency = 1.0f;
    float tempo = 120.123f;
    float tempoMultiplier = 1.0f;
    juce::Random random;
    int phaseResetCountdown = 0;
};
