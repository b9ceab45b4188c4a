#pragma once

#include "processor/KorvexParameterFloat.h"

namespace korvex
{
/**
    A host parameter that picks one of a list of texts, with the ID rule and
    listener of the other parameter classes. Its range (0 to count - 1 in
    steps of 1) is reached through getNormalisableRange, so code that walks
    parameters can treat it like a float parameter.
*/
class KorvexParameterChoice : public juce::RangedAudioParameter
{
public:
    KorvexParameterChoice (const juce::ParameterID& nameAndVersion, int index, const juce::StringArray& choices, int defaultIndex,
                           ParameterListener listener);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Hook for subclasses; nothing in the plug-in calls it. */
    virtual void valueChanged() {}

    int getIndex() const noexcept { return juce::roundToInt (value.load()); }
    const juce::String& getShortName() const noexcept { return shortName; }

    const juce::StringArray choices;
    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    std::atomic<float> defaultValue{0.0f};
    ParameterListener listener;

private:
    juce::String shortName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexParameterChoice)
};
} // namespace korvex
