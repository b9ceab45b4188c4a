// What the chain sounds like, measured: the band-limited horn, the echo at
// its set time, and the howl tones once Feedback Amount passes 0.65.

#include "ProcessorTestSupport.h"

#include <cmath>

using processor_tests::PreparedProcessor;
using testing_support::makeNoise;
using testing_support::makeSine;

namespace
{
constexpr double rate = 48000.0;

// Amplitude of one frequency in channel 0 over [start, start + count) (Goertzel).
double toneLevel (const juce::AudioBuffer<float>& buffer, double frequency, int start, int count)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    const float* data = buffer.getReadPointer (0);

    for (int i = 0; i < count; ++i)
    {
        // A Hann window keeps neighbouring frequencies out of the bin.
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1));
        const double s0 = static_cast<double> (data[start + i]) * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (0.0, power)) / (count * 0.5);
}

double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }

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
