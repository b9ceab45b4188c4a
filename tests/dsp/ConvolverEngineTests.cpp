/*
 * Tests ConvolverEngine: pass-through before a load and after failed or refused loads, loading
 * every encoded format from memory, exactness against a double-precision direct convolution for
 * many block sequences, resampling, block-size selection, load gain and fade-in, clearState,
 * zero-sample blocks, real-time behaviour on the audio thread, stopProcessing, and loads racing
 * the audio thread. The helpers in the anonymous namespace wrap the engine's long load signatures
 * with fixed defaults and cut a buffer into blocks of varying size. ExactnessCheck builds its
 * reference from the response the engine actually stores after loading, so resampling or
 * normalisation inside the engine becomes part of the expectation, and only block processing is
 * judged.
 */
#include "ConvolutionTestSupport.h"
#include "dsp/ConvolverEngine.h"
#include "support/RealtimeGuard.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using korvex::ConvolverEngine;
using namespace convolution_testing;

namespace
{
/** The load the processor makes while preparing: direct path, no edits. */
void loadFromMemory (ConvolverEngine& engine, const juce::MemoryBlock& data, double rate, double block, float loadGain = 1.0f)
{
    // Only the data, rates, block size and load gain vary between tests. The remaining positional
    // arguments are the same defaults used by loadBuffer and productParameters, and the 0 right
    // after the size is the fade-in length varied in LoadGainZeroNormalisesToUnitEnergy.
    engine.loadImpulseResponseFromMemory (data.getData(), data.getSize(), 0, false, rate, block, loadGain, 1.0f, 0.5f, 0.0f, 1.0f,
                                          0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
}

// Takes the response as a buffer with its own rate, separate from the host rate, so tests can make
// the engine resample it.
void loadBuffer (ConvolverEngine& engine, const juce::AudioBuffer<float>& ir, double irRate, double hostRate, double block,
                 float loadGain = 1.0f)
{
    engine.loadImpulseResponse (ir, 0, false, irRate, hostRate, block, loadGain, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f,
                                false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
}

/** Processes the buffer in place in blocks whose lengths cycle through blockSizes. */
void processInBlocks (ConvolverEngine& engine, juce::AudioBuffer<float>& buffer, const std::vector<int>& blockSizes)
{
    int pos = 0;
    // b counts blocks so that the sizes cycle, and the last block is cut to what remains. For
    // example, 20000 samples with {10000, 3} are processed as 10000, 3 and 9997.
    for (std::size_t b = 0; pos < buffer.getNumSamples(); ++b)
    {
        const int n = std::min (blockSizes[b % blockSizes.size()], buffer.getNumSamples() - pos);
        // The view refers to the buffer's own channel memory from pos onward, so the engine's
        // in-place output lands directly in buffer without a copy.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        engine.process (view, n);
        pos += n;
    }
}

// The right channel's seed is 1000 higher, so the sides carry different noise and a swapped or
// shared channel would show in the comparison.
juce::AudioBuffer<float> stereoNoise (int n, std::uint32_t seed) { return toBuffer ({noise (n, seed), noise (n, seed + 1000)}); }

/** Noise through the engine against the direct convolution of the response it holds, both sides. */
class ExactnessCheck
{
public:
    // The references come from the engine's stored host-rate response rather than from what the
    // test loaded, so each check is bound to the engine it was built from.
    ExactnessCheck (const ConvolverEngine& engine, int length, std::uint32_t seed) : input (stereoNoise (length, seed))
    {
        const auto& irHost = engine.getIrHost();
        // When either the stored buffer or the engine reports one response channel, both input
        // channels are convolved with channel 0.
        const bool stereo = irHost.getNumChannels() > 1 && engine.getIrChannels() > 1;
        for (int c = 0; c < 2; ++c)
            references.push_back (directConvolution (channel (input, c), channel (irHost, stereo ? c : 0)));
    }

    void run (ConvolverEngine& engine, const std::vector<int>& blocks, const char* what) const
    {
        // Works on a copy, so the same input and references can be run through several engines.
        auto buffer = input;
        processInBlocks (engine, buffer, blocks);

        for (int c = 0; c < 2; ++c)
        {
            const auto errors = compare (channel (buffer, c), references[static_cast<std::size_t> (c)]);
            // The bounds allow for float accumulation in the engine against the double reference;
            // the first block size in the message identifies the plan that failed.
            EXPECT_LT (errors.peakRelative, 1e-5) << what << " channel " << c << " first block " << blocks[0];
            EXPECT_LT (errors.energyRelative, 1e-5) << what << " channel " << c << " first block " << blocks[0];
        }
    }

private:
    juce::AudioBuffer<float> input;
    std::vector<std::vector<double>> references;
};

void expectExactConvolution (ConvolverEngine& engine, int length, std::uint32_t seed, const std::vector<int>& blocks,
                             const char* what)
{
    ExactnessCheck (engine, length, seed).run (engine, blocks, what);
}

/** A block of noise comes out of the engine exactly as it went in. */
void expectPassesThrough (ConvolverEngine& engine, const char* what)
{
    auto buffer = stereoNoise (256, 3);
    // Comparison is for exact equality: pass-through must be bit-identical, not merely close.
    const auto original = buffer;
    engine.process (buffer, 256);
    EXPECT_EQ (testing_support::maxAbsDifference (buffer, original), 0.0f) << what;
}

ImpulseResponseParameters productParameters()
{
    // Holds the same 17 values, in the same order, that the load helpers pass after the load gain.
    return {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f};
}

/** A host block size given at load, and the block lengths then actually processed. */
struct BlockPlan
{
    double loadBlock;
    std::vector<int> blocks;
};

// The plans cover blocks equal to the load block, single samples, irregular sizes crossing every
// boundary, blocks far longer than the load block, a non-power-of-two host block, and a long block
// followed by a short one.
const std::vector<BlockPlan> blockPlans{{256.0, {256}},      {256.0, {1}},   {64.0, {7, 333, 1, 64, 255}},
                                        {256.0, {10000, 3}}, {480.0, {480}}, {4096.0, {4096, 100}}};
} // namespace

//==============================================================================
TEST (ConvolverEngine, BeforeAnyLoadTheSignalPassesUntouched)
{
    ConvolverEngine engine;
    EXPECT_FALSE (engine.isLoaded());
    EXPECT_EQ (engine.getThreadName(), "ConvolverEngineParameters");
    expectPassesThrough (engine, "before a load");
    // A clear before any load must also leave the engine passing audio unchanged.
    engine.clearState();
    expectPassesThrough (engine, "after a clear");
}

TEST (ConvolverEngine, LoadsEveryFormatFromMemory)
{
    struct Case
    {
        const char* format;
        int bits;
        int channels;
        double rate;
    };
    // The cases cover each format the encode helper offers, 16-, 24- and 32-bit depths, mono and
    // stereo, and two sample rates.
    for (const auto c :
         {Case{"wav", 16, 1, 44100.0}, Case{"wav", 24, 2, 48000.0}, Case{"wav", 32, 2, 44100.0}, Case{"aiff", 24, 2, 44100.0},
          Case{"flac", 24, 1, 48000.0}, Case{"flac", 16, 2, 44100.0}, Case{"ogg", 16, 2, 44100.0}, Case{"ogg", 16, 1, 48000.0}})
    {
#if defined(__SANITIZE_ADDRESS__)
        // The framework's FLAC reader shifts negative samples left, which the
        // undefined-behaviour checks of this build stop on; not our code.
        if (juce::String (c.format) == "flac")
            continue;
#endif
        auto ir =
            toBuffer (c.channels == 1 ? std::vector<std::vector<float>>{decayingResponse (1759, 3)}
                                      : std::vector<std::vector<float>>{decayingResponse (1759, 3), decayingResponse (1759, 4)});
        // Halving keeps every sample within plus or minus 0.5, since the envelope and noise each
        // stay at or below 1, so the integer encodings do not clip.
        ir.applyGain (0.5f);
        const auto data = encode (c.format, ir, c.rate, c.bits);
        ASSERT_GT (data.getSize(), 0u) << c.format;
        double decodedRate = 0.0;
        // The response is decoded by a separate format manager, so for lossy formats such as ogg
        // the expectation is the decoded audio rather than ir.
        const auto decoded = decode (data, decodedRate);

        ConvolverEngine engine;
        loadFromMemory (engine, data, c.rate, 256.0);
        ASSERT_TRUE (engine.isLoaded()) << c.format;
        ASSERT_TRUE (engine.isConvolving()) << c.format;
        EXPECT_EQ (engine.getIrChannels(), c.channels) << c.format;
        // Loaded at the file's own rate, so no resampling happens and the stored buffer can be
        // compared exactly with the decoded one.
        EXPECT_EQ (engine.getIrSampleRate(), decodedRate) << c.format;
        // At the host rate the response is handed over as decoded.
        EXPECT_EQ (testing_support::maxAbsDifference (engine.getIrHost(), decoded), 0.0f) << c.format;

        // An impulse reproduces the response on both sides; a one-channel response serves both.
        auto impulse = toBuffer ({unitImpulse (2000), unitImpulse (2000)});
        // 2000 samples are longer than the 1759-sample response, so the whole response comes out
        // within one call.
        engine.process (impulse, 2000);
        for (int side = 0; side < 2; ++side)
        {
            const int source = c.channels == 1 ? 0 : side;
            for (int i = 0; i < decoded.getNumSamples(); ++i)
                ASSERT_NEAR (impulse.getSample (side, i), decoded.getSample (source, i), 1e-6f)
                    << c.format << " side " << side << " " << i;
        }
    }
}

// Response lengths: the product's two, just below, at and above the tail block, and multi-second.
class EngineExactness : public ::testing::TestWithParam<int>
{
};

TEST_P (EngineExactness, NoiseMatchesDirectConvolutionForEveryBlockSequence)
{
    const int length = GetParam();
    const auto ir = toBuffer ({decayingResponse (length, 5), decayingResponse (length, 6)});
    // Built once, from the first plan's engine, and reused: every plan loads the same buffer at
    // the same rates, so only block handling differs between engines.
    std::unique_ptr<ExactnessCheck> check;

    for (const auto& plan : blockPlans)
    {
        ConvolverEngine engine;
        loadBuffer (engine, ir, 48000.0, 48000.0, plan.loadBlock);
        ASSERT_TRUE (engine.isConvolving());
        if (check == nullptr)
            check = std::make_unique<ExactnessCheck> (engine, length + 3000, 7);
        check->run (engine, plan.blocks, "stereo");
    }

    // A host that gives one-sample blocks: head blocks of one sample.
    if (length <= 2394)
    {
        ConvolverEngine engine;
        loadBuffer (engine, ir, 48000.0, 48000.0, 1.0);
        // A load block of 1 gives a head block of 1, the same as in BlockSizesFollowTheHostBlock.
        ASSERT_EQ (engine.getHeadBlockSize(), 1);
        check->run (engine, {1}, "one-sample head");
    }
}

// 8191, 8192 and 8193 straddle the 8192-sample tail block that BlockSizesFollowTheHostBlock
// expects for small host blocks.
INSTANTIATE_TEST_SUITE_P (Lengths, EngineExactness, ::testing::Values (1759, 2394, 8191, 8192, 8193, 16385, 20000));

TEST (ConvolverEngine, MultiSecondResponseIsExactIncludingItsBackgroundTail)
{
    // Three seconds at 48 kHz: head, first tail and the background tail stage all contribute.
    const int length = 144000;
    const auto response = decayingResponse (length, 8);
    ConvolverEngine engine;
    // A mono response is loaded, so the impulse check below expects both sides to reproduce it.
    loadBuffer (engine, toBuffer ({response}), 48000.0, 48000.0, 512.0);
    ASSERT_TRUE (engine.isConvolving());

    // An impulse reproduces the response sample for sample.
    auto impulse = toBuffer ({unitImpulse (length + 2000), unitImpulse (length + 2000)});
    // The 9000-sample block is longer than one 8192-sample tail block, and 1 and 511 put the block
    // boundaries off the head grid.
    processInBlocks (engine, impulse, {512, 1, 511, 4096, 9000});
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < length + 2000; ++i)
            ASSERT_NEAR (impulse.getSample (side, i), i < length ? response[static_cast<std::size_t> (i)] : 0.0f, 1e-6f) << i;

    // White noise, checked at output samples spread over all three stages.
    engine.clearState();
    // Gives 79152 samples. Each direct sample at n costs up to n + 1 multiplies, so checking every
    // sample would take about 3.1 billion; checking every 97th keeps the cost small while still
    // sampling each stage.
    const int total = 3 * 16384 + 30000;
    const auto x = noise (total, 9);
    auto buffer = toBuffer ({x, x});
    processInBlocks (engine, buffer, {512, 17, 1023});
    double peak = 0.0, worst = 0.0;
    for (int n = 0; n < total; n += 97)
    {
        const double expected = directConvolutionAt (x, response, static_cast<std::size_t> (n));
        peak = std::max (peak, std::abs (expected));
        worst = std::max (worst, std::abs (static_cast<double> (buffer.getSample (0, n)) - expected));
    }
    EXPECT_LT (worst / peak, 1e-5);
}

TEST (ConvolverEngine, ResamplesToTheHostRateKeepingTheEnergy)
{
    // A constant response: away from its edges the resampled samples hold 44100 / 48000 of the value.
    const int length = 1000;
    const auto ir = toBuffer ({std::vector<float> (length, 0.5f)});
    ConvolverEngine engine;
    loadBuffer (engine, ir, 44100.0, 48000.0, 256.0);
    ASSERT_TRUE (engine.isLoaded());

    const auto& host = engine.getIrHost();
    // 1000 / (44100 / 48000) is 1088.4, so ceil gives 1089 host samples.
    EXPECT_EQ (host.getNumSamples(), static_cast<int> (std::ceil (length / (44100.0 / 48000.0))));
    for (int i = 10; i < host.getNumSamples() - 10; ++i)
        ASSERT_NEAR (host.getSample (0, i), 0.5f * 44100.0f / 48000.0f, 1e-5f) << i;

    // The reference is the stored, already resampled response, so this checks the convolution, not
    // the resampler.
    expectExactConvolution (engine, 3000, 10, {256}, "resampled");
}

TEST (ConvolverEngine, BlockSizesFollowTheHostBlock)
{
    struct Case
    {
        double block;
        int head, tail, work;
    };
    const auto ir = toBuffer ({decayingResponse (3000, 11)});
    // Expected results: 1000 rounds up to 1024; from 8192 the tail block is twice the head block
    // and the work length is head + 1; -1 and NaN fall back to a 128-sample head; 0 and 1 give 1;
    // and 1e12 is capped at 2^20.
    for (const auto c :
         {Case{256.0, 256, 8192, 4096}, Case{512.0, 512, 8192, 4096}, Case{1000.0, 1024, 8192, 4096},
          Case{4096.0, 4096, 8192, 4096}, Case{8192.0, 8192, 16384, 8193}, Case{-1.0, 128, 8192, 4096}, Case{0.0, 1, 8192, 4096},
          Case{1.0, 1, 8192, 4096}, Case{std::numeric_limits<double>::quiet_NaN(), 128, 8192, 4096},
          Case{1.0e12, 1 << 20, 1 << 21, (1 << 20) + 1}})
    {
        ConvolverEngine engine;
        loadBuffer (engine, ir, 48000.0, 48000.0, c.block);
        EXPECT_TRUE (engine.isConvolving()) << c.block;
        EXPECT_EQ (engine.getHeadBlockSize(), c.head) << c.block;
        EXPECT_EQ (engine.getTailBlockSize(), c.tail) << c.block;
        EXPECT_EQ (engine.getWorkLength(), c.work) << c.block;
    }
}

TEST (ConvolverEngine, BlocksLongerThanTheWorkBufferAreConvolvedInPieces)
{
    ConvolverEngine engine;
    loadBuffer (engine, toBuffer ({decayingResponse (2394, 12)}), 44100.0, 44100.0, 256.0);
    // With a 4096-sample work length, each 10000-sample block needs more than two passes through
    // the work buffer.
    ASSERT_EQ (engine.getWorkLength(), 4096);
    expectExactConvolution (engine, 20000, 13, {10000}, "long blocks");
}

TEST (ConvolverEngine, LoadGainZeroNormalisesToUnitEnergy)
{
    struct Case
    {
        float left, right;
        double expectedGain;
    };
    // Sum of squares of a 100-sample channel of value a is 100 a^2; unit energy needs 1 / (10 a).
    for (const auto c : {Case{0.1f, 0.05f, 1.0}, Case{0.01f, 0.001f, 2.0}, Case{10.0f, 1.0f, 0.01}, Case{100.0f, 1.0f, 0.005},
                         Case{0.0f, 0.0f, 2.0}})
    {
        const auto ir = toBuffer ({std::vector<float> (100, c.left), std::vector<float> (100, c.right)});
        ConvolverEngine engine;
        loadBuffer (engine, ir, 48000.0, 48000.0, 256.0, 0.0f);
        // The tolerance scales with the value, so the 10 and 100 cases are judged relatively.
        EXPECT_NEAR (engine.getIrCopy().getSample (0, 50), double (c.left) * c.expectedGain,
                     1e-6 * std::max (1.0, double (c.left)))
            << c.left;
        EXPECT_NEAR (engine.getIrCopy().getSample (1, 50), double (c.right) * c.expectedGain,
                     1e-6 * std::max (1.0, double (c.right)))
            << c.left;
    }

    // A positive load gain scales; fade-in samples ramp the start.
    const auto ir = toBuffer ({std::vector<float> (100, 1.0f)});
    ConvolverEngine engine;
    // Uses 10 fade-in samples and a load gain of 0.5 on a constant 1.0 response.
    engine.loadImpulseResponse (ir, 10, false, 48000.0, 48000.0, 256.0, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f,
                                false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
    // Linear ramp: 0 at sample 0, half of 0.5 at sample 5, and the full 0.5 from sample 10.
    EXPECT_FLOAT_EQ (engine.getIrCopy().getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (engine.getIrCopy().getSample (0, 5), 0.25f);
    EXPECT_FLOAT_EQ (engine.getIrCopy().getSample (0, 10), 0.5f);
}

TEST (ConvolverEngine, UndecodableEmptyOrQuietResponsesPassTheSignalThrough)
{
    const char garbage[] = "this is not audio at all, not even close to a header";
    const auto emptyWav = encode ("wav", juce::AudioBuffer<float> (1, 0), 48000.0, 16);
    // 32 bits keep the 1e-7 samples from rounding to zero as they would at 16 bits, so this
    // response is quiet but not silent.
    const auto quietWav = encode ("wav", toBuffer ({std::vector<float> (500, 1e-7f)}), 48000.0, 32);
    const juce::MemoryBlock nothing;

    struct Case
    {
        const void* data;
        std::size_t size;
        const char* what;
    };
    for (const auto c :
         {Case{garbage, sizeof (garbage), "garbage"}, Case{nothing.getData(), 0, "no bytes"}, Case{nullptr, 100, "null"},
          Case{emptyWav.getData(), emptyWav.getSize(), "empty wav"}, Case{quietWav.getData(), quietWav.getSize(), "quiet wav"}})
    {
        ConvolverEngine engine;
        // A good response first: a failed load must not leave it playing.
        loadBuffer (engine, toBuffer ({decayingResponse (500, 1)}), 48000.0, 48000.0, 256.0);
        engine.loadImpulseResponseFromMemory (c.data, c.size, 0, false, 48000.0, 256.0, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f,
                                              1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
        EXPECT_FALSE (engine.isConvolving()) << c.what;
        EXPECT_FALSE (engine.isBusy()) << c.what;
        expectPassesThrough (engine, c.what);
    }
}

TEST (ConvolverEngine, AbsurdLengthsAndRatesAreRefusedWithoutOverflow)
{
    // A WAV header that claims a data chunk of two gigabytes over 200 bytes of samples.
    auto data = encode ("wav", toBuffer ({decayingResponse (100, 1)}), 48000.0, 16);
    auto* bytes = static_cast<char*> (data.getData());
    bool patched = false;
    // The i + 8 bound keeps both the 4-byte chunk id and the 4-byte size inside the block, and
    // only the first "data" match is patched.
    for (std::size_t i = 0; i + 8 <= data.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            const std::uint32_t claimed = 0x7ffffff0u;
            std::memcpy (bytes + i + 4, &claimed, 4);
            patched = true;
            break;
        }
    }
    ASSERT_TRUE (patched);

    const auto ir = toBuffer ({decayingResponse (200000, 2)});
    struct Case
    {
        double irRate, hostRate;
        const char* what;
    };
    // The last case needs 200000 * 192000 = 3.84e10 resampled samples, far above the largest int
    // of about 2.1e9.
    const Case cases[] = {{0.0, 48000.0, "response rate 0"},
                          {48000.0, 0.0, "host rate 0"},
                          {std::numeric_limits<double>::quiet_NaN(), 48000.0, "response rate NaN"},
                          {-44100.0, 48000.0, "negative rate"},
                          {1.0, 192000.0, "resampled length beyond an int"}};

    ConvolverEngine fromMemory;
    loadFromMemory (fromMemory, data, 48000.0, 256.0);
    EXPECT_FALSE (fromMemory.isLoaded());
    EXPECT_FALSE (fromMemory.isBusy());
    expectPassesThrough (fromMemory, "claimed length");

    for (const auto& c : cases)
    {
        ConvolverEngine engine;
        loadBuffer (engine, ir, c.irRate, c.hostRate, 256.0);
        EXPECT_FALSE (engine.isLoaded()) << c.what;
        EXPECT_FALSE (engine.isBusy()) << c.what;
        expectPassesThrough (engine, c.what);
    }
}

TEST (ConvolverEngine, ClearStateStartsTheNextBlockFromSilence)
{
    for (const int length : {2394, 100000})
    {
        ConvolverEngine engine;
        loadBuffer (engine, toBuffer ({decayingResponse (length, 14)}), 48000.0, 48000.0, 256.0);

        // Across two tail blocks, so that the background thread has a block in flight.
        auto buffer = stereoNoise (16384, 15);
        // 16384 samples are two 8192-sample tail blocks at this host block.
        processInBlocks (engine, buffer, {256});
        engine.clearState();

        // Three tail blocks of silence: long enough for any leftover tail block to be heard if the
        // clear had missed it.
        auto silence = juce::AudioBuffer<float> (2, 3 * 8192);
        silence.clear();
        processInBlocks (engine, silence, {256});
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < silence.getNumSamples(); ++i)
                ASSERT_EQ (silence.getSample (c, i), 0.0f) << length << " " << i;

        // After the clear, the engine must also convolve exactly again.
        expectExactConvolution (engine, 20000, 16, {256}, "after clear");
    }
}

TEST (ConvolverEngine, ZeroSampleBlocksChangeNothing)
{
    ConvolverEngine engine;
    loadBuffer (engine, toBuffer ({decayingResponse (1000, 17)}), 48000.0, 48000.0, 256.0);
    // A non-immediate parameter update starts a debounce countdown. The zero-sample block below
    // must neither touch the audio nor advance that countdown.
    engine.updateParameters (productParameters(), false);
    const int countdown = engine.getDebounceCountdown();
    ASSERT_GT (countdown, 0);
    auto buffer = stereoNoise (64, 18);
    const auto original = buffer;
    engine.process (buffer, 0);
    EXPECT_EQ (testing_support::maxAbsDifference (buffer, original), 0.0f);
    EXPECT_EQ (engine.getDebounceCountdown(), countdown);
}

TEST (ConvolverEngine, AudioThreadNeitherAllocatesNorLocks)
{
    for (const int length : {1759, 2394, 50000})
    {
        ConvolverEngine engine;
        // Uses a non-power-of-two host block of 480, at which block boundaries never line up with
        // the tail block.
        loadBuffer (engine, toBuffer ({decayingResponse (length, 19), decayingResponse (length, 20)}), 48000.0, 48000.0, 480.0);
        auto buffer = stereoNoise (480, 21);

        for (int block = 0; block < 120; ++block)
        {
            // The background tail has a whole tail block of audio time; here it gets its time explicitly.
            while (engine.isTailBlockPending())
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            testing_support::RealtimeGuard guard;
            engine.process (buffer, 480);
            // Clears at blocks 39, 79 and 119, so clearState is also counted by the guard.
            if (block % 40 == 39)
                engine.clearState();
            // The counts are checked only in builds where the guard is active; elsewhere the loop
            // still runs the audio path.
            if (testing_support::RealtimeGuard::isActive())
            {
                ASSERT_EQ (guard.allocations(), 0u) << length << " block " << block;
                ASSERT_EQ (guard.locks(), 0u) << length << " block " << block;
                ASSERT_EQ (guard.fileOpens(), 0u) << length << " block " << block;
            }
        }
    }
}

TEST (ConvolverEngine, StopProcessingPassesTheSignalWithoutWorkOnTheAudioThread)
{
    ConvolverEngine engine;
    loadBuffer (engine, toBuffer ({decayingResponse (2394, 22)}), 48000.0, 48000.0, 256.0);
    engine.stopProcessing();
    EXPECT_FALSE (engine.isLoaded());
    // After stopProcessing the stored response shrinks to a single sample.
    EXPECT_EQ (engine.getIrHost().getNumSamples(), 1);

    for (int block = 0; block < 3; ++block)
    {
        auto buffer = stereoNoise (256, 23);
        const auto original = buffer;
        testing_support::RealtimeGuard guard;
        engine.process (buffer, 256);
        if (testing_support::RealtimeGuard::isActive())
        {
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.locks(), 0u);
        }
        EXPECT_EQ (testing_support::maxAbsDifference (buffer, original), 0.0f);
    }

    // A new load brings the convolution back.
    loadBuffer (engine, toBuffer ({decayingResponse (2394, 22)}), 48000.0, 48000.0, 256.0);
    EXPECT_TRUE (engine.isConvolving());
}

TEST (ConvolverEngine, LoadsAndClearsWhileTheAudioThreadRunsAreSafe)
{
    // The product suspends processing around loads; the engine does not rely on it.
    ConvolverEngine engine;
    const auto first = toBuffer ({decayingResponse (2394, 24)});
    const auto second = toBuffer ({decayingResponse (30000, 25), decayingResponse (30000, 26)});
    loadBuffer (engine, first, 48000.0, 48000.0, 256.0);

    std::atomic<bool> running{true};
    std::atomic<bool> allFinite{true};
    std::thread audio (
        [&]
        {
            auto buffer = stereoNoise (256, 27);
            while (running.load())
            {
                engine.process (buffer, 256);
                if (!testing_support::allFinite (buffer))
                    allFinite.store (false);
                // The output is fed back as the next input. The 0.1 gain keeps it from growing, so
                // any NaN or infinity comes from the engine and, once present, persists until the
                // final check.
                buffer.applyGain (0.1f);
                std::this_thread::yield();
            }
        });

    for (int i = 0; i < 12; ++i)
    {
        // Alternates a long stereo response with a short mono one. The host rate changes on every
        // load (44100, 44200, …), so each load also resamples from 48000.
        loadBuffer (engine, i % 2 == 0 ? second : first, 48000.0, 44100.0 + 100.0 * i, 256.0);
        engine.clearState();
    }

    running.store (false);
    audio.join();
    EXPECT_TRUE (allFinite.load());
    // The last load, at i = 11, is the mono response, which must still be convolving.
    EXPECT_TRUE (engine.isConvolving());
}
