/*
 * Shapes fade gains for an impulse response and either applies them to an audio buffer or traces
 * them as a drawing path. Both users convert a fraction of the length into a whole sample count
 * and let FadeCurve produce the gains one at a time. The fade-in walks forward from the first
 * sample and the fade-out walks backward from the last one; where the two overlap, their gains
 * multiply.
 */
#include "dsp/FadeParameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
float limited (float value, float lowest, float highest, float valueForNaN) noexcept
{
    // A NaN would pass through std::clamp unchanged, so it is replaced by the default instead.
    return std::isnan (value) ? valueForNaN : std::clamp (value, lowest, highest);
}

/** Rounds to the nearest whole length, halves to even. */
int roundedLength (double length) noexcept { return static_cast<int> (std::nearbyint (length)); }

/**
    The gains g(1), g(2), ... of one fade of length N, from the recurrence
    g(i) = g(i - 1) * r + b with g(0) = 0, in double.

    Where the curve degenerates to r = 1 (a base of 1, at shapes of about
    0.49986 and 0.50014 for 80 dB) the recurrence would count up by whole
    units; its limit there is the straight line i / N, which is used instead.
*/
class FadeCurve
{
public:
    FadeCurve (float shape, float depthDb, int length) noexcept : step (1.0 / static_cast<double> (length))
    {
        const float m = limited (shape, 0.0f, 1.0f, 0.5f);
        const float depth = limited (depthDb, 1.0f, 99.0f, 80.0f);
        const float l = depth - 6.0f;
        double base = 0.0;

        // Worked at depth 80 (l = 74): shape 0.5 gives x = -6 and a base of about 0.995, and shape
        // 0 gives x = -80. Shape 1 takes the other branch with x = -80 and a base near 1e-4. The
        // gain at the middle is 1 / (base + 1).
        if (m <= 0.5f)
        {
            const float x = 2.0f * (m * l) - depth;
            base = x <= -100.0f ? std::numeric_limits<double>::infinity()
                                : 1.0 / static_cast<double> (std::pow (10.0f, 0.05f * x)) - 1.0;
        }
        else
        {
            const float x = 2.0f * l * (1.0f - m) - depth;
            base = x <= -100.0f ? 0.0 : 1.0 / static_cast<double> (1.0f - std::pow (10.0f, 0.05f * x)) - 1.0;
        }

        r = std::pow (base, 2.0 / static_cast<double> (length));
        const double q = std::pow (r, static_cast<double> (length));
        // q equals base^2, and b = (r - 1) / (q - 1) makes g(N) equal 1. The straight line is used
        // when r is not positive or is NaN, when q overflows, when r is within 1e-9 of 1, or when
        // r equals q, which a length of 1 always gives.
        linear = !(r > 0.0) || !std::isfinite (q) || std::abs (r - 1.0) < 1.0e-9 || r == q;

        if (!linear)
            b = (r - 1.0) / (q - 1.0);
    }

    double next() noexcept
    {
        ++index;
        // The first call returns g(1). On the straight line, a length of 4 yields 0.25, 0.5, 0.75
        // and 1.
        gain = linear ? static_cast<double> (index) * step : gain * r + b;
        return gain;
    }

private:
    double r = 1.0;
    double b = 0.0;
    double step;
    double gain = 0.0;
    int index = 0;
    bool linear = true;
};
} // namespace

void FadeParameters::set (float newFadeIn, float newCurveIn, float newFadeOut, float newCurveOut, float newRangeDb) noexcept
{
    fadeIn.store (newFadeIn);
    curveIn.store (newCurveIn);
    fadeOut.store (newFadeOut);
    curveOut.store (newCurveOut);
    rangeDb.store (newRangeDb);
}

void FadeParameters::applyToBuffer (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept
{
    // A numSamples beyond the buffer is cut to the buffer's length; zero or less leaves the buffer
    // untouched.
    const int length = std::min (numSamples, buffer.getNumSamples());

    if (length <= 0)
        return;

    const float in = fadeIn.load();
    const float shapeIn = curveIn.load();
    const float out = fadeOut.load();
    const float shapeOut = curveOut.load();
    const float depth = rangeDb.load();
    const int numChannels = buffer.getNumChannels();

    if (in > 0.0f)
    {
        // Example: 1000 samples with fadeIn 0.1 give n = 100. Sample 0 is zeroed, samples 1 to 99
        // take g(1) to g(99), and sample 100 is left as it is. Sample 0 is zeroed even when n is
        // under 2.
        const int n = roundedLength (static_cast<double> (static_cast<float> (length) * std::min (in, 1.0f)));
        float* const* channels = buffer.getArrayOfWritePointers();

        for (int c = 0; c < numChannels; ++c)
            channels[c][0] = 0.0f;

        if (n >= 2)
        {
            FadeCurve curve (shapeIn, depth, n);

            for (int i = 1; i < n; ++i)
            {
                const double g = curve.next();
                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] = static_cast<float> (static_cast<double> (channels[c][i]) * g);
            }
        }
    }

    if (out < 1.0f)
    {
        // Example: 1000 samples with fadeOut 0.9 give n = 100. Sample 999 is zeroed and samples
        // 998 down to 900 take g(1) to g(99). Here each gain is rounded to float before the
        // multiply.
        const int n = roundedLength (static_cast<double> (static_cast<float> (length) * (1.0f - std::max (out, 0.0f))));
        float* const* channels = buffer.getArrayOfWritePointers();
        const int last = length - 1;

        for (int c = 0; c < numChannels; ++c)
            channels[c][last] = 0.0f;

        if (n >= 2)
        {
            FadeCurve curve (shapeOut, depth, n);

            for (int j = 1; j < n; ++j)
            {
                const auto g = static_cast<float> (curve.next());
                for (int c = 0; c < numChannels; ++c)
                    channels[c][last - j] *= g;
            }
        }
    }
}

namespace
{
juce::Path makeFadePath (double startX, double direction, int length, int height, float shape, float depthDb)
{
    juce::Path path;
    // The path starts just below the view. Point i takes g(i + 1) at y = (height + 2)(1 - g), so a
    // gain of 1 reaches y = 0; for example, height 100 with g = 0.5 gives y = 51.
    path.startNewSubPath (static_cast<float> (startX), static_cast<float> (height + 1));

    if (length >= 1)
    {
        FadeCurve curve (shape, depthDb, length);
        const double scale = static_cast<double> (height) + 2.0;

        for (int i = 0; i < length; ++i)
        {
            const double g = curve.next();
            path.lineTo (static_cast<float> (startX + direction * static_cast<double> (i)),
                         static_cast<float> (scale * (1.0 - g)));
        }
    }

    return path;
}
} // namespace

juce::Path FadeParameters::makeFadeInPath (int numSamples, int height, float fadeIn, float curveIn, float rangeDb)
{
    if (!(fadeIn > 0.0f))
        return {};

    const int n = roundedLength (static_cast<double> (static_cast<float> (std::max (numSamples, 0)) * std::min (fadeIn, 1.0f)));
    return makeFadePath (0.0, 1.0, n, height, curveIn, rangeDb);
}

juce::Path FadeParameters::makeFadeOutPath (int numSamples, int height, float fadeOut, float curveOut, float rangeDb)
{
    if (!(fadeOut < 1.0f))
        return {};

    const double width = static_cast<double> (std::max (numSamples, 0));
    const int n = roundedLength (width * (1.0 - static_cast<double> (std::max (fadeOut, 0.0f))));
    // Starts at the right edge and steps left by one unit per sample.
    return makeFadePath (width, -1.0, n, height, curveOut, rangeDb);
}
