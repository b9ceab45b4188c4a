// The loud-hailer sound rendered by the built module in a VST3 host, for the
// three channel layouts, from the spoken test phrase.

#include "HostTestSupport.h"
#include "host/WavIO.h"
#include "support/TestHelpers.h"

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> loadSpeech()
{
    hostkit::AudioFile file;
    juce::String error;
    const auto path = juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("tests/fixtures/speech.wav");
    EXPECT_TRUE (hostkit::readAudioFile (path, file, error)) << error;

    // To the host rate, with the framework's interpolator.
    const double ratio = file.sampleRate / rate;
    const int length = static_cast<int> (file.buffer.getNumSamples() / ratio);
    juce::AudioBuffer<float> speech (1, length);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, file.buffer.getReadPointer (0), speech.getWritePointer (0), length);
    return speech;
}

// Energy of channel c below 250 Hz and between 800 Hz and 3 kHz, through
// fourth-order filters of the framework.
double filteredEnergy (const juce::AudioBuffer<float>& b, int c, bool low)
{
    std::vector<juce::IIRFilter> filters (4);
    if (low)
    {
        for (auto& f : filters)
            f.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 250.0));
    }
    else
    {
        filters[0].setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 800.0));
        filters[1].setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 800.0));
        filters[2].setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 3000.0));
        filters[3].setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 3000.0));
    }

    juce::AudioBuffer<float> copy (1, b.getNumSamples());
    copy.copyFrom (0, 0, b, c, 0, b.getNumSamples());
    for (auto& f : filters)
        f.processSamples (copy.getWritePointer (0), copy.getNumSamples());

    const double r = testing_support::rms (copy, 0);
    return r * r;
}

} // namespace

TEST (SoundThroughHost, SpeechBecomesALoudHailerInEveryLayout)
{
    const auto speech = loadSpeech();

    for (const auto& layout : {std::pair<int, int>{1, 1}, {1, 2}, {2, 2}})
    {
        auto host = host_tests::loadPlugin (rate, 256);
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setLayout (layout.first, layout.second));
        host->setParameter (9, 1.0f); // Mix fully wet
        host->prepare (rate, 256);

        juce::AudioBuffer<float> input (layout.first, speech.getNumSamples());
        for (int c = 0; c < layout.first; ++c)
            input.copyFrom (c, 0, speech, 0, 0, speech.getNumSamples());

        const auto output = host->render (input, 256);
        ASSERT_EQ (output.getNumChannels(), layout.second);
        EXPECT_TRUE (testing_support::allFinite (output));

        for (int c = 0; c < layout.second; ++c)
        {
            // Speech carries much of its energy below 250 Hz; the horn and the band filters remove it.
            const double lowIn = filteredEnergy (input, 0, true), midIn = filteredEnergy (input, 0, false);
            const double lowOut = filteredEnergy (output, c, true), midOut = filteredEnergy (output, c, false);
            const double lowDrop = 10.0 * std::log10 ((lowOut / midOut) / (lowIn / midIn));
            EXPECT_LT (lowDrop, -15.0) << layout.first << "->" << layout.second << " channel " << c;
            EXPECT_GT (testing_support::rms (output, c), 0.3 * testing_support::rms (input, 0)) << "about as loud as the input";
        }
    }
}

TEST (SoundThroughHost, HostAutomationAndBypassKeepTheOutputFinite)
{
    auto host = host_tests::loadPlugin (rate, 128);
    ASSERT_NE (host, nullptr);
    host->prepare (rate, 128);
    const auto input = testing_support::makeNoise (2, 48000, 1.0f, 61);

    const auto output = host->render (input, 128,
                                      [&host] (int block, int)
                                      {
                                          for (int p = 0; p < 14; ++p)
                                              host->setParameter (p, static_cast<float> ((block * (p + 3)) % 17) / 16.0f);
                                      });
    EXPECT_TRUE (testing_support::allFinite (output));
}
