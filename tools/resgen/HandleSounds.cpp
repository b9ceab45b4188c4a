#include "tools/resgen/HandleSounds.h"

#include "tools/resgen/Dsp.h"
#include "tools/resgen/Random.h"

#include <cmath>

namespace resgen
{
namespace
{
constexpr std::size_t handleLength = 46970;

struct ModeShape
{
    double hz, decayMs, level;
};

std::size_t samplesFromMs (double ms) { return static_cast<std::size_t> (std::max (0.0, ms) * 0.001 * sampleRate); }

/** A strike on a body: a short smooth pulse (its width sets how hard the contact is) rings the
    body's modes, each detuned and weighted a little differently every time. */
void strike (std::vector<double>& out, Random& random, double atMs, double amplitude, const std::vector<ModeShape>& modes,
             double pulseMs, double tune)
{
    std::vector<Mode> bank;

    for (const auto& m : modes)
        bank.emplace_back (m.hz * tune * random.between (0.97, 1.03), m.decayMs * 0.001 * random.between (0.8, 1.2),
                           m.level * random.between (0.6, 1.0) * random.sign());

    const auto start = samplesFromMs (atMs);
    const auto pulse = std::max<std::size_t> (2, samplesFromMs (pulseMs));
    double longest = 0;

    for (const auto& m : modes)
        longest = std::max (longest, m.decayMs);

    const auto length = pulse + samplesFromMs (longest * 9.0);

    for (std::size_t n = 0; n < length && start + n < out.size(); ++n)
    {
        double x = 0;

        if (n < pulse)
        {
            const double s = std::sin (pi * static_cast<double> (n) / static_cast<double> (pulse));
            x = s * s / static_cast<double> (pulse);
        }

        double y = 0;

        for (auto& m : bank)
            y += m.process (x);

        out[start + n] += amplitude * y;
    }
}

/** The broadband tick of hard parts meeting: a burst of high-passed noise a millisecond or two
    long. */
void tick (std::vector<double>& out, Random& random, double atMs, double amplitude, double lengthMs)
{
    FilterChain colour;
    colour.add (Biquad::highPass (random.between (1800.0, 3200.0), 0.7071));
    colour.add (Biquad::peak (random.between (4000.0, 7000.0), 1.5, 5.0));

    const auto start = samplesFromMs (atMs);
    const auto length = std::max<std::size_t> (4, samplesFromMs (lengthMs));

    for (std::size_t n = 0; n < length + 32 && start + n < out.size(); ++n)
    {
        const double env = n < length ? std::exp (-5.0 * static_cast<double> (n) / static_cast<double> (length)) : 0.0;
        out[start + n] += amplitude * colour.process ((n == 0 ? 3.0 : random.gaussian()) * env);
    }
}

/** The scrape of the lever against its guide while it travels. */
void friction (std::vector<double>& out, Random& random, double fromMs, double toMs, double amplitude)
{
    FilterChain colour;
    colour.add (Biquad::bandPass (random.between (1200.0, 2600.0), 1.2));
    colour.add (Biquad::highPass (600.0, 0.7071));

    const auto start = samplesFromMs (fromMs), end = samplesFromMs (toMs);

    for (std::size_t n = start; n < end && n < out.size(); ++n)
    {
        const double t = static_cast<double> (n - start) / static_cast<double> (end - start);
        const double grain = 0.6 + 0.4 * std::abs (std::sin (2 * pi * 9.0 * t + random.between (0, 0.3)));
        out[n] += amplitude * std::sin (pi * t) * grain * colour.process (random.gaussian());
    }
}

/** The amplifier switching on: its output stage settles with a low thump. */
void thump (std::vector<double>& out, Random& random, double atMs, double amplitude)
{
    const double rise = random.between (2.5, 5.0) * 0.001 * sampleRate;
    const double fall = random.between (28.0, 55.0) * 0.001 * sampleRate;
    Biquad blocker = Biquad::highPass (35.0, 0.6);
    Biquad body = Biquad::peak (random.between (90.0, 140.0), 1.2, 4.0);

    const auto start = samplesFromMs (atMs);
    const auto length = static_cast<std::size_t> (fall * 9.0);

    for (std::size_t n = 0; n < length && start + n < out.size(); ++n)
    {
        const double t = static_cast<double> (n);
        const double shape = std::exp (-t / fall) - std::exp (-t / rise);
        out[start + n] += amplitude * body.process (blocker.process (shape));
    }
}

// The trigger housing (a moulded grip), the lever, and loose parts that rattle.
const std::vector<ModeShape> housingModes{{640, 16, 0.5}, {1090, 13, 0.8}, {1720, 10, 1.0}, {2480, 8, 0.8},
                                          {3420, 6, 0.6}, {4760, 4, 0.45}, {6900, 2.5, 0.3}};
const std::vector<ModeShape> leverModes{{2250, 3, 1.0}, {3700, 2.5, 0.8}, {5600, 1.8, 0.6}};
const std::vector<ModeShape> looseModes{{1420, 5, 0.8}, {2330, 4, 1.0}, {3880, 3, 0.7}};
} // namespace

std::vector<double> makeHandleSound (int index)
{
    Random random (0x4a4d1e00u + static_cast<std::uint64_t> (index) * 7919u);
    std::vector<double> out (handleLength, 0.0);

    const double tune = random.between (0.9, 1.1);
    const double contactMs = random.between (3.0, 9.0);
    const double clackMs = contactMs + random.between (22.0, 55.0);

    // The finger meets the lever, which scrapes as it travels ...
    strike (out, random, contactMs, random.between (0.3, 0.5), leverModes, 0.25, tune);
    friction (out, random, contactMs + 1.0, clackMs, random.between (0.04, 0.08));

    // ... until the switch snaps over: the loud clack, and the contact bouncing once.
    strike (out, random, clackMs, 1.0, housingModes, random.between (0.08, 0.16), tune);
    tick (out, random, clackMs, random.between (0.25, 0.45), random.between (0.8, 2.0));
    const double bounceMs = clackMs + random.between (1.5, 5.0);
    tick (out, random, bounceMs, random.between (0.06, 0.15), 0.6);

    // The amplifier comes on.
    thump (out, random, clackMs + random.between (0.5, 4.0), random.between (0.9, 1.6));

    // Loose parts rattle, settling like a bounce.
    double rattleMs = clackMs + random.between (9.0, 22.0);
    double rattleLevel = random.between (0.18, 0.32);
    const int rattles = 3 + random.below (5);

    for (int k = 0; k < rattles; ++k)
    {
        strike (out, random, rattleMs, rattleLevel, looseModes, random.between (0.1, 0.25), tune * random.between (0.95, 1.05));
        rattleMs += random.between (7.0, 16.0) * std::pow (0.8, k);
        rattleLevel *= random.between (0.45, 0.75);
    }

    // The return spring rings faintly.
    strike (out, random, clackMs, random.between (0.04, 0.07), {{random.between (3100.0, 4400.0), 60, 1.0}}, 0.1, 1.0);

    // Whatever still rings is faded out well before the end; the rest is silence.
    const auto fadeFrom = samplesFromMs (520.0), fadeTo = samplesFromMs (760.0);

    for (std::size_t n = fadeFrom; n < out.size(); ++n)
    {
        const double t = std::min (1.0, static_cast<double> (n - fadeFrom) / static_cast<double> (fadeTo - fadeFrom));
        out[n] *= 0.5 * (1.0 + std::cos (pi * t));
    }

    const double scale = dbToGain (-7.5) / peakOf (out);

    for (auto& v : out)
        v *= scale;

    return out;
}
} // namespace resgen
