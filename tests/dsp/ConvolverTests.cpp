/*
 * Tests the lower-level convolution pieces: the aligned Buffer and SplitComplexBuffer allocations,
 * the vector kernels, SingleConvolver, DoubleConvolver with its head and tail stages, and
 * Convolver, which runs its tail on a background thread. runInBlocks feeds a signal through any of
 * them in cycling block sizes, and blockSequences supplies the sizes the exactness tests iterate
 * over. Results are compared with directConvolution. SlowTailConvolver overrides the tail hand-off
 * hooks so that a tail block is deterministically still uncomputed when a clear arrives.
 */
#include "ConvolutionTestSupport.h"
#include "dsp/Convolver.h"
#include "support/RealtimeGuard.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using korvex::Convolver;
using korvex::DoubleConvolver;
using korvex::SingleConvolver;

using namespace convolution_testing;

namespace
{
/** Runs x through the convolver in blocks whose lengths cycle through blockSizes. */
template <typename ConvolverType>
std::vector<float> runInBlocks (ConvolverType& convolver, const std::vector<float>& x, const std::vector<int>& blockSizes)
{
    std::vector<float> y (x.size(), 0.0f);
    std::size_t pos = 0;
    for (std::size_t b = 0; pos < x.size(); ++b)
    {
        // The last block is cut to what remains. A 0 in blockSizes produces a zero-length call,
        // which ZeroLengthBlocksChangeNothing relies on.
        const auto n = std::min (static_cast<std::size_t> (blockSizes[b % blockSizes.size()]), x.size() - pos);
        convolver.process (x.data() + pos, y.data() + pos, static_cast<int> (n));
        pos += n;
    }
    return y;
}

// The sizes are chosen around the head block of 16 and tail block of 64 used by the
// DoubleConvolver tests.
const std::vector<std::vector<int>> blockSequences{
    {1},                  // sample by sample
    {16},                 // exactly the head block
    {7, 13, 1, 29, 3},    // odd sizes crossing every boundary
    {100, 5, 257, 64, 1}, // sizes larger than the tail block
    {1000},               // much larger than the tail block
};
} // namespace

//==============================================================================
TEST (ConvolutionBuffers, ResizeZeroesAndSwapExchanges)
{
    korvex::Buffer<float> a;
    ASSERT_TRUE (a.resize (10));
    EXPECT_EQ (a.size(), 10u);
    // The data must start on a 16-byte boundary.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a.data()) % 16, 0u);
    a[3] = 5.0f;
    // Resizing to the same size still zeroes the contents.
    ASSERT_TRUE (a.resize (10));
    EXPECT_EQ (a[3], 0.0f);

    korvex::Buffer<float> b;
    ASSERT_TRUE (b.resize (4));
    b[0] = 2.0f;
    // swap exchanges both sizes and contents.
    a.swap (b);
    EXPECT_EQ (a.size(), 4u);
    EXPECT_EQ (a[0], 2.0f);
    EXPECT_EQ (b.size(), 10u);
}

TEST (ConvolutionBuffers, FailedAllocationLeavesAnEmptyBufferAndSaysSo)
{
    // A size whose byte count would overflow.
    korvex::Buffer<float> buffer;
    ASSERT_TRUE (buffer.resize (8));
    // SIZE_MAX / 2 floats need twice SIZE_MAX bytes, so the byte count overflows. The failure must
    // leave the buffer empty with null data, not at its old 8 elements.
    EXPECT_FALSE (buffer.resize (std::numeric_limits<std::size_t>::max() / 2));
    EXPECT_EQ (buffer.size(), 0u);
    EXPECT_EQ (buffer.data(), nullptr);

    // 64 TiB: more than the address space can give. Sanitizer runtimes stop
    // the program on such a request instead of failing it.
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "sanitizer build";

    // After a failed resize, both halves must be empty and the size 0, and a later small resize
    // must succeed again.
    SplitComplexBuffer spectrum (4);
    EXPECT_FALSE (spectrum.resize (std::size_t (1) << 44));
    EXPECT_EQ (spectrum.size, 0u);
    EXPECT_TRUE (spectrum.re.empty() && spectrum.im.empty());
    EXPECT_TRUE (spectrum.resize (4));
}

TEST (ConvolutionBuffers, VectorKernelsHandleRemaindersAndNulls)
{
    // Lengths 0 to 9 cover the empty case and every remainder left after whole groups.
    for (int n = 0; n <= 9; ++n)
    {
        const auto ar = noise (n, 1), ai = noise (n, 2), br = noise (n, 3), bi = noise (n, 4);
        auto accRe = noise (n, 5), accIm = noise (n, 6);
        auto expectRe = accRe, expectIm = accIm;
        for (int i = 0; i < n; ++i)
        {
            const auto u = static_cast<std::size_t> (i);
            // The expected result accumulates the complex product a * b into acc.
            expectRe[u] += ar[u] * br[u] - ai[u] * bi[u];
            expectIm[u] += ar[u] * bi[u] + ai[u] * br[u];
        }
        korvex::complexMultiplyAccumulate4 (accRe.data(), accIm.data(), ar.data(), ai.data(), br.data(), bi.data(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_FLOAT_EQ (accRe[static_cast<std::size_t> (i)], expectRe[static_cast<std::size_t> (i)]);
            EXPECT_FLOAT_EQ (accIm[static_cast<std::size_t> (i)], expectIm[static_cast<std::size_t> (i)]);
        }

        // Pre-filled with -1, so a skipped element would show.
        std::vector<float> sum (static_cast<std::size_t> (n), -1.0f);
        korvex::addVectors (sum.data(), ar.data(), ai.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (sum[static_cast<std::size_t> (i)], ar[static_cast<std::size_t> (i)] + ai[static_cast<std::size_t> (i)]);
        // sum already holds ar + ai, so this expects a call with a null first source to leave it
        // unchanged.
        korvex::addVectors (sum.data(), nullptr, ai.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (sum[static_cast<std::size_t> (i)], ar[static_cast<std::size_t> (i)] + ai[static_cast<std::size_t> (i)]);
    }
}

//==============================================================================
TEST (SingleConvolver, SegmentCountCoversTheResponse)
{
    SingleConvolver convolver;
    const auto ir = noise (129, 9);
    // 129 taps in 128-sample blocks need one full segment plus one segment holding the last tap.
    ASSERT_TRUE (convolver.init (128, ir.data(), 129, false));
    EXPECT_EQ (convolver.getSegmentCount(), 2);
    EXPECT_EQ (convolver.getBlockSize(), 128);
}

TEST (SingleConvolver, MatchesDirectConvolutionForAnyBlockSequenceInPlace)
{
    const auto ir = decayingResponse (300, 11);
    const auto x = noise (2000, 12);
    const auto reference = directConvolution (x, ir);

    for (const auto& blocks : blockSequences)
    {
        SingleConvolver convolver;
        ASSERT_TRUE (convolver.init (32, ir.data(), static_cast<int> (ir.size()), false));
        auto y = x; // in place: input and output the same array
        std::size_t pos = 0;
        for (std::size_t b = 0; pos < y.size(); ++b)
        {
            const auto n = std::min (static_cast<std::size_t> (blocks[b % blocks.size()]), y.size() - pos);
            convolver.process (y.data() + pos, y.data() + pos, static_cast<int> (n));
            pos += n;
        }
        const auto errors = compare (y, reference);
        EXPECT_LT (errors.peakRelative, 1e-5) << blocks.size();
        // The energy bound is tighter than the peak bound because isolated sample errors weigh
        // little in total energy.
        EXPECT_LT (errors.energyRelative, 1e-6) << blocks.size();
    }
}

TEST (SingleConvolver, TrimmingDropsTheQuietTailAndRaisesTheBlockSize)
{
    auto ir = noise (100, 13);
    ir.resize (400, 1e-7f);
    SingleConvolver convolver;
    // The requested block of 20 is raised to the next power of two, 32, and the 300 quiet samples
    // are trimmed off.
    ASSERT_TRUE (convolver.init (20, ir.data(), 400, true));
    EXPECT_EQ (convolver.getBlockSize(), 32);
    EXPECT_EQ (convolver.getSegmentCount(), 4); // 100 samples in blocks of 32

    const std::vector<float> quiet (50, 5e-7f);
    SingleConvolver quietConvolver;
    // init succeeds but leaves nothing to convolve, because every sample is below the trim level.
    EXPECT_TRUE (quietConvolver.init (32, quiet.data(), 50, true));
    EXPECT_FALSE (quietConvolver.isInitialised());
}

//==============================================================================
TEST (DoubleConvolver, QuietOrEmptyResponseLeavesTheOutputUntouched)
{
    const std::vector<float> quiet (500, 9e-7f);
    for (const int length : {0, 500})
    {
        DoubleConvolver convolver;
        // Both an empty response and a quiet one are accepted. process then leaves y untouched at
        // 0.25: it neither overwrites nor zeroes it.
        EXPECT_TRUE (convolver.init (16, 64, quiet.data(), length));
        EXPECT_FALSE (convolver.isInitialised());
        const auto x = noise (100, 1);
        std::vector<float> y (100, 0.25f);
        convolver.process (x.data(), y.data(), 100);
        for (const float v : y)
            ASSERT_EQ (v, 0.25f);
    }
}

TEST (DoubleConvolver, StagesFollowTheResponseLength)
{
    struct Case
    {
        int length;
        bool firstTail, secondTail;
    };
    // With head 16 and tail 64: up to 64 taps use the head only, 65 to 128 add the first tail
    // stage, and more add the second.
    for (const auto c : {Case{64, false, false}, Case{65, true, false}, Case{128, true, false}, Case{129, true, true}})
    {
        const auto ir = decayingResponse (c.length, 3);
        DoubleConvolver convolver;
        ASSERT_TRUE (convolver.init (16, 64, ir.data(), c.length));
        EXPECT_EQ (convolver.usesFirstTailStage(), c.firstTail) << c.length;
        EXPECT_EQ (convolver.usesSecondTailStage(), c.secondTail) << c.length;
    }
}

TEST (DoubleConvolver, BlockSizesAreRaisedToPowersOfTwoWithTheTailAtLeastTwiceTheHead)
{
    const auto ir = decayingResponse (1000, 3);
    DoubleConvolver convolver;
    // 100 becomes 128, and 150 becomes 256, which is also at least twice the 128-sample head.
    ASSERT_TRUE (convolver.init (100, 150, ir.data(), 1000));
    EXPECT_EQ (convolver.getHeadBlockSize(), 128);
    EXPECT_EQ (convolver.getTailBlockSize(), 256);

    DoubleConvolver inverted;
    // A tail request below the head is raised to twice the 64-sample head, and the result must
    // stay exact.
    ASSERT_TRUE (inverted.init (64, 32, ir.data(), 1000));
    EXPECT_EQ (inverted.getTailBlockSize(), 128);
    const auto x = noise (1500, 5);
    const auto errors = compare (runInBlocks (inverted, x, {37}), directConvolution (x, ir));
    EXPECT_LT (errors.peakRelative, 1e-5);
}

TEST (DoubleConvolver, FirstTailStageArrivesExactlyOneTailBlockLater)
{
    // Response: 1 at 0 and 0.5 at T + 3, within (T, 2T].
    std::vector<float> ir (70, 0.0f);
    ir[0] = 1.0f;
    ir[67] = 0.5f;
    DoubleConvolver convolver;
    ASSERT_TRUE (convolver.init (16, 64, ir.data(), 70));
    // Blocks of 5 do not divide 64, so the tail stage's arrival falls inside a block.
    const auto y = runInBlocks (convolver, unitImpulse (200), {5});
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR (y[i], i == 0 ? 1.0f : (i == 67 ? 0.5f : 0.0f), 1e-6f) << i;
}

// Responses below, at, just above and far above the tail block (T = 64), for every block sequence.
class DoubleConvolverExactness : public ::testing::TestWithParam<int>
{
};

TEST_P (DoubleConvolverExactness, NoiseAndImpulseMatchDirectConvolution)
{
    const int length = GetParam();
    const auto ir = decayingResponse (length, static_cast<std::uint32_t> (length));
    const auto x = noise (length + 700, 21);
    const auto reference = directConvolution (x, ir);

    for (const auto& blocks : blockSequences)
    {
        DoubleConvolver convolver;
        ASSERT_TRUE (convolver.init (16, 64, ir.data(), length));
        const auto errors = compare (runInBlocks (convolver, x, blocks), reference);
        EXPECT_LT (errors.peakRelative, 1e-5) << "blocks " << blocks[0];
        EXPECT_LT (errors.energyRelative, 1e-6) << "blocks " << blocks[0];

        DoubleConvolver impulseConvolver;
        ASSERT_TRUE (impulseConvolver.init (16, 64, ir.data(), length));
        const auto y = runInBlocks (impulseConvolver, unitImpulse (length + 100), blocks);
        for (int i = 0; i < length + 100; ++i)
            ASSERT_NEAR (y[static_cast<std::size_t> (i)], i < length ? ir[static_cast<std::size_t> (i)] : 0.0f, 1e-6f)
                << "sample " << i << " blocks " << blocks[0];
    }
}

// The lengths run from a single tap up to well beyond two tail blocks.
INSTANTIATE_TEST_SUITE_P (Lengths, DoubleConvolverExactness, ::testing::Values (1, 40, 64, 65, 128, 129, 1000, 3000));

TEST (DoubleConvolver, ConfiguringAgainReplacesTheResponse)
{
    // Without a reset in between, the stages must not keep or append to the old response's spectra.
    const auto first = decayingResponse (3000, 30);
    const auto second = decayingResponse (500, 31);
    DoubleConvolver convolver;
    ASSERT_TRUE (convolver.init (16, 64, first.data(), 3000));
    // Running noise first leaves state in every stage before the second init.
    runInBlocks (convolver, noise (1000, 32), {16});
    ASSERT_TRUE (convolver.init (16, 64, second.data(), 500));

    const auto y = runInBlocks (convolver, unitImpulse (700), {16});
    for (int i = 0; i < 700; ++i)
        ASSERT_NEAR (y[static_cast<std::size_t> (i)], i < 500 ? second[static_cast<std::size_t> (i)] : 0.0f, 1e-6f) << i;

    SingleConvolver single;
    ASSERT_TRUE (single.init (32, first.data(), 3000, false));
    ASSERT_TRUE (single.init (32, second.data(), 500, false));
    // ceil(500 / 32) = 16 segments, counted from the second response rather than the first
    // response's 94.
    EXPECT_EQ (single.getSegmentCount(), 16);
}

TEST (DoubleConvolver, ZeroLengthBlocksChangeNothing)
{
    const auto ir = decayingResponse (1000, 4);
    const auto x = noise (3000, 5);
    DoubleConvolver plain, interrupted;
    ASSERT_TRUE (plain.init (16, 64, ir.data(), 1000));
    ASSERT_TRUE (interrupted.init (16, 64, ir.data(), 1000));
    const auto expected = runInBlocks (plain, x, {23});
    // The two zero-length calls sit between 23-sample blocks, and the output must be
    // bit-identical.
    const auto y = runInBlocks (interrupted, x, {23, 0, 0});
    EXPECT_EQ (y, expected);
}

TEST (DoubleConvolver, ClearStateSilencesEveryStageAtOnce)
{
    const auto ir = decayingResponse (1000, 6);
    // The clear points fall before, on and just past multiples of the 16 and 64 blocks.
    for (const int clearAfter : {10, 64, 100, 255, 256, 300})
    {
        DoubleConvolver convolver;
        ASSERT_TRUE (convolver.init (16, 64, ir.data(), 1000));
        const auto x = noise (clearAfter, 7);
        runInBlocks (convolver, x, {13});
        convolver.clearState();
        const auto y = runInBlocks (convolver, std::vector<float> (1500, 0.0f), {13});
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ (y[i], 0.0f) << "cleared after " << clearAfter << ", sample " << i;

        // And it convolves exactly again afterwards.
        const auto fresh = noise (2000, 8);
        const auto errors = compare (runInBlocks (convolver, fresh, {13}), directConvolution (fresh, ir));
        EXPECT_LT (errors.peakRelative, 1e-5) << clearAfter;
    }
}

namespace
{
/**
    A convolver whose tail blocks are computed only when the audio side has
    to wait for them: a background thread that is always still busy when
    the next clear comes.
*/
class SlowTailConvolver final : public DoubleConvolver
{
public:
    bool pending = false;

private:
    // Only records the hand-off; no work starts.
    void startTailProcessing() override { pending = true; }

    // Computes the block only when the audio side waits for it, so a block handed off before
    // clearState is still uncomputed when the clear arrives.
    void waitForTailProcessing() override
    {
        if (pending)
            computeTailBlock();
        pending = false;
    }
};
} // namespace

TEST (DoubleConvolver, TailBlockInFlightAtAClearIsNeverHeard)
{
    const auto ir = decayingResponse (1000, 6);
    SlowTailConvolver convolver;
    ASSERT_TRUE (convolver.init (16, 64, ir.data(), 1000));

    // Two tail blocks of noise: the second hand-off leaves a block in flight.
    runInBlocks (convolver, noise (128, 9), {16});
    ASSERT_TRUE (convolver.pending);
    convolver.clearState();

    const auto y = runInBlocks (convolver, std::vector<float> (1500, 0.0f), {16});
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ (y[i], 0.0f) << i;

    const auto fresh = noise (2000, 10);
    const auto errors = compare (runInBlocks (convolver, fresh, {16}), directConvolution (fresh, ir));
    EXPECT_LT (errors.peakRelative, 1e-5);
}

//==============================================================================
TEST (Convolver, RunsItsTailOnABackgroundThreadAndStaysExact)
{
    const auto ir = decayingResponse (3000, 14);
    const auto x = noise (4000, 15);
    const auto reference = directConvolution (x, ir);

    for (const auto& blocks : blockSequences)
    {
        Convolver convolver;
        EXPECT_TRUE (convolver.hasBackgroundThread());
        ASSERT_TRUE (convolver.init (16, 64, ir.data(), 3000));
        const auto errors = compare (runInBlocks (convolver, x, blocks), reference);
        EXPECT_LT (errors.peakRelative, 1e-5);
        EXPECT_LT (errors.energyRelative, 1e-6);
    }
}

TEST (Convolver, MultiSecondResponseReproducedByAnImpulseAtProductBlockSizes)
{
    // Three seconds at 48 kHz, head block 256, tail block 8192: all three stages, the tail on its thread.
    const int length = 144000;
    const auto ir = decayingResponse (length, 16);
    Convolver convolver;
    // 144000 taps exceed two 8192-sample tail blocks, so the second tail stage is in use.
    ASSERT_TRUE (convolver.init (256, 8192, ir.data(), length));
    ASSERT_TRUE (convolver.usesSecondTailStage());

    // 255, 4096 and 480 keep the block boundaries off both the head and tail grids.
    const auto y = runInBlocks (convolver, unitImpulse (length + 1000), {256, 1, 255, 4096, 480});
    for (int i = 0; i < length + 1000; ++i)
        ASSERT_NEAR (y[static_cast<std::size_t> (i)], i < length ? ir[static_cast<std::size_t> (i)] : 0.0f, 1e-6f) << i;
}

TEST (Convolver, ClearWhileTheBackgroundThreadComputesGivesSilenceAtOnce)
{
    // A long tail stage makes each background block take a while.
    const int length = 400000;
    const auto ir = decayingResponse (length, 17);
    const int tailBlock = 8192;
    int clearsDuringComputation = 0;

    // Whether a clear lands mid-computation depends on the scheduler: try
    // until one has (the outcome must be silence either way).
    for (int attempt = 0; attempt < 40 && (attempt < 5 || clearsDuringComputation == 0); ++attempt)
    {
        Convolver convolver;
        ASSERT_TRUE (convolver.init (256, tailBlock, ir.data(), length));

        // Run up to and across the second hand-off, then clear at once.
        const auto x = noise (2 * tailBlock, 18 + static_cast<std::uint32_t> (attempt));
        runInBlocks (convolver, x, {256});
        // A block still pending here means the clear below arrives while the background thread
        // works.
        if (convolver.isTailBlockPending())
            ++clearsDuringComputation;
        convolver.clearState();

        // Three tail blocks of silence, so any leftover tail output would appear.
        const auto y = runInBlocks (convolver, std::vector<float> (3 * tailBlock, 0.0f), {256});
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ (y[i], 0.0f) << "attempt " << attempt << " sample " << i;
    }

    // The scenario itself: at least one clear landed while a block was being
    // computed (the deterministic test above covers it whatever the timing).
    if (clearsDuringComputation == 0)
        GTEST_SKIP() << "no clear was caught while the background thread computed";
}

TEST (Convolver, SteadyStateProcessingNeitherAllocatesNorLocks)
{
    const int length = 40000;
    const auto ir = decayingResponse (length, 19);
    Convolver convolver;
    ASSERT_TRUE (convolver.init (256, 8192, ir.data(), length));
    const auto x = noise (256, 20);
    std::vector<float> y (256);

    for (int block = 0; block < 200; ++block)
    {
        // Real-time pacing: the background thread has a whole tail block of
        // audio time for each block; here it is given time before each hand-off.
        while (convolver.isTailBlockPending())
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        testing_support::RealtimeGuard guard;
        convolver.process (x.data(), y.data(), 256);
        // The clear runs inside the guard too, so clearState is held to the same no-allocation
        // rule.
        convolver.clearState();
        if (testing_support::RealtimeGuard::isActive())
        {
            ASSERT_EQ (guard.allocations(), 0u) << block;
            ASSERT_EQ (guard.locks(), 0u) << block;
            ASSERT_EQ (guard.fileOpens(), 0u) << block;
        }
    }
}
