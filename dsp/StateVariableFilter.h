#pragma once

#include "processor/LinearRamp.h"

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
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};
    LinearRamp cutoffSmoother;
    LinearRamp resonanceSmoother;
    LinearRamp gainSmoother;
    float maximumCutoff = 22000.0f;
    float smoothingTime = 0.01f;
};
