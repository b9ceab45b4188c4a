/*
 * Converts attack and release times into per-sample coefficients and linear steps, runs the linear
 * slew follower and the block follower, and scales envelopes by the level ramp into meter
 * readings. Each setter stores its time and then recomputes from the stored rate, so setup must
 * store the rate before it converts the times.
 */
#include "dsp/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

EnvelopeFollower::EnvelopeFollower() noexcept
{
    // A fresh follower's level fades in from 0.01 to 1 over 44 samples (1 ms at 44100 Hz).
    level.setNumSteps (44);
    level.setTarget (1.0f);
}

double EnvelopeFollower::coefficientFor (double ms, double rate) noexcept
{
    // positiveTime turns a time of 0 or less, or NaN, into 0.01 ms. Example: 5 ms at 44100 Hz
    // gives 220.5 samples and 0.01 ^ (1 / 220.5), about 0.97933, so 1 % of a step remains after
    // 220.5 samples.
    const double samples = positiveTime (ms) * rate * 0.001;

    // A rate of 0 or less would give a coefficient of 1 or more, and an envelope that never settles or grows
    // without bound; such a follower follows at once instead.
    if (!(samples > 0.0))
        return 0.0;

    return std::pow (0.01, 1.0 / samples);
}

double EnvelopeFollower::stepFor (double ms, double rate) noexcept
{
    const double denominator = ms * 0.001 * rate;
    // The time is not clamped here, so a denominator of 0 or less gives a step of 1, which is full
    // scale in one sample. Example: 5 ms at 44100 Hz gives 1 / 220.5, about 0.004535.
    return denominator > 0.0 ? 1.0 / denominator : 1.0;
}

void EnvelopeFollower::updateAttack() noexcept
{
    // Writes the clamped time back, so getAttackTime reports 0.01 after a time of 0 or less.
    attackTime = positiveTime (attackTime);
    attackCoefficient = coefficientFor (attackTime, sampleRate);
    attackStep = stepFor (attackTime, sampleRate);
}

void EnvelopeFollower::updateRelease() noexcept
{
    releaseTime = positiveTime (releaseTime);
    releaseCoefficient = coefficientFor (releaseTime, sampleRate);
    releaseStep = stepFor (releaseTime, sampleRate);
}

void EnvelopeFollower::setup (int newSampleRate, double attackMs, double releaseMs, double newLevel) noexcept
{
    sampleRate = static_cast<double> (newSampleRate);
    attackTime = attackMs;
    releaseTime = releaseMs;
    updateAttack();
    updateRelease();
    level.reset (sampleRate, 0.001);
    level.setTargetIfChanged (static_cast<float> (newLevel));
}

void EnvelopeFollower::reset() noexcept
{
    envelope[0] = 0.0;
    envelope[1] = 0.0;
    updateAttack();
    updateRelease();
}

void EnvelopeFollower::setAttack (double ms) noexcept
{
    attackTime = ms;
    updateAttack();
}

void EnvelopeFollower::setRelease (double ms) noexcept
{
    releaseTime = ms;
    updateRelease();
}

void EnvelopeFollower::setLevel (float newLevel) noexcept { level.setTargetIfChanged (newLevel); }

float EnvelopeFollower::scaledByLevel (double value) noexcept { return static_cast<float> (value) * level.getNextValue(); }

float EnvelopeFollower::processWithLevel (float sample) noexcept { return process (sample) * level.getNextValue(); }

float EnvelopeFollower::processLinear (float sample) noexcept
{
    double& state = envelope[0];

    if (std::isfinite (sample))
    {
        const double magnitude = static_cast<double> (std::abs (sample));

        // The state stops at the magnitude in both directions. Rising from 0 toward 1 with the 5
        // ms step, it takes about 221 samples to arrive and never overshoots.
        if (magnitude > state)
            state = std::min (state + attackStep, magnitude);
        else
            state = std::max (state - releaseStep, magnitude);
    }

    return static_cast<float> (state);
}

float EnvelopeFollower::processLinearWithLevel (float sample) noexcept { return processLinear (sample) * level.getNextValue(); }

void EnvelopeFollower::processBlock (int count, const float* const* channels, bool mono) noexcept
{
    if (count < 1 || channels == nullptr)
        return;

    // Every second sample, ending on the block's last one: k is taken when count - k is even.
    for (int k = count % 2 == 0 ? 0 : 1; k < count; k += 2)
    {
        processChannel (0, channels[0][k]);

        if (!mono)
            processChannel (1, channels[1][k]);
    }
}

float EnvelopeFollower::getLevel (int channel) noexcept { return std::min (scaledByLevel (getEnvelope (channel)), 1.0f); }

// Envelope 1 is averaged in even when only envelope 0 has been fed.
float EnvelopeFollower::getLevelMono() noexcept { return std::min (scaledByLevel (0.5 * (envelope[0] + envelope[1])), 1.0f); }

float EnvelopeFollower::getLevelDb (int channel) noexcept
{
    const float d = scaledByLevel (getEnvelope (channel));

    if (d > 1.0f)
        return 3.0f;

    if (!(d > 0.0f))
        return -97.0f;

    const float v = 20.0f * std::log10 (d);
    // Example: an envelope of 0.5 at level 1 gives 20 log10 0.5, about -6.02, which is shown as
    // -3.02. Any d under 1e-5 drops to the -97 floor.
    return v > -100.0f ? 3.0f + v : -97.0f;
}
