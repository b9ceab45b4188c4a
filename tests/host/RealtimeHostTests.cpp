// The built module on a host's audio thread: once prepared and warmed up, its
// process calls allocate nothing, whatever the bus layout, the block lengths
// (up to several times the announced one) and the parameter changes inside
// the blocks.

#include "DirectProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <iostream>
#include <vector>

using namespace host_tests;

namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 512;

/** Different signals on each input channel: a tone that glides on the first, noise on the second. */
juce::AudioBuffer<float> inputSignal (int channels, int length)
{
    juce::AudioBuffer<float> input (channels, length);
    const auto noise = testing_support::makeNoise (1, length, 0.3f, 41);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        phase += juce::MathConstants<double>::twoPi * (150.0 + 1500.0 * i / length) / rate;
        input.setSample (0, i, 0.5f * (float) std::sin (phase));
        if (channels > 1)
            input.setSample (1, i, noise.getSample (0, i));
    }
    return input;
}

/** One block of a round: its length (0: a parameter flush without audio) and its changes. */
struct Block
{
    int length;
    std::vector<Point> points; // offsets within the block; the values move on from round to round
};

// Blocks that fit the announced length, a single sample, long blocks that the wrapper
// processes in pieces, and a flush; parameters change at their start, inside, at a
// piece's first sample and several times in one block. Every parameter of the host's
// list changes in a round: 0 to 13 are the product's, 14 is the host's bypass, which
// is on for the block of 333 samples.
const std::vector<Block> round{
    {512, {{2, 0, 0.2}, {9, 300, 0.7}, {0, 400, 0.5}}},
    {100, {{4, 50, 0.4}, {5, 99, 1.0}}},
    {1, {{1, 0, 0.6}, {11, 0, 0.3}}},
    {1024, {{2, 10, 0.9}, {2, 600, 0.3}, {9, 512, 0.5}, {3, 1000, 0.25}, {12, 700, 1.0}}},
    {0, {{6, 0, 0.35}, {14, 0, 1.0}}},
    {333, {{10, 200, 1.0}}},
    {2048,
     {{14, 0, 0.0}, {10, 1, 0.0}, {7, 5, 0.45}, {8, 700, 0.55}, {4, 1100, 0.8}, {2, 1535, 0.6}, {1, 2047, 0.3}, {13, 900, 1.0}}},
    {1300, {{9, 0, 0.9}, {9, 1299, 0.2}, {5, 650, 0.0}, {12, 1200, 0.0}, {13, 1, 0.0}}},
};

int roundLength()
{
    int total = 0;
    for (const auto& block : round)
        total += block.length;
    return total;
}

/**
    A value in [0, 1] for a point that moves on from round to round, so that each
    is a change; switches (0 and 1) stay as they are, so that they go on and off.
*/
double valueInRound (double base, int roundIndex)
{
    return base == 0.0 || base == 1.0 ? base : std::fmod (base + 0.37 * roundIndex, 1.0);
}

struct Counts
{
    std::uint64_t allocations = 0;
    int calls = 0;
    int refused = 0; // calls that did not answer kResultOk
};

/** Processes `rounds` rounds of blocks from `start` of the input; what the module's calls did. */
Counts processRounds (DirectProcessor& processor, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                      int start, int rounds, int firstRoundIndex)
{
    Counts counts;
    for (int r = 0; r < rounds; ++r)
        for (const auto& block : round)
        {
            std::vector<Point> points;
            for (const auto& p : block.points)
                points.push_back ({p.parameter, start + p.offset, valueInRound (p.value, firstRoundIndex + r)});

            std::uint64_t allocations = 0;
            if (processor.process (input, output, start, block.length, points, &allocations) != Steinberg::kResultOk)
                ++counts.refused;
            counts.allocations += allocations;
            ++counts.calls;
            start += block.length;
        }
    return counts;
}
} // namespace

TEST (RealtimeHost, ProcessingAllocatesNothingOnTheAudioThread)
{
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "this build cannot count allocations";

    struct Layout
    {
        int inputs, outputs;
    };

    for (const auto layout : {Layout{2, 2}, Layout{1, 2}, Layout{1, 1}})
    {
        SCOPED_TRACE (juce::String (layout.inputs) + " in, " + juce::String (layout.outputs) + " out");

        auto host = loadPlugin (rate, prepared);
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setLayout (layout.inputs, layout.outputs));
        host->prepare (rate, prepared);
        DirectProcessor processor (*host, true);
        ASSERT_TRUE (processor.isValid());

        // The count reaches into the module: preparing it again allocates there.
        ASSERT_GT (processor.reactivate(), 0u);

        constexpr int warmUpRounds = 2, countedRounds = 25;
        const auto input = inputSignal (layout.inputs, (warmUpRounds + countedRounds) * roundLength());
        juce::AudioBuffer<float> output (layout.outputs, input.getNumSamples());
        output.clear();

        // Whatever is made once, on the first calls of a thread, is made during the warm-up.
        const auto warmUp = processRounds (processor, input, output, 0, warmUpRounds, 0);
        EXPECT_EQ (warmUp.refused, 0);

        const auto counted = processRounds (processor, input, output, warmUpRounds * roundLength(), countedRounds, warmUpRounds);
        EXPECT_EQ (counted.refused, 0);
        EXPECT_EQ (counted.allocations, 0u) << "over " << counted.calls << " process calls";
        std::cout << layout.inputs << " in, " << layout.outputs << " out: " << counted.allocations << " allocations in "
                  << counted.calls << " process calls after " << warmUp.allocations << " in " << warmUp.calls
                  << " warm-up calls\n";

        // The calls really processed sound, on every output channel.
        EXPECT_TRUE (testing_support::allFinite (output));
        for (int c = 0; c < layout.outputs; ++c)
            EXPECT_GT (testing_support::rms (output, c, warmUpRounds * roundLength()), 0.01) << "output channel " << c;
    }
}
