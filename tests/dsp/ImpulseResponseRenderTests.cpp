/*
 * Tests the convolver engine's impulse-response render and the framework that reruns it when
 * parameters change. Loading with a parameter record runs the edit pipeline on the calling thread.
 * The pipeline covers range, pitch or speed stretch, reverse, gain and polarity, fades, pre and
 * post filters, and resampling to the host rate. Each render test compares getIrHost with a
 * response built by hand. The framework tests drive updateParameters, timerCallback and process: a
 * change arms a debounce countdown in samples, blocks of audio then walk the engine through
 * crossfade states while a worker re-renders, and the cycle ends at state -1 with the new response
 * playing.
 */
#include "ConvolutionTestSupport.h"
#include "dsp/ConvolverEngine.h"
#include "support/RealtimeGuard.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

using korvex::ConvolverEngine;
using namespace convolution_testing;

namespace
{
ImpulseResponseParameters unedited()
{
    // This is the record the render must treat as no edit; UneditedRenderEqualsTheDirectLoad
    // checks that it gives the same host response as a direct load.
    return {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f};
}

/** Loads with render = true: the pipeline runs on this thread. */
void render (ConvolverEngine& engine, const juce::AudioBuffer<float>& ir, const ImpulseResponseParameters& p,
             double irRate = 48000.0, double hostRate = 48000.0)
{
    // The fixed 256 and 1.0f arguments are the same in loadDirect, so the two loads differ only in
    // how the parameters are passed.
    engine.loadImpulseResponseWithParameters (ir, 0, p, irRate, hostRate, 256.0, 1.0f);
}

void loadDirect (ConvolverEngine& engine, const juce::AudioBuffer<float>& ir, double irRate = 48000.0, double hostRate = 48000.0)
{
    const auto p = unedited();
    // Every value comes from unedited(), passed as separate arguments, so this load is the
    // reference that the rendered path must match bit for bit.
    engine.loadImpulseResponse (ir, 0, false, irRate, hostRate, 256.0, 1.0f, p.gain, p.pitchOrSpeed, p.startFraction,
                                p.endFraction, p.fadeIn, p.curveIn, p.fadeOut, p.curveOut, p.reverse, p.invertPolarity,
                                p.postFilterOn, p.postFilterSlope, p.postFilterFrequency, p.postFilterQ, p.preFilterOn,
                                p.preFilterSamples, p.preFilterCutoff);
}

void expectSamples (const juce::AudioBuffer<float>& actual, const std::vector<float>& expected, float tolerance, const char* what)
{
    // The length is checked first, so a wrong length fails once instead of producing many sample
    // errors.
    ASSERT_EQ (actual.getNumSamples(), static_cast<int> (expected.size())) << what;
    for (int i = 0; i < actual.getNumSamples(); ++i)
        ASSERT_NEAR (actual.getSample (0, i), expected[static_cast<std::size_t> (i)], tolerance) << what << " sample " << i;
}

/** Runs silent blocks through the engine until its crossfade cycle has gone round; returns the states seen. */
std::set<int> runCrossfadeCycle (ConvolverEngine& engine, bool& realtimeSafe)
{
    std::set<int> seen;
    juce::AudioBuffer<float> buffer (2, 256);
    realtimeSafe = true;

    // The loop runs at most 4000 blocks of 256 silent samples, which bounds the test if the cycle
    // never returns to -1.
    for (int block = 0; block < 4000; ++block)
    {
        buffer.clear();
        {
            // The guard counts allocations, locks and file opens made inside process. The counts
            // are read only when the guard reports itself active.
            testing_support::RealtimeGuard guard;
            engine.process (buffer, 256);
            if (testing_support::RealtimeGuard::isActive() &&
                (guard.allocations() != 0 || guard.locks() != 0 || guard.fileOpens() != 0))
                realtimeSafe = false;
        }
        const int state = engine.getCrossfadeState();
        seen.insert (state);
        // The cycle counts as done only after state 3 has been seen and the engine is back at -1.
        // The idle -1 seen at the start does not end the loop.
        if (seen.count (3) != 0 && state == -1)
            break;
        if (state == 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return seen;
}
} // namespace

//==============================================================================
TEST (ImpulseResponseRender, UneditedRenderEqualsTheDirectLoad)
{
    const auto ir = toBuffer ({decayingResponse (3000, 1), decayingResponse (3000, 2)});
    // At 44100 the host rate differs from the response's 48000, so both loads also resample, and
    // they must still agree exactly.
    for (const double hostRate : {48000.0, 44100.0})
    {
        ConvolverEngine direct, rendered;
        loadDirect (direct, ir, 48000.0, hostRate);
        render (rendered, ir, unedited(), 48000.0, hostRate);
        ASSERT_TRUE (rendered.isConvolving());
        EXPECT_FALSE (rendered.isBusy());
        EXPECT_EQ (testing_support::maxAbsDifference (direct.getIrHost(), rendered.getIrHost()), 0.0f);
        EXPECT_EQ (direct.getIrHost().getNumSamples(), rendered.getIrHost().getNumSamples());

        auto a = toBuffer ({noise (5000, 3), noise (5000, 4)});
        auto b = a;
        // Processing the same noise through both engines must give identical output, not just
        // identical stored responses.
        direct.process (a, 5000);
        rendered.process (b, 5000);
        EXPECT_EQ (testing_support::maxAbsDifference (a, b), 0.0f);
    }
}

TEST (ImpulseResponseRender, RangeKeepsItsPartAndAtLeastSixtyFourSamples)
{
    const auto response = decayingResponse (1000, 5);
    const auto ir = toBuffer ({response});

    auto p = unedited();
    p.startFraction = 0.25f;
    p.endFraction = 0.75f;
    ConvolverEngine middle;
    render (middle, ir, p);
    // For 1000 samples, fractions 0.25 and 0.75 keep samples 250 to 749, with no change in level.
    expectSamples (middle.getIrHost(), {response.begin() + 250, response.begin() + 750}, 0.0f, "middle");

    // End not above start: 64 samples from 990, the copy stopping at the response's end.
    p.startFraction = 0.99f;
    p.endFraction = 0.5f;
    ConvolverEngine tail;
    render (tail, ir, p);
    std::vector<float> expected (64, 0.0f);
    std::copy (response.begin() + 990, response.end(), expected.begin());
    expectSamples (tail.getIrHost(), expected, 0.0f, "end before start");
}

TEST (ImpulseResponseRender, SpeedAndPitchChangeTheLength)
{
    struct Case
    {
        int pitchMode;
        float pitchOrSpeed;
        double stretch;
    };
    const int n = 1000;
    const auto ir = toBuffer ({std::vector<float> (n, 0.5f)});
    // With pitch mode 0, a pitchOrSpeed of 0, 1 and 0.25 gives stretches 8, 0.5 and 4.5. With mode
    // 1, 0 gives 8 and 1 gives 2^(-27/12) ≈ 0.21.
    for (const auto c : {Case{0, 0.0f, 8.0}, Case{0, 1.0f, 0.5}, Case{0, 0.25f, 4.5}, Case{1, 0.0f, 8.0},
                         Case{1, 1.0f, std::pow (2.0, -27.0 / 12.0)}})
    {
        ConvolverEngine engine;
        engine.setPitchMode (c.pitchMode);
        auto p = unedited();
        p.pitchOrSpeed = c.pitchOrSpeed;
        render (engine, ir, p);
        ASSERT_TRUE (engine.isConvolving());
        const auto& host = engine.getIrHost();
        // m = ceil(n / speed) with speed = 1 / stretch; the level scales by speed.
        EXPECT_NEAR (host.getNumSamples(), std::ceil (n * c.stretch), 1.0) << c.pitchMode << " " << c.pitchOrSpeed;
        // The middle sample is read because the constant input makes the interior flat, away from
        // any edge effects of the stretch.
        const int middle = host.getNumSamples() / 2;
        EXPECT_NEAR (host.getSample (0, middle), 0.5 / c.stretch, 1e-4) << c.pitchMode << " " << c.pitchOrSpeed;
    }
}

TEST (ImpulseResponseRender, ReverseGainAndPolarity)
{
    const auto response = decayingResponse (500, 6);
    const auto ir = toBuffer ({response});
    auto p = unedited();
    p.reverse = true;
    p.gain = 0.5f;
    p.invertPolarity = true;
    ConvolverEngine engine;
    render (engine, ir, p);
    // The expected response is reversed, then scaled by -0.5 (gain 0.5 with the polarity
    // inverted). The 1e-7 tolerance allows for rounding in that order of steps.
    std::vector<float> expected (response.rbegin(), response.rend());
    for (auto& v : expected)
        v *= -0.5f;
    expectSamples (engine.getIrHost(), expected, 1e-7f, "reversed, halved, inverted");

    // A negative gain counts as 1.
    p = unedited();
    p.gain = -3.0f;
    ConvolverEngine unity;
    render (unity, ir, p);
    // Zero tolerance: with a negative gain the response passes through unscaled.
    expectSamples (unity.getIrHost(), response, 0.0f, "negative gain");
}

TEST (ImpulseResponseRender, FadesFollowTheFadeCurves)
{
    const auto response = decayingResponse (800, 7);
    auto p = unedited();
    p.fadeIn = 0.2f;
    p.curveIn = 0.3f;
    p.fadeOut = 0.7f;
    p.curveOut = 0.6f;
    ConvolverEngine engine;
    render (engine, toBuffer ({response}), p);

    FadeParameters fade;
    // The reference uses the same fade settings over 800 samples. The fifth argument is passed as
    // given.
    fade.set (0.2f, 0.3f, 0.7f, 0.6f, 80.0f);
    auto expected = toBuffer ({response});
    fade.applyToBuffer (expected, 800);
    expectSamples (engine.getIrHost(), channel (expected, 0), 0.0f, "fades");
    // The engine also keeps the fade settings it rendered with, readable through getFade.
    EXPECT_EQ (engine.getFade().getFadeIn(), 0.2f);
}

TEST (ImpulseResponseRender, PostFilterSlopeCodesChooseTypeAndSteepness)
{
    const auto response = decayingResponse (2000, 8);
    const auto ir = toBuffer ({response, decayingResponse (2000, 9)});
    // Each slope code maps to a filter mode. Odd codes run a second, identical filter after the
    // first, so codes 0 and 1 share a mode but differ in steepness.
    const int modes[8] = {0, 0, 2, 2, 3, 3, 5, 5};

    for (int slope = 0; slope < 8; ++slope)
    {
        auto p = unedited();
        p.postFilterOn = true;
        p.postFilterSlope = slope;
        p.postFilterFrequency = 3000.0f;
        p.postFilterQ = 0.4f;
        ConvolverEngine engine;
        render (engine, ir, p);

        StateVariableFilter first, second;
        // Both filters get identical settings at 48000 Hz with no smoothing, so they match the
        // render's unsmoothed path.
        for (auto* f : {&first, &second})
        {
            f->setMode (modes[slope]);
            f->setSampleRate (48000.0);
            f->reset (false);
            f->setCutoffImmediate (3000.0f, false);
            f->setResonanceImmediate (0.4f, false);
            f->updateCoefficients();
        }
        auto expected = ir;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                // Each channel index is passed to the filter, so the two channels keep separate
                // filter state in one filter object.
                float x = first.processSampleUnsmoothed (expected.getSample (c, i), c);
                if (slope % 2 == 1)
                    x = second.processSampleUnsmoothed (x, c);
                expected.setSample (c, i, x);
            }

        EXPECT_EQ (testing_support::maxAbsDifference (engine.getIrHost(), expected), 0.0f) << "slope " << slope;
    }
}

TEST (ImpulseResponseRender, PreFilterShapesOnlyTheFirstSamples)
{
    const auto response = decayingResponse (1000, 10);
    auto p = unedited();
    p.preFilterOn = true;
    p.preFilterSamples = 100;
    p.preFilterCutoff = 1000.0f;
    ConvolverEngine engine;
    render (engine, toBuffer ({response}), p);

    StateVariableFilter lowPass;
    lowPass.setSampleRate (48000.0);
    lowPass.reset (false);
    lowPass.setCutoffImmediate (1000.0f, false);
    lowPass.updateCoefficients();
    auto expected = response;
    // Only the first preFilterSamples = 100 samples are low-passed. Samples 100 onward must match
    // the input exactly.
    for (int i = 0; i < 100; ++i)
        expected[static_cast<std::size_t> (i)] = lowPass.processSampleUnsmoothed (expected[static_cast<std::size_t> (i)], 0);
    expectSamples (engine.getIrHost(), expected, 0.0f, "pre filter");
}

TEST (ImpulseResponseRender, ResamplesTheEditedResponseToTheHostRate)
{
    auto p = unedited();
    p.endFraction = 0.5f;
    ConvolverEngine engine;
    render (engine, toBuffer ({decayingResponse (2000, 11)}), p, 44100.0, 48000.0);
    // Half of 2000 is 1000 samples at 44100, resampled to 48000: ceil(1000 / 0.91875) =
    // ceil(1088.4…) = 1089.
    EXPECT_EQ (engine.getIrHost().getNumSamples(), static_cast<int> (std::ceil (1000 / (44100.0 / 48000.0))));
}

TEST (ImpulseResponseRender, OutOfRangeRecordsStillRenderFiniteResponses)
{
    const auto ir = toBuffer ({decayingResponse (1000, 12)});
    ImpulseResponseParameters records[5] = {unedited(), unedited(), unedited(), unedited(), unedited()};
    // NaN speed and end, a speed above range, a start past the end, a huge end with a fade above
    // 1, a negative start and a negative curve must each still give a non-empty, finite response
    // that plays.
    records[0].pitchOrSpeed = std::nanf ("");
    records[0].endFraction = std::nanf ("");
    records[1].pitchOrSpeed = 5.0f;
    records[4].startFraction = 7.0f; // keeps the last sample
    records[2].endFraction = 1.0e30f;
    records[2].fadeIn = 4.0f;
    records[3].startFraction = -2.0f;
    records[3].curveOut = -9.0f;
    records[3].fadeOut = 0.5f;

    for (const auto& p : records)
    {
        ConvolverEngine engine;
        render (engine, ir, p);
        EXPECT_TRUE (engine.isConvolving()) << (&p - records);
        EXPECT_GT (engine.getIrHost().getNumSamples(), 0);
        EXPECT_TRUE (testing_support::allFinite (engine.getIrHost()));
    }
}

//==============================================================================
TEST (ConvolverEngineFramework, ParameterChangeFadesOutRendersOnTheWorkerAndFadesIn)
{
    const auto response = decayingResponse (2000, 13);
    ConvolverEngine engine;
    loadDirect (engine, toBuffer ({response}));
    // The direct load runs no worker; the thread only starts when a parameter change comes in.
    EXPECT_FALSE (engine.isThreadRunning());

    auto p = unedited();
    p.invertPolarity = true;
    engine.updateParameters (p, false);
    EXPECT_EQ (engine.getDebounceCountdown(), 480); // 10 ms at 48 kHz
    EXPECT_TRUE (engine.isThreadRunning());

    bool realtimeSafe = false;
    const auto seen = runCrossfadeCycle (engine, realtimeSafe);
    // A full cycle passes through all five states, and every block of it runs without allocating,
    // locking or opening files.
    EXPECT_EQ (seen, (std::set<int>{-1, 0, 1, 2, 3}));
    EXPECT_TRUE (realtimeSafe);
    EXPECT_EQ (engine.getCrossfadeState(), -1);
    EXPECT_TRUE (engine.isConvolving());
    EXPECT_TRUE (engine.getParameters().invertPolarity);

    // The re-rendered response plays, inverted, on both sides.
    auto impulse = toBuffer ({unitImpulse (2500), unitImpulse (2500)});
    engine.process (impulse, 2500);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR (impulse.getSample (c, i), -response[static_cast<std::size_t> (i)], 1e-6f) << c << " " << i;
}

TEST (ConvolverEngineFramework, ChangesAreDebouncedComparedAndIgnoredBeforeALoad)
{
    ConvolverEngine engine;
    engine.updateParameters (unedited(), false);
    // Before any load the countdown stays at this sentinel: the change is dropped, not queued.
    EXPECT_EQ (engine.getDebounceCountdown(), -9999999); // not loaded: nothing

    loadDirect (engine, toBuffer ({decayingResponse (1000, 14)}));
    auto slower = unedited();
    slower.pitchOrSpeed = 0.3f;
    engine.updateParameters (slower, false);
    // A slower record arms a longer countdown: 768 against 480 samples.
    EXPECT_EQ (engine.getDebounceCountdown(), 768); // 16 ms at 48 kHz for a slower response

    // The same record again is no change; forcing makes it one.
    engine.setParameters (unedited());
    // After setParameters stores the record, passing the same record again compares equal and
    // leaves the countdown as it was.
    engine.updateParameters (unedited(), false);
    EXPECT_EQ (engine.getDebounceCountdown(), 768);
    // Forcing the update arms the normal 480-sample countdown even though nothing differs.
    engine.updateParameters (unedited(), true);
    EXPECT_EQ (engine.getDebounceCountdown(), 480);

    // The post filter's values matter only while it is on.
    auto offA = unedited(), offB = unedited();
    offB.postFilterFrequency = 100.0f;
    engine.setParameters (offA);
    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    // The 480-sample block uses up the countdown, so a new change would have to re-arm it above 0.
    engine.process (block, 480); // the countdown runs out
    // offB differs only in the post filter frequency while the filter is off. The comparison
    // ignores that, so no countdown is armed.
    engine.updateParameters (offB, false);
    EXPECT_LE (engine.getDebounceCountdown(), 0);
}

TEST (ConvolverEngineFramework, SwitchingThePreFilterOnIsAChangeEvenWithItsOldValues)
{
    ConvolverEngine engine;
    loadDirect (engine, toBuffer ({decayingResponse (1000, 15)}));

    auto stored = unedited();
    engine.setParameters (stored);
    auto switchedOn = stored;
    switchedOn.preFilterOn = true; // samples 100 and cutoff 20000 as before
    engine.updateParameters (switchedOn, false);
    EXPECT_EQ (engine.getDebounceCountdown(), 480);
    EXPECT_TRUE (engine.getParameters().preFilterOn);

    engine.setParameters (stored);
    ConvolverEngine other;
    loadDirect (other, toBuffer ({decayingResponse (1000, 15)}));
    other.setParameters (stored);
    // Switching only the pre-filter on, with its stored values, through updatePreFilter arms the
    // same countdown as a full record update does.
    other.updatePreFilter (false, true, 100, 20000.0f);
    EXPECT_EQ (other.getDebounceCountdown(), 480);
    EXPECT_TRUE (other.getParameters().preFilterOn);

    // Unchanged pre-filter values are no change.
    ConvolverEngine unchanged;
    loadDirect (unchanged, toBuffer ({decayingResponse (1000, 15)}));
    unchanged.setParameters (switchedOn);
    // The record already has the pre-filter on at 100 samples and 20000 Hz, so this call changes
    // nothing.
    unchanged.updatePreFilter (false, true, 100, 20000.0f);
    EXPECT_EQ (unchanged.getDebounceCountdown(), -9999999);
}

TEST (ConvolverEngineFramework, TimerStartsTheCycleOnItsThirdTick)
{
    ConvolverEngine engine;
    loadDirect (engine, toBuffer ({decayingResponse (1000, 16)}));
    engine.setParameters (unedited());
    engine.timerCallback();
    engine.timerCallback();
    // Two ticks leave the engine idle; the third starts the cycle at state 0 and launches the
    // worker.
    EXPECT_EQ (engine.getCrossfadeState(), -1);
    engine.timerCallback();
    EXPECT_EQ (engine.getCrossfadeState(), 0);
    EXPECT_TRUE (engine.isThreadRunning());

    bool realtimeSafe = false;
    runCrossfadeCycle (engine, realtimeSafe);
    EXPECT_TRUE (realtimeSafe);
    EXPECT_TRUE (engine.isConvolving());
}

TEST (ConvolverEngineFramework, ALoadDuringARenderStopsItAndEndsReadyAndNotBusy)
{
    // A long response stretched eight times with a steep post filter: a render that takes a while.
    const auto longResponse = toBuffer ({decayingResponse (480000, 17)});
    const auto shortResponse = decayingResponse (1000, 18);
    ConvolverEngine engine;
    loadDirect (engine, longResponse);
    auto slow = unedited();
    slow.pitchOrSpeed = 0.0f;
    slow.postFilterOn = true;
    slow.postFilterSlope = 3;
    slow.postFilterFrequency = 500.0f;
    engine.updateParameters (slow, false);

    juce::AudioBuffer<float> block (2, 256);
    // The loop stops at the first block that reaches state 2, or after 400 blocks; the ASSERT then
    // requires that state 2 was reached.
    for (int i = 0; i < 400 && engine.getCrossfadeState() != 2; ++i)
    {
        block.clear();
        engine.process (block, 256);
    }
    ASSERT_EQ (engine.getCrossfadeState(), 2);

    // Loading while the worker renders must stop that render and leave the engine idle at -1, not
    // busy, with the new response already active.
    loadDirect (engine, toBuffer ({shortResponse}));
    EXPECT_TRUE (engine.isConvolving());
    EXPECT_FALSE (engine.isBusy());
    EXPECT_EQ (engine.getCrossfadeState(), -1);

    // Whatever the render did, the new response is the one that plays.
    for (int i = 0; i < 50; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_TRUE (engine.isReady());
    EXPECT_FALSE (engine.isBusy());
    auto impulse = toBuffer ({unitImpulse (1200), unitImpulse (1200)});
    engine.process (impulse, 1200);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (impulse.getSample (0, i), shortResponse[static_cast<std::size_t> (i)], 1e-6f) << i;
}
