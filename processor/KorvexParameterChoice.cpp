/*
 * Implements a parameter that selects one entry of a text list. It stores the chosen index in real
 * units and talks to the host in normalised 0 to 1 values. The range maps index 0 to 0 and the
 * last index to 1, and setValue, getValue, getText and getValueForText each convert through it.
 * The listener receives the normalised value.
 */
#include "processor/KorvexParameterChoice.h"

#include <cmath>

namespace korvex
{
KorvexParameterChoice::KorvexParameterChoice (const juce::ParameterID& nameAndVersion, int index,
                                              const juce::StringArray& choiceTexts, int defaultIndex,
                                              ParameterListener newListener) :
    juce::RangedAudioParameter (juce::ParameterID (juce::String (index), nameAndVersion.getVersionHint()),
                                nameAndVersion.getParamID()),
    choices (choiceTexts),
    range (0.0f, static_cast<float> (juce::jmax (1, choiceTexts.size()) - 1), 1.0f),
    listener (std::move (newListener)),
    shortName (name.substring (0, 50))
{
    // An out-of-range default is clamped: defaultIndex 5 with three choices becomes index 2.
    const float initial = range.snapToLegalValue (static_cast<float> (defaultIndex));
    value.store (initial);
    defaultValue.store (initial);
}

float KorvexParameterChoice::getValue() const { return range.convertTo0to1 (value.load()); }

void KorvexParameterChoice::setValue (float newValue)
{
    if (!std::isfinite (newValue))
        return;

    // The value is clamped, mapped and rounded to a whole index: with three choices, 0.6 becomes
    // 1.2 and is stored as index 1.
    value.store (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue))));

    if (listener)
        listener (shortName, getValue());
}

float KorvexParameterChoice::getDefaultValue() const { return range.convertTo0to1 (defaultValue.load()); }

int KorvexParameterChoice::getNumSteps() const { return juce::jmax (1, choices.size()); }

bool KorvexParameterChoice::isDiscrete() const { return true; }

juce::String KorvexParameterChoice::getText (float normalisedValue, int maximumStringLength) const
{
    const auto text = choices[juce::roundToInt (range.convertFrom0to1 (normalisedValue))];
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float KorvexParameterChoice::getValueForText (const juce::String& text) const
{
    const int found = choices.indexOf (text);
    // Text must match an entry exactly. Unknown text yields the current index, so a failed parse
    // leaves the selection where it is.
    return range.convertTo0to1 (static_cast<float> (found >= 0 ? found : getIndex()));
}

juce::StringArray KorvexParameterChoice::getAllValueStrings() const { return choices; }

const juce::NormalisableRange<float>& KorvexParameterChoice::getNormalisableRange() const { return range; }
} // namespace korvex
