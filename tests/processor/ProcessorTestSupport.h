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
} // namespace processor_tests
