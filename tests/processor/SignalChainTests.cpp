// The loud-hailer chain: routing, mix, bypass and mode crossfades, robustness
// and real-time safety.

#include "ProcessorTestSupport.h"
#include "support/RealtimeGuard.h"

#include <algorithm>
#include <cmath>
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

TEST (SignalChain, MixBlendsEachChannelsDryAndWet)
{
    // The dry signal is the input, which Mix 0 passes untouched even with Input
    // at its maximum (the dry copy comes before the input gain). The wet one is
    // the output at Mix 1, each channel's taken from the left output, with the
    // channels swapped for the right one: the chain treats both alike, so a
    // channel that picks up the other's signal shows. Every other Mix, with and
    // without the mono sum, blends the two channel by channel.
    const auto input = processor_tests::differentChannels (9600, 3);

    auto render = [] (const juce::AudioBuffer<float>& in, float mix, bool mono)
    {
        PreparedProcessor p;
        p.set (p.processor.mixParameter, mix);
        p.set (p.processor.inputParameter, 1.0f);
        p.processor.monoSum = mono;
        p.processor.prepareToPlay (48000.0, 128); // ramps land on their targets
        return p.render (in, 128);
    };

    const auto wetOfLeft = render (input, 1.0f, false);
    const auto wetOfRight = render (processor_tests::swapped (input), 1.0f, false);
    auto wet = [&] (int channel, int i) { return (channel == 0 ? wetOfLeft : wetOfRight).getSample (0, i); };

    struct Case
    {
        float mix;
        bool mono;
    };

    for (const auto c : {Case{0.0f, false}, Case{0.0f, true}, Case{0.3f, false}, Case{0.5f, false}, Case{1.0f, false},
                         Case{0.5f, true}, Case{1.0f, true}})
    {
        SCOPED_TRACE (testing::Message() << "Mix " << c.mix << (c.mono ? ", mono" : ""));
        const auto output = render (input, c.mix, c.mono);

        if (c.mix == 0.0f)
        {
            EXPECT_EQ (maxAbsDifference (output, input), 0.0f);
            continue;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            float worst = 0.0f;
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const float w = c.mono ? (wet (0, i) + wet (1, i)) * 0.5f : wet (channel, i);
                const float dry = input.getSample (channel, i);
                worst = juce::jmax (worst, std::abs (output.getSample (channel, i) - (dry + (w - dry) * c.mix)));
            }
            EXPECT_LT (worst, 1.0e-6f) << "channel " << channel;
        }
    }
}

TEST (SignalChain, EachChannelKeepsItsOwnSignal)
{
    // The echo, the horn, the band filters, the clipper and the mix work on each
    // channel alone; the compressor's gain and the howl's envelope are shared by
    // both and symmetric. So a silent channel stays silent beside a loud one, and
    // swapping the inputs swaps the outputs.
    const auto a = makeNoise (1, 24000, 0.5f, 5), b = makeNoise (1, 24000, 0.2f, 6);
    juce::AudioBuffer<float> silence (1, 24000);
    silence.clear();

    auto render = [] (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
    {
        PreparedProcessor p;
        p.set (p.processor.feedbackAmountParameter, 0.6f); // echo gain 0.36; the howl tones still silent
        p.set (p.processor.driveParameter, 1.0f);
        p.set (p.processor.limiterParameter, 1.0f);
        p.set (p.processor.mixParameter, 0.7f);
        p.processor.prepareToPlay (48000.0, 128);
        return p.render (processor_tests::stereo (left, right), 128);
    };

    const auto ab = render (a, b), ba = render (b, a);
    EXPECT_EQ (maxAbsDifference (ab, processor_tests::swapped (ba)), 0.0f);

    const auto leftOnly = render (a, silence), rightOnly = render (silence, b);
    EXPECT_EQ (rms (leftOnly, 1), 0.0);
    EXPECT_EQ (rms (rightOnly, 0), 0.0);
    EXPECT_GT (rms (leftOnly, 0), 0.05);
    EXPECT_GT (rms (rightOnly, 1), 0.02);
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

namespace
{
/**
    Checks a crossfade on both channels: sample i of `output` must be
    from x (1 - i / length) + to x i / length while i < length, and `to` after.
    Returns the index from which the output is `to` bit for bit.
*/
int checkCrossfade (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& from,
                    const juce::AudioBuffer<float>& to, int length)
{
    int firstExact = 0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const double f = from.getSample (c, i), t = to.getSample (c, i), out = output.getSample (c, i);
            const double g = std::min (1.0, static_cast<double> (i) / length);

            // The ramps add their step up in float: a few parts in 10^5 by their end.
            if (std::abs (out - (f * (1.0 - g) + t * g)) > 1.0e-4 * (std::abs (f) + std::abs (t)) + 1.0e-7)
            {
                ADD_FAILURE() << "channel " << c << ", sample " << i << ": " << out << " is not " << f << " x " << 1.0 - g
                              << " + " << t << " x " << g;
                return -1;
            }

            if (output.getSample (c, i) != to.getSample (c, i))
                firstExact = std::max (firstExact, i + 1);
        }
    }
    return firstExact;
}
} // namespace

TEST (SignalChain, BypassCrossfadesOverTwentyMillisecondsBothWays)
{
    // Three processors hear the same input. One is switched; one is never
    // bypassed and shows what the chain makes meanwhile; one is bypassed
    // alongside the first and switched back without its crossfade, so it shows
    // what the chain makes once it runs again from its reset state.
    constexpr int block = 128, length = 960; // 20 ms at 48 kHz, seven and a half blocks
    const auto warmUp = processor_tests::differentChannels (9600, 11);
    const auto input = processor_tests::differentChannels (32 * block, 13);
    const auto later = processor_tests::differentChannels (32 * block, 17);

    PreparedProcessor switched, processed, returning;
    for (auto* p : {&switched, &processed, &returning})
        p->render (warmUp, block); // past the start-up fades

    // On: the processed signal fades out while the input fades in; the first block
    // that starts after the crossfade passes the input and resets the chain once.
    switched.set (switched.processor.bypassParameter, 1.0f);
    returning.set (returning.processor.bypassParameter, 1.0f);
    const auto chain = processed.render (input, block);
    returning.render (input, block);

    juce::AudioBuffer<float> toBypass (input);
    juce::MidiBuffer midi;
    int firstBypassedBlock = -1;
    for (int b = 0; b < 32; ++b)
    {
        juce::AudioBuffer<float> view (toBypass.getArrayOfWritePointers(), 2, b * block, block);
        switched.processor.processBlock (view, midi);
        if (firstBypassedBlock < 0 && switched.processor.fullyBypassed)
            firstBypassedBlock = b;
    }

    EXPECT_NEAR (checkCrossfade (toBypass, chain, input, length), length, 1);
    EXPECT_EQ (firstBypassedBlock, (length + block - 1) / block);
    EXPECT_FALSE (switched.processor.pendingReset);
    EXPECT_TRUE (switched.processor.delayBuffer.hasBeenCleared());

    // Off: the input fades out while the restarted chain fades in.
    switched.set (switched.processor.bypassParameter, 0.0f);
    returning.set (returning.processor.bypassParameter, 0.0f);
    returning.processor.wetFadeIn.setValue (1.0f);
    returning.processor.dryFadeOut.setValue (0.0f);
    const auto restarted = returning.render (later, block);
    const auto fromBypass = switched.render (later, block);

    EXPECT_GT (maxAbsDifference (restarted, later), 0.01f); // processed again
    EXPECT_NEAR (checkCrossfade (fromBypass, later, restarted, length), length, 1);
    EXPECT_FALSE (switched.processor.fullyBypassed);
    EXPECT_TRUE (switched.processor.wetFadeIn.isFinished());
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
