/*
 * Offline filter and measurement helpers for the sound generator, all at a fixed 44100 Hz. Biquad
 * gives the cookbook second-order designs, normalised by a0, and FilterChain runs sections in
 * series, including Butterworth cascades. OnePole smooths a signal, Mode is a decaying two-pole
 * resonator, and the free functions convert levels and measure peak and RMS. Each filter keeps its
 * own history, so one object should serve one signal from its start.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace resgen
{
constexpr double pi = 3.141592653589793;
constexpr double sampleRate = 44100.0;

/** A second-order section in double precision, direct form I, with the usual cookbook
    designs. Used only offline by the generator. */
struct Biquad
{
    // The default coefficients pass the input unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0; }

    // Dividing every coefficient by a0 makes a0 equal to 1, so process needs no division.
    static Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        Biquad q;
        q.b0 = b0 / a0;
        q.b1 = b1 / a0;
        q.b2 = b2 / a0;
        q.a1 = a1 / a0;
        q.a2 = a2 / a0;
        return q;
    }

    static Biquad lowPass (double hz, double q) noexcept
    {
        // w is the angle per sample: 1000 Hz gives 2π × 1000 / 44100 ≈ 0.1425 rad. A smaller q
        // gives a larger alpha and a broader response.
        const double w = 2 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return normalised ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad highPass (double hz, double q) noexcept
    {
        const double w = 2 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return normalised ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    /** Band-pass with a peak gain of 1. */
    static Biquad bandPass (double hz, double q) noexcept
    {
        const double w = 2 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return normalised (alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad peak (double hz, double q, double gainDb) noexcept
    {
        // a is the square root of the linear gain, since it uses dB / 40. At +6 dB, a ≈ 1.41, and
        // the gain at the centre frequency is a² ≈ 2.
        const double a = std::pow (10.0, gainDb / 40), w = 2 * pi * hz / sampleRate, c = std::cos (w),
                     alpha = std::sin (w) / (2 * q);
        return normalised (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    }

    static Biquad highShelf (double hz, double q, double gainDb) noexcept
    {
        const double a = std::pow (10.0, gainDb / 40), w = 2 * pi * hz / sampleRate, c = std::cos (w),
                     alpha = std::sin (w) / (2 * q), s = 2 * std::sqrt (a) * alpha;
        return normalised (a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                           (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
    }

    static Biquad allPass (double hz, double q) noexcept
    {
        const double w = 2 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        // The numerator is the denominator reversed, so the gain is 1 at every frequency and only
        // the phase changes.
        return normalised (1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
    }
};

/** A chain of sections run one after the other. */
struct FilterChain
{
    std::vector<Biquad> sections;

    double process (double x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }

    void add (const Biquad& b) { sections.push_back (b); }

    /** Butterworth of even order as cascaded sections. */
    void addButterworth (bool highPass, double hz, int order)
    {
        for (int k = 0; k < order / 2; ++k)
        {
            // Each section gets its own Butterworth pole Q. Order 4 gives 1 / (2 sin(π/8)) ≈ 1.307
            // and 1 / (2 sin(3π/8)) ≈ 0.541. Only order / 2 sections are built.
            const double q = 1.0 / (2.0 * std::sin (pi * (2 * k + 1) / (2.0 * order)));
            add (highPass ? Biquad::highPass (hz, q) : Biquad::lowPass (hz, q));
        }
    }
};

/** One-pole low-pass, used for damping inside feedback loops. */
struct OnePole
{
    double a = 0, z = 0;

    static OnePole lowPass (double hz) noexcept
    {
        OnePole p;
        // 1000 Hz gives a = exp(-0.1425) ≈ 0.867. A higher cutoff makes a smaller, and the output
        // then follows the input faster.
        p.a = std::exp (-2 * pi * hz / sampleRate);
        return p;
    }

    double process (double x) noexcept
    {
        z = x * (1 - a) + z * a;
        return z;
    }
};

/** A two-pole resonator: one decaying mode of a struck body. */
struct Mode
{
    double c1 = 0, c2 = 0, gain = 0, y1 = 0, y2 = 0;

    Mode (double hz, double decaySeconds, double amplitude) noexcept
    {
        // Per-sample decay that shrinks the ring by a factor of e over decaySeconds: 0.01 s gives
        // r = exp(-1/441) ≈ 0.99773.
        const double r = std::exp (-1.0 / (decaySeconds * sampleRate));
        c1 = 2 * r * std::cos (2 * pi * hz / sampleRate);
        c2 = -r * r;
        // Scaling by sin(w) makes a unit impulse ring as amplitude × r^n × sin((n + 1) w), so its
        // peaks start near amplitude.
        gain = amplitude * std::sin (2 * pi * hz / sampleRate);
    }

    double process (double x) noexcept
    {
        const double y = gain * x + c1 * y1 + c2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

inline double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }
// A gain of 0 gives minus infinity.
inline double gainToDb (double g) noexcept { return 20.0 * std::log10 (g); }

// An empty vector gives 0.
inline double peakOf (const std::vector<double>& x) noexcept
{
    double p = 0;
    for (const double v : x)
        p = std::max (p, std::abs (v));
    return p;
}

inline double rmsOf (const std::vector<double>& x, std::size_t start = 0, std::size_t count = 0) noexcept
{
    // A count of 0 means from start to the end. There is no bounds check, so start + count must
    // not exceed the size, and an empty range computes 0 / 0, which is NaN.
    if (count == 0)
        count = x.size() - start;
    double sum = 0;
    for (std::size_t i = start; i < start + count; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / static_cast<double> (count));
}
} // namespace resgen
