/*
 * Copies, sums and mixes samples between the first one or two channels of float buffers, and
 * builds trimmed, faded copies of a source buffer. The mix helpers write through raw channel
 * pointers with no bounds checks. makeTrimmedFadedCopy clamps its inputs and copies the chosen
 * span of channels 0 and 1 into a new zeroed buffer. It then runs applyFadeIn over the front and
 * applyFadeOut over the back. Each fade picks an exponential recurrence or a linear ramp from its
 * curve value.
 */
#include "processor/BufferHelpers.h"

#include <algorithm>
#include <cmath>

void addStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* s = src.getArrayOfWritePointers();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            d[c][i] += s[c][i];
}

void copyMono (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* s = src.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
        d[0][i] = s[0][i];
}

void copyStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* s = src.getArrayOfWritePointers();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            d[c][i] = s[c][i];
}

void sumStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int n) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* x = a.getArrayOfWritePointers();
    float* const* y = b.getArrayOfWritePointers();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            d[c][i] = x[c][i] + y[c][i];
}

void mixStereoWithGains (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n, float dstGain,
                         float srcGain) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* s = src.getArrayOfWritePointers();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            d[c][i] = d[c][i] * dstGain + s[c][i] * srcGain;
}

void mixMonoWithGains (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n, float dstGain, float srcGain) noexcept
{
    float* const* d = dst.getArrayOfWritePointers();
    float* const* s = src.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
        d[0][i] = d[0][i] * dstGain + s[0][i] * srcGain;
}

namespace
{
// ln(10^6): the exponential curves run from a gain of 1 down to 1e-6 of it.
constexpr double curveRange = 13.815511;

// NaN and infinities become 0, so a broken fraction selects from the very start rather than
// indexing anywhere.
float clampUnit (float x) noexcept { return std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : 0.0f; }

// The channels an exponential curve acts on: channel 0, and channel 1 of a stereo copy.
int exponentialChannelCount (int numChannels) noexcept { return numChannels == 2 ? 2 : std::min (numChannels, 1); }

// The index guard lets a curve loop step one sample past the copy without writing outside it: the
// fade-in writes index n, which equals length when its fraction is 1.
void scaleSample (juce::AudioBuffer<float>& buffer, int numChannels, int index, float gain) noexcept
{
    if (index < 0 || index >= buffer.getNumSamples())
        return;

    for (int c = 0; c < numChannels; ++c)
        buffer.getWritePointer (c)[index] *= gain;
}

// Fades the first n = length × fraction samples, on channel 0 and, for a stereo copy, channel 1.
void applyFadeIn (juce::AudioBuffer<float>& copy, int length, float fraction, float curve)
{
    const int n = static_cast<int> (static_cast<float> (length) * fraction);
    const int expChannels = exponentialChannelCount (copy.getNumChannels());
    const double denominator = std::max (1, n);

    if (curve > 0.5f)
    {
        // k runs from 0 just above 0.5 to 1 at curve 1, so a runs from nearly 1 down to 1e-6.
        const double k = (static_cast<double> (curve) - 0.5) * 2.0;
        const double a = std::exp (-curveRange * k);
        // u = (a / (1 + a))^(1/n), so (1 + a)·u^n − a is exactly 0. Example: length 100, fraction
        // 0.1 (n = 10), curve 1 (a = 1e-6) gives u ≈ 0.251. Sample 9 then gets ≈ 0.251, sample 8 ≈
        // 0.063 and sample 0 gets 0, a slow start. Sample n keeps gain 1.
        const double u = std::exp (-std::log ((1.0 + a) / a) / denominator);
        double g = 1.0;

        for (int i = n - 1; i >= 0; --i)
        {
            // Each step multiplies g + a by u; max(0) keeps rounding from leaving a small negative
            // gain at sample 0.
            g = std::max (0.0, g * u - a * (1.0 - u));
            scaleSample (copy, expChannels, i, static_cast<float> (g));
        }
    }
    else if (curve < 0.5f)
    {
        // b runs from 1e-6 at curve 0 toward 1 just below 0.5. The recurrence multiplies (1 + b) −
        // g by v each step, so g reaches exactly 1 after n steps. With n = 10 and curve 0, v ≈
        // 0.251, so sample 1 already gets ≈ 0.749, a fast start.
        const double b = std::exp (curveRange * (2.0 * static_cast<double> (curve) - 1.0));
        const double v = std::exp (-std::log ((1.0 + b) / b) / denominator);
        const double addend = (1.0 - v) * (1.0 + b);
        double g = 0.0;
        // This shape scales samples 0 through n, with sample n ending at 1; min(1) absorbs
        // rounding above 1.
        scaleSample (copy, expChannels, 0, 0.0f);

        for (int i = 1; i <= n; ++i)
        {
            g = std::min (1.0, g * v + addend);
            scaleSample (copy, expChannels, i, static_cast<float> (g));
        }
    }
    else if (n > 0 && !copy.hasBeenCleared())
    {
        // The linear ramp acts on every channel of the copy. Since the fraction is at most 1, n ≤
        // length and the end gain passed is 1. It is skipped when nothing was copied in, because
        // every sample is then zero.
        copy.applyGainRamp (0, std::min (n, length), 0.0f, static_cast<float> (std::min (n, length)) / static_cast<float> (n));
    }
}

// Fades the last k = length − m samples. With length 100 and fraction 0.25, m = 75 and k = 25.
// Sample m keeps gain 1 in all three shapes.
void applyFadeOut (juce::AudioBuffer<float>& copy, int length, float fraction, float curve)
{
    const int m = static_cast<int> (static_cast<float> (length) - fraction * static_cast<float> (length));
    const int k = length - m;
    const double denominator = std::max (1, k);
    const int expChannels = exponentialChannelCount (copy.getNumChannels());

    if (curve > 0.5f)
    {
        const double kk = (static_cast<double> (curve) - 0.5) * 2.0;
        const double a = std::exp (-curveRange * kk);
        const double u = std::exp (-std::log ((1.0 + a) / a) / denominator);
        double g = 1.0;

        // Runs forward from m + 1 with the fade-in's recurrence, so sample m + j gets (1 + a)·u^j
        // − a, falling toward 0 at the end of the copy.
        for (int i = m + 1; i < length; ++i)
        {
            g = std::max (0.0, g * u - a * (1.0 - u));
            scaleSample (copy, expChannels, i, static_cast<float> (g));
        }
    }
    else if (curve < 0.5f)
    {
        const double b = std::exp (curveRange * (2.0 * static_cast<double> (curve) - 1.0));
        const double v = std::exp (-std::log ((1.0 + b) / b) / denominator);
        const double addend = (1.0 - v) * (1.0 + b);
        double g = 0.0;

        // Runs back from the last sample, where the gain is (1 + b)(1 − v), rising to 1 at sample
        // m after k steps.
        for (int i = length - 1; i >= m; --i)
        {
            g = std::min (1.0, g * v + addend);
            scaleSample (copy, expChannels, i, static_cast<float> (g));
        }
    }
    else if (k > 0 && !copy.hasBeenCleared())
    {
        const float kf = static_cast<float> (k);
        for (int i = 0; i < k; ++i)
            for (int c = 0; c < copy.getNumChannels(); ++c)
                copy.getWritePointer (c)[m + i] *= 1.0f - static_cast<float> (i) / kf;
    }
}
} // namespace

// Only channels 0 and 1 receive source samples; any further channel stays silent. The copy is
// never shorter than one sample, so an empty or reversed range still returns a one-sample buffer.
juce::AudioBuffer<float> makeTrimmedFadedCopy (const juce::AudioBuffer<float>& src, float startFraction, float endFraction,
                                               float fadeInFraction, float fadeInCurve, float fadeOutFraction, float fadeOutCurve)
{
    const int numSamples = src.getNumSamples();
    const int numChannels = src.getNumChannels();

    // Fractions and curves outside 0..1 (or NaN) would index outside the
    // source or blow the curves up; they are held to their range.
    startFraction = clampUnit (startFraction);
    endFraction = clampUnit (endFraction);
    fadeInFraction = clampUnit (fadeInFraction);
    fadeOutFraction = clampUnit (fadeOutFraction);
    fadeInCurve = clampUnit (fadeInCurve);
    fadeOutCurve = clampUnit (fadeOutCurve);

    // A start at the very end is pulled back two samples so the copy still holds audio. With 1000
    // samples and startFraction 1, start becomes 998 and, with endFraction 1, length is 2. max(0)
    // covers sources shorter than two samples.
    int start = static_cast<int> (startFraction * static_cast<float> (numSamples));
    if (start >= numSamples)
        start = numSamples - 2;
    start = std::max (0, start);

    const int end = std::min (numSamples, static_cast<int> (static_cast<float> (numSamples) * endFraction));
    const int length = std::max (1, end - start);

    juce::AudioBuffer<float> copy (numChannels, length);
    copy.clear();

    // Counts the source samples that exist from start on. For an empty source this is 0, and the
    // copy stays all zero.
    const int available = std::max (0, std::min (length, numSamples - start));

    // A cleared source is not copied, so the copy keeps its cleared flag and the linear fades can
    // skip their work.
    if (!src.hasBeenCleared() && available > 0)
    {
        copy.copyFrom (0, 0, src, 0, start, available);
        if (numChannels >= 2)
            copy.copyFrom (1, 0, src, 1, start, available);
    }

    if (numChannels == 0)
        return copy;

    if (fadeInFraction > 0.0f)
        applyFadeIn (copy, length, fadeInFraction, fadeInCurve);

    if (fadeOutFraction > 0.0f)
        applyFadeOut (copy, length, fadeOutFraction, fadeOutCurve);

    return copy;
}
