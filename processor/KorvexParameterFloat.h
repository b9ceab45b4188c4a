#pragma once

#include "base/LinearRamp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <utility>

namespace korvex
{
/** The listener every parameter reports to: (name cut to 50 characters, normalised value). */
using ParameterListener = std::function<void (const juce::String&, float)>;

/** The unit types of the float parameter's convenience constructor. */
struct UnitType
{
    static constexpr int percent = 0;
    static constexpr int gain = 2;
    static constexpr int decibels = 3;
    static constexpr int frequency = 4;
    static constexpr int pan = 8;
    static constexpr int stereoWidth = 9;
    static constexpr int offset = 10;
};

/**
    A continuous host parameter. Its host ID is its index as decimal text; the
    identifier text passed in becomes its display name. Every value change is
    reported to one listener, and a value ramp follows the value so that the
    signal chain can smooth it without a ramp of its own.
*/
class KorvexParameterFloat : public juce::RangedAudioParameter
{
public:
    using TextFromValue = std::function<juce::String (float realValue, float normalisedValue, int maximumStringLength)>;
    using ValueFromText = std::function<float (const juce::String&)>;

    /** Full constructor: an explicit range with optional text and parse functions. */
    KorvexParameterFloat (const juce::ParameterID& nameAndVersion, int index, float defaultPosition,
                          juce::NormalisableRange<float> range, TextFromValue textFunction, ValueFromText parseFunction,
                          ParameterListener listener, bool isMeta);

    /** Convenience constructor: range and texts built from a unit type. */
    KorvexParameterFloat (const juce::ParameterID& nameAndVersion, int index, ParameterListener listener, int unitType,
                          bool isMeta, float defaultPosition, std::pair<float, float> startAndEnd);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Hook for subclasses; nothing in the plug-in calls it. */
    virtual void valueChanged() {}

    /** The value in real units (within the range). */
    float get() const noexcept { return value.load(); }

    /** Rewrites the default in real units (the Init preset redefines defaults). */
    void setDefaultRealValue (float newDefault) noexcept { defaultValue.store (newDefault); }
    float getDefaultRealValue() const noexcept { return defaultValue.load(); }

    /** The display name cut to 50 characters, as the listener receives it. */
    const juce::String& getShortName() const noexcept { return shortName; }

    /** Sets both ramps to `rate` with floor(0.01 * rate) steps, the glide ended. */
    void resetRamps (double rate, double seconds = 0.01) noexcept;

    /** Builds the range of a unit type (see UnitType). */
    static juce::NormalisableRange<float> makeRange (int unitType, float start, float end);
    static TextFromValue makeTextFunction (int unitType);
    static ValueFromText makeParseFunction (int unitType);

    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    std::atomic<float> defaultValue{0.0f};
    TextFromValue textFromValue;
    ValueFromText valueFromText;
    ParameterListener listener;
    bool meta = false;
    LinearRamp valueRamp;
    LinearRamp normalisedRamp;

private:
    void initialiseDefault (float defaultPosition);
    static TextFromValue makeDefaultTextFunction (float interval);

    juce::String shortName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexParameterFloat)
};
} // namespace korvex
