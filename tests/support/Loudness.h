/*
 * Provides filters for loudness checks: BiquadSection is a direct-form-I biquad whose factories
 * normalise cookbook coefficients by a0, kWeightedPower runs a signal through a shelf section and
 * then a high-pass section and averages the squared output, and speechLikeNoise passes seeded
 * Gaussian noise through a high-pass section and then a one-pole low-pass.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_support
{
/** A second-order section designed by the usual cookbook formulas. */
struct BiquadSection
{
    // Coefficients are stored divided by a0; x1, x2, y1 and y2 hold the last two inputs and
    // outputs and start at zero.
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double operator() (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    static BiquadSection make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        // Only the five coefficients are given, so the history fields keep their zero defaults.
        return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    }

    static BiquadSection highPass (double hz, double q, double rate)
    {
        const double w = 2 * juce::MathConstants<double>::pi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static BiquadSection highShelf (double hz, double q, double db, double rate)
    {
        // a is the square root of the linear gain, so db = 6 gives a of about 1.41.
        const double a = std::pow (10.0, db / 40), w = 2 * juce::MathConstants<double>::pi * hz / rate, c = std::cos (w),
                     s = 2 * std::sqrt (a) * std::sin (w) / (2 * q);
        return make (a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                     (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
    }
};

/** Loudness as BS.1770 measures it: K-weighted mean square, leaving out the first `skip` samples. */
inline double kWeightedPower (const std::vector<double>& x, std::size_t skip, double rate)
{
    auto shelf = BiquadSection::highShelf (1681.974450955533, 0.7071752369554196, 3.999843853973347, rate);
    auto rumble = BiquadSection::highPass (38.13547087602444, 0.5003270373238773, rate);
    double sum = 0;

    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double y = rumble (shelf (x[i]));

        // Skipped samples still pass through both filters, so the filter state has settled once
        // the sum begins.
        if (i >= skip)
            sum += y * y;
    }

    return sum / static_cast<double> (x.size() - skip);
}

/** Noise shaped like the long-term spectrum of speech: flat above about 100 Hz, falling 6 dB
    per octave above 500 Hz. */
inline std::vector<double> speechLikeNoise (std::size_t length, std::uint32_t seed, double rate)
{
    std::mt19937 random (seed);
    std::normal_distribution<double> normal;
    auto lowCut = BiquadSection::highPass (100.0, 0.7071, rate);
    // Pole of the one-pole low-pass; at 48000 Hz it is exp(-0.0654), about 0.937.
    const double a = std::exp (-2 * juce::MathConstants<double>::pi * 500.0 / rate);
    double z = 0;
    std::vector<double> x (length);

    for (auto& v : x)
    {
        z = lowCut (normal (random)) * (1 - a) + z * a;
        v = z;
    }

    return x;
}
} // namespace testing_support
