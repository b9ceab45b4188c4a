// Sample rates far from the usual ones, through the built module: every rate a
// host may pass gives a plug-in that returns, and the band filters stay
// well-behaved down to 8 kHz.

#include "HostTestSupport.h"
#include "host/WavIO.h"
#include "support/TestHelpers.h"

using namespace host_tests;

namespace
{
/** A render by the host program in a process of its own, so that a hang is seen as one. */
struct Render
{
    bool finished = false;
    int exitCode = -1;
    juce::String output;
    juce::AudioBuffer<float> audio;
};

Render renderThroughHostProgram (const juce::File& in, const juce::File& out, double rate)
{
    juce::ChildProcess process;
    Render render;
    const juce::StringArray command{QUORVELIN_HOST_PROGRAM,
                                    "render",
                                    bundle().getFullPathName(),
                                    in.getFullPathName(),
                                    out.getFullPathName(),
                                    "--rate",
                                    juce::String (rate, 1),
                                    "--block",
                                    "512"};

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return render;

    render.finished = process.waitForProcessToFinish (60000);
    if (!render.finished)
    {
        process.kill();
        return render;
    }

    render.output = process.readAllProcessOutput();
    render.exitCode = static_cast<int> (process.getExitCode());

    hostkit::AudioFile file;
    juce::String error;
    if (hostkit::readAudioFile (out, file, error))
        render.audio = file.buffer;
    return render;
}
} // namespace

TEST (SampleRates, EveryRateGivesAPluginThatReturns)
{
    // Rates the processor cannot work at pass the input untouched; every other
    // rate gives the processed sound.
    struct Case
    {
        double rate;
        bool works;
    };

    testing_support::TemporaryFolder temp;
    const auto in = temp.get().getChildFile ("in.wav");
    const int length = 24000;
    juce::AudioBuffer<float> input (2, length);
    input.copyFrom (0, 0, testing_support::makeNoise (1, length, 0.3f, 5), 0, 0, length);
    input.copyFrom (1, 0, testing_support::makeNoise (1, length, 0.1f, 6), 0, 0, length);
    juce::String error;
    ASSERT_TRUE (hostkit::writeWavFile (in, input, 48000.0, error)) << error;

    for (const auto c : {Case{0.5, false}, Case{1.0, false}, Case{4000.0, false}, Case{8000.0, true}, Case{11025.0, true},
                         Case{22050.0, true}, Case{384000.0, true}, Case{768000.0, true}, Case{1.0e7, false}})
    {
        const auto out = temp.get().getChildFile ("out-" + juce::String (c.rate) + ".wav");
        const auto render = renderThroughHostProgram (in, out, c.rate);
        ASSERT_TRUE (render.finished) << c.rate << " Hz: the render did not end within a minute";
        ASSERT_EQ (render.exitCode, 0) << c.rate << " Hz: " << render.output;
        ASSERT_EQ (render.audio.getNumChannels(), 2) << c.rate;
        ASSERT_EQ (render.audio.getNumSamples(), length) << c.rate;
        EXPECT_TRUE (testing_support::allFinite (render.audio)) << c.rate;

        for (int channel = 0; channel < 2; ++channel)
        {
            const double change = testing_support::rms (render.audio, channel) == 0.0 ? 0.0
                                                                                      : [&]
            {
                juce::AudioBuffer<float> diff (1, length);
                diff.copyFrom (0, 0, render.audio, channel, 0, length);
                diff.addFrom (0, 0, input, channel, 0, length, -1.0f);
                return testing_support::rms (diff, 0) / testing_support::rms (input, channel);
            }();

            if (c.works)
                EXPECT_GT (change, 0.1) << c.rate << " Hz, channel " << channel << ": processed";
            else
                EXPECT_EQ (change, 0.0) << c.rate << " Hz, channel " << channel << ": the input passes untouched";
        }
    }
}

TEST (SampleRates, BandFiltersAtLowRatesDoNotDependOnTheBlockPosition)
{
    // A linear, time-invariant setting (no drive to speak of, no echo, no noise,
    // fully wet): the response to a click must not depend on where in the
    // block the click falls. Rounding differs a little between block positions;
    // a filter run at the edge of numerical stability makes that a thousandth
    // of the response (-60 dB). At the usual rates it stays below a millionth.
    for (const double rate : {8000.0, 16000.0, 22050.0, 24000.0})
    {
        std::vector<std::vector<float>> responses[2];
        float peak[2] = {};

        for (const int offset : {0, 1, 100, 300})
        {
            auto host = loadPlugin (rate, 512);
            ASSERT_NE (host, nullptr);
            for (const auto& [index, value] : {std::pair<int, float>{1, 1.0f}, {2, 0.0f}, {4, 0.0f}, {9, 1.0f}})
                host->setParameter (index, value);
            host->prepare (rate, 512);

            const int at = 512 * 8 + offset;
            juce::AudioBuffer<float> click (2, at + 8192);
            click.clear();
            click.setSample (0, at, 0.01f);
            click.setSample (1, at, -0.004f);
            const auto output = host->render (click, 512);

            for (int c = 0; c < 2; ++c)
            {
                responses[c].emplace_back (output.getReadPointer (c) + at, output.getReadPointer (c) + at + 8192);
                for (const float v : responses[c].back())
                    peak[c] = juce::jmax (peak[c], std::abs (v));
            }
        }

        for (int c = 0; c < 2; ++c)
        {
            ASSERT_GT (peak[c], 0.0f);
            float worst = 0.0f;
            for (size_t k = 1; k < responses[c].size(); ++k)
                for (size_t i = 0; i < responses[c][0].size(); ++i)
                    worst = juce::jmax (worst, std::abs (responses[c][k][i] - responses[c][0][i]));

            EXPECT_LT (worst, 2.0e-4f * peak[c])
                << rate << " Hz, channel " << c << ": responses differ by " << worst / peak[c] << " of their peak";
        }
    }
}
