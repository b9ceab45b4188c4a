// The loud-hailer sound rendered by the built module in a VST3 host, for the
// three channel layouts, from the spoken test phrase.

#include "HostTestSupport.h"
#include "host/WavIO.h"
#include "support/TestHelpers.h"

namespace
{
// The same rate serves as the host rate, the resampling target and the design rate of the analysis
// filters.
constexpr double rate = 48000.0;

juce::AudioBuffer<float> loadSpeech()
{
    hostkit::AudioFile file;
    juce::String error;
    const auto path = juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("tests/fixtures/speech.wav");
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value. On failure the code goes on with an empty buffer.
    EXPECT_TRUE (hostkit::readAudioFile (path, file, error)) << error;

    // To the host rate, with the framework's interpolator.
    const double ratio = file.sampleRate / rate;
    // The output length is the input samples divided by the ratio. For example, a 44100-sample
    // file at 44.1 kHz gives ratio 0.91875 and 48000 samples. Only channel 0 is kept.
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
    // Each IIRCoefficients section is second order. For low, four 250 Hz low-pass sections run in
    // series. For the band, two 800 Hz high-pass sections are followed by two 3 kHz low-pass
    // sections.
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

    // The filters work in place, so they run on a mono copy of channel c and leave b untouched.
    juce::AudioBuffer<float> copy (1, b.getNumSamples());
    copy.copyFrom (0, 0, b, c, 0, b.getNumSamples());
    for (auto& f : filters)
        f.processSamples (copy.getWritePointer (0), copy.getNumSamples());

    const double r = testing_support::rms (copy, 0);
    // The mean square is returned: the RMS squared.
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
            // Using the low-to-mid energy ratio of the output against that of the input cancels
            // the overall gain. For example, an input ratio of 4 and an output ratio of 0.1 give
            // 10·log10(0.025) ≈ -16 dB, which passes the -15 dB limit.
            const double lowOut = filteredEnergy (output, c, true), midOut = filteredEnergy (output, c, false);
            const double lowDrop = 10.0 * std::log10 ((lowOut / midOut) / (lowIn / midIn));
            EXPECT_LT (lowDrop, -15.0) << layout.first << "->" << layout.second << " channel " << c;
            EXPECT_GT (testing_support::rms (output, c), 0.3 * testing_support::rms (input, 0)) << "about as loud as the input";
        }
    }
}

TEST (SoundThroughHost, EachChannelKeepsItsOwnSoundAndBypassPassesBoth)
{
    // Speech on one channel beside silence, both ways round: the silent side
    // stays silent and the spoken side sounds the same on either.
    const auto speech = loadSpeech();
    const int length = speech.getNumSamples();
    juce::AudioBuffer<float> silence (1, length);
    silence.clear();

    // Builds a two-channel buffer from channel 0 of two mono buffers of the full speech length.
    auto stereo = [length] (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
    {
        juce::AudioBuffer<float> both (2, length);
        both.copyFrom (0, 0, left, 0, 0, length);
        both.copyFrom (1, 0, right, 0, 0, length);
        return both;
    };

    auto loadStereo = []
    {
        auto host = host_tests::loadPlugin (rate, 256);
        // EXPECT is used because the lambda returns a value. A failed load returns null, which the
        // check after both loads stops on.
        EXPECT_TRUE (host != nullptr && host->setLayout (2, 2));
        return host;
    };

    // Two instances are used so that each spoken render starts from the same fresh state. The
    // sample-for-sample comparison below depends on that.
    auto leftHost = loadStereo(), rightHost = loadStereo();
    ASSERT_TRUE (leftHost != nullptr && rightHost != nullptr);
    for (auto* host : {leftHost.get(), rightHost.get()})
    {
        host->setParameter (9, 1.0f); // Mix fully wet
        host->prepare (rate, 256);
    }

    const auto leftSpoken = leftHost->render (stereo (speech, silence), 256);
    const auto rightSpoken = rightHost->render (stereo (silence, speech), 256);
    // Silence in must give exactly zero out, with nothing leaking across from the spoken channel.
    EXPECT_EQ (testing_support::rms (leftSpoken, 1), 0.0);
    EXPECT_EQ (testing_support::rms (rightSpoken, 0), 0.0);
    EXPECT_GT (testing_support::rms (leftSpoken, 0), 0.3 * testing_support::rms (speech, 0));

    float worst = 0.0f;
    for (int i = 0; i < length; ++i)
        worst = juce::jmax (worst, std::abs (leftSpoken.getSample (0, i) - rightSpoken.getSample (1, i)));
    EXPECT_EQ (worst, 0.0f);

    // Speech on the left and noise on the right, Bypass switched on at block 20:
    // 20 ms later both channels are the input bit for bit.
    const int switchBlock = 20, crossfade = 960;
    const auto input = stereo (speech, testing_support::makeNoise (1, length, 0.3f, 71));
    // The callback gets each block's index and switches parameter 10 on at block 20. It reuses
    // leftHost, whose state carries on from the first render.
    const auto output = leftHost->render (input, 256,
                                          [&leftHost] (int block, int)
                                          {
                                              if (block == switchBlock)
                                                  leftHost->setParameter (10, 1.0f);
                                          });

    for (int c = 0; c < 2; ++c)
    {
        int firstExact = 0;
        for (int i = 0; i < length; ++i)
            if (output.getSample (c, i) != input.getSample (c, i))
                firstExact = i + 1;
        EXPECT_NEAR (firstExact, switchBlock * 256 + crossfade, 1) << "channel " << c;
    }
}

TEST (SoundThroughHost, HostAutomationAndBypassKeepTheOutputFinite)
{
    auto host = host_tests::loadPlugin (rate, 128);
    ASSERT_NE (host, nullptr);
    host->prepare (rate, 128);
    // One second of full-scale stereo noise with seed 61.
    const auto input = testing_support::makeNoise (2, 48000, 1.0f, 61);

    const auto output = host->render (input, 128,
                                      [&host] (int block, int)
                                      {
                                          for (int p = 0; p < 14; ++p)
                                              host->setParameter (p, static_cast<float> ((block * (p + 3)) % 17) / 16.0f);
                                      });
    EXPECT_TRUE (testing_support::allFinite (output));
}
