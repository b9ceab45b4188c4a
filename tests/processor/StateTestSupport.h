#pragma once

#include "processor/QuorvelinAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace state_testing
{
/** The normalised value of every parameter, in order. */
inline std::vector<float> valuesOf (QuorvelinAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

inline void setValues (QuorvelinAudioProcessor& processor, const std::vector<float>& values)
{
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < values.size() && i < static_cast<size_t> (parameters.size()); ++i)
        parameters[static_cast<int> (i)]->setValueNotifyingHost (values[i]);
}

inline juce::MemoryBlock stateOf (QuorvelinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> elementOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

inline juce::MemoryBlock binaryOf (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

inline void restore (QuorvelinAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** Every parameter finite and within 0..1. */
inline ::testing::AssertionResult allValuesSound (QuorvelinAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        if (!std::isfinite (v) || v < 0.0f || v > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (50) << " = " << v;
    }

    return ::testing::AssertionSuccess();
}

/** Every numeric attribute of a saved state finite and, for the parameters, within 0..1. */
inline ::testing::AssertionResult stateIsSound (QuorvelinAudioProcessor& processor)
{
    const auto element = elementOf (stateOf (processor));
    if (element == nullptr)
        return ::testing::AssertionFailure() << "the saved state does not decode";

    for (auto* parameter : processor.getParameters())
    {
        const auto key = parameter->getName (50).removeCharacters (" ");
        const auto text = element->getStringAttribute (key);
        const double v = text.getDoubleValue();

        if (text.isEmpty() || !std::isfinite (v) || v < 0.0 || v > 1.0)
            return ::testing::AssertionFailure() << key << " saved as \"" << text << "\"";
    }

    return ::testing::AssertionSuccess();
}

/** A processor in a data home of its own, so presets and settings of one test never meet another's. */
class ProcessorTest : public ::testing::Test
{
protected:
    juce::File presetsFolder() const { return processor->globalSettings.getPresetsFolder(); }

    /** A new processor in the same data home (as a host would make after a project reload). */
    std::unique_ptr<QuorvelinAudioProcessor> makeProcessor() const { return std::make_unique<QuorvelinAudioProcessor>(); }

    testing_support::TemporaryFolder home;
    testing_support::ScopedDataHome dataHome{home.get().getFullPathName()};
    std::unique_ptr<QuorvelinAudioProcessor> processor = makeProcessor();
};
} // namespace state_testing
