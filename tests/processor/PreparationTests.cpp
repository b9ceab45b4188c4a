// Preparation: buffers, ramps, filters and the rule for reloading resources.

#include "ProcessorTestSupport.h"

using processor_tests::PreparedProcessor;

// A rate of 0 and a block of 0 fall back to 44100 Hz and 256 samples, and such a preparation loads
// no resources. The later preparation at real values is then the first load, and it fills both
// engines.
TEST (ProcessorPreparation, ZeroRateAndBlockUseDefaultsAndLoadNothing)
{
    PreparedProcessor p (0.0, 0);
    auto& q = p.processor;
    EXPECT_EQ (q.currentSampleRate, 44100.0);
    EXPECT_EQ (q.currentBlockSize, 256);
    EXPECT_EQ (q.getResourceLoadCount(), 0);
    EXPECT_FALSE (q.engines[0].isLoaded());
    EXPECT_EQ (q.dryBuffer.getNumSamples(), 256);

    q.prepareToPlay (48000.0, 512);
    EXPECT_EQ (q.getResourceLoadCount(), 1);
    EXPECT_TRUE (q.engines[0].isLoaded());
    EXPECT_TRUE (q.engines[1].isLoaded());
    for (auto& handle : q.handlePlayers)
        EXPECT_EQ (handle.getLength(), 46970); // decoded at the recording's own rate
}

// The load count rises only when the rate or the block size differs from the previous preparation.
// 48000/512 twice keeps the count at 1, a block of 1024 makes it 2, and a rate of 44100 makes it
// 3.
TEST (ProcessorPreparation, ReloadsOnlyWhenRateOrBlockSizeChange)
{
    PreparedProcessor p (48000.0, 512);
    auto& q = p.processor;
    EXPECT_EQ (q.getResourceLoadCount(), 1);
    q.prepareToPlay (48000.0, 512);
    EXPECT_EQ (q.getResourceLoadCount(), 1);
    q.prepareToPlay (48000.0, 1024);
    EXPECT_EQ (q.getResourceLoadCount(), 2);
    q.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (q.getResourceLoadCount(), 3);

    PreparedProcessor odd (22050.0, 542); // the values no host uses still load the first time
    EXPECT_EQ (odd.processor.getResourceLoadCount(), 1);
}

// At 96 kHz the delay is one second of samples. The feedback-time ramp takes 24000 steps (0.25 s),
// the drive and input ramps take 960 steps (10 ms), the wet fade-in lasts 20 ms and the mode
// fade-in 60 ms.
TEST (ProcessorPreparation, RampsAndBuffersFollowTheRate)
{
    PreparedProcessor p (96000.0, 333);
    auto& q = p.processor;
    EXPECT_EQ (q.delayLength, 96000);
    EXPECT_EQ (q.delayBuffer.getNumSamples(), 192100); // its constructed size is large enough
    EXPECT_EQ (q.feedbackTimeRamp.getNumSteps(), 24000);
    EXPECT_EQ (q.driveRamp.getNumSteps(), 960);
    EXPECT_EQ (q.inputParameter->valueRamp.getNumSteps(), 960);
    EXPECT_FLOAT_EQ (q.wetFadeIn.getStep(), 1.0f / (0.02f * 96000.0f));
    EXPECT_FLOAT_EQ (q.modeFadeIn.getStep(), 1.0f / (0.06f * 96000.0f));
    for (auto* buffer : {&q.stereoBuffer, &q.dryBuffer, &q.echoBuffer, &q.wetBuffer})
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), 333);
    }

    // At 384 kHz the delay line ends up 256 samples longer than delayLength: 384000 + 256 =
    // 384256.
    q.prepareToPlay (384000.0, 333);
    EXPECT_EQ (q.delayLength, 384000);
    EXPECT_EQ (q.delayBuffer.getNumSamples(), 384256);
}

TEST (ProcessorPreparation, BandwidthSetsTheBandFilters)
{
    struct Case
    {
        float bandwidth, highPass, lowPass, highQ, lowQ;
    };

    // The middle row is the geometric mean of the two ends in every column. For example, sqrt(950
    // * 100) = 308.2, sqrt(2000 * 12000) = 4899 and sqrt(0.29 * 0.06) = 0.1319.
    for (const auto c : {Case{0.0f, 950.0f, 2000.0f, 0.29f, 0.25f}, Case{0.5f, 308.2f, 4899.0f, 0.1319f, 0.1118f},
                         Case{1.0f, 100.0f, 12000.0f, 0.06f, 0.05f}})
    {
        PreparedProcessor p;
        auto& q = p.processor;
        p.set (q.bandwidthParameter, c.bandwidth);
        q.prepareToPlay (48000.0, 128); // preparation applies the filters at once
        // Cutoffs are allowed 0.1 % relative error; the resonances are checked with an absolute
        // 1e-3.
        EXPECT_NEAR (q.highPassFilter.getCutoffSmoother().getTargetValue(), c.highPass, c.highPass * 1.0e-3f) << c.bandwidth;
        EXPECT_NEAR (q.lowPassFilter.getCutoffSmoother().getTargetValue(), c.lowPass, c.lowPass * 1.0e-3f) << c.bandwidth;
        EXPECT_NEAR (q.highPassFilter.getResonanceSmoother().getTargetValue(), c.highQ, 1.0e-3f) << c.bandwidth;
        EXPECT_NEAR (q.lowPassFilter.getResonanceSmoother().getTargetValue(), c.lowQ, 1.0e-3f) << c.bandwidth;
        // No change is left pending once preparation has applied the bandwidth.
        EXPECT_FALSE (q.parametersChanged);
    }
}

// On a delay line that is already cleared, reset leaves it cleared and restarts the mode fade at
// state 2 with a fade-in gain of 0.
TEST (ProcessorPreparation, ResetWithAClearedLineTouchesOnlyTheChainState)
{
    PreparedProcessor p;
    auto& q = p.processor;
    ASSERT_TRUE (q.delayBuffer.hasBeenCleared());
    q.modeFadeState = 0;
    q.reset();
    EXPECT_TRUE (q.delayBuffer.hasBeenCleared());
    EXPECT_EQ (q.modeFadeState, 2);
    EXPECT_EQ (q.modeFadeIn.getValue(), 0.0f);
}

TEST (ProcessorPreparation, EchoReadPositionMatchesTheFeedbackTime)
{
    // A new processor's time ramp is still gliding from its constructed value
    // when the host prepares; the echo must still start at the parameter's time.
    for (const float time : {0.0f, 0.5f, 1.0f})
    {
        PreparedProcessor p (48000.0, 128);
        auto& q = p.processor;
        p.set (q.feedbackTimeParameter, time);
        q.prepareToPlay (48000.0, 128);

        // The lag is the write index minus the read position, wrapped into [0, delayLength) by
        // adding delayLength while it is negative.
        double lag = q.delayWriteIndex - q.delayReadPosition;
        while (lag < 0.0)
            lag += q.delayLength;
        // Time 0..1 maps to 1..100 ms. At 0.5 this gives (0.0495 + 0.001) * 48000 = 2424 samples.
        const double expected = (static_cast<double> (time) * 0.099 + 0.001) * 48000.0;
        EXPECT_NEAR (lag, expected, 0.5) << time;
    }
}
