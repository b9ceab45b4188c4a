/*
 * Checks the full processor's parameter set, built by a fixture whose data home points at a
 * temporary folder. The tests cover fourteen parameters in a fixed order whose IDs are their
 * indices, each default with the text it shows, the feedback time text conversions, and the
 * threshold at which bypass switches.
 */
#include "processor/QuorvelinAudioProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Members are built in declaration order, so the folder exists before the data home points at it,
// and both exist before the processor is constructed. They are destroyed in reverse order, so the
// processor goes first.
struct Fixture : public ::testing::Test
{
    testing_support::TemporaryFolder temp;
    testing_support::ScopedDataHome home{temp.get().getFullPathName()};
    QuorvelinAudioProcessor processor;
};
} // namespace

TEST_F (Fixture, FourteenParametersInOrderWithIndexIds)
{
    // The ID is the index as text, so reordering this list would change every ID.
    const char* names[] = {"Mode",  "Bandwidth", "Drive", "Feedback Time", "Feedback Amount", "Noise Trigger",  "Noise Level",
                           "Input", "Output",    "Mix",   "Bypass",        "Noise Source",    "Noise Envelope", "Limiter"};
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (i));
        EXPECT_EQ (p->getName (50), names[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }

    // These named members must point at the same objects as the matching list entries.
    EXPECT_EQ (processor.modeParameter, parameters[0]);
    EXPECT_EQ (processor.limiterParameter, parameters[13]);
    EXPECT_EQ (processor.bypassParameter, parameters[10]);
    EXPECT_EQ (processor.noiseSourceParameter, parameters[11]);
}

TEST_F (Fixture, DefaultsAndTheirTexts)
{
    struct Case
    {
        int index;
        float normalised;
        const char* text;
    };

    // Each case gives a normalised default and the text it shows. The gains at 0.5 read 0.0 dB
    // because the centre of their range is unity.
    const Case cases[] = {{0, 0.0f, "Mode I"}, {1, 0.5f, "50%"},  {2, 0.5f, "50%"},    {3, 0.5f, "50ms"},   {4, 0.5f, "50%"},
                          {5, 0.0f, "off"},    {6, 0.5f, "50%"},  {7, 0.5f, "0.0 dB"}, {8, 0.5f, "0.0 dB"}, {9, 0.5f, "50%"},
                          {10, 0.0f, "off"},   {11, 0.5f, "50%"}, {12, 0.0f, "off"},   {13, 0.0f, "off"}};

    for (const auto& c : cases)
    {
        auto* p = processor.getParameters()[c.index];
        EXPECT_FLOAT_EQ (p->getDefaultValue(), c.normalised) << c.index;
        EXPECT_FLOAT_EQ (p->getValue(), c.normalised) << c.index;
        EXPECT_EQ (p->getCurrentValueAsText(), c.text) << c.index;
    }

    EXPECT_FLOAT_EQ (processor.inputParameter->get(), 1.0f); // unity gain at the centre
}

// The stored value is milliseconds divided by 100. Text rounds to whole milliseconds and stops at
// 100ms, so 0.123 shows 12ms and 1.5 shows 100ms. Parsing clamps to [0.001, 1], so "250" gives 1
// and "0" gives 0.001.
TEST (FeedbackTimeTexts, ShowAndParseMilliseconds)
{
    struct Shown
    {
        float value;
        const char* text;
    };

    for (const auto c :
         {Shown{0.0005f, "0ms"}, Shown{0.5f, "50ms"}, Shown{1.0f, "100ms"}, Shown{1.5f, "100ms"}, Shown{0.123f, "12ms"}})
        EXPECT_EQ (QuorvelinAudioProcessor::feedbackTimeToText (c.value), c.text) << c.value;

    EXPECT_FLOAT_EQ (QuorvelinAudioProcessor::feedbackTimeFromText ("250"), 1.0f);
    EXPECT_FLOAT_EQ (QuorvelinAudioProcessor::feedbackTimeFromText ("0"), 0.001f);
    EXPECT_FLOAT_EQ (QuorvelinAudioProcessor::feedbackTimeFromText ("25ms"), 0.25f);
}

// Set through the host path, exactly 0.5 turns bypass on and asks for a reset, and 0.49 turns it
// off.
TEST_F (Fixture, BoolThresholdOfBypassIsOneHalf)
{
    processor.bypassParameter->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (processor.bypassActive);
    EXPECT_TRUE (processor.pendingReset);
    processor.bypassParameter->setValueNotifyingHost (0.49f);
    EXPECT_FALSE (processor.bypassActive);
}
