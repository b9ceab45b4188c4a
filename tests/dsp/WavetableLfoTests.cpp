/*
 * Checks a table-reading low-frequency oscillator and a stepping variant through their getters and
 * per-sample calls. Cases build fresh oscillators, prepare them with a sample rate and a rate, and
 * then read values one at a time, in blocks or by skipping ahead. The derived increments,
 * level-ramp lengths and smoother poles are compared against precomputed numbers. Phase is counted
 * in table points: 1024 per cycle plus one guard point for the wavetable shapes, and 256 per step
 * for the stepping one. Tests cover how the phase wraps, resets and syncs, that out-of-range rates
 * stay inside the tables, and that per-sample reads allocate and lock nothing.
 */
#include "SourceTestSupport.h"
#include "dsp/LfoVowel.h"
#include "dsp/WavetableLfo.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <set>
#include <vector>

namespace
{
// Reads count successive values of one shape, advancing the oscillator by that many samples.
std::vector<float> run (WavetableLfo& lfo, int shape, int count)
{
    std::vector<float> values (static_cast<size_t> (count));
    for (auto& v : values)
        v = lfo.getNextValue (shape);
    return values;
}

/** Gain of the oscillator's one-pole smoother (z = b v + a z) at `hz`. */
double smootherGain (double a, double hz, double rate)
{
    // Magnitude of (1 - a) / (1 - a e^{-jw}) at w = 2 pi hz / rate; at 0 Hz it is exactly 1, and
    // it falls as hz rises toward half the rate.
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    return (1.0 - a) / std::abs (1.0 - a * std::exp (std::complex<double> (0.0, -w)));
}
} // namespace

TEST (WavetableLfo, ConstructionSetsTablesSmootherAndFadeIn)
{
    WavetableLfo lfo;
    // Construction alone sets these exact values, and they sum to exactly 1.
    EXPECT_EQ (lfo.getSmootherPole(), 0.059164511294077585);
    EXPECT_EQ (lfo.getSmootherGain(), 0.9408354887059224);
    // The default increment is 1024 / 44100 table points per sample, which 1024 hz / rate gives
    // for 1 Hz at 44100 Hz.
    EXPECT_FLOAT_EQ (lfo.getIncrement(), static_cast<float> (1024.0 / 44100.0));

    // Each table has a 1025th point at index 1024, which reads 0 for every fixed shape checked
    // here, including the saw whose point 0 is -1.
    const auto& sine = lfo.getTable (WavetableLfo::sine);
    EXPECT_EQ (sine[0], 0.0f);
    EXPECT_NEAR (sine[256], 1.0f, 1e-6f);
    EXPECT_NEAR (sine[768], -1.0f, 1e-6f);
    EXPECT_NEAR (sine[1024], 0.0f, 1e-6f);

    const auto& triangle = lfo.getTable (WavetableLfo::triangle);
    // The triangle rises from 0 to 1 over the first quarter, so point 128 is exactly 0.5, and
    // reaches -1 at point 768.
    EXPECT_EQ (triangle[128], 0.5f);
    EXPECT_EQ (triangle[256], 1.0f);
    EXPECT_EQ (triangle[640], -0.5f);
    EXPECT_EQ (triangle[768], -1.0f);
    EXPECT_EQ (triangle[1024], 0.0f);

    const auto& saw = lfo.getTable (WavetableLfo::saw);
    EXPECT_EQ (saw[0], -1.0f);
    EXPECT_EQ (saw[1023], 1.0f);
    EXPECT_EQ (saw[1024], 0.0f);

    const auto& square = lfo.getTable (WavetableLfo::square);
    // The square switches between points 511 and 512.
    EXPECT_EQ (square[511], 1.0f);
    EXPECT_EQ (square[512], -1.0f);
    EXPECT_EQ (square[1024], 0.0f);

    const auto& random = lfo.getTable (WavetableLfo::randomHold);
    // The random table holds one value for its first 512 points and one for the rest, guard point
    // included; the first lies in [-1, 1).
    EXPECT_EQ (std::set<float> (random.begin(), random.begin() + 512).size(), 1u);
    EXPECT_EQ (std::set<float> (random.begin() + 512, random.end()).size(), 1u);
    EXPECT_GE (random[0], -1.0f);
    EXPECT_LT (random[0], 1.0f);

    // The first output is faded in by one step of the 441-step level ramp (square: the table reads 1).
    EXPECT_FLOAT_EQ (lfo.getNextValue (WavetableLfo::square), static_cast<float> (0.9408354887059224) * (0.01f + 0.99f / 441.0f));
}

TEST (WavetableLfo, PreparationGivesTheIncrementsLevelRampAndSmootherOfEachRate)
{
    struct Case
    {
        double rate;
        float hz, increment;
        int levelSteps;
        double pole;
    };
    // The increment is 1024 hz / rate (880 Hz at 48 kHz gives 18.7733), the 600-point increment is
    // 600 hz / rate, the level ramp takes rate / 100 steps, and the pole depends only on the rate.
    const Case cases[] = {
        {44100.0, 880.0f, 20.433560f, 441, 0.9858534308027079},  {48000.0, 880.0f, 18.773333f, 480, 0.9869953316576752},
        {48000.0, 1740.0f, 37.12f, 480, 0.9869953316576752},     {48000.0, 2600.0f, 55.466667f, 480, 0.9869953316576752},
        {96000.0, 2600.0f, 27.733334f, 960, 0.9934763870659812},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate);
        WavetableLfo lfo;
        lfo.setSampleRate (c.rate);
        lfo.setRate (c.hz);
        EXPECT_NEAR (lfo.getIncrement(), c.increment, 1e-4f);
        EXPECT_NEAR (static_cast<double> (lfo.getIncrement600()), 600.0 * static_cast<double> (c.hz) / c.rate, 1e-4);
        EXPECT_EQ (lfo.getLevelRamp().getNumSteps(), c.levelSteps);
        // After preparation the level ramp holds its value rather than gliding.
        EXPECT_FALSE (lfo.getLevelRamp().isSmoothing());
        EXPECT_NEAR (lfo.getSmootherPole(), c.pole, 1e-15);
        // Gain and pole sum to exactly 1.
        EXPECT_EQ (lfo.getSmootherGain(), 1.0 - lfo.getSmootherPole());
    }
}

TEST (WavetableLfo, HowlTonesComeOutAtTheirFrequencyAndSmoothedLevel)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        for (const float hz : {880.0f, 1740.0f, 2600.0f})
        {
            SCOPED_TRACE (testing::Message() << hz << " Hz at " << rate);
            WavetableLfo lfo;
            lfo.setSampleRate (rate);
            lfo.setRate (hz);
            lfo.getLevelRamp().setTarget (0.25f);

            // One second of samples for the frequency measurement; the peak is taken from the
            // second half, after the fade-in and smoother have settled.
            const auto values = run (lfo, WavetableLfo::sine, static_cast<int> (rate));
            EXPECT_NEAR (source_tests::measuredFrequency (values, rate), static_cast<double> (hz), 0.5);

            // The 100 Hz smoother attenuates the tone; the level ramp scales it.
            const double expected = 0.25 * smootherGain (lfo.getSmootherPole(), static_cast<double> (hz), rate);
            EXPECT_NEAR (source_tests::peakFrom (values, values.size() / 2), expected, expected * 0.01);
        }
    }
}

TEST (WavetableLfo, SetRateFloorsAtOneHundredthOfAHertzAndIgnoresAnUnchangedValue)
{
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (0.0f);
    // Rates at or below zero are lifted to 0.01 Hz, which keeps the increment positive.
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.01f);
    const float increment = lfo.getIncrement();

    lfo.setRate (0.0f); // 0 differs from the stored 0.01: recomputed, to the same values
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.01f);
    EXPECT_EQ (lfo.getIncrement(), increment);

    lfo.setRate (-3.0f);
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.01f);

    // The first tempo call turns 120 beats a minute and a length of 1 into 0.5 Hz even with the
    // flag false. Repeating the same arguments keeps the 0.001 Hz set in between, but turning the
    // flag on recomputes 0.5 Hz.
    lfo.setTempoSync (false, 120.0f, 1.0f); // one cycle per 4/4 bar
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.5f);
    lfo.setRateUnclamped (0.001f);
    lfo.setTempoSync (false, 120.0f, 1.0f); // unchanged tempo: nothing
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.001f);
    lfo.setTempoSync (true, 120.0f, 1.0f);
    EXPECT_FLOAT_EQ (lfo.getFrequency(), 0.5f);
}

TEST (WavetableLfo, RandomShapeHoldsTwoValuesPerCycleAndDrawsANewPairAtEachWrap)
{
    WavetableLfo lfo;
    lfo.setSampleRate (44100.0);
    // With an increment of exactly 1, each run of 1024 reads covers one cycle and ends on a wrap.
    lfo.setRate (44100.0f / 1024.0f); // exactly one table point per sample

    std::set<std::pair<float, float>> pairs;
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        run (lfo, WavetableLfo::randomHold, 1024);
        const auto& table = lfo.getTable (WavetableLfo::randomHold);
        // After every wrap the table still holds exactly two values, and each cycle's (first,
        // last) pair differs from the others, so four cycles give four distinct pairs.
        EXPECT_EQ (std::set<float> (table.begin(), table.end()).size(), 2u);
        pairs.insert ({table[0], table[1024]});
    }
    EXPECT_EQ (pairs.size(), 4u);
}

TEST (WavetableLfo, APhasePastTwoCyclesRestartsAtZero)
{
    WavetableLfo lfo;
    lfo.setSampleRate (1024.0);
    lfo.setRateUnclamped (2560.0f); // 2560 points per sample

    lfo.getNextValue (WavetableLfo::saw); // reads at 0, phase now 2560
    lfo.getNextValue (WavetableLfo::saw); // 2560 - 1024 is still past the table: restart at 0, then advance
    EXPECT_FLOAT_EQ (lfo.getPhase(), 2560.0f);
}

TEST (WavetableLfo, RatesOutsideTheSupportedRangeNeverReadPastTheTable)
{
    // At exactly twice the sample rate the phase lands on 2048; one wrap would leave it on the guard point and
    // read beyond it. Negative and NaN rates would index before the table.
    const float rates[] = {96000.0f,
                           48000.0f,
                           1e9f,
                           -880.0f,
                           -1e9f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};

    for (const float hz : rates)
    {
        SCOPED_TRACE (hz);
        // Shape numbers 0 to 9, each on a fresh oscillator, are read 64 times; every value must be
        // finite and within [-1, 1].
        for (int shape = 0; shape < 10; ++shape)
        {
            WavetableLfo lfo;
            lfo.setSampleRate (48000.0);
            lfo.setRateUnclamped (hz);

            for (int i = 0; i < 64; ++i)
            {
                const float value = lfo.getNextValue (shape);
                ASSERT_TRUE (std::isfinite (value));
                ASSERT_LE (std::abs (value), 1.0f);
            }
        }
    }

    // Exactly the sample rate: every read is table point 0.
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRateUnclamped (48000.0f);
    for (int i = 0; i < 8; ++i)
        lfo.getNextValue (WavetableLfo::saw);
    // At 48000 Hz the increment is 1024 points per sample, so every read is point 0 of the saw,
    // -1, and after 8 steps from 0 the smoother holds -(1 - a^8) with a the pole: about -0.0994 at
    // this rate.
    EXPECT_NEAR (lfo.getLastValue(), -1.0f + std::pow (1.0f - static_cast<float> (lfo.getSmootherGain()), 8.0f), 1e-5f);
}

TEST (WavetableLfo, SyncToSamplePositionReachesTheStartPositionAfterThatManySamples)
{
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (100.0f);
    lfo.getNextValue (WavetableLfo::sine); // spends the first-call restart

    lfo.syncToSamplePosition (100);
    const double start = static_cast<double> (lfo.getPhase());
    // From the synced phase, 100 increments must land within one point of 0 on either side, modulo
    // the 1024-point cycle.
    const double reached = std::fmod (start + 100.0 * static_cast<double> (lfo.getIncrement()), 1024.0);
    EXPECT_TRUE (reached < 1.0 || reached > 1023.0) << reached;

    run (lfo, WavetableLfo::sine, 100);
    lfo.getNextValue (WavetableLfo::sine); // the reset: read at point 0
    // One reset read advances the phase by exactly one increment from 0, 1024 * 100 / 48000, about
    // 2.133.
    EXPECT_FLOAT_EQ (lfo.getPhase(), lfo.getIncrement());
}

TEST (WavetableLfo, UnipolarVariantsStayBetweenZeroAndOne)
{
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (5.0f);

    for (int i = 0; i < 48000; ++i)
    {
        // The offset variant keeps each value in [0, 1] for a whole second at 5 Hz, five cycles.
        const float a = lfo.getNextValueWithOffset (WavetableLfo::sine);
        ASSERT_GE (a, 0.0f);
        ASSERT_LE (a, 1.0f);
    }

    // Skips 4800 samples of the square at once; the value it leaves must also be unipolar.
    lfo.advance (WavetableLfo::square, 4800);
    EXPECT_GE (lfo.getLastValue(), 0.0f);
    EXPECT_LE (lfo.getLastValue(), 1.0f);

    // With the level at 0 the no-delay output is the unipolar table value at the start position.
    lfo.getLevelRamp().setTarget (0.0f);
    lfo.getLevelRamp().jumpToTarget();
    EXPECT_FLOAT_EQ (lfo.getNextValueNoDelay (WavetableLfo::saw), 0.0f); // (saw[0] + 1) / 2
    EXPECT_FLOAT_EQ (lfo.getNextValueNoDelay (7), 1.0f);                 // falling saw
    // (sine[0] + 1) / 2 = (0 + 1) / 2.
    EXPECT_FLOAT_EQ (lfo.getNextValueNoDelay (WavetableLfo::sine), 0.5f);
}

TEST (WavetableLfo, AudioRateReadsNeitherAllocateNorLock)
{
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (2600.0f);
    float sink = 0.0f;

    // Counts allocations and locks made while the guard is in scope: all ten shapes for one second
    // at 2600 Hz.
    testing_support::RealtimeGuard guard;
    for (int i = 0; i < 48000; ++i)
        for (int shape = 0; shape < 10; ++shape)
            sink += lfo.getNextValue (shape); // shape 4 redraws its random pair at every wrap

    // The reads run either way; only the checks depend on a build that counts.
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "no allocation counting in this build";

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    // Every value was added to sink, which must still be finite.
    EXPECT_TRUE (std::isfinite (sink));
}

//==============================================================================
TEST (LfoVowel, StepModesWalkThePositions)
{
    struct Case
    {
        int mode;
        std::vector<int> positions;
    };
    // Highest position 1: up and down wrap, ping-pong turns at either end.
    const Case cases[] = {
        {10, {0, 1, 0, 1, 0}}, {11, {0, 1, 0, 1, 0}}, {12, {0, 1, 0, 1, 0}}, {13, {0, 1, 0, 1, 0}}, {0, {0, 0, 0, 0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        korvex::LfoVowel lfo;
        lfo.setSampleRate (1000.0);
        // The stepping table has 256 points per step, and 256 * 1000 / 1000 is 256 points per
        // sample.
        lfo.setRate (1000.0f); // 256 points per sample: one step per call

        std::vector<int> positions;
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            lfo.getNextStep (c.mode);
            positions.push_back (lfo.getPosition());
        }
        EXPECT_EQ (positions, c.positions);
    }
}

TEST (LfoVowel, OutputIsThePositionOverTheDivisionsAndFadesIn)
{
    korvex::LfoVowel lfo;
    lfo.setRate (44100.0f); // one step per call at the default rate, before any preparation: still fading in
    lfo.getNextStep (10);
    const float faded = lfo.getNextStep (10);
    EXPECT_GT (faded, 0.0f);
    // After two calls the output is above 0 but below the full 1/9 of one step, so the level is
    // still part-way through its fade.
    EXPECT_LT (faded, 1.0f / 9.0f);

    lfo.setSampleRate (44100.0); // the fade lands
    // Once prepared, the output is position / 9: 0, then 1/9 for the next position.
    EXPECT_FLOAT_EQ (lfo.getNextStep (10), 0.0f);
    EXPECT_FLOAT_EQ (lfo.getNextStep (10), 1.0f / 9.0f);

    for (int i = 0; i < 100; ++i)
    {
        // Mode 4 gives only the two levels of positions 0 and 1.
        const float value = lfo.getNextStep (4);
        ASSERT_TRUE (value == 0.0f || value == 1.0f / 9.0f);
    }
}

TEST (LfoVowel, RatesAndSync)
{
    korvex::LfoVowel lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (0.0f);
    // Rates at or below zero are lifted to 0.01 Hz here too.
    EXPECT_FLOAT_EQ (lfo.getRate(), 0.01f);
    lfo.setTempoSync (120.0f, 2.0f);
    EXPECT_FLOAT_EQ (lfo.getRate(), 1.0f);
    // 1 Hz over a 256-point step at 48 kHz gives 256 / 48000 points per sample.
    EXPECT_FLOAT_EQ (lfo.getIncrement(), 256.0f / 48000.0f);

    lfo.setRate (48000.0f / 256.0f); // one point per sample... times 256: one step per 256 samples
    lfo.syncToSamplePosition (256 * 3 + 64, 10);
    // 832 samples are 3 whole steps and 64 points: the phase is set to 256 - 64 = 192 and the
    // position is counted back from the top of 10 divisions; with 11 divisions it is 11 - 1 - 3 =
    // 7.
    EXPECT_FLOAT_EQ (lfo.getPhase(), 192.0f);
    EXPECT_EQ (lfo.getPosition(), 6); // 10 - 1 - 3

    lfo.syncToSamplePosition (256 * 3 + 64, 11);
    EXPECT_EQ (lfo.getPosition(), 7);

    // A long sync time never leaves a negative position.
    lfo.syncToSamplePosition (256 * 1000 + 64, 10);
    // 1000 steps back from a top of 9 would be far below zero; the position must still land in [0,
    // 10).
    EXPECT_GE (lfo.getPosition(), 0);
    EXPECT_LT (lfo.getPosition(), 10);
}

TEST (WavetableLfo, BlocksOfValuesAreTheSingleValuesInOrder)
{
    // Every shape but the random one, a phase reset armed mid-way, a level gliding, blocks of
    // several sizes; three oscillators at once as the chain runs its tones.
    for (const int shape : {0, 1, 2, 3, 7, 8, 11}) // the random shape draws from a clock-seeded source
    {
        for (const int block : {1, 5, 128, 1000})
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << ", block " << block);
            std::array<WavetableLfo, 3> single, blockWise;
            for (std::size_t o = 0; o < 3; ++o)
            {
                for (auto* lfo : {&single[o], &blockWise[o]})
                {
                    lfo->setSampleRate (48000.0);
                    // Oscillators at 880, 1760 and 2640 Hz; both copies of each are set up the
                    // same way and glide toward a level of 0.25.
                    lfo->setRate (880.0f * static_cast<float> (o + 1));
                    lfo->getLevelRamp().setTarget (0.25f);
                }
            }

            std::vector<float> expected[3], actual[3];
            for (int start = 0; start < 3000; start += block)
            {
                // Oscillator 1 is synced in both copies just before the block that contains sample
                // 1200, so the block path must honour a reset armed mid-run.
                if (start <= 1200 && start + block > 1200)
                    for (auto* lfo : {&single[1], &blockWise[1]})
                        lfo->syncToSamplePosition (37);

                // The last block is cut short: with blocks of 128 the final start is 2944 and n =
                // 56.
                const int n = std::min (block, 3000 - start);
                std::vector<float> outs[3];
                float* pointers[3];
                for (std::size_t o = 0; o < 3; ++o)
                {
                    outs[o].resize (static_cast<size_t> (n));
                    pointers[o] = outs[o].data();
                    // The reference reads single values, oscillator by oscillator, for this
                    // block's length.
                    for (int k = 0; k < n; ++k)
                        expected[o].push_back (single[o].getNextValue (shape));
                }

                // Even starts fill all three oscillators in one call, odd starts one oscillator
                // per call; with blocks of 128 or 1000 every start is even, so only blocks of 1
                // and 5 mix the two.
                if (start % 2 == 0)
                    WavetableLfo::getNextValues (blockWise, shape, pointers, n);
                else
                    for (std::size_t o = 0; o < 3; ++o)
                        blockWise[o].getNextValues (shape, pointers[o], n);

                for (std::size_t o = 0; o < 3; ++o)
                    actual[o].insert (actual[o].end(), outs[o].begin(), outs[o].end());
            }

            for (std::size_t o = 0; o < 3; ++o)
            {
                // Exact equality of every value, and of the final phase and last value, so the
                // block paths must reproduce the single-value arithmetic.
                EXPECT_EQ (actual[o], expected[o]) << "oscillator " << o;
                EXPECT_EQ (blockWise[o].getPhase(), single[o].getPhase());
                EXPECT_EQ (blockWise[o].getLastValue(), single[o].getLastValue());
            }
        }
    }
}
