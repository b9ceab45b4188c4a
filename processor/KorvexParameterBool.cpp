/*
 * Implements a two-state host parameter that keeps whatever finite value the host sets and reads
 * 0.5 or more as on. The constructor gives it an index-based host ID, fixes its off or on default,
 * and builds its text conversion from the two labels plus fixed English words. setValue then
 * passes each accepted value to the ramp and the listener.
 */
#include "processor/KorvexParameterBool.h"

#include <cmath>

namespace korvex
{
KorvexParameterBool::KorvexParameterBool (const juce::ParameterID& nameAndVersion, int index, bool defaultState,
                                          ParameterListener newListener, const juce::StringArray& labels) :
    juce::RangedAudioParameter (juce::ParameterID (juce::String (index), nameAndVersion.getVersionHint()),
                                nameAndVersion.getParamID()),
    listener (std::move (newListener)),
    shortName (name.substring (0, 50))
{
    const float initial = defaultState ? 1.0f : 0.0f;
    value.store (initial);
    defaultValue.store (initial);

    // getText hands this lambda the state already tested against 0.5, so 0.3 shows labels[0] and
    // 0.7 shows labels[1].
    textFromValue = [labels] (bool state, int) { return labels[state ? 1 : 0]; };

    juce::StringArray onWords{"on", "yes", "true", "enable", "enabled"};
    juce::StringArray offWords{"off", "no", "false", "disable", "disabled"};
    onWords.add (labels[1]);
    offWords.add (labels[0]);

    // The lowercased input is compared with the on words first, so "Yes" gives true. Text that
    // matches neither list falls back to its integer value, so "2" is on and "abc" is off.
    valueFromText = [onWords, offWords] (const juce::String& text)
    {
        const auto lower = text.toLowerCase();

        for (const auto& word : onWords)
            if (lower == word)
                return true;

        for (const auto& word : offWords)
            if (lower == word)
                return false;

        return text.getIntValue() != 0;
    };
}

float KorvexParameterBool::getValue() const { return value.load(); }

void KorvexParameterBool::setValue (float newValue)
{
    // Non-finite values are refused so that no NaN reaches the switch's readers.
    if (!std::isfinite (newValue))
        return;

    // The value is stored unsnapped, so 0.3 stays 0.3; isOn and getText apply the 0.5 threshold
    // when they read it.
    value.store (newValue);
    valueRamp.setTargetIfChanged (newValue);

    if (listener)
        listener (shortName, getValue());
}

float KorvexParameterBool::getDefaultValue() const { return defaultValue.load(); }

int KorvexParameterBool::getNumSteps() const { return 2; }

bool KorvexParameterBool::isDiscrete() const { return true; }

bool KorvexParameterBool::isBoolean() const { return true; }

juce::String KorvexParameterBool::getText (float v, int maximumStringLength) const
{
    return textFromValue (v >= 0.5f, maximumStringLength);
}

float KorvexParameterBool::getValueForText (const juce::String& text) const { return valueFromText (text) ? 1.0f : 0.0f; }

const juce::NormalisableRange<float>& KorvexParameterBool::getNormalisableRange() const { return range; }
} // namespace korvex
