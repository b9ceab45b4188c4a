/*
 * Builds five single-cycle tables at construction and turns the frequency, tempo and sample rate
 * into per-sample phase increments. The header's per-sample readers wrap the phase, read a table,
 * run the one-pole smoother and scale by the level ramp. getNextValues moves that state into a
 * BlockState through beginBlock, loops, and writes it back through endBlock, so the two calls
 * always pair around one block. syncToSamplePosition arms a countdown that the readers consume to
 * restart the phase at the start position. getNextValue600 and advanceOverPeriod step the same
 * phase with increment600 instead.
 */
#include "dsp/WavetableLfo.h"

#include <cmath>

// The generator is seeded with the current time in milliseconds, so each instance draws its own
// random-hold values.
WavetableLfo::WavetableLfo() : random (juce::Time::currentTimeMillis())
{
    // Every shape is built here, random hold included, so it starts with its first pair of values.
    for (int shape = 0; shape < numShapes; ++shape)
        buildTable (shape);

    // With the defaults of 1 Hz and 44100 Hz, increment = 1024 / 44100, about 0.0232 table points
    // per sample.
    updateIncrements();

    // A fresh oscillator fades in from 0.01 over 441 samples (the ramp's own defaults).
    level.setTarget (1.0f);
}

const std::array<float, WavetableLfo::tableSize + 1>& WavetableLfo::getTable (int shape) const noexcept
{
    // The shape is clamped to a stored table index, so out-of-range shapes return table 0 or 4;
    // this does not follow the shape mapping used by the readers.
    return tables[static_cast<size_t> (juce::jlimit (0, numShapes - 1, shape))];
}

void WavetableLfo::updateIncrements() noexcept
{
    const double hz = static_cast<double> (frequency);
    // For example, 2 Hz at 48000 Hz gives 1024 * 2 / 48000, about 0.0427 points per sample, which
    // is one cycle every 24000 samples.
    increment = static_cast<float> (static_cast<double> (tableSize) * hz / sampleRate);
    // The same rate over a 600-point cycle: 2 Hz at 48000 Hz gives 0.025 per sample.
    increment600 = static_cast<float> (600.0 * hz / sampleRate);
    // With the default period of 226800 at 1 Hz and 44100 Hz, this is about 5.14 per sample.
    periodIncrement = static_cast<float> (static_cast<double> (period) * hz / sampleRate);
}

void WavetableLfo::setSampleRate (double rate) noexcept
{
    frequency = storedFrequency;
    sampleRate = rate;
    updateIncrements();
    // The ramp is re-timed to 0.01 s at the new rate.
    level.reset (rate, 0.01);
    // One-pole coefficient for a 100 Hz cutoff. At 44100 Hz, a = exp(-0.01425), about 0.9859, and
    // b is about 0.0141.
    a = std::exp (-2.0 * juce::MathConstants<double>::pi * 100.0 / rate);
    b = 1.0 - a;
}

void WavetableLfo::applyRate (float hz) noexcept
{
    // The raw request is compared with the stored rate, which is already floored. A repeated
    // request below the floor therefore recomputes, and gets the same 0.01.
    if (hz == storedFrequency)
        return;

    if (hz <= 0.01f)
        hz = 0.01f;

    frequency = hz;
    storedFrequency = hz;
    updateIncrements();
}

void WavetableLfo::setRate (float hz) noexcept { applyRate (hz); }

void WavetableLfo::setRateUnclamped (float hz) noexcept
{
    // A negative rate runs the phase backwards; the readers' wrap keeps it inside the table.
    frequency = hz;
    storedFrequency = hz;
    updateIncrements();
}

void WavetableLfo::setTempoSync (bool force, float newTempo, float multiplier) noexcept
{
    // The force flag only bypasses this check. applyRate still skips a rate equal to the stored
    // one.
    if (!force && newTempo == tempo && multiplier == tempoMultiplier)
        return;

    tempo = newTempo;
    tempoMultiplier = multiplier;
    // For example, 120 BPM at multiplier 1 gives 0.5 Hz: one cycle per 2 s, which is one 4/4 bar.
    applyRate (newTempo / 240.0f * multiplier);
}

void WavetableLfo::syncToSamplePosition (int samples) noexcept
{
    // Each reader call decrements the count. At 0 it sets the phase to startPosition and disarms
    // the count by setting it to -1.
    phaseResetCountdown = samples;

    // x is the number of cycles covered in `samples`, and fraction is its partial cycle. The
    // position is the start point minus that distance, wrapped forward by one table. For example,
    // at an increment of 0.0232, 22050 samples give x = 0.5 and position 512, and 22050 steps then
    // cover 512 points back to 0.
    const double x = static_cast<double> (samples) * static_cast<double> (increment) / static_cast<double> (tableSize);
    const double fraction = x - std::floor (x);
    const double position =
        static_cast<double> (tableSize) - fraction * static_cast<double> (tableSize) + static_cast<double> (startPosition);

    // The remainder keeps the sign of the dividend; the wrap in the next read brings any stray value back.
    phase = std::isfinite (position) ? static_cast<float> (static_cast<int> (position) % tableSize) : 0.0f;
}

const WavetableLfo::Table* WavetableLfo::tableForShape (int shape, float& sign) const noexcept
{
    // Only the falling shapes set -1.
    sign = 1.0f;
    // Shape 4 falls to the default: it rebuilds its table on wrap and reads without interpolation,
    // so it gets null and the block path falls back to per-sample calls.
    switch (shape)
    {
        case 0:
        case 1:
            return &tables[static_cast<size_t> (shape)];
        case 2:
        case 6:
            return &tables[2];
        case 3:
        case 5:
            return &tables[3];
        case 7:
        case 9:
            sign = -1.0f;
            return &tables[2];
        case 8:
            sign = -1.0f;
            return &tables[1];
        default:
            return nullptr;
    }
}

WavetableLfo::BlockState WavetableLfo::beginBlock (const Table& table, float sign) const noexcept
{
    // Aggregate initialisation follows BlockState's member order: a is the pole and b the weight,
    // as in smooth(). Reordering either list silently swaps values.
    return {table.data(), sign, increment, a, b, phase, z, lastValue, phaseResetCountdown, startPosition, level.beginBlock()};
}

void WavetableLfo::endBlock (const BlockState& state) noexcept
{
    // Written back so that later per-sample calls continue from where the block stopped.
    phase = state.phase;
    z = state.smoothed;
    lastValue = state.last;
    phaseResetCountdown = state.countdown;
    level.endBlock (state.levelSteps);
}

void WavetableLfo::getNextValues (int shape, float* out, int n) noexcept
{
    float sign;
    const Table* table = tableForShape (shape, sign);

    // The fallback path produces the same values one call at a time.
    if (table == nullptr)
    {
        for (int k = 0; k < n; ++k)
            out[k] = getNextValue (shape);
        return;
    }

    auto state = beginBlock (*table, sign);
    for (int k = 0; k < n; ++k)
        out[k] = state.next();
    endBlock (state);
}

float WavetableLfo::getNextValueWithOffset (int shape) noexcept
{
    // The countdown runs before the read, so a reset takes effect on this sample.
    countDownToPhaseReset();
    smooth (readAndAdvance (shape));
    // Maps the smoothed [-1, 1] to [0, 1]: z = -0.5 gives 0.25, then the level scales it.
    lastValue = unipolarSmoothed() * level.getNextValue();
    return lastValue;
}

float WavetableLfo::getNextValueNoDelay (int shape) noexcept
{
    // The phase-reset countdown is not consumed here, so it stays armed.
    smooth (readAndAdvance (shape));
    const float value = unipolarSmoothed();

    // The clamp includes 1024, the guard point, so an out-of-range start reads the guard value.
    const auto start = static_cast<size_t> (juce::jlimit (0, tableSize, startPosition));
    // Shape 9 and unknown shapes keep this unipolar midpoint.
    float atStart = 0.5f;

    switch (shape)
    {
        case 0:
            atStart = (tables[0][start] + 1.0f) * 0.5f;
            break;
        case 1:
            atStart = (tables[1][start] + 1.0f) * 0.5f;
            break;
        case 2:
        case 6:
            atStart = (tables[2][start] + 1.0f) * 0.5f;
            break;
        case 3:
        case 5:
            atStart = (tables[3][start] + 1.0f) * 0.5f;
            break;
        case 4:
            atStart = (tables[4][start] + 1.0f) * 0.5f;
            break;
        case 7:
            // The falling shapes are negated before the offset: (1 - t) / 2.
            atStart = (1.0f - tables[2][start]) * 0.5f;
            break;
        case 8:
            atStart = (1.0f - tables[1][start]) * 0.5f;
            break;
        default:
            break;
    }

    const float fade = level.getNextValue();
    // A fade of 0 gives atStart and 1 gives value. For example, atStart 0.5, value 0.9 and fade
    // 0.25 give 0.375 + 0.225 = 0.6.
    lastValue = (1.0f - fade) * atStart + fade * value;
    return lastValue;
}

void WavetableLfo::advance (int shape, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        if (shape == 7)
        {
            // The falling saw read point by point, without interpolation.
            wrapPhase();
            // wrapPhase has run, so this truncated index lies in 0 to 1023.
            const auto i = static_cast<size_t> (phase);
            phase += increment;
            smooth (-tables[2][i]);
        }
        else
        {
            smooth (readAndAdvance (shape));
        }
    }

    // No level is applied; the result is the unipolar smoothed value.
    lastValue = unipolarSmoothed();
}

float WavetableLfo::getNextValue600() noexcept
{
    // One subtraction per call. A phase of 1500 becomes 900, which is still above 700, so it
    // restarts at 0. A phase of 1250 becomes 650 and is brought down on the next call.
    if (phase >= 600.0f)
    {
        phase -= 600.0f;
        if (phase > 700.0f)
            phase = 0.0f;
    }

    phase += increment600;
    return 0.0f;
}

float WavetableLfo::advanceOverPeriod (float newPeriod) noexcept
{
    if (newPeriod != period)
    {
        // Recomputes every increment, but the step below uses increment600.
        period = newPeriod;
        updateIncrements();
    }

    // Only one period is subtracted per call.
    if (phase >= period)
        phase -= period;

    phase += increment600;
    // The last value is returned unchanged; only the phase moves.
    return lastValue;
}

void WavetableLfo::buildTable (int shape) noexcept
{
    // Indices outside 0 to 4 leave the tables untouched.
    if (shape < 0 || shape >= numShapes)
        return;

    auto& table = tables[static_cast<size_t> (shape)];

    switch (shape)
    {
        case sine:
            table[0] = 0.0f;
            for (int i = 1; i <= tableSize; ++i)
                table[static_cast<size_t> (i)] = std::sin (static_cast<float> (i) * 0.0009765625f * 6.2831855f);
            break;

        case triangle:
            // Four quarters of 256 points each: 0 rising to 1, 1 falling to 0, 0 falling to -1,
            // then -1 rising to 0. The guard of 0 meets table[0].
            for (int j = 0; j < 256; ++j)
            {
                const auto k = static_cast<size_t> (j);
                table[k] = static_cast<float> (j) / 256.0f;
                table[256 + k] = static_cast<float> (256 - j) / 256.0f;
                table[512 + k] = static_cast<float> (-j) / 256.0f;
                table[768 + k] = -static_cast<float> (256 - j) / 256.0f;
            }
            table[tableSize] = 0.0f;
            break;

        case saw:
            for (int i = 0; i < tableSize; ++i)
                table[static_cast<size_t> (i)] = static_cast<float> (i) / 1023.0f * 2.0f - 1.0f;
            table[tableSize] = 0.0f;
            break;

        case square:
            for (int i = 0; i < tableSize; ++i)
                table[static_cast<size_t> (i)] = i < 512 ? 1.0f : -1.0f;
            table[tableSize] = 0.0f;
            break;

        case randomHold:
        {
            // Two values in [-1, 1), one held for each half cycle. readAndAdvance rebuilds this
            // table on each wrap, so every cycle draws a new pair.
            const float first = 2.0f * random.nextFloat() - 1.0f;
            const float second = 2.0f * random.nextFloat() - 1.0f;
            for (int i = 0; i <= tableSize; ++i)
                table[static_cast<size_t> (i)] = i < 512 ? first : second;
            break;
        }

        default:
            break;
    }
}
