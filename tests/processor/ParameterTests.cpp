/*
 * Tests the float, bool and choice parameter types on their own, without a processor. A Recorder
 * captures each call a parameter makes to its listener as a name and value, so the tests can check
 * when a parameter reports and which value it sends. makeFloat builds a float parameter from a
 * unit type, a real range and a normalised default position. textAt converts a real value to
 * normalised before asking for its text, so the text tables can be written in real units.
 */
#include "processor/KorvexParameterBool.h"
#include "processor/KorvexParameterChoice.h"
#include "processor/KorvexParameterFloat.h"

#include <gtest/gtest.h>

#include <vector>

using korvex::KorvexParameterBool;
using korvex::KorvexParameterFloat;
using korvex::UnitType;

namespace
{
struct Call
{
    juce::String name;
    float value;
};

// The listener captures this Recorder by pointer, so the Recorder must outlive any parameter given
// that listener.
struct Recorder
{
    std::vector<Call> calls;
    korvex::ParameterListener listener()
    {
        return [this] (const juce::String& n, float v) { calls.push_back ({n, v}); };
    }
};

// Index 7 becomes the ID, the listener is moved in, position is the normalised default, and the
// pair is the real start and end of the range.
std::unique_ptr<KorvexParameterFloat> makeFloat (int unit, float start, float end, float position = 0.5f,
                                                 korvex::ParameterListener listener = {})
{
    return std::make_unique<KorvexParameterFloat> (juce::ParameterID ("Test Parameter", 1), 7, std::move (listener), unit, false,
                                                   position, std::make_pair (start, end));
}

// Text of a parameter at a real value.
juce::String textAt (const KorvexParameterFloat& p, float real)
{
    return p.getText (p.getNormalisableRange().convertTo0to1 (real), 100);
}
} // namespace

// The ID is the index as text and the name is the string given to juce::ParameterID. getName cuts
// the name to the requested length, so 4 gives "Test".
TEST (KorvexParameterFloat, IdIsTheIndexAndNameIsTheGivenIdentifier)
{
    Recorder recorder;
    auto p = makeFloat (UnitType::percent, 0.0f, 1.0f, 0.5f, recorder.listener());
    EXPECT_EQ (p->getParameterID(), "7");
    EXPECT_EQ (p->getName (50), "Test Parameter");
    EXPECT_EQ (p->getName (4), "Test");
    EXPECT_EQ (p->getVersionHint(), 1);
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isMetaParameter());
    EXPECT_TRUE (p->getLabel().isEmpty());

    // A new float parameter reports its default once.
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_EQ (recorder.calls[0].name, "Test Parameter");
    EXPECT_FLOAT_EQ (recorder.calls[0].value, 0.5f);
}

// Six copies of ten letters make a 60-character name, which reaches the listener cut to 50.
TEST (KorvexParameterFloat, LongNamesAreCutTo50ForTheListener)
{
    Recorder recorder;
    const juce::String longName = juce::String::repeatedString ("abcdefghij", 6);
    KorvexParameterFloat p (juce::ParameterID (longName, 1), 0, recorder.listener(), UnitType::percent, false, 0.0f,
                            {0.0f, 1.0f});
    ASSERT_FALSE (recorder.calls.empty());
    EXPECT_EQ (recorder.calls[0].name.length(), 50);
}

// Gain texts are decibels: 4 shows 12.0 dB because 20·log10 (4) ≈ 12.04, 0.00001 shows -100.0 dB,
// and 0 shows -inf. Some units cut rather than round, so 0.999 shows 99%, 440.7 shows 440Hz and
// -30.7 shows 30L. Frequency uses kHz from 1000 and more decimals for small values. Stereo width
// names 0, 0.5 and 1, and offset shows tiny values as off.
TEST (KorvexParameterFloat, UnitTexts)
{
    struct Case
    {
        int unit;
        float start, end;
        float real;
        const char* text;
    };

    const Case cases[] = {
        {UnitType::percent, 0, 1, 0.999f, "99%"},
        {UnitType::percent, 0, 1, 0.5f, "50%"},
        {UnitType::gain, 0, 4, 1.0f, "0.0 dB"},
        {UnitType::gain, 0, 4, 0.0f, "-inf"},
        {UnitType::gain, 0, 4, 4.0f, "12.0 dB"},
        {UnitType::gain, 0, 4, 0.00001f, "-100.0 dB"},
        {UnitType::decibels, 0.001f, 4, 1.0f, "0.0 dB"},
        {UnitType::frequency, 20, 20000, 1500.0f, "1.5kHz"},
        {UnitType::frequency, 20, 20000, 440.7f, "440Hz"},
        {UnitType::frequency, 0.01f, 20000, 0.05f, "0.050Hz"},
        {UnitType::frequency, 0.01f, 20000, 5.0f, "5.00Hz"},
        {UnitType::pan, 0, 0, 0.0f, "Center"},
        {UnitType::pan, 0, 0, -30.7f, "30L"},
        {UnitType::pan, 0, 0, 30.7f, "30R"},
        {UnitType::stereoWidth, 0, 1, 0.5f, "off"},
        {UnitType::stereoWidth, 0, 1, 0.0f, "mono"},
        {UnitType::stereoWidth, 0, 1, 1.0f, "wide"},
        {UnitType::stereoWidth, 0, 1, 0.25f, "25%"},
        {UnitType::offset, 0, 0, 0.0005f, "off"},
        {UnitType::offset, 0, 0, 5.5f, "+5"},
        {UnitType::offset, 0, 0, -5.5f, "-5"},
    };

    for (const auto& c : cases)
    {
        auto p = makeFloat (c.unit, c.start, c.end);
        EXPECT_EQ (textAt (*p, c.real), c.text) << "unit " << c.unit << " value " << c.real;
    }
}

// Gain text is read as decibels, so 0 gives 1 and -120 gives 0. Frequency accepts k or K for
// thousands, and pan reads an L as the negative side. Offset results land 0.0001 further from
// zero, so "5" gives 5.0001.
TEST (KorvexParameterFloat, UnitParsing)
{
    struct Case
    {
        int unit;
        float start, end;
        const char* text;
        float real;
    };

    const Case cases[] = {
        {UnitType::percent, 0, 1, "50", 0.5f},
        {UnitType::gain, 0, 4, "0", 1.0f},
        {UnitType::gain, 0, 4, "-120", 0.0f},
        {UnitType::frequency, 20, 20000, "2k", 2000.0f},
        {UnitType::frequency, 20, 20000, "2K", 2000.0f},
        {UnitType::frequency, 20, 20000, "300", 300.0f},
        {UnitType::pan, 0, 0, "20 L", -20.0f},
        {UnitType::pan, 0, 0, "20", 20.0f},
        {UnitType::offset, 0, 0, "5", 5.0001f},
        {UnitType::offset, 0, 0, "-5", -5.0001f},
    };

    for (const auto& c : cases)
    {
        auto p = makeFloat (c.unit, c.start, c.end);
        EXPECT_NEAR (p->valueFromText (c.text), c.real, 1.0e-4f) << "unit " << c.unit << " text " << c.text;
    }
}

// Over 0 to 4 with unity at 0.5, the lower half is (2p)², so 0.25 gives 0.25. The upper half runs
// linearly from 1 at 0.5 to 4 at 1, so 0.75 gives 2.5. Converting back must return each starting
// position.
TEST (KorvexParameterFloat, GainRangeHasUnityAtTheCentre)
{
    auto p = makeFloat (UnitType::gain, 0.0f, 4.0f);
    const auto& r = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (p->get(), 1.0f);
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.25f), 0.25f); // square law below the centre
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.75f), 2.5f);  // linear above
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (1.0f), 4.0f);
    for (float p01 : {0.0f, 0.1f, 0.5f, 0.6f, 1.0f})
        EXPECT_NEAR (r.convertTo0to1 (r.convertFrom0to1 (p01)), p01, 1.0e-6f);

    // Ranges from 1 up are exponential.
    auto above = makeFloat (UnitType::gain, 1.0f, 100.0f);
    // On an exponential range from 1 to 100 the midpoint is the geometric mean, √100 = 10.
    EXPECT_NEAR (above->getNormalisableRange().convertFrom0to1 (0.5f), 10.0f, 1.0e-4f);
}

// 1.7 lies outside the normalised range. The stored value clamps to the real end, 4, and the
// listener gets the clamped normalised 1, while normalisedRamp keeps the value as sent.
TEST (KorvexParameterFloat, SetValueClampsAndReportsTheStoredValue)
{
    Recorder recorder;
    auto p = makeFloat (UnitType::gain, 0.0f, 4.0f, 0.5f, recorder.listener());
    recorder.calls.clear();

    p->setValue (1.7f);
    EXPECT_FLOAT_EQ (p->get(), 4.0f);
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.calls[0].value, 1.0f);
    EXPECT_FLOAT_EQ (p->normalisedRamp.getTargetValue(), 1.7f); // the host's value, unclamped
    EXPECT_FLOAT_EQ (p->valueRamp.getTargetValue(), 4.0f);
}

// NaN and both infinities leave the value at its default of 0.3 and make no listener call.
TEST (KorvexParameterFloat, NonFiniteValuesAreRefused)
{
    Recorder recorder;
    auto p = makeFloat (UnitType::percent, 0.0f, 1.0f, 0.3f, recorder.listener());
    recorder.calls.clear();

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        p->setValue (bad);

    EXPECT_FLOAT_EQ (p->getValue(), 0.3f);
    EXPECT_TRUE (recorder.calls.empty());
}

// At 48000 Hz the ramp runs 480 steps, which is 10 ms. Sending the same value again after 10 steps
// must leave the countdown where it was.
TEST (KorvexParameterFloat, SameValueTwiceRestartsNoRamp)
{
    auto p = makeFloat (UnitType::percent, 0.0f, 1.0f);
    p->resetRamps (48000.0);
    p->setValue (0.8f);
    for (int i = 0; i < 10; ++i)
        p->valueRamp.getNextValue();
    const int countdown = p->valueRamp.getCountdown();
    p->setValue (0.8f);
    EXPECT_EQ (p->valueRamp.getCountdown(), countdown);
    EXPECT_EQ (p->valueRamp.getNumSteps(), 480);
}

// With empty text functions, an interval of 0.25 over 0 to 10 gives 41 steps and two decimals. An
// interval of 1 gives whole numbers, and no interval gives the host's default step count. The
// final true marks the parameter as meta.
TEST (KorvexParameterFloat, FullConstructorWithDefaultTexts)
{
    KorvexParameterFloat stepped (juce::ParameterID ("Steps", 1), 3, 0.5f, juce::NormalisableRange<float> (0.0f, 10.0f, 0.25f),
                                  {}, {}, {}, true);
    EXPECT_TRUE (stepped.isMetaParameter());
    EXPECT_EQ (stepped.getText (0.5f, 0), "5.00");
    EXPECT_EQ (stepped.getNumSteps(), 41);
    EXPECT_FLOAT_EQ (stepped.getValueForText ("7.5"), 0.75f);

    KorvexParameterFloat whole (juce::ParameterID ("Whole", 1), 4, 0.0f, juce::NormalisableRange<float> (0.0f, 10.0f, 1.0f), {},
                                {}, {}, false);
    EXPECT_EQ (whole.getText (0.3f, 0), "3");

    KorvexParameterFloat continuous (juce::ParameterID ("Free", 1), 5, 0.0f, juce::NormalisableRange<float> (0.0f, 1.0f), {}, {},
                                     {}, false);
    EXPECT_EQ (continuous.getText (0.5f, 3), "0.5");
    EXPECT_EQ (continuous.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
}

//==============================================================================
TEST (KorvexParameterBool, StoresTheValueAsSetAndReportsIt)
{
    // Unlike the float type, a bool parameter makes no call when built. It keeps the exact value
    // set, 0.7, rather than snapping it to 0 or 1, and its text switches at 0.5.
    Recorder recorder;
    KorvexParameterBool p (juce::ParameterID ("Switch", 1), 5, false, recorder.listener(), {"off", "on"});
    EXPECT_TRUE (recorder.calls.empty()); // no call at construction
    EXPECT_EQ (p.getParameterID(), "5");
    EXPECT_TRUE (p.isBoolean());
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_EQ (p.getNumSteps(), 2);

    p.setValue (0.7f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.7f);
    EXPECT_EQ (p.getText (p.getValue(), 10), "on");
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.calls[0].value, 0.7f);
    EXPECT_EQ (p.getText (0.49f, 10), "off");
    EXPECT_EQ (p.getText (0.5f, 10), "on");
}

// Words for true are matched in any case, and a number such as 2 counts as true. Unknown words
// such as "abc" give 0.
TEST (KorvexParameterBool, Parsing)
{
    KorvexParameterBool mode (juce::ParameterID ("Mode", 1), 0, false, {}, {"Mode I", "Mode II"});
    KorvexParameterBool plain (juce::ParameterID ("Plain", 1), 1, true, {}, {"off", "on"});
    EXPECT_FLOAT_EQ (plain.getDefaultValue(), 1.0f);

    struct Case
    {
        const char* text;
        float value;
    };

    for (const auto c : {Case{"Enabled", 1}, Case{"YES", 1}, Case{"2", 1}, Case{"on", 1}, Case{"Disabled", 0}, Case{"abc", 0},
                         Case{"off", 0}, Case{"0", 0}})
        EXPECT_FLOAT_EQ (plain.getValueForText (c.text), c.value) << c.text;

    // Labels with capitals never match a lower-cased text.
    EXPECT_FLOAT_EQ (mode.getValueForText ("Mode II"), 0.0f);
    EXPECT_EQ (mode.getText (1.0f, 10), "Mode II");
    EXPECT_EQ (mode.getText (0.0f, 10), "Mode I");
}

TEST (KorvexParameterBool, NonFiniteValuesAreRefused)
{
    // NaN leaves the default value of 1 in place.
    KorvexParameterBool p (juce::ParameterID ("Switch", 1), 5, true, {}, {"off", "on"});
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
}

// Three choices map to indices 0 to 2 over normalised 0 to 1. Index 1 is the default at 0.5, and
// 0.9 rounds to index 2 and reports a normalised 1.
TEST (KorvexParameterChoice, PicksFromItsTexts)
{
    Recorder recorder;
    korvex::KorvexParameterChoice p (juce::ParameterID ("Shape", 1), 2, {"sine", "square", "saw"}, 1, recorder.listener());
    EXPECT_EQ (p.getParameterID(), "2");
    EXPECT_EQ (p.getIndex(), 1);
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.5f);
    EXPECT_EQ (p.getText (1.0f, 0), "saw");
    EXPECT_FLOAT_EQ (p.getValueForText ("sine"), 0.0f);
    p.setValue (0.9f);
    EXPECT_EQ (p.getIndex(), 2);
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.calls[0].value, 1.0f);
    EXPECT_FLOAT_EQ (p.getNormalisableRange().end, 2.0f);
}
