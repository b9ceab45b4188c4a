/*
 * A two-channel trapezoidal state-variable filter. The setters clamp cutoff and resonance targets
 * and hand them, with gain, to linear ramps. advanceSmoothers steps the ramps once per sample and
 * recomputes g, R, feedbackWeight and inverseDenominator. filterStep moves one channel's two
 * integrator states and picks the mode's output. The block paths step sample by sample while a
 * ramp moves; for modes 0 and 2 with fixed coefficients they then use a SteadyStep loop with the
 * states in locals, and the cascade interleaves two such loops. setSampleRate, reset and
 * setSmoothingTime snap the ramps to their targets.
 */
#include "dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

float StateVariableFilter::qFromResonance (float resonance) noexcept
{
    // Q = 1 / (2 (1 - r)): r = 0 gives 0.5, r = 0.5 gives 1, r = 0.9 gives 5, and Q grows without
    // bound as r nears 1.
    return static_cast<float> (1.0 / (2.0 * (1.0 - static_cast<double> (resonance))));
}

void StateVariableFilter::setSampleRate (const double& newRate) noexcept
{
    // !(newRate > 0) also rejects NaN.
    if (newRate == sampleRate || !(newRate > 0.0))
        return;

    sampleRate = newRate;

    // Close to the Nyquist frequency the coefficient g grows without bound and
    // single precision loses the response (1 Hz under it, a low-pass is off by
    // a thousandth of its input and its output depends on rounding alone). The
    // cut-off therefore keeps at least the distance from Nyquist that 22000 Hz
    // has at 44100 Hz, which holds the error near a hundred-thousandth.
    const auto stableLimit = static_cast<float> (newRate * (22000.0 / 44100.0));
    // At 44100 Hz the three limits are 22049, 22000 and 22000. At 48000 Hz they are 23999, 22000
    // and 23945.6, so 22000. At 22050 Hz the stable limit, 11000, wins.
    maximumCutoff = std::min ({(static_cast<float> (newRate) - 2.0f) * 0.5f, 22000.0f, stableLimit});
    snapSmoothers();

    // Both target and current value are set, so a lowered maximum takes effect at once, without a
    // glide.
    const float clamped = std::clamp (cutoffSmoother.getTargetValue(), 0.0f, maximumCutoff);
    cutoffSmoother.target.store (clamped, std::memory_order_relaxed);
    cutoffSmoother.current.store (clamped, std::memory_order_relaxed);
    cutoff = clamped;
    updateCoefficients();
}

void StateVariableFilter::setCutoff (float hz) noexcept
{
    if (std::isnan (hz))
        return;

    // Below 1 Hz becomes 1 Hz, and above the maximum becomes the maximum. An unchanged target does
    // not restart the ramp.
    const float value = hz < 1.0f ? 1.0f : std::min (hz, maximumCutoff);

    if (value != cutoffSmoother.getTargetValue())
        cutoffSmoother.setTarget (value);
}

void StateVariableFilter::setResonance (float amount) noexcept
{
    if (std::isnan (amount))
        return;

    const float value = std::clamp (amount, 0.0f, 1.0f);

    if (value != resonanceSmoother.getTargetValue())
        resonanceSmoother.setTarget (value);
}

void StateVariableFilter::reset (bool update) noexcept
{
    // g = R = 1 with the derived values recomputed gives feedbackWeight 3 and inverseDenominator
    // 0.25. With update false these hold until the next updateCoefficients.
    s1[0] = s1[1] = 0.0f;
    s2[0] = s2[1] = 0.0f;
    g = 1.0f;
    R = 1.0f;
    shelfGain = 0.0f;
    updateDerivedCoefficients();
    snapSmoothers();

    if (update)
        updateCoefficients();
}

/** Re-times the three smoothers to the smoothing time, ends their glides and takes their targets. */
void StateVariableFilter::snapSmoothers() noexcept
{
    const auto seconds = static_cast<double> (smoothingTime);
    cutoffSmoother.reset (sampleRate, seconds);
    resonanceSmoother.reset (sampleRate, seconds);
    gainSmoother.reset (sampleRate, seconds);

    cutoff = std::clamp (cutoffSmoother.getTargetValue(), 0.0f, maximumCutoff);
    gain = gainSmoother.getTargetValue();
    Q = qFromResonance (resonanceSmoother.getTargetValue());
}

float StateVariableFilter::processSample (const float& sample, const int& channel) noexcept
{
    // Only channel 0 advances the ramps, so each sample's two channels share one set of
    // coefficients.
    if (channel == 0)
        advanceSmoothers();

    return filterStep (sample, channel);
}

void StateVariableFilter::setCutoffImmediate (float hz, bool update) noexcept
{
    if (std::isnan (hz))
        return;

    const float value = hz < 1.0f ? 1.0f : std::min (hz, maximumCutoff);
    // The target is written directly and the ramp jumped to it, so no glide follows.
    cutoffSmoother.target.store (value, std::memory_order_relaxed);
    cutoffSmoother.jumpToTarget();
    cutoff = value;

    if (update)
        updateCoefficients();
}

void StateVariableFilter::setResonanceImmediate (float amount, bool update) noexcept
{
    if (std::isnan (amount))
        return;

    const float value = std::clamp (amount, 0.0f, 1.0f);
    resonanceSmoother.target.store (value, std::memory_order_relaxed);
    resonanceSmoother.jumpToTarget();
    Q = qFromResonance (value);

    if (update)
        updateCoefficients();
}

void StateVariableFilter::setGain (const float& linear) noexcept
{
    if (linear != gainSmoother.getTargetValue())
        gainSmoother.setTarget (linear);
}

void StateVariableFilter::setQ (const float& newQ) noexcept
{
    // Q is set outside the resonance ramp, so the next advance of any ramp replaces it with the
    // ramp's value.
    Q = newQ;
    updateCoefficients();
}

void StateVariableFilter::setAll (const int& newMode, const float& newCutoff, const float& resonance,
                                  const float& newGain) noexcept
{
    mode = newMode;
    // cutoff is not clamped here and bypasses its ramp; a moving ramp overwrites it on the next
    // advance.
    cutoff = newCutoff;
    gain = newGain;
    Q = qFromResonance (resonance);
    updateCoefficients();
}

void StateVariableFilter::setCutoffFromMidiNote (const float& note) noexcept
{
    // Note 69 gives 440 Hz, 81 gives 880 Hz, and 57 gives 220 Hz; the result is not clamped to
    // maximumCutoff.
    cutoff = static_cast<float> (440.0 * std::pow (2.0, (static_cast<double> (note) - 69.0) / 12.0));
    updateCoefficients();
}

void StateVariableFilter::setSmoothingTime (const float& seconds) noexcept
{
    smoothingTime = seconds;
    snapSmoothers();
    updateCoefficients();
}

void StateVariableFilter::updateCoefficients() noexcept
{
    const float T = 1.0f / static_cast<float> (sampleRate);
    const auto a = static_cast<float> (static_cast<double> (2.0f * cutoff) * 3.141592653589793);
    const float t = std::tan (a * T * 0.5f);
    // This reduces to g = tan (pi fc / fs); 1000 Hz at 44100 Hz gives about 0.0714.
    g = 2.0f / T * t * T * 0.5f;
    // Q = 1 gives R = 0.5, so feedbackWeight is about 1.071.
    R = 1.0f / (2.0f * Q);
    shelfGain = gain;
    updateDerivedCoefficients();
}

void StateVariableFilter::updateDerivedCoefficients() noexcept
{
    // The per-sample step multiplies by these instead of dividing: the
    // division sat on the filter's feedback path, sample after sample.
    feedbackWeight = 2.0f * R + g;
    inverseDenominator = 1.0f / (1.0f + 2.0f * R * g + g * g);
}

float StateVariableFilter::processSampleUnsmoothed (const float& sample, const int& channel) noexcept
{
    return filterStep (sample, channel);
}

void StateVariableFilter::processBlock (float* samples, int count, const int& channel) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = processSample (samples[i], channel);
}

void StateVariableFilter::processBlockStereo (float* left, float* right, int count) noexcept
{
    int i = 0;

    // While a smoother glides the coefficients change every sample.
    for (; i < count && isSmoothing(); ++i)
    {
        advanceSmoothers();
        left[i] = filterStep (left[i], 0);
        right[i] = filterStep (right[i], 1);
    }

    if (i >= count)
        return;

    // Steady coefficients for the rest of the block: the same step with the
    // coefficients and state held in locals, the two channels side by side.
    if (mode == 0 || mode == 2)
    {
        runSteady (left + i, right + i, count - i);
        return;
    }

    for (; i < count; ++i)
    {
        left[i] = filterStep (left[i], 0);
        right[i] = filterStep (right[i], 1);
    }
}

void StateVariableFilter::runSteady (float* left, float* right, int count) noexcept
{
    const SteadyStep step (*this);
    float a1 = s1[0], a2 = s2[0], b1 = s1[1], b2 = s2[1];

    for (int i = 0; i < count; ++i)
    {
        left[i] = step (left[i], a1, a2);
        right[i] = step (right[i], b1, b2);
    }

    // Writing the local states back lets the next block continue the recursion.
    s1[0] = a1;
    s2[0] = a2;
    s1[1] = b1;
    s2[1] = b2;
}

void StateVariableFilter::processCascadeStereo (StateVariableFilter& first, StateVariableFilter& second, float* left,
                                                float* right, int count) noexcept
{
    const bool steadyModes = (first.mode == 0 || first.mode == 2) && (second.mode == 0 || second.mode == 2);

    // Other modes, or a moving ramp in either filter, fall back to two ordinary passes.
    if (!steadyModes || first.isSmoothing() || second.isSmoothing())
    {
        first.processBlockStereo (left, right, count);
        second.processBlockStereo (left, right, count);
        return;
    }

    const SteadyStep one (first), two (second);
    float a1 = first.s1[0], a2 = first.s2[0], b1 = first.s1[1], b2 = first.s2[1];
    float c1 = second.s1[0], c2 = second.s2[0], d1 = second.s1[1], d2 = second.s2[1];

    for (int i = 0; i < count; ++i)
    {
        left[i] = two (one (left[i], a1, a2), c1, c2);
        right[i] = two (one (right[i], b1, b2), d1, d2);
    }

    first.s1[0] = a1;
    first.s2[0] = a2;
    first.s1[1] = b1;
    first.s2[1] = b2;
    second.s1[0] = c1;
    second.s2[0] = c2;
    second.s1[1] = d1;
    second.s2[1] = d2;
}

float StateVariableFilter::onePoleMagnitudeDb (float frequency) const noexcept
{
    const float T = 1.0f / static_cast<float> (sampleRate);
    const auto warped = [T] (float hz)
    {
        const auto omega = static_cast<float> (static_cast<double> (hz) * 6.283185307179586);
        return 2.0f / T * std::tan (omega * T * 0.5f);
    };

    const float wc = warped (cutoffSmoother.getTargetValue());
    const float w = warped (frequency);
    float ratio = 0.0f;

    // The warped frequencies' ratio: at the cutoff it is 0.5, about -6.02 dB. At 0 Hz, mode 0
    // gives 0 dB, while mode 2's ratio 0 returns -100.
    if (mode == 0)
        ratio = wc / (w + wc);
    else if (mode == 2)
        ratio = w / (w + wc);
    else
        return -100.0f;

    if (!(ratio > 0.0f))
        return -100.0f;

    const float db = 20.0f * std::log10 (ratio);
    return db > -100.0f ? db : -100.0f;
}

void StateVariableFilter::advanceSmoothers() noexcept
{
    // With every ramp at rest the coefficients are left as they are, which saves the tangent.
    if (!cutoffSmoother.isSmoothing() && !resonanceSmoother.isSmoothing() && !gainSmoother.isSmoothing())
        return;

    cutoff = cutoffSmoother.getNextValue();
    Q = qFromResonance (resonanceSmoother.getNextValue());
    gain = gainSmoother.getNextValue();
    updateCoefficients();
}

float StateVariableFilter::filterStep (float x, int channel) noexcept
{
    // Only two channels exist; any other index would reach outside the state.
    if (channel != 0 && channel != 1)
        return 0.0f;

    float& z1 = s1[channel];
    float& z2 = s2[channel];
    // hp is solved in closed form. bp and lp come from the trapezoidal integrators, and each state
    // becomes twice its output minus its old value (z1 = 2 bp - old z1).
    const float hp = (x - feedbackWeight * z1 - z2) * inverseDenominator;
    const float bp = z1 + g * hp;
    z1 = bp + g * hp;
    const float lp = z2 + g * bp;
    z2 = lp + g * bp;

    switch (mode)
    {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            // Since x = hp + 2R bp + lp, this band-pass has unit gain at the cutoff.
            return 2.0f * R * bp;
        case 4:
            // shelfGain is gain as copied by updateCoefficients.
            return x + shelfGain * 2.0f * R * bp;
        case 5:
            // Equals lp + hp.
            return x - 2.0f * R * bp;
        case 6:
            // Equals lp + hp - 2R bp, the all-pass.
            return x - 4.0f * R * bp;
        case 7:
            return lp - hp;
        default:
            return 0.0f;
    }
}
