#include "dsp/SimpleComp.h"

namespace chunkware_simple
{
EnvelopeDetector::EnvelopeDetector (double timeConstantMs, double rate) noexcept :
    sampleRate (rate), timeConstant (timeConstantMs)
{
    EnvelopeDetector::updateCoefficient();
}

void EnvelopeDetector::setTimeConstant (double ms) noexcept
{
    timeConstant = ms;
    updateCoefficient();
}

void EnvelopeDetector::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient() noexcept
{
    const double samplesPerSecondTimesMs = timeConstant * sampleRate;

    // A time or rate of 0 or less (or NaN) would give a coefficient of 1 or more and an envelope that runs away;
    // such a detector follows at once instead.
    coefficient = samplesPerSecondTimesMs > 0.0 ? std::exp (-1000.0 / samplesPerSecondTimesMs) : 0.0;
}

AttRelEnvelope::AttRelEnvelope (double attackMs, double releaseMs, double rate) noexcept :
    attack (attackMs, rate), release (releaseMs, rate)
{
}

void AttRelEnvelope::setSampleRate (double rate) noexcept
{
    attack.setSampleRate (rate);
    release.setSampleRate (rate);
}

SimpleComp::SimpleComp() noexcept : AttRelEnvelope (0.05, 500.0, 44100.0) {}

void SimpleCompRms::setSampleRate (double rate) noexcept
{
    SimpleComp::setSampleRate (rate);
    window.setSampleRate (rate);
}

void SimpleCompRms::resetEnvelope() noexcept
{
    SimpleComp::resetEnvelope();
    meanSquare = floorLevel;
}
} // namespace chunkware_simple
