#include "tools/resgen/NoiseRecording.h"

#include "tools/resgen/Dsp.h"
#include "tools/resgen/Random.h"

#include <cmath>

namespace resgen
{
namespace
{
constexpr std::size_t noiseLength = 405428;
constexpr std::size_t seamCrossfade = 8192;

/** Stationary amplifier hiss. Made longer than the loop and cross-faded over the seam with
    equal-power curves, so the loop's last sample runs on into its first. */
std::vector<double> hiss (Random& random)
{
    FilterChain shape;
    shape.add (Biquad::highPass (90.0, 0.7071));
    shape.add (Biquad::peak (3200.0, 0.8, 3.0)); // the preamp's presence
    shape.add (Biquad::highShelf (9000.0, 0.7071, -4.0));

    std::vector<double> raw (noiseLength + seamCrossfade);

    for (auto& v : raw)
        v = shape.process (random.gaussian());

    std::vector<double> out (noiseLength);

    for (std::size_t i = 0; i < noiseLength; ++i)
    {
        if (i < seamCrossfade)
        {
            const double t = (static_cast<double> (i) + 0.5) / static_cast<double> (seamCrossfade) * 0.5 * pi;
            out[i] = raw[i] * std::sin (t) + raw[noiseLength + i] * std::cos (t);
        }
        else
        {
            out[i] = raw[i];
        }
    }

    const double scale = 1.0 / rmsOf (out);

    for (auto& v : out)
        v *= scale;

    return out;
}

/** Mains buzz from the power supply: harmonics of a fundamental that completes a whole number
    of cycles in the loop, so it needs no cross-fade. */
std::vector<double> buzz()
{
    constexpr int cyclesPerLoop = 460; // 50.04 Hz
    const double fundamental = cyclesPerLoop / static_cast<double> (noiseLength);
    std::vector<double> out (noiseLength, 0.0);

    for (int k = 1; k <= 14; ++k)
    {
        // A rectifier's buzz: even harmonics strongest, falling with order.
        const double level = (k % 2 == 0 ? 1.0 : 0.45) / std::pow (static_cast<double> (k), 0.9);
        const double phase = 0.7 * k * k;

        for (std::size_t i = 0; i < noiseLength; ++i)
            out[i] += level * std::sin (2 * pi * fundamental * k * static_cast<double> (i) + phase);
    }

    const double scale = 1.0 / rmsOf (out);

    for (auto& v : out)
        v *= scale;

    return out;
}

/** Slow level drift of the hiss (a few tenths of a hertz), periodic over the loop. */
double drift (std::size_t i)
{
    const double t = static_cast<double> (i) / static_cast<double> (noiseLength);
    return 1.0 + 0.07 * std::sin (2 * pi * 2 * t + 0.4) + 0.05 * std::sin (2 * pi * 5 * t + 2.1) +
           0.03 * std::sin (2 * pi * 11 * t + 4.0);
}

/** One crackle: a sharp edge followed by a short burst of ringing, as a dirty contact or a
    failing solder joint makes. Added with wrap-around so a burst at the end continues at the
    start of the loop. */
void addCrackle (std::vector<double>& out, Random& random, std::size_t at, double amplitude)
{
    const double lengthMs = random.between (0.3, 4.0);
    const auto length = static_cast<std::size_t> (lengthMs * 0.001 * sampleRate) + 2;
    const double decay = std::exp (-1.0 / (random.between (0.1, 0.6) * 0.001 * sampleRate));

    FilterChain colour;
    colour.add (Biquad::highPass (random.between (400.0, 1500.0), 0.7071));
    colour.add (Biquad::peak (random.between (1500.0, 6500.0), random.between (1.0, 4.0), random.between (3.0, 9.0)));

    const double polarity = random.sign();
    double envelope = 1.0;

    for (std::size_t n = 0; n < length + 64; ++n)
    {
        double x = 0.0;

        if (n == 0)
            x = polarity * 2.5;
        else if (n < length)
            x = random.gaussian() * envelope;

        envelope *= decay;
        out[(at + n) % noiseLength] += amplitude * colour.process (x);
    }
}

/** A low thump of the supply rail settling. */
void addPop (std::vector<double>& out, Random& random, std::size_t at, double amplitude)
{
    const auto length = static_cast<std::size_t> (random.between (3.0, 7.0) * 0.001 * sampleRate);
    const double polarity = random.sign();

    for (std::size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double> (n) / static_cast<double> (length);
        out[(at + n) % noiseLength] += polarity * amplitude * std::sin (pi * t) * std::sin (pi * t) * (1.0 - 0.6 * t);
    }
}

std::vector<double> crackle (Random& random)
{
    std::vector<double> out (noiseLength, 0.0);

    // Sparse crackles all along, a few dense bursts of sputter, and three pops.
    const double sparseRate = 6.0 / sampleRate;

    for (double t = random.between (0, 1) / sparseRate; t < noiseLength; t += -std::log (1.0 - random.uniform()) / sparseRate)
        addCrackle (out, random, static_cast<std::size_t> (t), dbToGain (random.between (-42.0, -12.0)));

    for (int burst = 0; burst < 4; ++burst)
    {
        const double start = random.between (0.05, 0.95) * noiseLength;
        const double length = random.between (0.06, 0.3) * sampleRate;
        const double denseRate = random.between (60.0, 160.0) / sampleRate;

        for (double t = start; t < start + length; t += -std::log (1.0 - random.uniform()) / denseRate)
        {
            const double position = (t - start) / length;
            const double swell = std::sin (pi * position);
            addCrackle (out, random, static_cast<std::size_t> (t), dbToGain (random.between (-38.0, -16.0)) * swell);
        }
    }

    for (int pop = 0; pop < 3; ++pop)
        addPop (out, random, static_cast<std::size_t> (random.between (0.0, 1.0) * noiseLength),
                dbToGain (random.between (-24.0, -18.0)));

    return out;
}
} // namespace

std::vector<double> makeAmplifierNoise()
{
    Random random (0x4e015e);
    const auto h = hiss (random);
    const auto b = buzz();
    const auto c = crackle (random);

    const double hissLevel = dbToGain (-28.0);
    const double buzzLevel = dbToGain (-47.0);

    std::vector<double> out (noiseLength);

    // The amplifier's own limits round off the loudest crackles, well below full scale, without
    // touching the hiss.
    const double crackleCeiling = dbToGain (-13.0);

    for (std::size_t i = 0; i < noiseLength; ++i)
        out[i] = hissLevel * drift (i) * h[i] + buzzLevel * b[i] + crackleCeiling * std::tanh (c[i] / crackleCeiling);

    const double ceiling = dbToGain (-10.0);
    const double peak = peakOf (out);

    if (peak > ceiling)
        for (auto& v : out)
            v *= ceiling / peak;

    return out;
}
} // namespace resgen
