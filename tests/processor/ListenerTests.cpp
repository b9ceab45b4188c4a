// Parameter changes become the chain's targets and flags.

#include "ProcessorTestSupport.h"

using processor_tests::PreparedProcessor;

// Each case sets a normalised value and reads a ramp's target. Drive gives 5, 17.5 and 55 at 0,
// 0.5 and 1, which fits 5 + 50·v² (0.5 gives 5 + 12.5), so the curve is not linear. Feedback time
// is linear from 0.001 to 0.1 s, so 0.5 gives 0.0505. Feedback amount and noise level give 0.25 at
// 0.5, and at 0.5 the howl ramp aims at 0.2.
TEST (ProcessorListener, DriveAndFeedbackTargets)
{
    PreparedProcessor p;
    auto& q = p.processor;

    struct Case
    {
        juce::AudioProcessorParameter* parameter;
        float value;
        LinearRamp* ramp;
        float target;
    };

    const Case cases[] = {
        {q.driveParameter, 0.0f, &q.driveRamp, 5.0f},
        {q.driveParameter, 1.0f, &q.driveRamp, 55.0f},
        {q.driveParameter, 0.5f, &q.driveRamp, 17.5f},
        {q.feedbackTimeParameter, 0.0f, &q.feedbackTimeRamp, 0.001f},
        {q.feedbackTimeParameter, 1.0f, &q.feedbackTimeRamp, 0.1f},
        {q.feedbackTimeParameter, 0.5f, &q.feedbackTimeRamp, 0.0505f},
        {q.feedbackAmountParameter, 1.0f, &q.feedbackAmountRamp, 1.0f},
        {q.feedbackAmountParameter, 0.5f, &q.feedbackAmountRamp, 0.25f},
        {q.feedbackAmountParameter, 0.5f, &q.howlRamp, 0.2f},
        {q.noiseLevelParameter, 0.5f, &q.noiseLevelRamp, 0.25f},
        {q.noiseLevelParameter, 0.5f, &q.noisePlayer.getGainRamp(), 0.25f},
    };

    // One parameter can drive several ramps, so a setting is listed once for each ramp it feeds.
    // The streamed name and value identify a failing case.
    for (const auto& c : cases)
    {
        p.set (c.parameter, c.value);
        EXPECT_NEAR (c.ramp->getTargetValue(), c.target, 1.0e-6f) << c.parameter->getName (50) << " = " << c.value;
    }
}

TEST (ProcessorListener, HowlToneLevelsStartAboveTwoThirds)
{
    PreparedProcessor p;
    auto& q = p.processor;
    // Reads the target level of each of the three tones after a setting.
    auto levels = [&q]
    {
        return std::array<float, 3>{q.howlTones[0].getLevelRamp().getTargetValue(),
                                    q.howlTones[1].getLevelRamp().getTargetValue(),
                                    q.howlTones[2].getLevelRamp().getTargetValue()};
    };

    p.set (q.feedbackAmountParameter, 0.65f);
    EXPECT_EQ (levels(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

    p.set (q.feedbackAmountParameter, 0.66f);
    EXPECT_GT (levels()[0], 0.0f);
    EXPECT_LT (levels()[0], 0.01f);

    p.set (q.feedbackAmountParameter, 1.0f);
    EXPECT_NEAR (levels()[0], 0.0610f, 1.0e-4f);
    EXPECT_NEAR (levels()[1], 0.0244f, 1.0e-4f);
    EXPECT_NEAR (levels()[2], 0.00488f, 1.0e-5f);
}

// Below 0.5 the noise mix equals the value and the handle mix stays at 1. From 0.5 up the noise
// mix is 1 and the handle mix is 1 − v, so 0.5 gives 1 and 0.5, and 1 gives 1 and 0.
TEST (ProcessorListener, NoiseSourceSharesBetweenNoiseAndHandle)
{
    PreparedProcessor p;
    auto& q = p.processor;

    struct Case
    {
        float value, noise, handle;
    };

    for (const auto c : {Case{0.4f, 0.4f, 1.0f}, Case{0.5f, 1.0f, 0.5f}, Case{1.0f, 1.0f, 0.0f}, Case{0.0f, 0.0f, 1.0f}})
    {
        p.set (q.noiseSourceParameter, c.value);
        EXPECT_FLOAT_EQ (q.noiseMixRamp.getTargetValue(), c.noise) << c.value;
        EXPECT_FLOAT_EQ (q.handleMixRamp.getTargetValue(), c.handle) << c.value;
    }
}

TEST (ProcessorListener, SwitchThresholds)
{
    PreparedProcessor p;
    auto& q = p.processor;

    p.set (q.bypassParameter, 0.5f); // switches at 0.5 and above
    EXPECT_TRUE (q.bypassActive);
    p.set (q.noiseTriggerParameter, 0.5f); // these only above 0.5
    EXPECT_FALSE (q.noiseTriggerOn);
    p.set (q.noiseEnvelopeParameter, 0.5f);
    EXPECT_FALSE (q.noiseEnvelopeOn);
    p.set (q.noiseEnvelopeParameter, 0.51f);
    EXPECT_TRUE (q.noiseEnvelopeOn);

    // Bypass on again while bypassed: no ramp restarts, but a reset is asked for.
    q.pendingReset = false;
    // The ramp value is kept so the check below can show that sending bypass again leaves it
    // untouched.
    const float wetOut = q.wetFadeOut.getValue();
    p.set (q.bypassParameter, 1.0f);
    EXPECT_EQ (q.wetFadeOut.getValue(), wetOut);
    EXPECT_TRUE (q.pendingReset);
}

// Even setting a parameter to its own current value must raise parametersChanged, so the flag is
// cleared before each parameter in the list is set.
TEST (ProcessorListener, EveryChangeRaisesTheChangedFlag)
{
    PreparedProcessor p;
    for (auto* parameter : p.processor.getParameters())
    {
        p.processor.parametersChanged = false;
        parameter->setValue (parameter->getValue());
        EXPECT_TRUE (p.processor.parametersChanged) << parameter->getName (50);
    }
}

// Fourteen presses over 13 sounds. Each switch-on starts the sound at handleIndex, each switch-off
// leaves handleRandomOffset in [0, 0.01), and the index moves on by one modulo 13 between presses,
// so the fourteenth press replays the first sound.
TEST (ProcessorListener, HandleSoundsRotateOnEverySwitchOff)
{
    PreparedProcessor p;
    auto& q = p.processor;
    std::vector<int> played;

    for (int i = 0; i < 14; ++i)
    {
        p.set (q.noiseTriggerParameter, 1.0f);
        EXPECT_TRUE (q.handlePlaying);
        played.push_back (q.handleIndex);
        // Right after the trigger, the player at the current index must still have samples left.
        EXPECT_FALSE (q.handlePlayers[static_cast<size_t> (q.handleIndex.load())].isFinished());
        p.set (q.noiseTriggerParameter, 0.0f);
        EXPECT_FALSE (q.handlePlaying); // switching off cuts the sound at once
        EXPECT_GE (q.handleRandomOffset, 0.0);
        EXPECT_LT (q.handleRandomOffset, 0.01);
    }

    // Each index follows the previous one by one and wraps at 13, so 12 is followed by 0.
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ (played[i], (played[i - 1] + 1) % 13) << i;
    EXPECT_EQ (played[13], played[0]); // 13 sounds, then round again
}
