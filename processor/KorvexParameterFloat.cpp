/*
 * Implements the continuous parameter together with the per-unit ranges, text formats and parsers
 * that its convenience constructor picks by unit type. The value is stored in real units within
 * the range, while the host sees normalised 0 to 1 values. getValue, setValue, getText and
 * getValueForText each convert through getNormalisableRange and snap to the range's interval. Both
 * constructors end in initialiseDefault, which sets value and default together and reports them to
 * the listener. Each later finite setValue updates both ramps and then the listener.
 */
#include "processor/KorvexParameterFloat.h"

#include <cmath>

namespace korvex
{
namespace
{
constexpr int maxNameLength = 50;

// This truncates toward zero rather than rounding: 12.9 gives "12" and -0.7 gives "0".
juce::String truncatedNumber (float v) { return juce::String (static_cast<int> (v)); }

float linearFrom0to1 (float start, float end, float p) { return start + (end - start) * p; }
float linearTo0to1 (float start, float end, float v) { return (v - start) / (end - start); }

float exponentialFrom0to1 (float start, float end, float p)
{
    return std::exp ((std::log (end) - std::log (start)) * p + std::log (start));
}

float exponentialTo0to1 (float start, float end, float v)
{
    // A value of zero or below has no logarithm, so it maps to the bottom of the range.
    if (v <= 0.0f)
        return 0.0f;
    return (std::log (v) - std::log (start)) / (std::log (end) - std::log (start));
}

// Lower half a square law up to unity gain at the centre, upper half linear to the end.
float gainFrom0to1 (float s, float e, float p)
{
    // With s = 0 and e = 4, position 0.25 gives 0.5 squared, which is 0.25, and position 0.75
    // gives 0.25 * 2 * 3 + 1, which is 2.5.
    if (s < 1.0f && e > 1.0f)
    {
        if (p <= 0.5f)
        {
            const double base = (1.0 - static_cast<double> (s)) * 2.0 * static_cast<double> (p) + static_cast<double> (s);
            return static_cast<float> (base * base);
        }
        return (p - 0.5f) * 2.0f * (e - 1.0f) + 1.0f;
    }
    // With s below 1 and e at most 1, the curve is the square of a straight line from s at
    // position 0 to e at position 1.
    if (s < 1.0f)
    {
        const double base = static_cast<double> (e - s) * static_cast<double> (p) + static_cast<double> (s);
        return static_cast<float> (base * base);
    }
    // Ranges that start at 1 or above are exponential.
    return exponentialFrom0to1 (s, e, p);
}

// Inverts gainFrom0to1 branch by branch: with s = 0 and e = 4, 0.25 maps back to 0.5 * sqrt(0.25)
// = 0.25, and 2.5 maps back to 0.5 / 3 * 1.5 + 0.5 = 0.75. Negative values are clamped to 0 before
// the square root.
float gainTo0to1 (float s, float e, float v)
{
    if (s < 1.0f && e > 1.0f)
    {
        if (v <= 1.0f)
            return 0.5f / (1.0f - s) * (std::sqrt (juce::jmax (0.0f, v)) - s);
        return 0.5f / (e - 1.0f) * (v - 1.0f) + 0.5f;
    }
    if (s < 1.0f)
        return (std::sqrt (juce::jmax (0.0f, v)) - s) / (e - s);
    return exponentialTo0to1 (s, e, v);
}

// Pan ignores the range ends and spans -100 to 100: position 0.75 gives 50, and 50 maps back to
// 0.75.
float panFrom0to1 (float, float, float p) { return 200.0f * p - 100.0f; }
float panTo0to1 (float, float, float v) { return (v + 100.0f) * 0.005f; }

// The offset type has its own pair of functions with the pan formulas.
float offsetFrom0to1 (float, float, float p) { return 200.0f * p - 100.0f; }
float offsetTo0to1 (float, float, float v) { return (v + 100.0f) * 0.005f; }

// Values are stored as fractions and shown as percent: 0.456 shows "45%", and the parser turns
// "45" into 0.45.
juce::String percentText (float v, float, int) { return truncatedNumber (v * 100.0f) + "%"; }
float percentParse (const juce::String& t) { return t.getFloatValue() / 100.0f; }

juce::String levelText (float v)
{
    // The negated test also catches NaN. Linear 0 gives minus infinity in log10 and is caught by
    // the second test, so the floor text is "-100.0 dB". Linear 0.5 shows "-6.0 dB".
    if (!(v >= 0.0f))
        return "-100.0 dB";
    const float level = 20.0f * std::log10 (v);
    if (!(level > -100.0f))
        return "-100.0 dB";
    return juce::String (level, 1) + " dB";
}

juce::String gainText (float v, float, int)
{
    // Only an exact zero reads "-inf"; other tiny gains show the -100.0 dB floor.
    if (v == 0.0f)
        return "-inf";
    return levelText (v);
}

juce::String decibelsText (float v, float, int)
{
    if (v <= 0.0f)
        return "-100.0 dB";
    return levelText (v);
}

float gainParse (const juce::String& t)
{
    const float v = t.getFloatValue();
    // Text is read as decibels and returned as linear gain: "-6" gives about 0.501, and -100 or
    // less gives 0.
    return v > -100.0f ? std::pow (10.0f, 0.05f * v) : 0.0f;
}

juce::String frequencyText (float v, float, int)
{
    // Above 999 Hz the text switches to kHz with one decimal, so 1500 shows "1.5kHz". Below 20 Hz
    // it keeps two decimals, and below 0.1 Hz three. In between, hertz are truncated to whole
    // numbers, so 440.7 shows "440Hz".
    if (v > 999.0f)
        return juce::String (v / 1000.0f, 1) + "kHz";
    if (v < 0.1f)
        return juce::String (v, 3) + "Hz";
    if (v < 20.0f)
        return juce::String (v, 2) + "Hz";
    return truncatedNumber (v) + "Hz";
}

float frequencyParse (const juce::String& t)
{
    const float v = t.getFloatValue();
    // Any k anywhere, in either case, multiplies by 1000, so "1.5k" and "1.5 kHz" both give 1500.
    return t.containsIgnoreCase ("k") ? v * 1000.0f : v;
}

juce::String panText (float v, float, int)
{
    // Positive values are right and negative values left, shown without a sign: -30 shows "30L",
    // and -0.5 truncates to "0L".
    if (v > 0.0f)
        return truncatedNumber (v) + "R";
    if (v < 0.0f)
        return truncatedNumber (-v) + "L";
    return "Center";
}

float panParse (const juce::String& t)
{
    const float v = t.getFloatValue();
    // Any l, in either case, makes the number negative: "30L" gives -30.
    return t.containsIgnoreCase ("l") ? -v : v;
}

juce::String stereoWidthText (float v, float n, int len)
{
    // Only the exact values 0, 0.5 and 1 get words; everything else falls through to percent, so
    // 0.25 shows "25%".
    if (v == 0.0f)
        return "mono";
    if (v == 0.5f)
        return "off";
    if (v == 1.0f)
        return "wide";
    return percentText (v, n, len);
}

juce::String offsetText (float v, float, int)
{
    // A dead zone of plus or minus 0.001 shows "off"; 12.7 shows "+12" and -12.7 shows "-12".
    if (v > 0.001f)
        return "+" + truncatedNumber (v);
    if (v < -0.001f)
        return truncatedNumber (v);
    return "off";
}

float offsetParse (const juce::String& t)
{
    const float v = t.getFloatValue();
    // Non-zero parses are pushed 0.0001 further from zero: "5" gives 5.0001 and "-5" gives
    // -5.0001.
    if (v > 0.0f)
        return v + 0.0001f;
    if (v < 0.0f)
        return v - 0.0001f;
    return 0.0f;
}
} // namespace

KorvexParameterFloat::KorvexParameterFloat (const juce::ParameterID& nameAndVersion, int index, float defaultPosition,
                                            juce::NormalisableRange<float> newRange, TextFromValue textFunction,
                                            ValueFromText parseFunction, ParameterListener newListener, bool isMeta) :
    juce::RangedAudioParameter (juce::ParameterID (juce::String (index), nameAndVersion.getVersionHint()),
                                nameAndVersion.getParamID()),
    range (std::move (newRange)),
    textFromValue (std::move (textFunction)),
    valueFromText (std::move (parseFunction)),
    listener (std::move (newListener)),
    meta (isMeta),
    shortName (name.substring (0, maxNameLength))
{
    // Missing functions are filled in here; the default text uses a number of decimal places set
    // by the range interval.
    if (!textFromValue)
        textFromValue = makeDefaultTextFunction (range.interval);

    if (!valueFromText)
        valueFromText = [] (const juce::String& t) { return t.getFloatValue(); };

    initialiseDefault (defaultPosition);
}

// For a unit type it does not list, this constructor leaves the text and parse functions empty;
// getText and getValueForText handle that at call time.
KorvexParameterFloat::KorvexParameterFloat (const juce::ParameterID& nameAndVersion, int index, ParameterListener newListener,
                                            int unitType, bool isMeta, float defaultPosition,
                                            std::pair<float, float> startAndEnd) :
    juce::RangedAudioParameter (juce::ParameterID (juce::String (index), nameAndVersion.getVersionHint()),
                                nameAndVersion.getParamID()),
    range (makeRange (unitType, startAndEnd.first, startAndEnd.second)),
    textFromValue (makeTextFunction (unitType)),
    valueFromText (makeParseFunction (unitType)),
    listener (std::move (newListener)),
    meta (isMeta),
    shortName (name.substring (0, maxNameLength))
{
    initialiseDefault (defaultPosition);
}

void KorvexParameterFloat::initialiseDefault (float defaultPosition)
{
    const auto& r = getNormalisableRange();
    // A NaN or infinite position falls back to 0 and other positions are clamped, so 1.3 becomes
    // 1. The real value is then snapped to the interval.
    const float position = std::isfinite (defaultPosition) ? juce::jlimit (0.0f, 1.0f, defaultPosition) : 0.0f;
    const float real = r.snapToLegalValue (r.convertFrom0to1 (position));
    value.store (real);
    defaultValue.store (real);

    // The listener hears the default during construction, before any host call.
    if (listener)
        listener (shortName, r.convertTo0to1 (real));
}

float KorvexParameterFloat::getValue() const
{
    const auto& r = getNormalisableRange();
    // The stored value is snapped again on read, because the public field and setDefaultRealValue
    // can hold values that were never snapped.
    return r.convertTo0to1 (r.snapToLegalValue (value.load()));
}

void KorvexParameterFloat::setValue (float newValue)
{
    // A host or a damaged file may send NaN or infinity: nothing non-finite
    // may reach the value, the ramps or the signal chain.
    if (!std::isfinite (newValue))
        return;

    // The order is normalised ramp, stored real value, real ramp, then listener, so the listener
    // reads the value already stored.
    normalisedRamp.setTargetIfChanged (newValue);

    const auto& r = getNormalisableRange();
    // On a linear 0 to 10 range with interval 1, 0.46 gives 4.6, which snaps to 5, and getValue
    // then reports 0.5.
    const float real = r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
    value.store (real);
    valueRamp.setTargetIfChanged (real);

    if (listener)
        listener (shortName, getValue());
}

float KorvexParameterFloat::getDefaultValue() const
{
    const auto& r = getNormalisableRange();
    return r.convertTo0to1 (r.snapToLegalValue (defaultValue.load()));
}

// The base class derives the count from the range and its interval.
int KorvexParameterFloat::getNumSteps() const { return juce::RangedAudioParameter::getNumSteps(); }

juce::String KorvexParameterFloat::getText (float normalisedValue, int maximumStringLength) const
{
    const auto& r = getNormalisableRange();
    const float real = r.snapToLegalValue (r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));

    // An empty function, as the unit constructor leaves for unlisted types, gets a fresh
    // interval-based formatter on each call.
    if (!textFromValue)
        return makeDefaultTextFunction (r.interval) (real, normalisedValue, maximumStringLength);

    return textFromValue (real, normalisedValue, maximumStringLength);
}

float KorvexParameterFloat::getValueForText (const juce::String& text) const
{
    const auto& r = getNormalisableRange();
    // Parsed real values are snapped and then normalised: on a 20 to 20000 frequency range, "1k"
    // gives 1000, which is about 0.566.
    const float real = valueFromText ? valueFromText (text) : text.getFloatValue();
    return r.convertTo0to1 (r.snapToLegalValue (real));
}

bool KorvexParameterFloat::isMetaParameter() const { return meta; }

const juce::NormalisableRange<float>& KorvexParameterFloat::getNormalisableRange() const { return range; }

void KorvexParameterFloat::resetRamps (double rate, double seconds) noexcept
{
    valueRamp.reset (rate, seconds);
    normalisedRamp.reset (rate, seconds);
}

juce::NormalisableRange<float> KorvexParameterFloat::makeRange (int unitType, float start, float end)
{
    using Range = juce::NormalisableRange<float>;

    switch (unitType)
    {
        // Percent and stereo width always span 0 to 1, and pan and offset always span -100 to 100,
        // whatever start and end are passed. Gain uses start and end with its own curve, and
        // decibels and frequency are logarithmic, so both ends must be above zero.
        case UnitType::percent:
        case UnitType::stereoWidth:
            return Range (0.0f, 1.0f, linearFrom0to1, linearTo0to1);
        case UnitType::gain:
            return Range (start, end, gainFrom0to1, gainTo0to1);
        case UnitType::decibels:
        case UnitType::frequency:
            return Range (start, end, exponentialFrom0to1, exponentialTo0to1);
        case UnitType::pan:
            return Range (-100.0f, 100.0f, panFrom0to1, panTo0to1);
        case UnitType::offset:
            return Range (-100.0f, 100.0f, offsetFrom0to1, offsetTo0to1);
        // Any unlisted unit type gets a continuous linear range from start to end, with interval 0
        // and skew 1.
        default:
            return Range (start, end, 0.0f, 1.0f);
    }
}

KorvexParameterFloat::TextFromValue KorvexParameterFloat::makeTextFunction (int unitType)
{
    switch (unitType)
    {
        case UnitType::percent:
            return percentText;
        case UnitType::gain:
            return gainText;
        case UnitType::decibels:
            return decibelsText;
        case UnitType::frequency:
            return frequencyText;
        case UnitType::pan:
            return panText;
        case UnitType::stereoWidth:
            return stereoWidthText;
        case UnitType::offset:
            return offsetText;
        default:
            // Unlisted types get an empty function, and getText then formats by interval.
            return {};
    }
}

KorvexParameterFloat::ValueFromText KorvexParameterFloat::makeParseFunction (int unitType)
{
    switch (unitType)
    {
        case UnitType::percent:
        case UnitType::stereoWidth:
            return percentParse;
        case UnitType::gain:
        // Decibel texts are parsed like gain, which turns dB into the linear value that the range
        // stores.
        case UnitType::decibels:
            return gainParse;
        case UnitType::frequency:
            return frequencyParse;
        case UnitType::pan:
            return panParse;
        case UnitType::offset:
            return offsetParse;
        default:
            return {};
    }
}

KorvexParameterFloat::TextFromValue KorvexParameterFloat::makeDefaultTextFunction (float interval)
{
    // Decimal places follow the interval's resolution, as the framework's own float parameter does.
    int places = 7;

    if (interval > 0.0f)
    {
        // A whole-number interval shows no decimals; an interval of zero or below keeps seven.
        if (std::abs (interval - std::floor (interval)) == 0.0f)
        {
            places = 0;
        }
        else
        {
            // Otherwise the interval is scaled to seven decimal places and one place is dropped
            // per trailing zero. For example, 0.25 becomes 2500000, which has five trailing zeros,
            // leaving two places; 0.1 leaves one place.
            auto scaled = juce::roundToInt (static_cast<double> (interval) * 1.0e7);
            while (places > 0 && scaled % 10 == 0)
            {
                scaled /= 10;
                --places;
            }
        }
    }

    // A maximumStringLength of 0 or less means no limit.
    return [places] (float v, float, int maximumStringLength)
    {
        const juce::String text (v, places);
        return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
    };
}
} // namespace korvex
