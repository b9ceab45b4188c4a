// How a saved project sounds from the first block after it is reopened, as a
// host does it: the state leaves one instance, a new instance takes it back,
// is prepared and plays at once.

#include "HostTestSupport.h"
#include "support/TestHelpers.h"

#include <chrono>
#include <thread>

using namespace host_tests;

namespace
{
constexpr double rate = 48000.0;

enum Parameter
{
    mode = 0,
    noiseTrigger = 5,
    noiseLevel = 6,
    mix = 9,
    noiseSource = 11
};

using Settings = std::vector<std::pair<int, float>>;

/** Quiet, different tones on the two channels. */
juce::AudioBuffer<float> twoTones (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    input.copyFrom (0, 0, testing_support::makeSine (1, numSamples, 310.0, rate, 0.2f), 0, 0, numSamples);
    input.copyFrom (1, 0, testing_support::makeSine (1, numSamples, 530.0, rate, 0.1f), 0, 0, numSamples);
    return input;
}

/** A project saved with these settings, reopened in a new instance and prepared. */
std::unique_ptr<hostkit::PluginHost> reopen (const Settings& settings, int block)
{
    juce::MemoryBlock state;
    {
        auto saving = loadPlugin (rate, block);
        if (saving == nullptr)
            return nullptr;
        for (const auto& [index, value] : settings)
            saving->setParameter (index, value);
        state = saving->getState();
    }

    auto host = loadPlugin (rate, block);
    if (host != nullptr)
    {
        host->setState (state);
        host->prepare (rate, block);
    }
    return host;
}

juce::AudioBuffer<float> difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> result (a);
    for (int c = 0; c < result.getNumChannels(); ++c)
        result.addFrom (c, 0, b, c, 0, result.getNumSamples(), -1.0f);
    return result;
}

double decibels (double value) { return 20.0 * std::log10 (juce::jmax (value, 1.0e-12)); }

// The noise with the whole noise share and no handle sound.
Settings noiseProject (float level, bool triggered)
{
    return {{noiseTrigger, triggered ? 1.0f : 0.0f}, {noiseLevel, level}, {noiseSource, 1.0f}};
}
} // namespace

TEST (StartupThroughHost, ReopenedProjectPlaysTheNoiseAtItsSavedLevel)
{
    // Everything after the noise is linear with the Limiter off, so the noise's
    // share of the output is the output minus that of the same project without
    // the noise, and it scales with the level's square.
    const int block = 512;
    const auto input = twoTones (static_cast<int> (rate * 2));
    const int from = static_cast<int> (rate), count = static_cast<int> (rate); // the second second

    auto render = [&] (const Settings& settings)
    {
        auto host = reopen (settings, block);
        return host != nullptr ? host->render (input, block) : juce::AudioBuffer<float>();
    };

    const auto withoutNoise = render (noiseProject (1.0f, false));
    const auto fullNoise = difference (render (noiseProject (1.0f, true)), withoutNoise);
    ASSERT_EQ (fullNoise.getNumChannels(), 2);

    for (const float level : {0.0f, 0.5f, 0.8f})
    {
        const auto noise = difference (render (noiseProject (level, true)), withoutNoise);
        ASSERT_EQ (noise.getNumChannels(), 2);

        for (int c = 0; c < 2; ++c)
        {
            const double full = testing_support::rms (fullNoise, c, from, count);
            const double heard = testing_support::rms (noise, c, from, count);
            ASSERT_GT (full, 1.0e-3) << "the noise is heard at level 1";
            EXPECT_NEAR (heard, full * static_cast<double> (level * level), 0.01 * full)
                << "level " << level << ", channel " << c << ": noise at " << decibels (heard) << " dBFS, full level at "
                << decibels (full) << " dBFS";
        }
    }
}

TEST (StartupThroughHost, ReopenedNoiseIsHeardFromTheFirstBlock)
{
    // The same project played at once after preparation, and after a pause that
    // leaves any background work time to finish: the two must be the same.
    const int block = 512;
    const auto input = twoTones (static_cast<int> (rate * 0.6));
    const auto project = noiseProject (1.0f, true);

    auto atOnce = reopen (project, block);
    ASSERT_NE (atOnce, nullptr);
    const auto played = atOnce->render (input, block);

    auto settled = reopen (project, block);
    ASSERT_NE (settled, nullptr);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto expected = settled->render (input, block);

    const auto withoutNoise = [&]
    {
        auto host = reopen (noiseProject (1.0f, false), block);
        return host != nullptr ? host->render (input, block) : juce::AudioBuffer<float>();
    }();
    const auto expectedNoise = difference (expected, withoutNoise);
    const auto playedNoise = difference (played, withoutNoise);

    for (int c = 0; c < 2; ++c)
    {
        const double wanted = testing_support::rms (expectedNoise, c, 0, block);
        ASSERT_GT (wanted, 1.0e-4) << "the noise is in the first block";
        EXPECT_NEAR (testing_support::rms (playedNoise, c, 0, block), wanted, 1.0e-3 * wanted) << "channel " << c;
    }

    EXPECT_LT (testing_support::maxAbsDifference (played, expected), 1.0e-6f);
}

TEST (StartupThroughHost, ModeTwoProjectStartsOnItsOwnHorn)
{
    // Reference: an instance that switched to Mode II long ago and has rested
    // in silence since, so every stage is at rest on the Mode II horn. A
    // reopened Mode II project may fade its horn in over the first 60 ms, and
    // from then on sounds the same.
    const auto input = twoTones (static_cast<int> (rate));
    const int window = static_cast<int> (rate * 0.01);

    for (const int block : {512, 8192})
    {
        auto reopened = reopen ({{mode, 1.0f}, {mix, 1.0f}}, block);
        ASSERT_NE (reopened, nullptr);
        const auto played = reopened->render (input, block);

        auto rested = loadPlugin (rate, block);
        ASSERT_NE (rested, nullptr);
        rested->setParameter (mix, 1.0f);
        rested->prepare (rate, block);
        rested->setParameter (mode, 1.0f);
        juce::AudioBuffer<float> silence (2, static_cast<int> (rate));
        silence.clear();
        rested->render (silence, block);
        const auto expected = rested->render (input, block);

        for (int c = 0; c < 2; ++c)
        {
            double worst = 0.0;
            int worstAt = 0;
            for (int start = 10 * window; start + window <= input.getNumSamples(); start += window)
            {
                const double change = std::abs (decibels (testing_support::rms (played, c, start, window)) -
                                                decibels (testing_support::rms (expected, c, start, window)));
                if (change > worst)
                {
                    worst = change;
                    worstAt = start;
                }
            }

            EXPECT_LT (worst, 0.5) << "block " << block << ", channel " << c << ": " << worst << " dB off at "
                                   << 1000.0 * worstAt / rate << " ms";
        }
    }
}
