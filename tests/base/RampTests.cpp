/*
 * Tests LinearRamp and GainRamp. For LinearRamp they cover the default 441-step glide, exact
 * landing on the target, retiming on reset, nonsense sample rates, equivalence of block stepping
 * and single steps, and retargets from another thread. For GainRamp they cover falling and rising
 * fades shared across channels, zero-length calls, the step derived from a length, and a restart
 * that races with a block.
 */
#include "base/GainRamp.h"
#include "base/LinearRamp.h"

#include <gtest/gtest.h>

#include <thread>

TEST (LinearRamp, NewRampYieldsItsInitialTargetUntilRetargeted)
{
    LinearRamp ramp;
    // 441 steps is 0.01 s at 44100 Hz; a new ramp rests at 0.01.
    EXPECT_EQ (ramp.getNumSteps(), 441);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.01f);
}

TEST (LinearRamp, GlideEndsExactlyOnTargetAndStaysThere)
{
    LinearRamp ramp;
    ramp.setTarget (1.0f);

    // The glide starts from the ramp's resting 0.01, and all 440 steps before the last one must
    // rise strictly while staying below 1.
    float previous = 0.01f;
    for (int i = 1; i < 441; ++i)
    {
        const float v = ramp.getNextValue();
        EXPECT_GT (v, previous) << "step " << i;
        EXPECT_LT (v, 1.0f) << "step " << i;
        previous = v;
    }

    EXPECT_EQ (ramp.getNextValue(), 1.0f); // the 441st step assigns the target
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_FALSE (ramp.isSmoothing());
}

TEST (LinearRamp, FewerThanOneStepJumps)
{
    LinearRamp ramp;
    // 50 Hz × 0.01 s gives 0.5 steps, which truncates to 0, so setTarget jumps at once.
    ramp.reset (50.0, 0.01); // half a sample: no glide at all
    EXPECT_EQ (ramp.getNumSteps(), 0);
    ramp.setTarget (0.7f);
    EXPECT_EQ (ramp.getCurrentValue(), 0.7f);
    EXPECT_EQ (ramp.getNextValue(), 0.7f);
}

TEST (LinearRamp, ResetRetimesAndEndsAGlide)
{
    struct Case
    {
        double rate;
        int steps;
    };

    // 22050 × 0.01 = 220.5, which gives 220, so the step count is rounded down.
    for (const auto c : {Case{44100.0, 441}, Case{48000.0, 480}, Case{22050.0, 220}, Case{96000.0, 960}})
    {
        LinearRamp ramp;
        ramp.setTarget (0.5f);
        // One step into the glide; the reset then moves the ramp straight onto 0.5.
        ramp.getNextValue();
        ramp.reset (c.rate, 0.01);
        EXPECT_EQ (ramp.getNumSteps(), c.steps) << c.rate;
        EXPECT_EQ (ramp.getCurrentValue(), 0.5f);
        EXPECT_EQ (ramp.getNextValue(), 0.5f);
    }
}

TEST (LinearRamp, ResetWithNonsenseRateDoesNotMisbehave)
{
    // Zero, negative, NaN and huge rates; the test only requires a finite output.
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 1.0e300})
    {
        LinearRamp ramp;
        ramp.reset (rate, 0.01);
        ramp.setTarget (0.25f);
        EXPECT_TRUE (std::isfinite (ramp.getNextValue())) << rate;
    }
}

TEST (LinearRamp, SetTargetIfChangedDoesNotRestartARunningGlide)
{
    LinearRamp ramp;
    ramp.setTarget (1.0f);
    for (int i = 0; i < 100; ++i)
        ramp.getNextValue();

    const int countdown = ramp.getCountdown();
    ramp.setTargetIfChanged (1.0f);
    // An unchanged target must leave the countdown where 100 steps put it.
    EXPECT_EQ (ramp.getCountdown(), countdown);
}

TEST (LinearRamp, JumpToTargetEndsTheGlide)
{
    LinearRamp ramp;
    ramp.setTarget (0.9f);
    ramp.getNextValue();
    ramp.jumpToTarget();
    EXPECT_EQ (ramp.getNextValue(), 0.9f);
}

// A listener thread retargets while the audio thread steps: no data race (run
// under ThreadSanitizer), and the ramp ends on the last target.
TEST (LinearRamp, ConcurrentRetargetingEndsOnTheLastTarget)
{
    LinearRamp ramp;
    std::atomic<bool> done{false};

    std::thread writer (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                ramp.setTargetIfChanged (static_cast<float> (i % 100) / 100.0f);
            ramp.setTarget (0.42f);
            done = true;
        });

    while (!done)
        ramp.getNextValue();

    writer.join();

    // 500 steps is more than the 441 any glide takes, so the last target has been reached.
    for (int i = 0; i < 500; ++i)
        ramp.getNextValue();

    EXPECT_EQ (ramp.getNextValue(), 0.42f);
}

TEST (LinearRamp, BlockStepsGiveTheSameValuesAsSingleSteps)
{
    // A glide of 441 steps, retargeted twice, taken in blocks of several sizes
    // (one ending exactly on the target, others ending inside a block), against
    // the same glides taken one getNextValue at a time.
    for (const int block : {1, 7, 64, 441, 1000})
    {
        LinearRamp single, blockWise;
        for (auto* r : {&single, &blockWise})
            r->setTarget (0.8f);

        // 1001 is 7 × 143, so the retarget to 0.1 lands only for blocks of 1 and 7. The -0.3
        // retarget fires on the first block that starts at or after sample 1500, for example at
        // sample 1536 for blocks of 64.
        for (int sample = 0; sample < 2000; sample += block)
        {
            if (sample == 1001)
                for (auto* r : {&single, &blockWise})
                    r->setTarget (0.1f);
            if (sample >= 1500 && sample < 1500 + block)
                for (auto* r : {&single, &blockWise})
                    r->setTargetIfChanged (-0.3f);

            // The block object steps a local copy, and endBlock writes the result back into the
            // ramp.
            auto steps = blockWise.beginBlock();
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (steps.next(), single.getNextValue()) << "block " << block << ", sample " << sample + i;
            blockWise.endBlock (steps);

            // After each block, the two ramps must agree on both the value and the remaining
            // countdown.
            EXPECT_EQ (blockWise.getCurrentValue(), single.getCurrentValue());
            EXPECT_EQ (blockWise.getCountdown(), single.getCountdown());
        }
    }
}

TEST (LinearRamp, RetargetDuringABlockLandsByTheNextBlock)
{
    struct Case
    {
        const char* name;
        bool movingAtStart;
    };

    for (const auto c : {Case{"at rest", false}, Case{"gliding", true}})
    {
        SCOPED_TRACE (c.name);
        LinearRamp ramp;
        // 48000 × 0.01 gives 480 steps.
        ramp.reset (48000.0, 0.01); // 480 steps
        ramp.setTarget (0.5f);
        ramp.jumpToTarget();
        // In the "gliding" case a glide towards 1.0 is under way when the block begins.
        if (c.movingAtStart)
            ramp.setTarget (1.0f);

        // Another thread retargets while the audio thread is inside a block.
        auto steps = ramp.beginBlock();
        for (int i = 0; i < 64; ++i)
            steps.next();
        const float valueWhenRetargeted = ramp.getCurrentValue();
        ramp.setTarget (0.25f);
        for (int i = 0; i < 64; ++i)
            steps.next();
        ramp.endBlock (steps);

        // The retarget is kept whole: a full glide from where the ramp stood when it was made.
        EXPECT_EQ (ramp.getTargetValue(), 0.25f);
        // The countdown is the retarget's full 480, not one reduced by the 64 steps taken after it
        // inside the block.
        EXPECT_EQ (ramp.getCountdown(), 480);
        EXPECT_EQ (ramp.getCurrentValue(), valueWhenRetargeted);

        auto next = ramp.beginBlock();
        float last = 0.0f;
        // Exactly 480 steps must land on 0.25 and end the glide.
        for (int i = 0; i < 480; ++i)
            last = next.next();
        ramp.endBlock (next);
        EXPECT_EQ (last, 0.25f);
        EXPECT_EQ (ramp.getCurrentValue(), 0.25f);
        EXPECT_FALSE (ramp.isSmoothing());
    }
}

//==============================================================================
namespace
{
juce::AudioBuffer<float> ones (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}
} // namespace

TEST (GainRamp, FallingRampReachesItsFloorAndStaysThere)
{
    // With a step of 1/882, the gain at sample 441 is 1 − 441/882 = 0.5, and it reaches 0 at
    // sample 882. The test checks from sample 884 onward.
    GainRamp ramp (1.0f / 882.0f, 1.0f, 0.0f, true);
    auto buffer = ones (2, 1000);
    ramp.apply (buffer, 1000);

    // The first sample gets the starting gain of 1, before any step is taken.
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 1.0f);
    EXPECT_NEAR (buffer.getSample (0, 441), 0.5f, 0.002f);
    EXPECT_EQ (buffer.getSample (0, 441), buffer.getSample (1, 441)); // channels share the gain
    for (int i = 884; i < 1000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    EXPECT_TRUE (ramp.isFinished());
}

TEST (GainRamp, RisingRampStartsAtItsFloorAndPassesOnceAtOne)
{
    GainRamp ramp (1.0f / 100.0f, 1.0f, 0.0f, false);
    // restart puts a rising ramp at its floor, 0.
    ramp.restart();
    EXPECT_FALSE (ramp.isFinished());

    auto buffer = ones (1, 300);
    ramp.apply (buffer, 300);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    // A step of 1/100 gives 50 × 0.01 = 0.5 at sample 50 and reaches 1 at sample 100.
    EXPECT_NEAR (buffer.getSample (0, 50), 0.5f, 1.0e-4f);
    EXPECT_EQ (buffer.getSample (0, 299), 1.0f);
    EXPECT_TRUE (ramp.isFinished());
}

TEST (GainRamp, ZeroSamplesChangeNothingButTheClearedMark)
{
    GainRamp ramp (0.1f, 0.5f, 0.0f, true);
    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    ASSERT_TRUE (buffer.hasBeenCleared());

    ramp.apply (buffer, 0);
    // Even a zero-length call marks the buffer as no longer cleared, while the gain stays at 0.5.
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_EQ (ramp.getValue(), 0.5f);
}

TEST (GainRamp, SetLengthGivesOneOverSecondsTimesRate)
{
    GainRamp ramp;
    // 0.02 × 44100 = 882 samples gives a step of 1/882, and 0.06 × 48000 = 2880 gives 1/2880.
    ramp.setLength (0.02f, 44100.0);
    EXPECT_FLOAT_EQ (ramp.getStep(), 1.0f / 882.0f);
    ramp.setLength (0.06f, 48000.0);
    EXPECT_FLOAT_EQ (ramp.getStep(), 1.0f / 2880.0f);
}

// A restart from another thread while a block is being faded must not be
// overwritten by the audio thread's end-of-block value.
TEST (GainRamp, RestartDuringABlockIsKept)
{
    GainRamp ramp (0.001f, 0.3f, 0.0f, true);
    auto buffer = ones (2, 64);

    // Simulate the race deterministically: the block starts from 0.3, the
    // restart lands before the block publishes its result.
    const float startValue = ramp.getValue();
    ramp.restart();
    float expected = startValue;
    // 0.3 − 64 × 0.001 = 0.236 is what the block would publish. The exchange fails because restart
    // has already set the value to 1, so the restart is kept.
    float reached = startValue - 64 * 0.001f;
    ramp.value.compare_exchange_strong (expected, reached);
    EXPECT_EQ (ramp.getValue(), 1.0f);

    // And with real threads: the ramp always ends finished, never stuck.
    std::atomic<bool> done{false};
    std::thread switcher (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                ramp.restart();
            done = true;
        });
    while (!done)
        ramp.apply (buffer, 64);
    switcher.join();

    // 40 blocks of 64 are 2560 samples, and at 0.001 per sample the fall from 1 to 0 needs only
    // 1000.
    for (int i = 0; i < 40; ++i)
        ramp.apply (buffer, 64);
    EXPECT_TRUE (ramp.isFinished());
}
