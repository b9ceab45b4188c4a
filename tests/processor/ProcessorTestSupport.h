#pragma once

#include "processor/QuorvelinAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace processor_tests
{
/** A processor in a data home of its own, laid out and prepared as a host would. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double rate = 48000.0, int block = 128, int inputs = 2, int outputs = 2)
    {
        setLayout (inputs, outputs);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void setLayout (int inputs, int outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        EXPECT_TRUE (processor.setBusesLayout (layout));
    }

    /** Sets a parameter as a host's automation does (straight to the parameter, no gesture). */
    void set (juce::AudioProcessorParameter* parameter, float value) { parameter->setValue (value); }

    /** Runs `input` through in blocks of `block` samples (in place on a copy). */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int block)
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += block)
        {
            const int count = juce::jmin (block, output.getNumSamples() - start);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, count);
            processor.processBlock (view, midi);
        }
        return output;
    }

    testing_support::TemporaryFolder temp;
    testing_support::ScopedDataHome home{temp.get().getFullPathName()};
    QuorvelinAudioProcessor processor;
};
/** A stereo buffer of two mono ones. */
inline juce::AudioBuffer<float> stereo (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
{
    juce::AudioBuffer<float> both (2, left.getNumSamples());
    both.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    both.copyFrom (1, 0, right, 0, 0, left.getNumSamples());
    return both;
}

/** Noise with unrelated channels of different levels, so that a channel mixed up with the other shows. */
inline juce::AudioBuffer<float> differentChannels (int numSamples, std::uint32_t seed)
{
    return stereo (testing_support::makeNoise (1, numSamples, 0.5f, seed),
                   testing_support::makeNoise (1, numSamples, 0.3f, seed + 1));
}

/** The same buffer with its two channels swapped. */
inline juce::AudioBuffer<float> swapped (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> left (1, buffer.getNumSamples()), right (1, buffer.getNumSamples());
    left.copyFrom (0, 0, buffer, 0, 0, buffer.getNumSamples());
    right.copyFrom (0, 0, buffer, 1, 0, buffer.getNumSamples());
    return stereo (right, left);
}
} // namespace processor_tests
