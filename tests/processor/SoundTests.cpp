// What the chain sounds like, measured: the band-limited horn at its designed
// level, the compressor's settled gain, the echo at its set time, and the howl
// tones once Feedback Amount passes 0.65.

#include "ProcessorTestSupport.h"
#include "support/Loudness.h"
#include "tests/resources/ResourceTestHelpers.h"

#include <array>
#include <cmath>
#include <complex>

using processor_tests::PreparedProcessor;
using testing_support::makeNoise;
using testing_support::makeSine;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

// Amplitude of one frequency in a channel over [start, start + count) (Goertzel).
double toneLevel (const juce::AudioBuffer<float>& buffer, double frequency, int start, int count, int channel = 0,
                  double sampleRate = rate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    const float* data = buffer.getReadPointer (channel);

    for (int i = 0; i < count; ++i)
    {
        // A Hann window keeps neighbouring frequencies out of the bin.
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * i / (count - 1));
        const double s0 = static_cast<double> (data[start + i]) * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (0.0, power)) / (count * 0.5);
}

double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

// The drive stage at Drive 0 is x + 0.1 tanh (5 x): for small signals a gain of 1.5.
double drive (double x) { return x + 0.1 * std::tanh (5.0 * x); }
constexpr double smallSignalDrive = 1.0 + 0.1 * 5.0;

// A trapezoidal state-variable section answers at f as its analog prototype at the
// prewarped frequency: with x = tan (pi f / rate) / tan (pi fc / rate) and damping R,
// 1 / (1 - x^2 + 2jRx) for the low-pass and x^2 times that for the high-pass.
double stateVariableGain (double f, double sampleRate, double cutoff, double damping, bool highPass)
{
    const double x = std::tan (pi * f / sampleRate) / std::tan (pi * cutoff / sampleRate);
    return (highPass ? x * x : 1.0) / std::abs (std::complex<double> (1.0 - x * x, 2.0 * damping * x));
}

// Frequency response of an impulse response.
std::complex<double> responseAt (const std::vector<double>& h, double f, double sampleRate)
{
    std::complex<double> sum;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -2.0 * pi * f * static_cast<double> (n) / sampleRate);
    return sum;
}

// A processor at Mix 1 with Drive 0, the echo off and the widest band: the output
// is the wet path of drive stage, compressor, horn and band filters alone.
void setUpWetPath (PreparedProcessor& p, double sampleRate, int block, bool modeTwo)
{
    p.set (p.processor.mixParameter, 1.0f);
    p.set (p.processor.driveParameter, 0.0f);
    p.set (p.processor.feedbackAmountParameter, 0.0f);
    p.set (p.processor.bandwidthParameter, 1.0f);
    p.set (p.processor.modeParameter, modeTwo ? 1.0f : 0.0f);
    p.processor.prepareToPlay (sampleRate, block);
}

// Gain of the chain at one frequency, for a quiet sine (below the compressor's threshold).
double gainAt (double frequency, float mix, float bandwidth)
{
    PreparedProcessor p (rate, 256);
    p.set (p.processor.mixParameter, mix);
    p.set (p.processor.driveParameter, 0.0f);
    p.set (p.processor.feedbackAmountParameter, 0.0f);
    p.set (p.processor.bandwidthParameter, bandwidth);
    p.processor.prepareToPlay (rate, 256);

    const auto input = makeSine (2, 24000, frequency, rate, 0.05f);
    const auto output = p.render (input, 256);
    return toneLevel (output, frequency, 12000, 12000) / toneLevel (input, frequency, 12000, 12000);
}
} // namespace

TEST (Sound, TheWetPathIsALoudHailerBand)
{
    const double inBand = gainAt (1500.0, 1.0f, 0.5f);
    EXPECT_GT (toDb (inBand), -20.0);

    for (double outside : {40.0, 60.0, 12000.0, 16000.0})
        EXPECT_LT (toDb (gainAt (outside, 1.0f, 0.5f) / inBand), -30.0) << outside << " Hz";

    // A wider Bandwidth lets more of the low end through.
    EXPECT_GT (gainAt (150.0, 1.0f, 1.0f), 4.0 * gainAt (150.0, 1.0f, 0.0f));
}

TEST (Sound, TheWetLevelIsTheHornsResponseAtTheDesignedGain)
{
    // The wet path scales the convolved signal by 0.195 and mixes it 95 percent
    // with 5 percent of the unconvolved one, after a drive stage that lifts
    // small signals by 1.5; the band filters stand at 100 Hz (damping 0.94) and
    // 12 kHz (damping 0.95) at the widest Bandwidth. Every tone of each channel
    // comes out at the level that design gives with the recorded response.
    constexpr double sampleRate = 44100.0; // the responses' own rate: no resampling
    const auto frequencies = std::array<std::array<double, 2>, 2>{{{700.0, 1900.0}, {1100.0, 3100.0}}};
    const int length = 44100, start = 13230, count = 30870;

    juce::AudioBuffer<float> input (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            input.setSample (c, i,
                             static_cast<float> (0.002 * std::sin (2.0 * pi * frequencies[c][0] * i / sampleRate) +
                                                 0.001 * std::sin (2.0 * pi * frequencies[c][1] * i / sampleRate)));

    for (int mode = 0; mode < 2; ++mode)
    {
        const auto h = resource_tests::sound (mode == 0 ? "quorvelin1_wav" : "quorvelin2_wav").samples;
        PreparedProcessor p (sampleRate, 256);
        setUpWetPath (p, sampleRate, 256, mode == 1);
        const auto output = p.render (input, 256);

        for (int c = 0; c < 2; ++c)
        {
            for (const double f : frequencies[c])
            {
                const double expected = smallSignalDrive * std::abs (0.05 + 0.95 * 0.195 * responseAt (h, f, sampleRate)) *
                                        stateVariableGain (f, sampleRate, 100.0, 0.94, true) *
                                        stateVariableGain (f, sampleRate, 12000.0, 0.95, false);
                const double in = toneLevel (input, f, start, count, c, sampleRate);
                EXPECT_NEAR (toDb (toneLevel (output, f, start, count, c, sampleRate) / in), toDb (expected), 0.01)
                    << "Mode " << mode + 1 << ", channel " << c << ", " << f << " Hz";

                // Nothing of this channel's tones in the other channel.
                EXPECT_LT (toDb (toneLevel (output, f, start, count, 1 - c, sampleRate) / in), -100.0);
            }
        }
    }
}

TEST (Sound, TheHornIsAsLoudAsTheDrivenInputInBothModes)
{
    // The responses are scaled so that the wet path is as loud as its input:
    // speech-shaped noise at Mix 1 comes out K-weighted as loud as it went in,
    // plus the drive stage's small-signal gain, in both modes and on both channels.
    constexpr double sampleRate = 44100.0;
    constexpr int length = 1 << 16;
    constexpr std::size_t skip = 8192; // the start-up fades and the horn's first ring
    const std::vector<double> noise[2] = {testing_support::speechLikeNoise (length, 20240611, sampleRate),
                                          testing_support::speechLikeNoise (length, 7, sampleRate)};

    juce::AudioBuffer<float> input (2, length);
    for (int c = 0; c < 2; ++c)
    {
        const double scale = 0.003 / std::sqrt (testing_support::kWeightedPower (noise[c], 0, sampleRate)); // about -50 dBFS
        for (int i = 0; i < length; ++i)
            input.setSample (c, i, static_cast<float> (noise[c][static_cast<std::size_t> (i)] * scale * (c == 0 ? 1.0 : 0.5)));
    }

    auto levelDb = [&] (const juce::AudioBuffer<float>& b, int c)
    {
        std::vector<double> x (b.getReadPointer (c), b.getReadPointer (c) + length);
        return 10.0 * std::log10 (testing_support::kWeightedPower (x, skip, sampleRate));
    };

    double gains[2][2];
    for (int mode = 0; mode < 2; ++mode)
    {
        PreparedProcessor p (sampleRate, 256);
        setUpWetPath (p, sampleRate, 256, mode == 1);
        const auto output = p.render (input, 256);

        for (int c = 0; c < 2; ++c)
        {
            gains[mode][c] = levelDb (output, c) - levelDb (input, c);
            EXPECT_NEAR (gains[mode][c], toDb (smallSignalDrive), 1.0) << "Mode " << mode + 1 << ", channel " << c;
        }
    }

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (gains[0][c], gains[1][c], 0.5) << "channel " << c;
}

TEST (Sound, TheCompressorSettlesAtItsDesignedGainOnBothChannels)
{
    // Square waves keep the compressor's key steady: after the drive stage
    // (x + 0.1 tanh (5 x) at Drive 0) the left one stands at a peak P above the
    // -18 dB threshold, the right one lower. The linked compressor settles at
    // the gain 10^(-0.9 (20 log10 P + 18) / 20) (ratio 0.1) on both channels, and
    // everything after it is linear: the output is that gain times what the same
    // squares give at a hundredth of their level, where nothing compresses.
    const double amplitude[2] = {0.3, 0.12};
    const int halfPeriod[2] = {24, 32}; // 1000 Hz and 750 Hz
    const int length = 48000, start = 24000;

    auto render = [&] (double scale)
    {
        juce::AudioBuffer<float> input (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                input.setSample (c, i, static_cast<float> (scale * amplitude[c] * ((i / halfPeriod[c]) % 2 == 0 ? 1.0 : -1.0)));

        PreparedProcessor p (rate, 256);
        setUpWetPath (p, rate, 256, false);
        return p.render (input, 256);
    };

    const auto loud = render (1.0), quiet = render (0.01);
    const double peak = drive (amplitude[0]);
    const double gain = std::pow (10.0, -0.9 * (20.0 * std::log10 (peak) + 18.0) / 20.0);

    for (int c = 0; c < 2; ++c)
    {
        const double expected = drive (amplitude[c]) * gain / drive (0.01 * amplitude[c]);
        const double measured = testing_support::rms (loud, c, start) / testing_support::rms (quiet, c, start);
        EXPECT_NEAR (toDb (measured), toDb (expected), 0.01) << "channel " << c;
    }
}

TEST (Sound, DefaultMixHalvesTheDryOutsideTheBand)
{
    // At the default Mix of 0.5 the dry signal still carries the frequencies the horn removes.
    EXPECT_NEAR (toDb (gainAt (40.0, 0.5f, 0.5f)), -6.0, 1.0);
}

TEST (Sound, TheEchoArrivesAtTheSetTime)
{
    for (const float time : {1.0f, 0.7f})
    {
        PreparedProcessor p (rate, 128);
        p.set (p.processor.mixParameter, 1.0f);
        p.set (p.processor.feedbackAmountParameter, 1.0f); // echo gain 1; howl tones stay well below the click
        p.set (p.processor.feedbackTimeParameter, time);
        p.processor.prepareToPlay (rate, 128);

        juce::AudioBuffer<float> click (2, 12000);
        click.clear();
        click.setSample (0, 0, 0.5f);
        click.setSample (1, 0, 0.5f);
        const auto output = p.render (click, 128);

        const int delay = juce::roundToInt ((static_cast<double> (time) * 0.099 + 0.001) * rate);
        const int horn = 2700; // the longer response at 48 kHz, with the filters' ringing

        // Quiet between the end of the horn's ring and the echo, loud at the echo.
        const double before = testing_support::rms (output, 0, delay - 600, 500);
        const double echo = testing_support::rms (output, 0, delay, 500);
        ASSERT_GT (delay - 600, horn);
        EXPECT_GT (echo, 10.0 * before) << "time " << time << " delay " << delay;
    }
}

TEST (Sound, HowlTonesSoundOnlyAboveTwoThirdsOfFeedback)
{
    auto tonesOverNeighbours = [] (float feedbackAmount)
    {
        PreparedProcessor p (rate, 256);
        p.set (p.processor.mixParameter, 1.0f);
        p.set (p.processor.feedbackAmountParameter, feedbackAmount);
        p.processor.prepareToPlay (rate, 256);

        // Six seconds of a steady low tone: the howl follower takes seconds to
        // rise, and neither 210 Hz nor its harmonics fall near the measured bins.
        const auto input = makeSine (2, static_cast<int> (rate) * 6, 210.0, rate, 0.3f);
        const auto output = p.render (input, 256);
        const int start = static_cast<int> (rate) * 4;
        const int count = static_cast<int> (rate) * 2;

        double worst = 1.0e9;
        for (double f : {880.0, 1740.0, 2600.0})
        {
            const double tone = toneLevel (output, f, start, count);
            const double neighbour =
                0.5 * (toneLevel (output, f - 37.0, start, count) + toneLevel (output, f + 41.0, start, count));
            worst = std::min (worst, tone / neighbour);
        }
        return worst;
    };

    EXPECT_GT (toDb (tonesOverNeighbours (1.0f)), 12.0);
    EXPECT_LT (toDb (tonesOverNeighbours (0.6f)), 6.0);
}
