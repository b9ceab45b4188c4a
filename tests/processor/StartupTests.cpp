// What a processor does from its preparation on: the noise at its level and
// from the first block, the horn of the current Mode, the host's own bypass
// control, and sample rates it cannot work at.

#include "ProcessorTestSupport.h"
#include "support/RealtimeGuard.h"

#include <limits>

using processor_tests::PreparedProcessor;

namespace
{
/** Different signals on the two channels. */
juce::AudioBuffer<float> twoSignals (int numSamples, double rate)
{
    juce::AudioBuffer<float> input (2, numSamples);
    input.copyFrom (0, 0, testing_support::makeSine (1, numSamples, 310.0, rate, 0.3f), 0, 0, numSamples);
    input.copyFrom (1, 0, testing_support::makeNoise (1, numSamples, 0.1f, 3), 0, 0, numSamples);
    return input;
}
} // namespace

TEST (Startup, NoiseIsDecodedAndAtItsLevelWhenPreparationReturns)
{
    // Every preparation that loads the resources (a new rate or block size)
    // gives the noise its current level, v squared, at once.
    for (const float level : {0.0f, 0.3f, 1.0f})
    {
        PreparedProcessor p (48000.0, 512);
        auto& q = p.processor;
        p.set (q.noiseLevelParameter, level);

        for (const auto& [rate, block] : {std::pair<double, int>{44100.0, 512}, {48000.0, 256}})
        {
            const int loads = q.getResourceLoadCount();
            q.prepareToPlay (rate, block);
            ASSERT_EQ (q.getResourceLoadCount(), loads + 1);
            EXPECT_EQ (q.noisePlayer.getLoadStatus(), korvex::Playback::LoadStatus::loaded) << rate;
            EXPECT_FALSE (q.noisePlayer.getGainRamp().isSmoothing()) << rate;
            EXPECT_FLOAT_EQ (q.noisePlayer.getGainRamp().getCurrentValue(), level * level) << "level " << level << " at " << rate;
        }
    }
}

TEST (Startup, ResetStartsOnTheHornOfTheCurrentModeAndAModeChangeStillCrossfades)
{
    for (const float mode : {0.0f, 1.0f})
    {
        PreparedProcessor p (48000.0, 256);
        auto& q = p.processor;
        p.set (q.modeParameter, mode);
        q.reset();

        const int horn = mode >= 0.5f ? 1 : 0;
        EXPECT_EQ (q.activeEngine, horn);
        EXPECT_EQ (q.modeFadeState, 2) << "the horn fades in after a reset";

        // A second of audio: the horn of the Mode throughout, never a fade-out.
        const auto input = twoSignals (48000, 48000.0);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        for (int start = 0; start + 256 <= input.getNumSamples(); start += 256)
        {
            block.copyFrom (0, 0, input, 0, start, 256);
            block.copyFrom (1, 0, input, 1, start, 256);
            q.processBlock (block, midi);
            ASSERT_EQ (q.activeEngine, horn) << "mode " << mode << ", sample " << start;
            ASSERT_NE (q.modeFadeState, 1) << "mode " << mode << ", sample " << start;
        }
        EXPECT_EQ (q.modeFadeState, 0);

        // Changing Mode while playing fades the old horn out, then the new one in.
        p.set (q.modeParameter, 1.0f - mode);
        std::vector<int> states;
        for (int b = 0; b < 40; ++b)
        {
            block.copyFrom (0, 0, input, 0, 0, 256);
            block.copyFrom (1, 0, input, 1, 0, 256);
            q.processBlock (block, midi);
            if (states.empty() || states.back() != q.modeFadeState)
                states.push_back (q.modeFadeState);
        }
        EXPECT_EQ (states, (std::vector<int>{1, 2, 0})) << "mode " << mode;
        EXPECT_EQ (q.activeEngine, 1 - horn);
    }
}

TEST (HostBypassControl, EitherBypassCrossfadesAndBothMustBeOffToProcess)
{
    // (product's "Bypass", host's bypass) in turn; the bypass is on while either is.
    struct Step
    {
        bool product, host, bypassed;
    };

    PreparedProcessor p (48000.0, 256);
    auto& q = p.processor;
    const auto input = twoSignals (256, 48000.0);
    juce::MidiBuffer midi;

    for (const auto s : {Step{false, true, true}, Step{true, true, true}, Step{false, true, true}, Step{false, false, false},
                         Step{true, false, true}, Step{true, true, true}, Step{true, false, true}, Step{false, false, false}})
    {
        p.set (q.bypassParameter, s.product ? 1.0f : 0.0f);
        juce::AudioBuffer<float> block (input);
        if (s.host)
            q.processBlockBypassed (block, midi);
        else
            q.processBlock (block, midi);

        EXPECT_EQ (q.bypassActive.load(), s.bypassed) << "product " << s.product << ", host " << s.host;
    }
}

TEST (HostBypassControl, NeitherAllocatesNorLocksAndEndsPassingTheInput)
{
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    PreparedProcessor p (48000.0, 256);
    auto& q = p.processor;
    const auto input = twoSignals (256, 48000.0);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    std::uint64_t allocations = 0, locks = 0, opens = 0;

    {
        testing_support::RealtimeGuard guard;
        for (int b = 0; b < 600; ++b)
        {
            block.copyFrom (0, 0, input, 0, 0, 256);
            block.copyFrom (1, 0, input, 1, 0, 256);

            // The host's control toggles every 100 blocks, the product's "Bypass" now and then across it.
            if (b % 150 == 75)
                q.bypassParameter->setValue (q.bypassParameter->getValue() < 0.5f ? 1.0f : 0.0f);
            if ((b / 100) % 2 == 1)
                q.processBlockBypassed (block, midi);
            else
                q.processBlock (block, midi);
        }
        allocations = guard.allocations();
        locks = guard.locks();
        opens = guard.fileOpens();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (opens, 0u);

    // The host's control on for good: after the crossfade, the input passes bit for bit on both channels.
    q.bypassParameter->setValue (0.0f);
    for (int b = 0; b < 10; ++b)
    {
        block.copyFrom (0, 0, input, 0, 0, 256);
        block.copyFrom (1, 0, input, 1, 0, 256);
        q.processBlockBypassed (block, midi);
    }
    EXPECT_EQ (testing_support::maxAbsDifference (block, input), 0.0f);
}

TEST (SampleRatesRefused, PreparationReturnsLoadsNothingAndTheInputPasses)
{
    // Mono in, stereo out: the input passes on both outputs.
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double rate : {0.5, 1.0, 4000.0, 7999.0, 768001.0, 1.0e12, infinity, std::numeric_limits<double>::quiet_NaN()})
    {
        PreparedProcessor p (rate, 256, 1, 2);
        auto& q = p.processor;
        EXPECT_TRUE (QuorvelinAudioProcessor::isRefusedSampleRate (rate)) << rate;
        EXPECT_EQ (q.getResourceLoadCount(), 0) << rate;
        EXPECT_EQ (q.currentSampleRate, 44100.0) << rate;

        const auto mono = testing_support::makeNoise (1, 256, 0.5f, 9);
        juce::AudioBuffer<float> block (2, 256);
        block.copyFrom (0, 0, mono, 0, 0, 256);
        block.copyFrom (1, 0, testing_support::makeNoise (1, 256, 0.5f, 10), 0, 0, 256); // whatever the host left there
        juce::MidiBuffer midi;

        std::uint64_t allocations = 0;
        {
            testing_support::RealtimeGuard guard;
            q.processBlock (block, midi);
            allocations = guard.allocations();
        }

        if (testing_support::RealtimeGuard::isActive())
        {
            EXPECT_EQ (allocations, 0u) << rate;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (block.getSample (c, i), mono.getSample (0, i)) << rate << " Hz, channel " << c << ", sample " << i;

        // A usable rate afterwards brings the effect back.
        q.prepareToPlay (48000.0, 256);
        EXPECT_EQ (q.getResourceLoadCount(), 1) << rate;
        block.copyFrom (0, 0, mono, 0, 0, 256);
        q.processBlock (block, midi);
        EXPECT_GT (testing_support::maxAbsDifference (block, mono), 0.01f) << rate;
    }

    for (const double rate : {0.0, -1.0, 8000.0, 44100.0, 768000.0})
        EXPECT_FALSE (QuorvelinAudioProcessor::isRefusedSampleRate (rate)) << rate;
}
