#pragma once

#include "base/LinearRamp.h"

/**
    Two-channel topology-preserving (trapezoidal) state-variable filter with
    eight response modes and per-sample smoothing of cutoff, resonance and
    gain. All audio arithmetic is single precision.

    Modes: 0 low-pass, 1 band-pass, 2 high-pass, 3 unit-gain band-pass,
    4 band shelf, 5 notch, 6 all-pass, 7 peak; any other mode outputs 0 while
    the state keeps integrating.

    Only channels 0 and 1 exist. Only the call for channel 0 advances the
    smoothers, so a caller that runs both channels calls channel 0 first for
    each sample and then channel 1.
*/
class StateVariableFilter
{
public:
    StateVariableFilter() = default;
    ~StateVariableFilter() = default;

    void setMode (const int& newMode) noexcept { mode = newMode; }
    void setSampleRate (const double& newRate) noexcept;
    void setCutoff (float hz) noexcept;
    void setResonance (float amount) noexcept;
    void reset (bool update) noexcept;
    float processSample (const float& sample, const int& channel) noexcept;

    void setCutoffImmediate (float hz, bool update) noexcept;
    void setResonanceImmediate (float amount, bool update) noexcept;
    void setGain (const float& linear) noexcept;
    void setQ (const float& newQ) noexcept;
    void setAll (const int& newMode, const float& newCutoff, const float& resonance, const float& newGain) noexcept;
    void setCutoffFromMidiNote (const float& note) noexcept;
    void setSmoothingTime (const float& seconds) noexcept;
    void updateCoefficients() noexcept;
    float processSampleUnsmoothed (const float& sample, const int& channel) noexcept;
    void processBlock (float* samples, int count, const int& channel) noexcept;
    void processBlockStereo (float* left, float* right, int count) noexcept;

    /**
        processBlockStereo, handing each filtered pair to after (i, left[i],
        right[i]) within the same pass: the caller's own per-sample work then
        overlaps the filter's recursion instead of waiting for a second pass.
    */
    template <typename After>
    void processBlockStereo (float* left, float* right, int count, After&& after) noexcept
    {
        int i = 0;

        for (; i < count && isSmoothing(); ++i)
        {
            advanceSmoothers();
            left[i] = filterStep (left[i], 0);
            right[i] = filterStep (right[i], 1);
            after (i, left[i], right[i]);
        }

        if (i < count && (mode == 0 || mode == 2))
        {
            const SteadyStep step (*this);
            float a1 = s1[0], a2 = s2[0], b1 = s1[1], b2 = s2[1];

            for (; i < count; ++i)
            {
                left[i] = step (left[i], a1, a2);
                right[i] = step (right[i], b1, b2);
                after (i, left[i], right[i]);
            }

            s1[0] = a1;
            s2[0] = a2;
            s1[1] = b1;
            s2[1] = b2;
        }

        for (; i < count; ++i)
        {
            left[i] = filterStep (left[i], 0);
            right[i] = filterStep (right[i], 1);
            after (i, left[i], right[i]);
        }
    }

    /**
        first.processBlockStereo, then second.processBlockStereo, on the same
        samples: the same result, with the two filters' recursions interleaved
        sample by sample so that neither waits on its own feedback alone.
    */
    static void processCascadeStereo (StateVariableFilter& first, StateVariableFilter& second, float* left, float* right,
                                      int count) noexcept;

    /** Display magnitude in dB of the one-pole form of modes 0 and 2 at the cutoff target; -100 otherwise. */
    float onePoleMagnitudeDb (float frequency) const noexcept;

    int getMode() const noexcept { return mode; }
    float getCutoff() const noexcept { return cutoff; }
    float getQ() const noexcept { return Q; }
    float getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getMaximumCutoff() const noexcept { return maximumCutoff; }
    float getG() const noexcept { return g; }
    float getR() const noexcept { return R; }
    const LinearRamp& getCutoffSmoother() const noexcept { return cutoffSmoother; }
    const LinearRamp& getResonanceSmoother() const noexcept { return resonanceSmoother; }
    const LinearRamp& getGainSmoother() const noexcept { return gainSmoother; }

private:
    void advanceSmoothers() noexcept;
    float filterStep (float x, int channel) noexcept;
    void updateDerivedCoefficients() noexcept;

    bool isSmoothing() const noexcept
    {
        return cutoffSmoother.isSmoothing() || resonanceSmoother.isSmoothing() || gainSmoother.isSmoothing();
    }

    /** The filter with fixed coefficients and its state in locals: one step of one channel. */
    struct SteadyStep
    {
        explicit SteadyStep (const StateVariableFilter& f) noexcept :
            gg (f.g), w (f.feedbackWeight), inv (f.inverseDenominator), lowPass (f.mode == 0)
        {
        }

        float operator() (float x, float& z1, float& z2) const noexcept { return stepWith (x, z1, z2, gg, w, inv, lowPass); }

        const float gg, w, inv;
        const bool lowPass;
    };

    /** Modes 0 (low-pass) and 2 (high-pass) over both channels with fixed coefficients. */
    void runSteady (float* left, float* right, int count) noexcept;

    /** While the smoothers glide, the coefficients of up to this many samples are worked out at a time. */
    static constexpr int coefficientRun = 64;

    /** Each sample's coefficients over a run: g, 2R + g and 1 / (1 + 2Rg + g^2). */
    struct Coefficients
    {
        float g[coefficientRun];
        float w[coefficientRun];
        float inv[coefficientRun];
    };

    /**
        Advances the smoothers over the next count samples (at most
        coefficientRun) as processSample on channel 0 does, sample by sample,
        and writes each sample's coefficients, the same values that sample's
        step would use (the steady ones once the smoothers have stopped). The
        sums and quotients of the run are taken together, so they vectorise;
        only the tangents stay one call each. Returns false, writing nothing,
        when no smoother moves.
    */
    bool smoothCoefficients (Coefficients& run, int count) noexcept;

    /** One sample of mode 0 or 2 with the given coefficients. */
    static float stepWith (float x, float& z1, float& z2, float gg, float w, float inv, bool lowPass) noexcept
    {
        const float hp = (x - w * z1 - z2) * inv;
        const float bp = z1 + gg * hp;
        z1 = bp + gg * hp;
        const float lp = z2 + gg * bp;
        z2 = lp + gg * bp;
        return lowPass ? lp : hp;
    }
    void snapSmoothers() noexcept;
    static float qFromResonance (float resonance) noexcept;

    int mode = 0;
    float cutoff = 1000.0f;
    float Q = 1.0f;
    float gain = 0.0f;
    double sampleRate = 44100.0;
    float g = 1.0f;
    float R = 1.0f;
    float shelfGain = 0.0f;
    float feedbackWeight = 3.0f;      // 2R + g
    float inverseDenominator = 0.25f; // 1 / (1 + 2Rg + g^2)
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};
    LinearRamp cutoffSmoother;
    LinearRamp resonanceSmoother;
    LinearRamp gainSmoother;
    float maximumCutoff = 22000.0f;
    float smoothingTime = 0.01f;
};
