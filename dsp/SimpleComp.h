#pragma once

#include "dsp/VectorMath.h"

#include <cmath>

/**
    Feed-forward, stereo-linked peak compressor. Levels inside are in decibels
    and all arithmetic is double precision; samples enter and leave as floats.

    Settings are written on the preparing thread and the per-sample step runs
    on the audio thread; nothing here locks or allocates.
*/
namespace chunkware_simple
{
/** One one-pole time constant: coefficient = exp(-1000 / (ms * rate)). */
class EnvelopeDetector
{
public:
    EnvelopeDetector (double timeConstantMs, double rate) noexcept;
    virtual ~EnvelopeDetector() = default;

    EnvelopeDetector (const EnvelopeDetector&) = default;
    EnvelopeDetector& operator= (const EnvelopeDetector&) = default;

    virtual void setTimeConstant (double ms) noexcept;
    virtual double getTimeConstant() const noexcept { return timeConstant; }
    virtual void setSampleRate (double rate) noexcept;
    virtual double getSampleRate() const noexcept { return sampleRate; }

    double getCoefficient() const noexcept { return coefficient; }

protected:
    /** Recomputes the coefficient from the time constant and the rate; the setters call it through the vtable. */
    virtual void updateCoefficient() noexcept;

    double sampleRate;
    double timeConstant;
    double coefficient = 0.0;
};

/** An attack and a release detector. */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackMs, double releaseMs, double rate) noexcept;
    virtual ~AttRelEnvelope() = default;

    AttRelEnvelope (const AttRelEnvelope&) = default;
    AttRelEnvelope& operator= (const AttRelEnvelope&) = default;

    virtual void setAttack (double ms) noexcept { attack.setTimeConstant (ms); }
    virtual double getAttack() const noexcept { return attack.getTimeConstant(); }
    virtual void setRelease (double ms) noexcept { release.setTimeConstant (ms); }
    virtual double getRelease() const noexcept { return release.getTimeConstant(); }
    virtual void setSampleRate (double rate) noexcept;
    virtual double getSampleRate() const noexcept { return attack.getSampleRate(); }

    const EnvelopeDetector& getAttackDetector() const noexcept { return attack; }
    const EnvelopeDetector& getReleaseDetector() const noexcept { return release; }

protected:
    EnvelopeDetector attack;
    EnvelopeDetector release;
};

/** The compressor proper. The defaults multiply every sample by exactly 1. */
class SimpleComp : public AttRelEnvelope
{
public:
    /** The floor added to the key and to the over-threshold level, so that the logarithm never sees 0. */
    static constexpr double floorLevel = 1e-25;

    SimpleComp() noexcept;

    virtual void setThreshold (double dB) noexcept { threshold = dB; }
    virtual void setRatio (double newRatio) noexcept { ratio = newRatio; }
    virtual double getThreshold() const noexcept { return threshold; }
    virtual double getRatio() const noexcept { return ratio; }
    virtual void resetEnvelope() noexcept { envelope = floorLevel; }

    void setMakeupGain (float gain) noexcept { makeupGain = gain; }
    float getMakeupGain() const noexcept { return makeupGain; }

    double getEnvelope() const noexcept { return envelope; }
    const EnvelopeDetector& getKeyDetector() const noexcept { return keyDetector; }

    /** One sample pair, in place: both channels get one common gain. */
    void process (float& left, float& right) noexcept
    {
        const float peak = std::fabs (left) > std::fabs (right) ? std::fabs (left) : std::fabs (right);
        applyGain (static_cast<double> (peak), left, right);
    }

    /**
        The same as calling process on each pair in turn, for a whole block:
        the logarithms and exponentials of independent samples are taken
        several at a time by the vector kernels, and only the envelope runs
        sample by sample. scratch holds at least n values.
    */
    void processBlock (float* left, float* right, int n, double* scratch) noexcept
    {
        const auto& vector = korvex::vectorised::kernels();
        vector.keyLevels (left, right, scratch, n);
        followOverBlock (scratch, n);

        vector.applyGains (left, right, scratch, static_cast<double> (makeupGain), n);
    }

protected:
    /** One envelope step from the key's level in dB; returns the gain reduction in dB. */
    double followOver (double keyDb) noexcept
    {
        double over = keyDb - threshold;
        if (over < 0.0)
            over = 0.0;
        over += floorLevel;

        // A NaN or infinite key (or threshold) is left out of the envelope: folded in, it would stay there for good
        // and silence or corrupt everything after it. The current gain still applies.
        if (over <= maximumLevel)
            envelope = over > envelope ? over + attack.getCoefficient() * (envelope - over)
                                       : over + release.getCoefficient() * (envelope - over);

        return (envelope - floorLevel) * (ratio - 1.0);
    }

    /**
        followOver over a block, in place: levels in dB become gain reductions
        in dB. The same arithmetic, with the envelope and the settings in
        locals: the envelope then stays in a register instead of going through
        memory (which the scratch values, doubles too, might alias) at every
        sample of the recursion.
    */
    void followOverBlock (double* levels, int n) noexcept
    {
        const double attackCoefficient = attack.getCoefficient();
        const double releaseCoefficient = release.getCoefficient();
        const double thresholdDb = threshold;
        const double slope = ratio - 1.0;
        double env = envelope;

        for (int i = 0; i < n; ++i)
        {
            double over = levels[i] - thresholdDb;
            if (over < 0.0)
                over = 0.0;
            over += floorLevel;

            if (over <= maximumLevel)
                env = over > env ? over + attackCoefficient * (env - over) : over + releaseCoefficient * (env - over);

            levels[i] = (env - floorLevel) * slope;
        }

        envelope = env;
    }

    /** The gain computer: follows the key's level above the threshold and scales both samples. */
    void applyGain (double key, float& left, float& right) noexcept
    {
        const double keyDb = std::log (key + floorLevel) * 8.685889638065037; // 20 log10
        const double reductionDb = followOver (keyDb);
        const double gain = std::exp (reductionDb * 0.11512925464970228) * static_cast<double> (makeupGain); // 10^(dB/20)

        left = static_cast<float> (static_cast<double> (left) * gain);
        right = static_cast<float> (static_cast<double> (right) * gain);
    }

    static constexpr double maximumLevel = 1.0e300;

    EnvelopeDetector keyDetector{1.0, 44100.0}; // stays at 44100 Hz: setSampleRate does not touch it
    bool keySmoothing = false;                  // no operation sets it; the step does not consult the key detector
    double threshold = 0.0;
    double ratio = 1.0;
    float makeupGain = 1.0f;
    double envelope = floorLevel;
};

/**
    The compressor keyed by the mean square of the linked pair over a window
    (5 ms by default) instead of the peak.
*/
class SimpleCompRms : public SimpleComp
{
public:
    SimpleCompRms() noexcept = default;

    void setSampleRate (double rate) noexcept override;
    void resetEnvelope() noexcept override;

    void setWindow (double ms) noexcept { window.setTimeConstant (ms); }
    double getWindow() const noexcept { return window.getTimeConstant(); }

    double getMeanSquare() const noexcept { return meanSquare; }

    /** One sample pair, in place. The key is sqrt of the windowed mean of left² and right². */
    void process (float& left, float& right) noexcept
    {
        const double l = static_cast<double> (left);
        const double r = static_cast<double> (right);
        const double square = 0.5 * (l * l + r * r);

        if (square <= maximumLevel)
            meanSquare = square + window.getCoefficient() * (meanSquare - square);

        applyGain (std::sqrt (meanSquare), left, right);
    }

private:
    EnvelopeDetector window{5.0, 44100.0};
    double meanSquare = floorLevel;
};
} // namespace chunkware_simple
