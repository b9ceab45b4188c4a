#include "tools/resgen/ImpulseResponses.h"

#include "tools/resgen/Dsp.h"
#include "tools/resgen/Random.h"

#include <cmath>

namespace resgen
{
namespace
{
// Gains of the chain's wet path: the convolved signal is scaled by 0.195 and mixed 95 % with
// 5 % of the unconvolved signal.
constexpr double chainWetScale = 0.195;
constexpr double chainConvolvedShare = 0.95;

struct Resonance
{
    double hz, q, gainDb;
};

struct BellMode
{
    double hz, decayMs, level;
};

/** A hand-held loud-hailer modelled as a driver, a horn with reflections inside it and the
    ringing of its bell, then faded out so the tail ends in silence. */
struct HornDesign
{
    int length;
    double driverHz, driverQ; // diaphragm suspension: the lower edge of the driver's band
    int topOrder;
    double topHz; // voice-coil and diaphragm mass roll-off
    int flareOrder;
    double flareHz;                                          // the horn stops loading the driver below its flare cut-off
    double throatDelayMs, throatReflection, throatDampingHz; // round trip throat <-> mouth
    double foldDelayMs, foldReflection, foldDampingHz;       // second path of a folded horn
    std::vector<Resonance> resonances;                       // air column and housing
    std::vector<BellMode> bellModes;                         // ringing of the horn's wall
    std::vector<double> dispersionHz;                        // phase spread of the horn
    double fadeStart = 0;                                    // fraction of the length where the fade-out begins
};

HornDesign designFor (int mode)
{
    HornDesign d;

    if (mode == 0)
    {
        // "Mode I": a compact bullhorn. Narrow, bright and nasal, with a short honk.
        d.length = 1759;
        d.driverHz = 640.0;
        d.driverQ = 1.3;
        d.topOrder = 4;
        d.topHz = 4500.0;
        d.flareOrder = 4;
        d.flareHz = 540.0;
        d.throatDelayMs = 0.86;
        d.throatReflection = -0.42;
        d.throatDampingHz = 5200.0;
        d.resonances = {{1350.0, 4.5, 6.0}, {2550.0, 6.5, 7.5}, {3550.0, 8.0, 4.0}, {780.0, 3.0, 2.0}};
        d.bellModes = {{1930.0, 8.0, 0.045}, {3260.0, 6.0, 0.035}, {1120.0, 6.0, 0.025}};
        d.dispersionHz = {900.0, 1900.0, 3100.0};
        d.fadeStart = 0.55;
        return d;
    }

    // "Mode II": a large folded horn. Fuller and lower, with a metallic ring and a longer tail.
    d.length = 2394;
    d.driverHz = 360.0;
    d.driverQ = 1.6;
    d.topOrder = 6;
    d.topHz = 3200.0;
    d.flareOrder = 4;
    d.flareHz = 310.0;
    d.throatDelayMs = 2.35;
    d.throatReflection = 0.36;
    d.throatDampingHz = 2600.0;
    d.foldDelayMs = 0.74;
    d.foldReflection = -0.24;
    d.foldDampingHz = 6000.0;
    d.resonances = {{560.0, 4.0, 4.5}, {1060.0, 6.0, 4.0}, {1780.0, 8.0, 3.5}, {2870.0, 9.0, 3.5}};
    d.bellModes = {{1785.0, 13.0, 0.035}, {2890.0, 9.0, 0.035}, {1190.0, 10.0, 0.03}, {640.0, 9.0, 0.03}};
    d.dispersionHz = {700.0, 1300.0, 2200.0};
    d.fadeStart = 0.55;
    return d;
}

/** A feedback delay: the part of the wave that reflects at one end of the horn and returns. */
struct Reflection
{
    std::vector<double> line;
    std::size_t index = 0;
    double gain = 0;
    OnePole damping;

    Reflection (double delayMs, double g, double dampingHz) :
        line (static_cast<std::size_t> (std::max (1.0, std::round (delayMs * 0.001 * sampleRate))), 0.0),
        gain (g),
        damping (OnePole::lowPass (dampingHz))
    {
    }

    double process (double x)
    {
        const double y = x + gain * damping.process (line[index]);
        line[index] = y;
        index = (index + 1) % line.size();
        return y;
    }
};

std::vector<double> renderHorn (const HornDesign& d)
{
    FilterChain driver;
    driver.add (Biquad::highPass (d.driverHz, d.driverQ));
    driver.addButterworth (false, d.topHz, d.topOrder);

    Reflection throat (d.throatDelayMs, d.throatReflection, d.throatDampingHz);
    Reflection fold (d.foldDelayMs > 0 ? d.foldDelayMs : 1.0, d.foldReflection, d.foldDampingHz > 0 ? d.foldDampingHz : 1000.0);

    FilterChain horn;
    horn.addButterworth (true, d.flareHz, d.flareOrder);

    for (const auto& r : d.resonances)
        horn.add (Biquad::peak (r.hz, r.q, r.gainDb));

    for (const double hz : d.dispersionHz)
        horn.add (Biquad::allPass (hz, 0.9));

    std::vector<Mode> bell;

    for (const auto& m : d.bellModes)
        bell.emplace_back (m.hz, m.decayMs * 0.001, m.level);

    std::vector<double> h (static_cast<std::size_t> (d.length));

    for (std::size_t n = 0; n < h.size(); ++n)
    {
        const double driven = driver.process (n == 0 ? 1.0 : 0.0);
        double x = throat.process (driven);

        if (d.foldDelayMs > 0)
            x = fold.process (x);

        double y = horn.process (x);
        const double excitation = y;

        for (auto& m : bell)
            y += m.process (excitation);

        h[n] = y;
    }

    // Raised-cosine fade over the end, so the tail is silent well before the last sample.
    const auto fadeFrom = static_cast<std::size_t> (d.fadeStart * d.length);
    const auto fadeLength = static_cast<double> (h.size() - fadeFrom);

    for (std::size_t n = fadeFrom; n < h.size(); ++n)
    {
        const double t = static_cast<double> (n - fadeFrom) / fadeLength;
        const double w = 0.5 * (1.0 + std::cos (pi * t));
        h[n] *= w * w * w;
    }

    return h;
}

/** Speech-shaped noise: flat from about 120 Hz, falling 6 dB per octave above 500 Hz, as the
    long-term spectrum of a voice does. */
std::vector<double> speechShapedNoise (int numSamples)
{
    Random random (0x5eec4);
    FilterChain shape;
    shape.add (Biquad::highPass (120.0, 0.7071));
    OnePole tilt = OnePole::lowPass (500.0);

    std::vector<double> x (static_cast<std::size_t> (numSamples));

    for (auto& v : x)
        v = tilt.process (shape.process (random.gaussian()));

    return x;
}

/** ITU-R BS.1770 K-weighting (high shelf and high-pass), designed at 44100 Hz. */
std::vector<double> kWeighted (const std::vector<double>& x)
{
    FilterChain k;
    k.add (Biquad::highShelf (1681.974450955533, 0.7071752369554196, 3.999843853973347));
    k.add (Biquad::highPass (38.13547087602444, 0.5003270373238773));

    std::vector<double> y (x.size());

    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = k.process (x[i]);

    return y;
}

std::vector<double> convolve (const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y (x.size(), 0.0);

    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0;
        const std::size_t taps = std::min (h.size(), n + 1);

        for (std::size_t k = 0; k < taps; ++k)
            sum += h[k] * x[n - k];

        y[n] = sum;
    }

    return y;
}

constexpr int measureLength = 1 << 16;
constexpr std::size_t measureSkip = 4096;

double meanSquare (const std::vector<double>& a, const std::vector<double>& b, double ga, double gb)
{
    double sum = 0;

    for (std::size_t i = measureSkip; i < a.size(); ++i)
    {
        const double v = ga * a[i] + gb * b[i];
        sum += v * v;
    }

    return sum / static_cast<double> (a.size() - measureSkip);
}

/** The factor g for which the wet path of g x h is exactly as loud as its input. */
double loudnessMatchingGain (const std::vector<double>& h)
{
    const auto x = speechShapedNoise (measureLength);
    const auto kx = kWeighted (x);
    const auto kc = kWeighted (convolve (x, h));

    // Loudness of a x + g b against that of x: solve (a x + g b)^2 = x^2 for g > 0.
    const double a = 1.0 - chainConvolvedShare;
    const double b = chainConvolvedShare * chainWetScale;
    const double xx = meanSquare (kx, kx, 1, 0), cc = meanSquare (kc, kc, 1, 0);
    double xc = 0;

    for (std::size_t i = measureSkip; i < kx.size(); ++i)
        xc += kx[i] * kc[i];

    xc /= static_cast<double> (kx.size() - measureSkip);

    const double qa = b * b * cc, qb = 2 * a * b * xc, qc = (a * a - 1) * xx;
    return (-qb + std::sqrt (qb * qb - 4 * qa * qc)) / (2 * qa);
}
} // namespace

std::vector<double> makeHornResponse (int mode)
{
    auto h = renderHorn (designFor (mode));
    const double g = loudnessMatchingGain (h);

    for (auto& v : h)
        v *= g;

    return h;
}

double wetPathGainDb (const std::vector<double>& response)
{
    const auto x = speechShapedNoise (measureLength);
    const auto kx = kWeighted (x);
    const auto kc = kWeighted (convolve (x, response));
    const double wet = meanSquare (kx, kc, 1.0 - chainConvolvedShare, chainConvolvedShare * chainWetScale);
    return 10.0 * std::log10 (wet / meanSquare (kx, kx, 1, 0));
}
} // namespace resgen
