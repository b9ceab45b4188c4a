#pragma once

#include "processor/KorvexParameterFloat.h"

namespace korvex
{
/**
    A two-state host parameter with the same ID rule and listener as the float
    class. It stores the value exactly as set; readers treat 0.5 or more as on.
*/
class KorvexParameterBool : public juce::RangedAudioParameter
{
public:
    using TextFromValue = std::function<juce::String (bool state, int maximumStringLength)>;
    using ValueFromText = std::function<bool (const juce::String&)>;

    /** labels: index 0 is the off text, index 1 the on text. */
    KorvexParameterBool (const juce::ParameterID& nameAndVersion, int index, bool defaultState, ParameterListener listener,
                         const juce::StringArray& labels);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Hook for subclasses; nothing in the plug-in calls it. */
    virtual void valueChanged() {}

    bool isOn() const noexcept { return value.load() >= 0.5f; }

    void setDefaultRealValue (float newDefault) noexcept { defaultValue.store (newDefault); }
    float getDefaultRealValue() const noexcept { return defaultValue.load(); }
    const juce::String& getShortName() const noexcept { return shortName; }
    void resetRamps (double rate, double seconds = 0.01) noexcept { valueRamp.reset (rate, seconds); }

    juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};
    std::atomic<float> value{0.0f};
    std::atomic<float> defaultValue{0.0f};
    TextFromValue textFromValue;
    ValueFromText valueFromText;
    ParameterListener listener;
    LinearRamp valueRamp;

private:
    juce::String shortName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexParameterBool)
};
} // namespace korvex
