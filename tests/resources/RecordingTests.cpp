// Measurements of the impulse responses, the noise recording and the handle sounds: the shape,
// level and timing the signal chain relies on. How loud the responses come out of the chain is
// measured through the processor itself, with the sound of the whole chain.

#include "tests/resources/ResourceTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace resource_tests;

namespace
{
constexpr double rate = 44100.0;
constexpr double convolverTrimLevel = 1.0e-6; // trailing samples below this count as silence

const char* const responses[] = {"quorvelin1_wav", "quorvelin2_wav"};

/** Energy left after each sample, in dB below the total (the Schroeder decay curve). */
std::vector<double> decayCurve (const std::vector<double>& h)
{
    double total = 0;

    for (const double v : h)
        total += v * v;

    std::vector<double> curve (h.size());
    double remaining = total;

    for (std::size_t i = 0; i < h.size(); ++i)
    {
        remaining -= h[i] * h[i];
        curve[i] = 10.0 * std::log10 (std::max (remaining, 1.0e-30) / total);
    }

    return curve;
}

std::size_t firstBelow (const std::vector<double>& curve, double db)
{
    return static_cast<std::size_t> (std::find_if (curve.begin(), curve.end(), [db] (double v) { return v < db; }) -
                                     curve.begin());
}
} // namespace

TEST (ImpulseResponses, AreABandPassFromAboutThreeHundredHertzToFourKilohertz)
{
    for (const auto* name : responses)
    {
        SCOPED_TRACE (name);
        const auto h = sound (name).samples;
        const double passband = bandDb (h, 500.0, 3000.0);

        EXPECT_LT (bandDb (h, 40.0, 120.0), passband - 30.0);
        EXPECT_LT (bandDb (h, 150.0, 200.0), passband - 15.0);
        EXPECT_LT (bandDb (h, 8000.0, 16000.0), passband - 20.0);

        // Edges: the third-octave level falls 10 dB below the passband between 200 and 500 Hz
        // at the bottom and between 3 and 6.5 kHz at the top.
        EXPECT_GT (fractionalOctaveDb (h, 500.0, 1.0 / 3), passband - 10.0);
        EXPECT_LT (fractionalOctaveDb (h, 200.0, 1.0 / 3), passband - 10.0);
        EXPECT_GT (fractionalOctaveDb (h, 2500.0, 1.0 / 3), passband - 10.0);
        EXPECT_LT (fractionalOctaveDb (h, 6500.0, 1.0 / 3), passband - 10.0);
    }
}

TEST (ImpulseResponses, HaveTheResonantPeaksOfAHorn)
{
    for (const auto* name : responses)
    {
        SCOPED_TRACE (name);
        const auto h = sound (name).samples;

        // Sixth-octave levels across the passband: several peaks standing 3 dB or more above
        // the valleys on both sides.
        std::vector<double> levels;

        for (double f = 300.0; f < 4500.0; f *= std::pow (2.0, 1.0 / 12))
            levels.push_back (fractionalOctaveDb (h, f, 1.0 / 6));

        int peaks = 0;

        for (std::size_t i = 2; i + 2 < levels.size(); ++i)
        {
            if (levels[i] < levels[i - 1] || levels[i] < levels[i + 1])
                continue;

            const double left = *std::min_element (levels.begin(), levels.begin() + static_cast<std::ptrdiff_t> (i));
            const double right = *std::min_element (levels.begin() + static_cast<std::ptrdiff_t> (i), levels.end());
            peaks += (levels[i] - std::max (left, right) >= 3.0) ? 1 : 0;
        }

        EXPECT_GE (peaks, 2);
    }
}

TEST (ImpulseResponses, StartAtOnceAndRingBriefly)
{
    for (const auto* name : responses)
    {
        SCOPED_TRACE (name);
        const auto h = sound (name).samples;
        const double top = peak (h);

        // Onset at sample 0: no leading silence, a tenth of the peak within the first 1.5 ms.
        EXPECT_NE (h[0], 0.0);
        const auto onset = static_cast<std::size_t> (
            std::find_if (h.begin(), h.end(), [top] (double v) { return std::abs (v) > 0.1 * top; }) - h.begin());
        EXPECT_LT (onset, 66u);

        // Rings for more than 10 ms, is 60 dB down before the end, and its last samples are
        // below the convolver's trim level.
        const auto curve = decayCurve (h);
        EXPECT_GT (firstBelow (curve, -40.0), static_cast<std::size_t> (0.010 * rate));
        EXPECT_LT (firstBelow (curve, -60.0), h.size() * 95 / 100);
        EXPECT_LT (peak (h, h.size() - h.size() / 20), convolverTrimLevel);

        EXPECT_LT (top, 0.9); // headroom: not clipped
    }
}

TEST (ImpulseResponses, TheTwoModesSoundClearlyDifferent)
{
    const auto one = sound (responses[0]).samples, two = sound (responses[1]).samples;
    const double reference1 = bandDb (one, 300.0, 4000.0), reference2 = bandDb (two, 300.0, 4000.0);
    double squares = 0;
    int bands = 0;

    for (double f = 315.0; f <= 4000.0; f *= std::pow (2.0, 1.0 / 3), ++bands)
    {
        const double d =
            (fractionalOctaveDb (one, f, 1.0 / 3) - reference1) - (fractionalOctaveDb (two, f, 1.0 / 3) - reference2);
        squares += d * d;
    }

    // Third-octave balance differs by several dB on average, and Mode II is the darker horn.
    EXPECT_GT (std::sqrt (squares / bands), 4.0);
    EXPECT_GT (bandDb (one, 2000.0, 4000.0) - bandDb (one, 300.0, 700.0),
               bandDb (two, 2000.0, 4000.0) - bandDb (two, 300.0, 700.0) + 6.0);
}

TEST (NoiseRecording, IsHissAndCrackleWellBelowFullScale)
{
    const auto noise = sound ("noise_wav").samples;
    ASSERT_EQ (noise.size(), 405428u);

    EXPECT_LT (toDb (peak (noise)), -9.0);
    EXPECT_GT (toDb (rms (noise)), -34.0);
    EXPECT_LT (toDb (rms (noise)), -22.0);

    double mean = 0;

    for (const double v : noise)
        mean += v;

    EXPECT_LT (std::abs (mean / static_cast<double> (noise.size())), 1.0e-4); // no offset

    // Crackle: short peaks far above the hiss, though not many samples.
    const double hiss = rms (noise);
    const auto loud = std::count_if (noise.begin(), noise.end(), [hiss] (double v) { return std::abs (v) > 5.0 * hiss; });
    EXPECT_GT (toDb (peak (noise) / hiss), 12.0);
    EXPECT_GT (loud, 20);
    EXPECT_LT (loud, static_cast<long> (noise.size() / 200));

    // Hiss: broadband, with a good share of its energy above 2 kHz (first difference as a
    // simple high-pass).
    double high = 0;

    for (std::size_t i = 1; i < noise.size(); ++i)
        high += (noise[i] - noise[i - 1]) * (noise[i] - noise[i - 1]);

    EXPECT_GT (high / (rms (noise) * rms (noise) * static_cast<double> (noise.size())), 0.3);
}

TEST (NoiseRecording, LoopsWithoutASeam)
{
    const auto noise = sound ("noise_wav").samples;
    const auto n = noise.size();

    // The step from the last sample to the first is an ordinary step of the recording.
    std::vector<double> steps;

    for (std::size_t i = 1; i < n; ++i)
        steps.push_back (std::abs (noise[i] - noise[i - 1]));

    std::nth_element (steps.begin(), steps.begin() + static_cast<std::ptrdiff_t> (steps.size() * 99 / 100), steps.end());
    const double step99 = steps[steps.size() * 99 / 100];
    EXPECT_LT (std::abs (noise.front() - noise.back()), step99);

    // Level across the seam matches the level elsewhere, and 2nd differences show no click.
    std::vector<double> aroundSeam (noise.end() - 4096, noise.end());
    aroundSeam.insert (aroundSeam.end(), noise.begin(), noise.begin() + 4096);
    EXPECT_NEAR (toDb (rms (aroundSeam)), toDb (rms (noise)), 2.0);

    const double curvature = std::abs (noise[1] - 2 * noise[0] + noise[n - 1]);
    EXPECT_LT (curvature, 2.0 * step99);
}

TEST (HandleSounds, StartNearZeroPeakBelowMinusSixAndDecayToSilence)
{
    for (int i = 1; i <= 13; ++i)
    {
        const auto name = "handle" + juce::String (i) + "_ogg";
        SCOPED_TRACE (name);
        const auto s = sound (name.toRawUTF8()).samples;
        ASSERT_EQ (s.size(), 46970u);

        EXPECT_LT (peak (s, 0, 64), 0.01);
        EXPECT_LE (toDb (peak (s)), -6.0);
        EXPECT_GT (toDb (peak (s)), -12.0);

        // The click comes within the first 0.15 s and the tail fades out to silence.
        const auto loudest = static_cast<std::size_t> (
            std::max_element (s.begin(), s.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }) - s.begin());
        EXPECT_LT (loudest, static_cast<std::size_t> (0.15 * rate));
        EXPECT_LT (toDb (rms (s, s.size() - 4096)), -80.0);
        EXPECT_LT (toDb (rms (s, static_cast<std::size_t> (0.5 * rate), static_cast<std::size_t> (0.6 * rate))), -40.0);
    }
}

TEST (HandleSounds, ThirteenDifferentVariations)
{
    std::vector<std::vector<double>> sounds;

    for (int i = 1; i <= 13; ++i)
        sounds.push_back (sound (("handle" + juce::String (i) + "_ogg").toRawUTF8()).samples);

    // Aligned at their loudest sample, no two are near copies of each other.
    const auto loudestOf = [] (const std::vector<double>& s)
    {
        return static_cast<std::ptrdiff_t> (
            std::max_element (s.begin(), s.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }) - s.begin());
    };

    for (std::size_t a = 0; a < sounds.size(); ++a)
        for (std::size_t b = a + 1; b < sounds.size(); ++b)
        {
            const auto offset = loudestOf (sounds[b]) - loudestOf (sounds[a]);
            double ab = 0, aa = 0, bb = 0;

            for (std::ptrdiff_t i = 0; i < 8000; ++i)
            {
                const auto j = i + offset;

                if (j < 0 || j >= 46970)
                    continue;

                const double x = sounds[a][static_cast<std::size_t> (i)], y = sounds[b][static_cast<std::size_t> (j)];
                ab += x * y;
                aa += x * x;
                bb += y * y;
            }

            EXPECT_LT (std::abs (ab) / std::sqrt (aa * bb), 0.9) << "handle" << a + 1 << " and handle" << b + 1;
        }
}
