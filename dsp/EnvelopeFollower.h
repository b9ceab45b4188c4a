#pragma once

#include "base/LinearRamp.h"

#include <cmath>
#include <emmintrin.h>

/**
    Attack-release peak follower: tracks the magnitude of a signal with
    separate exponential attack and release coefficients, one state per
    channel (two channels). It also carries linear slew steps and an output
    level ramp for its metering and limiter uses.

    A coefficient covers 99 % of a step (40 dB) in the given time:
    coef = 0.01 ^ (1 / (ms * rate * 0.001)).

    Setup and reset run on the preparing thread; the per-sample calls on the
    audio thread. A sample that is not finite (NaN or infinite) is ignored, so
    one bad input cannot lock the envelope for good.
*/
class EnvelopeFollower
{
public:
    EnvelopeFollower() noexcept;

    /** Stores the rate, re-times attack, release and the level ramp (1 ms), then heads the level for `level`.
        The envelopes are kept. Times of 0 or less become 0.01 ms. */
    void setup (int sampleRate, double attackMs, double releaseMs, double level) noexcept;

    /** Clears both envelopes and recomputes the coefficients from the stored times and rate. */
    void reset() noexcept;

    void setAttack (double ms) noexcept;
    void setRelease (double ms) noexcept;

    /** Retargets the level ramp when `newLevel` differs from its target. */
    void setLevel (float newLevel) noexcept;

    /** Exponential follower on channel 0; returns the new envelope. */
    float process (float sample) noexcept { return processChannel (0, sample); }

    /** Exponential follower on channel 0 or 1 (other channels return 0). */
    float processChannel (int channel, float sample) noexcept
    {
        if (!isChannel (channel))
            return 0.0f;

        double& state = envelope[channel];

        // NaN and infinities are skipped: folded into the state they would stay there for good.
        if (std::isfinite (sample))
        {
            // magnitude + (state - magnitude) x (attack when rising, else release). The coefficient is
            // chosen by a mask, not a branch: which way the signal turns changes from sample to sample,
            // and a mispredicted branch would cost more than the whole step.
            const __m128d magnitude = _mm_set_sd (static_cast<double> (std::abs (sample)));
            const __m128d previous = _mm_set_sd (state);
            const __m128d rising = _mm_cmpgt_sd (magnitude, previous);
            const __m128d coefficient = _mm_or_pd (_mm_and_pd (rising, _mm_set_sd (attackCoefficient)),
                                                   _mm_andnot_pd (rising, _mm_set_sd (releaseCoefficient)));
            state = _mm_cvtsd_f64 (_mm_add_sd (magnitude, _mm_mul_sd (_mm_sub_sd (previous, magnitude), coefficient)));
        }

        return static_cast<float> (state);
    }

    /** process() times the level ramp's next value. */
    float processWithLevel (float sample) noexcept;

    /** Slew limiter on channel 0: rises by the attack step, falls by the release step, never past |sample|. */
    float processLinear (float sample) noexcept;

    /** processLinear() times the level ramp's next value. */
    float processLinearWithLevel (float sample) noexcept;

    /** Exponential follower over a block, taking sample k only when count - k is even.
        Mono follows channel 0's samples with envelope 0; otherwise channels 0 and 1 with their own envelopes. */
    void processBlock (int count, const float* const* channels, bool mono) noexcept;

    /** Envelope times the level ramp's next value, at most 1. */
    float getLevel (int channel) noexcept;

    /** Mean of both envelopes times the level ramp's next value, at most 1. */
    float getLevelMono() noexcept;

    /** Meter reading from -97 to +3 dB: 3 + 20 log10 (level * envelope). */
    float getLevelDb (int channel) noexcept;

    double getEnvelope (int channel) const noexcept { return isChannel (channel) ? envelope[channel] : 0.0; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getAttackTime() const noexcept { return attackTime; }
    double getReleaseTime() const noexcept { return releaseTime; }
    double getAttackStep() const noexcept { return attackStep; }
    double getReleaseStep() const noexcept { return releaseStep; }
    double getSampleRate() const noexcept { return sampleRate; }

    LinearRamp& getLevelRamp() noexcept { return level; }
    const LinearRamp& getLevelRamp() const noexcept { return level; }

    /** 0.01 ^ (1 / (ms * rate * 0.001)); a time of 0 or less counts as 0.01 ms. */
    static double coefficientFor (double ms, double rate) noexcept;

    /** 1 / (ms * 0.001 * rate), or 1 when the denominator is not above 0. */
    static double stepFor (double ms, double rate) noexcept;

private:
    static bool isChannel (int channel) noexcept { return channel == 0 || channel == 1; }
    static double positiveTime (double ms) noexcept { return ms > 0.0 ? ms : 0.01; }
    void updateAttack() noexcept;
    void updateRelease() noexcept;
    float scaledByLevel (double value) noexcept;

    double envelope[2]{0.0, 0.0};
    double attackCoefficient = 0.9793314582608171;  // 5 ms at 44100 Hz
    double releaseCoefficient = 0.9989562887678463; // 100 ms at 44100 Hz
    double attackTime = 5.0;
    double releaseTime = 100.0;
    double attackStep = 0.0045351473922902496;
    double releaseStep = 0.00022675736961451248;
    double sampleRate = 44100.0;
    LinearRamp level;
};
