// The loud-hailer chain: routing, mix, bypass and mode crossfades, robustness
// and real-time safety.

#include "ProcessorTestSupport.h"
#include "support/RealtimeGuard.h"

#include <thread>

using processor_tests::PreparedProcessor;
using testing_support::allFinite;
using testing_support::makeNoise;
using testing_support::maxAbsDifference;
using testing_support::rms;

TEST (SoftClip, CurveValues)
{
    struct Case
    {
        float in, out;
    };

    for (const auto c : {Case{0.0f, 0.0f}, Case{0.5f, 0.46293f}, Case{1.0f, 0.76104f}, Case{-1.0f, -0.76104f}})
        EXPECT_NEAR (QuorvelinAudioProcessor::softClip (c.in), c.out, 1.0e-5f) << c.in;

    EXPECT_NEAR (QuorvelinAudioProcessor::softClip (1.0e-4f) / 1.0e-4f, 1.0f / 1.02718982441289f, 1.0e-3f);
    EXPECT_LE (QuorvelinAudioProcessor::softClip (1000.0f), 1.0f);
    EXPECT_GT (QuorvelinAudioProcessor::softClip (1000.0f), 0.99f);
}

TEST (SignalChain, MixZeroPassesTheDryInputBitForBit)
{
    PreparedProcessor p;
    p.set (p.processor.mixParameter, 0.0f);
    p.set (p.processor.inputParameter, 1.0f); // the dry copy comes before the input gain
    p.processor.prepareToPlay (48000.0, 128); // ramps land on their targets

    const auto input = makeNoise (2, 48000, 0.5f, 3);
    const auto output = p.render (input, 128);
    EXPECT_EQ (maxAbsDifference (input, output), 0.0f);
}

TEST (SignalChain, MonoHostsGetTheLeftChannelOfAStereoPass)
{
    const auto mono = makeNoise (1, 24000, 0.5f, 5);
    juce::AudioBuffer<float> doubled (2, mono.getNumSamples());
    doubled.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    doubled.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    PreparedProcessor stereo (48000.0, 128, 2, 2);
    const auto reference = stereo.render (doubled, 128);

    PreparedProcessor monoToMono (48000.0, 128, 1, 1);
    const auto monoOut = monoToMono.render (mono, 128);
    EXPECT_LT (maxAbsDifference (monoOut, reference), 1.0e-6f);

    PreparedProcessor monoToStereo (48000.0, 128, 1, 2);
    juce::AudioBuffer<float> widened (2, mono.getNumSamples());
    widened.clear();
    widened.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    const auto stereoOut = monoToStereo.render (widened, 128);
    EXPECT_LT (maxAbsDifference (stereoOut, reference), 1.0e-6f);
    EXPECT_GT (rms (stereoOut, 1), 0.01);
}

TEST (SignalChain, BlocksLongerThanPreparedAreProcessedInPieces)
{
    // The pieces fall on the same boundaries as 64-sample blocks would, so the
    // result must be identical to a host that keeps its promise.
    const auto input = makeNoise (2, 5120, 0.5f, 9);

    PreparedProcessor small (48000.0, 64);
    const auto reference = small.render (input, 64);

    PreparedProcessor oversized (48000.0, 64);
    const auto output = oversized.render (input, 1024);
    EXPECT_TRUE (allFinite (output));
    EXPECT_EQ (maxAbsDifference (output, reference), 0.0f);
}

TEST (SignalChain, BypassCrossfadesThenPassesTheInputBitForBit)
{
    PreparedProcessor p;
    auto& q = p.processor;
    const auto input = makeNoise (2, 48000, 0.5f, 13);

    p.render (input, 128); // warm up
    p.set (q.bypassParameter, 1.0f);
    const auto output = p.render (input, 128);

    // 20 ms = 960 samples of crossfade; from the next block on the input passes.
    EXPECT_NE (output.getSample (0, 10), input.getSample (0, 10));
    EXPECT_TRUE (q.fullyBypassed);
    juce::AudioBuffer<float> tailIn (input), tailOut (output);
    for (int i = 1152; i < 48000; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
    EXPECT_FALSE (q.pendingReset); // the first fully bypassed block reset the chain once
    EXPECT_TRUE (q.delayBuffer.hasBeenCleared());

    p.set (q.bypassParameter, 0.0f);
    const auto back = p.render (input, 128);
    EXPECT_FALSE (q.fullyBypassed);
    EXPECT_GT (maxAbsDifference (back, input), 0.01f); // processed again
    EXPECT_TRUE (q.wetFadeIn.isFinished());
}

TEST (SignalChain, ModeChangeFadesOutThenIn)
{
    PreparedProcessor p (48000.0, 128);
    auto& q = p.processor;
    const auto input = makeNoise (2, 128, 0.3f, 17);
    juce::MidiBuffer midi;

    auto runBlock = [&]
    {
        juce::AudioBuffer<float> block (input);
        q.processBlock (block, midi);
    };

    for (int i = 0; i < 100; ++i)
        runBlock();
    ASSERT_EQ (q.modeFadeState, 0);
    ASSERT_EQ (q.activeEngine, 0);

    p.set (q.modeParameter, 1.0f);
    int fadingOut = 0, fadingIn = 0, blocks = 0;
    while (blocks < 200)
    {
        runBlock();
        ++blocks;
        if (q.modeFadeState == 1)
            ++fadingOut;
        else if (q.modeFadeState == 2)
            ++fadingIn;
        else if (fadingIn > 0)
            break;
    }

    // 60 ms each way at 48 kHz: 2880 samples, 22.5 blocks of 128.
    EXPECT_NEAR (fadingOut, 23, 1);
    EXPECT_NEAR (fadingIn, 23, 1);
    EXPECT_EQ (q.activeEngine, 1);
    EXPECT_EQ (q.wantedEngine, 1);
}

TEST (SignalChain, ZeroSampleBlocksStillStepTheBlockState)
{
    PreparedProcessor p;
    auto& q = p.processor;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    q.modeFadeState = 2;
    q.modeFadeIn.setValue (1.0f);
    q.processBlock (empty, midi);
    EXPECT_EQ (q.modeFadeState, 0);
}

TEST (SignalChain, NonFiniteInputNeverLeavesAndTheChainRecovers)
{
    PreparedProcessor p;
    auto& q = p.processor;
    p.set (q.feedbackAmountParameter, 1.0f);
    p.set (q.limiterParameter, 1.0f);
    p.set (q.noiseTriggerParameter, 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto poisoned = makeNoise (2, 4096, 1.0f, 23);
    for (int i = 0; i < 4096; i += 7)
    {
        poisoned.setSample (0, i, nan);
        poisoned.setSample (1, i, (i % 2) ? inf : -inf);
    }
    poisoned.setSample (0, 100, 1.0e-42f); // a denormal
    poisoned.setSample (1, 200, 3.0e38f);

    const auto out = p.render (poisoned, 128);
    EXPECT_TRUE (allFinite (out));

    const auto clean = p.render (makeNoise (2, 48000, 0.5f, 29), 128);
    EXPECT_TRUE (allFinite (clean));
    EXPECT_GT (rms (clean, 0, 24000), 0.01); // still making sound
}

TEST (SignalChain, EveryParameterValueGivesFiniteOutput)
{
    const auto input = makeNoise (2, 9600, 1.0f, 31);
    for (float value : {0.0f, 0.5f, 1.0f})
    {
        PreparedProcessor p;
        for (auto* parameter : p.processor.getParameters())
            if (parameter != p.processor.bypassParameter)
                p.set (parameter, value);
        p.processor.monoSum = value > 0.25f;
        EXPECT_TRUE (allFinite (p.render (input, 128))) << value;
    }
}

TEST (SignalChain, AudioPathNeitherAllocatesNorLocksNorOpensFiles)
{
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    PreparedProcessor p (48000.0, 256);
    auto& q = p.processor;
    p.set (q.noiseTriggerParameter, 1.0f);
    p.set (q.noiseEnvelopeParameter, 1.0f);
    p.set (q.feedbackAmountParameter, 1.0f);
    p.set (q.limiterParameter, 1.0f);
    q.monoSum = true;

    // Let the noise player's own thread finish its decoding first.
    auto warmUp = makeNoise (2, 256, 0.5f, 37);
    juce::MidiBuffer midi;
    for (int i = 0; i < 50; ++i)
    {
        juce::AudioBuffer<float> block (warmUp);
        q.processBlock (block, midi);
        juce::Thread::sleep (2);
    }

    juce::AudioBuffer<float> block (2, 256);
    std::uint64_t allocations = 0, locks = 0, opens = 0;
    {
        testing_support::RealtimeGuard guard;
        for (int b = 0; b < 4000; ++b)
        {
            block.copyFrom (0, 0, warmUp, 0, 0, 256);
            block.copyFrom (1, 0, warmUp, 1, 0, 256);

            // Automation of every parameter each block, switches toggling.
            const float sweep = static_cast<float> (b % 100) / 100.0f;
            q.bandwidthParameter->setValue (sweep);
            q.driveParameter->setValue (1.0f - sweep);
            q.feedbackTimeParameter->setValue (sweep);
            q.mixParameter->setValue (0.5f + 0.5f * sweep);
            q.noiseSourceParameter->setValue (sweep);
            q.noiseLevelParameter->setValue (sweep);
            q.inputParameter->setValue (sweep);
            q.outputParameter->setValue (sweep);
            if (b % 40 == 0)
                q.modeParameter->setValue (q.modeParameter->getValue() < 0.5f ? 1.0f : 0.0f);
            if (b % 75 == 0)
                q.noiseTriggerParameter->setValue (q.noiseTriggerOn ? 0.0f : 1.0f);
            if (b % 300 == 0)
                q.bypassParameter->setValue (q.bypassActive ? 0.0f : 1.0f);

            q.processBlock (block, midi);
        }
        allocations = guard.allocations();
        locks = guard.locks();
        opens = guard.fileOpens();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (opens, 0u);
    EXPECT_TRUE (allFinite (block));
}

TEST (SignalChain, ParameterChangesFromOtherThreadsWhileProcessing)
{
    PreparedProcessor p (48000.0, 64);
    auto& q = p.processor;
    std::atomic<bool> stop{false};

    std::thread host (
        [&]
        {
            juce::Random random (41);
            while (!stop)
                for (auto* parameter : q.getParameters())
                    parameter->setValue (random.nextFloat());
        });
    std::thread editor (
        [&]
        {
            int i = 0;
            while (!stop)
            {
                q.noiseTriggerParameter->setValue ((++i & 1) ? 1.0f : 0.0f);
                q.monoSum = (i & 2) != 0;
            }
        });

    auto input = makeNoise (2, 64, 0.5f, 43);
    juce::MidiBuffer midi;
    for (int b = 0; b < 3000; ++b)
    {
        juce::AudioBuffer<float> block (input);
        q.processBlock (block, midi);
        ASSERT_TRUE (allFinite (block)) << b;
    }

    stop = true;
    host.join();
    editor.join();
}
