/*
 * Tests for Playback, a player that takes a recording from a juce::AudioFormatReader or from
 * memory, holds it decoded, and plays it one sample or one block at a time. Its speed is the
 * recording's rate over the host rate times the pitch, with interpolation between samples,
 * optional looping with a crossfade, and gain and pan ramps. TestReader fakes a reader that can be
 * held inside a read or slowed down, and can report being destroyed mid-read. LoadedPlayer builds
 * a WAV in memory and loads it on the calling thread. The order the tests keep is: set the rate
 * and looping, hand over a reader, then either loadReader(true) or requestStart, which loads on
 * the player's own thread. After requestStart, waitForThreadToExit or waitUntilLoaded must return
 * before sound is expected. RealtimeGuard counts allocations, locks and file opens around the
 * reads.
 */
#include "SourceTestSupport.h"
#include "dsp/Playback.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using korvex::Playback;
using Status = Playback::LoadStatus;

namespace
{
/** A reader made up in the test: sample k of every channel is value(k); it can hold each read at a gate, take its
    time, and report being deleted while a read is still running. */
class TestReader : public juce::AudioFormatReader
{
public:
    // With the defaults there are 1000 mono float samples at 44100 Hz, and the value repeats every
    // 100 samples, so sample 150 reads 0.5 and sample 1150 does not exist.
    struct Options
    {
        juce::int64 length = 1000;
        double rate = 44100.0;
        unsigned int channels = 1;
        std::function<float (juce::int64)> value = [] (juce::int64 k) { return static_cast<float> (k % 100) / 100.0f; };
        juce::WaitableEvent* entered = nullptr; // signalled when a read starts
        juce::WaitableEvent* gate = nullptr;    // a read waits for it (at most 10 s)
        // Sleep added to every read; slowOptions uses it to stretch a load over many reads.
        int delayMs = 0;
        // Counted by the destructor when the reader dies between the start and the end of a read;
        // the tests expect it to stay 0.
        std::atomic<int>* deletedWhileReading = nullptr;
    };

    // No input stream is given; the base fields are filled so that the player sees 32-bit float
    // data of the chosen length, rate and channel count.
    explicit TestReader (Options o) : juce::AudioFormatReader (nullptr, "test"), options (std::move (o))
    {
        sampleRate = options.rate;
        lengthInSamples = options.length;
        numChannels = options.channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    // reading is true only inside readSamples, so a count here means the reader was destroyed
    // while a read was still running.
    ~TestReader() override
    {
        if (reading.load() && options.deletedWhileReading != nullptr)
            ++*options.deletedWhileReading;
    }

    // The int buffers are written as floats because usesFloatingPointData is set, and channel
    // pointers that are null are skipped. Each sample is value(position in file), so output can be
    // traced back to a file position.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        // Set before the gate and the delay, so a destruction during the wait also counts.
        reading = true;
        if (options.entered != nullptr)
            options.entered->signal();
        if (options.gate != nullptr)
            options.gate->wait (10000);
        if (options.delayMs > 0)
            juce::Thread::sleep (options.delayMs);

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            for (int i = 0; i < numSamples; ++i)
                dest[i] = options.value (startSampleInFile + i);
        }

        reading = false;
        return true;
    }

private:
    Options options;
    // Atomic because the destructor can run on a different thread from the one inside readSamples.
    std::atomic<bool> reading{false};
};

std::unique_ptr<juce::AudioFormatReader> testReader (TestReader::Options options = {})
{
    return std::make_unique<TestReader> (std::move (options));
}

/** A reader that takes 20 ms per decoded chunk of the player, over `chunks` chunks. */
TestReader::Options slowOptions (int chunks, juce::WaitableEvent& entered, std::atomic<int>& deletedWhileReading)
{
    // At 20 ms per read, 20 chunks keep the loader busy for at least 400 ms. That is long enough
    // for a new reader or the player's destruction to land in the middle of the load.
    TestReader::Options slow;
    slow.length = 65536 * chunks;
    slow.delayMs = 20;
    slow.entered = &entered;
    slow.deletedWhileReading = &deletedWhileReading;
    return slow;
}

/** A float WAV of `values` at `rate` and a player that has loaded it at once at `hostRate`. */
struct LoadedPlayer
{
    // The host rate and looping are set before the reader; loadReader(true) then loads on this
    // thread, so the player is ready, or has refused, when the constructor returns.
    LoadedPlayer (const std::vector<float>& values, double rate, double hostRate, bool looping)
    {
        wav = source_tests::makeWav (
            source_tests::makeSignal (static_cast<int> (values.size()), [&] (int i) { return values[static_cast<size_t> (i)]; }),
            rate);
        player.setSampleRate (hostRate);
        player.setLooping (looping);
        player.setReader (source_tests::wavReaderFor (wav));
        loaded = player.loadReader (true);
    }

    std::vector<float> read (int count)
    {
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
            out.push_back (player.getNextSample());
        return out;
    }

    juce::MemoryBlock wav;
    Playback player;
    bool loaded = false;
};

// Values start at 1, so any value read gives its position: 4 means index 3, and 0 can only mean
// silence.
std::vector<float> countingValues (int length)
{
    std::vector<float> values;
    for (int i = 1; i <= length; ++i)
        values.push_back (static_cast<float> (i));
    return values;
}

std::vector<float> sine (double hz, double rate, int count, float amplitude = 0.5f)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back (amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return values;
}
} // namespace

// The gain ramp rests at 1 and the pan at 0.5, where both channels pass unchanged; with no reader
// every read is 0.
TEST (Playback, ConstructionLoadsNothingAndStartsNoThread)
{
    Playback player;
    EXPECT_EQ (player.getThreadName(), "FilePlaybackThread");
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getLoadStatus(), Status::idle);
    EXPECT_FLOAT_EQ (player.getGainRamp().getNextValue(), 1.0f);
    EXPECT_FLOAT_EQ (player.getPanRamp().getNextValue(), 0.5f);
    EXPECT_EQ (player.getNextSample(), 0.0f);
}

TEST (Playback, PlaysAWavRecordingFromMemorySampleForSample)
{
    // 441 Hz at 44100 Hz is a 100-sample period, played back at speed 1.
    const auto values = sine (441.0, 44100.0, 2000);
    LoadedPlayer p (values, 44100.0, 44100.0, false);
    ASSERT_TRUE (p.loaded);
    EXPECT_EQ (p.player.getLoadStatus(), Status::loaded);
    EXPECT_EQ (p.player.getLength(), 2000);
    EXPECT_EQ (p.player.getNumChannels(), 1);
    EXPECT_DOUBLE_EQ (p.player.getSpeed(), 1.0);

    // Only 1999 reads are compared: at speed 1, read number 2000 would move the next index to the
    // length, and that read already returns 0.
    const auto out = p.read (1999);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], values[i]) << i;
}

TEST (Playback, LoadFromMemoryDecodesOggVorbis)
{
    const auto values = sine (1000.0, 44100.0, 44100);
    const auto ogg = source_tests::makeOgg (
        source_tests::makeSignal (44100, [&] (int i) { return values[static_cast<size_t> (i)]; }), 44100.0);
    ASSERT_GT (ogg.getSize(), 0u);

    Playback player;
    player.setSampleRate (44100.0);
    ASSERT_TRUE (player.loadFromMemory (ogg.getData(), ogg.getSize()));
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getLength(), 44100);

    std::vector<float> out;
    for (int i = 0; i < 44000; ++i)
        out.push_back (player.getNextSample());
    EXPECT_NEAR (source_tests::measuredFrequency (out, 44100.0), 1000.0, 0.5);
    EXPECT_NEAR (source_tests::peakFrom (out, 1000), 0.5f, 0.02f);

    // Data that is no Ogg Vorbis stream loads nothing and plays silence.
    const char garbage[] = "certainly not a vorbis stream, just some words";
    // A failed load drops the recording loaded before it. The status turns to unreadable, and the
    // player goes quiet instead of playing the old sound.
    EXPECT_FALSE (player.loadFromMemory (garbage, sizeof (garbage)));
    EXPECT_EQ (player.getLoadStatus(), Status::unreadable);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getNextSample(), 0.0f);
}

TEST (Playback, SpeedFollowsTheRatioOfSourceAndHostRates)
{
    struct Case
    {
        double sourceRate, hostRate, speed;
    };
    // Each speed is the source rate over the host rate, for example 44100/96000 = 0.459375 and
    // 96000/44100 ≈ 2.1768707.
    const Case cases[] = {
        {48000.0, 44100.0, 1.0884354}, {44100.0, 48000.0, 0.91875}, {44100.0, 96000.0, 0.459375}, {96000.0, 44100.0, 2.1768707}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sourceRate << " -> " << c.hostRate);
        // 2.5 s of source is enough for one host second at the fastest speed: 44100 reads at about
        // 2.18 use about 96000 of the 240000 samples.
        const auto values = sine (1000.0, c.sourceRate, static_cast<int> (c.sourceRate * 2.5));
        LoadedPlayer p (values, c.sourceRate, c.hostRate, false);
        ASSERT_TRUE (p.loaded);
        EXPECT_NEAR (p.player.getSpeed(), c.speed, 1e-7);

        // A 1 kHz recording still sounds at 1 kHz at the host rate.
        const auto out = p.read (static_cast<int> (c.hostRate));
        EXPECT_NEAR (source_tests::measuredFrequency (out, c.hostRate), 1000.0, 0.5);
    }
}

TEST (Playback, PitchScalesTheSpeedDownToATenthOfAPercent)
{
    LoadedPlayer p (countingValues (100), 44100.0, 44100.0, true);
    p.player.setPitch (2.0);
    EXPECT_DOUBLE_EQ (p.player.getSpeed(), 2.0);
    // A pitch of 0 does not stop playback; the speed is held at 0.001.
    p.player.setPitch (0.0);
    EXPECT_DOUBLE_EQ (p.player.getSpeed(), 0.001);
    p.player.setPitch (0.1);
    // The pitch is stored as a float, so 0.1 comes back as 0.1f widened to double.
    EXPECT_DOUBLE_EQ (p.player.getPitch(), static_cast<double> (0.1f)); // single precision
}

TEST (Playback, ANonLoopingPlayerFinishesAtItsEndUntilRewound)
{
    // At speed 3 the read at position 6 of 8 would advance to 9: that read already returns 0.
    LoadedPlayer p (countingValues (8), 132300.0, 44100.0, false);
    ASSERT_TRUE (p.loaded);
    EXPECT_EQ (p.read (5), (std::vector<float>{1.0f, 4.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE (p.player.isFinished());

    // Rewinding clears the finished state and goes back to position 0, which holds value 1.
    p.player.rewind();
    EXPECT_FALSE (p.player.isFinished());
    EXPECT_EQ (p.player.getNextSample(), 1.0f);

    // At speed 1 the last read is the one whose next index would reach the length.
    LoadedPlayer q (countingValues (8), 44100.0, 44100.0, false);
    EXPECT_EQ (q.read (9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 0}));
    EXPECT_TRUE (q.player.isFinished());
}

TEST (Playback, ALoopingPlayerInterpolatesAcrossTheLoopPoint)
{
    // Half speed: positions 0, 0.5, ..., 7.5 (between the last sample and the first), then 0 again.
    LoadedPlayer p (countingValues (8), 22050.0, 44100.0, true);
    ASSERT_TRUE (p.loaded);
    const auto out = p.read (18);
    EXPECT_EQ (out[14], 8.0f);
    EXPECT_EQ (out[15], 4.5f);
    EXPECT_EQ (out[16], 1.0f);
    EXPECT_EQ (out[17], 1.5f);
    EXPECT_FALSE (p.player.isFinished());
}

TEST (Playback, GainRampScalesTheOutputAndAGainOfZeroHoldsThePosition)
{
    LoadedPlayer p (std::vector<float> (44100, 1.0f), 44100.0, 44100.0, true);
    auto& gain = p.player.getGainRamp();

    // The ramp moves by 0.5/441 per sample, and the first read already takes one step. So read 0
    // gives 1 - 0.5/441, read 220 gives 1 - 0.5·221/441, and read 440 lands on 0.5.
    gain.setTarget (0.5f); // 441 steps at 44100 Hz
    const auto out = p.read (500);
    EXPECT_NEAR (out[0], 1.0f - 0.5f / 441.0f, 1e-6f);
    EXPECT_NEAR (out[220], 1.0f - 0.5f * 221.0f / 441.0f, 1e-5f);
    EXPECT_EQ (out[440], 0.5f);
    EXPECT_EQ (out[499], 0.5f);

    gain.setTarget (0.0f);
    // With the gain at 0, reads return 0 and the position stays where it is, so the recording
    // resumes from the same place when the gain comes back.
    gain.jumpToTarget();
    const double position = p.player.getReadPosition();
    EXPECT_EQ (p.read (100), std::vector<float> (100, 0.0f));
    EXPECT_EQ (p.player.getReadPosition(), position);
}

TEST (Playback, PanScalesEachChannelTowardsTheOtherSide)
{
    struct Case
    {
        float pan, channel0, channel1;
    };
    // The table fits a factor of min(1, 2·(1 − pan)) on channel 0 and min(1, 2·pan) on channel 1:
    // pan 0.75 gives 0.5 and 1, pan 0 gives 1 and 0.
    const Case cases[] = {{0.5f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.75f, 0.5f, 1.0f}, {0.25f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        LoadedPlayer p (std::vector<float> (100, 1.0f), 44100.0, 44100.0, true);
        p.player.getPanRamp().setTarget (c.pan);
        p.player.getPanRamp().jumpToTarget();
        EXPECT_FLOAT_EQ (p.player.getNextSampleForChannel (0), c.channel0);
        EXPECT_FLOAT_EQ (p.player.getNextSampleForChannel (1), c.channel1);

        float left = 0.0f, right = 0.0f;
        p.player.getNextSampleStereo (left, right);
        EXPECT_FLOAT_EQ (left, c.channel0);
        EXPECT_FLOAT_EQ (right, c.channel1);
    }
}

TEST (Playback, StereoReadsAddBothChannelsAndAMonoRecordingTwice)
{
    juce::AudioBuffer<float> stereo (2, 100);
    for (int i = 0; i < 100; ++i)
    {
        stereo.setSample (0, i, 0.5f);
        stereo.setSample (1, i, -0.25f);
    }
    const auto wav = source_tests::makeWav (stereo, 44100.0);
    Playback player;
    player.setReader (source_tests::wavReaderFor (wav));
    ASSERT_TRUE (player.loadReader (true));

    // getNextSampleStereo adds to left and right instead of overwriting them: starting from 1,
    // left becomes 1 + 0.5 and right becomes 1 − 0.25.
    float left = 1.0f, right = 1.0f;
    player.getNextSampleStereo (left, right);
    EXPECT_FLOAT_EQ (left, 1.5f);
    EXPECT_FLOAT_EQ (right, 0.75f);
    EXPECT_FLOAT_EQ (player.getNextSampleForChannel (1), -0.25f);

    // A mono recording adds its one channel to both sides.
    LoadedPlayer mono (std::vector<float> (100, 0.5f), 44100.0, 44100.0, false);
    left = right = 0.0f;
    mono.player.getNextSampleStereo (left, right);
    EXPECT_FLOAT_EQ (left, 0.5f);
    EXPECT_FLOAT_EQ (right, 0.5f);
}

TEST (Playback, RandomStartLandsInsideTheRecordingAndNeverForShortOnes)
{
    // Sample i holds the value i, so the first value played is the start index.
    const auto longWav =
        source_tests::makeWav (source_tests::makeSignal (1000, [] (int i) { return static_cast<float> (i); }), 44100.0);
    const auto shortWav =
        source_tests::makeWav (source_tests::makeSignal (100, [] (int i) { return static_cast<float> (i); }), 44100.0);

    std::set<float> starts;
    for (int run = 0; run < 8; ++run)
    {
        Playback player;
        player.setReader (source_tests::wavReaderFor (longWav));
        player.setLooping (true);
        // The random start is asked for while the loader may still be running; waiting for the
        // thread to exit makes the load and the start take effect before the first read.
        player.requestStart();
        player.requestRandomStart();
        ASSERT_TRUE (player.waitForThreadToExit (10000));

        const float first = player.getNextSample();
        EXPECT_GE (first, 1.0f);
        // Every start in these runs lies between 1 and 899. Eight runs that never differ would
        // fail the size check below.
        EXPECT_LT (first, 900.0f);
        starts.insert (first);
    }
    EXPECT_GT (starts.size(), 1u);

    Playback player;
    player.setReader (source_tests::wavReaderFor (shortWav));
    player.requestStart();
    player.requestRandomStart();
    ASSERT_TRUE (player.waitForThreadToExit (10000));
    // A recording of 100 samples gets no random start, so it plays from index 0.
    EXPECT_EQ (player.getNextSample(), 0.0f); // sample 0: no random start for 100 samples or fewer
    EXPECT_EQ (player.getNextSample(), 1.0f);
}

TEST (Playback, CrossfadeLengthAndLoopEndFollowTheTimeTheRatesAndTheRecording)
{
    struct Case
    {
        int length;
        double sourceRate, crossfadeMs;
        bool on;
        int fadeLength, loopEnd;
    };
    // The expected fade length is the time in host samples divided by the speed and rounded: 10 ms
    // is 441 samples, and 441/2 = 220.5 gives 221. It is capped at half the length minus 2, with a
    // floor of 2, and the loop end is the length minus the fade: 1000 samples give 500 − 2 = 498
    // and 502. A recording of 4 samples gets no fade, and 0 ms leaves the loop end at the length.
    const Case cases[] = {
        {10000, 44100.0, 10.0, true, 441, 9559}, {10000, 88200.0, 10.0, true, 221, 9779}, // speed 2: the time is halved
        {1000, 44100.0, 100.0, true, 498, 502},                                           // cut to half the length minus 2
        {10, 44100.0, 100.0, true, 3, 7},                                                 // half - 2 is 3
        {6, 44100.0, 100.0, true, 2, 4},                                                  // at least 2
        {4, 44100.0, 10.0, false, 0, 0},                                                  // too short for a crossfade
        {10000, 44100.0, 0.0, false, 0, 10000}, // none asked for: the loop end is the length
        {10000, 44100.0, 0.01, true, 2, 9998},  // at least 2
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " samples at " << c.sourceRate << ", " << c.crossfadeMs << " ms");
        Playback player;
        player.setCrossfadeTime (c.crossfadeMs);
        player.setSampleRate (44100.0);
        const auto wav = source_tests::makeWav (source_tests::makeSignal (c.length, [] (int) { return 0.5f; }), c.sourceRate);
        player.setReader (source_tests::wavReaderFor (wav));
        ASSERT_TRUE (player.loadReader (true));

        EXPECT_EQ (player.isCrossfadeOn(), c.on);
        // In the too-short case only isCrossfadeOn is checked; its fade length and loop end are
        // not asserted.
        if (c.on || c.crossfadeMs <= 0.0)
        {
            EXPECT_EQ (player.getCrossfadeLength(), c.fadeLength);
            EXPECT_EQ (player.getLoopEnd(), c.loopEnd);
        }
    }
}

TEST (Playback, LoopCrossfadeSmoothsTheLoopPointAndKeepsTheLevel)
{
    const int length = 4410;
    const auto rampWav = source_tests::makeWav (
        source_tests::makeSignal (length, [&] (int i) { return static_cast<float> (i) / static_cast<float> (length); }), 44100.0);
    const auto flatWav = source_tests::makeWav (source_tests::makeSignal (length, [] (int) { return 0.5f; }), 44100.0);

    // Plays four lengths through the loop and returns the largest jump between consecutive
    // samples; lowest and highest return the extremes of the output.
    auto largestStep = [&] (const juce::MemoryBlock& wav, double crossfadeMs, float& lowest, float& highest)
    {
        Playback player;
        player.setSampleRate (44100.0);
        player.setCrossfadeTime (crossfadeMs);
        player.setLooping (true);
        player.setReader (source_tests::wavReaderFor (wav));
        EXPECT_TRUE (player.loadReader (true));

        float previous = player.getNextSampleLooped (0), step = 0.0f;
        lowest = highest = previous;
        for (int i = 0; i < length * 4; ++i)
        {
            const float value = player.getNextSampleLooped (0);
            step = std::max (step, std::abs (value - previous));
            lowest = std::min (lowest, value);
            highest = std::max (highest, value);
            previous = value;
        }
        return step;
    };

    float lowest = 0.0f, highest = 0.0f;
    // The ramp runs from 0 to just under 1, so a loop without a crossfade jumps by nearly 1 at the
    // loop point.
    EXPECT_GT (largestStep (rampWav, 0.0, lowest, highest), 0.9f); // the bare loop jumps from the top to the bottom
    EXPECT_LT (largestStep (rampWav, 10.0, lowest, highest), 0.01f);

    // The fades sum to one: a steady recording stays steady through every loop point.
    largestStep (flatWav, 10.0, lowest, highest);
    EXPECT_NEAR (lowest, 0.5f, 1e-3f);
    EXPECT_NEAR (highest, 0.5f, 1e-3f);
}

TEST (Playback, ALoopingPlayerHandedAReaderIsSilentUntilItsThreadHasLoadedIt)
{
    // entered shows the loader is inside its first read; gate keeps it there until the test
    // signals it.
    juce::WaitableEvent entered, gate;
    TestReader::Options options;
    options.entered = &entered;
    options.gate = &gate;

    Playback player;
    player.setSampleRate (44100.0);
    player.setReader (testReader (options));
    player.setLooping (true);
    player.requestStart();

    // The loader was started by the thread that asked for the start, not by a read.
    EXPECT_TRUE (player.isThreadRunning());
    ASSERT_TRUE (entered.wait (10000));

    std::vector<float> whileLoading;
    whileLoading.reserve (512);
    {
        // The counts are checked only where the guard is active in this build; the silence check
        // below runs either way.
        testing_support::RealtimeGuard guard;
        for (int i = 0; i < 512; ++i)
            whileLoading.push_back (player.getNextSample());

        if (testing_support::RealtimeGuard::isActive())
        {
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.locks(), 0u);
        }
    }
    EXPECT_EQ (whileLoading, std::vector<float> (512, 0.0f));
    // While the loader is held, the status stays loading and reads give 0 rather than waiting for
    // the loader.
    EXPECT_EQ (player.getLoadStatus(), Status::loading);

    gate.signal();
    ASSERT_TRUE (player.waitForThreadToExit (10000));

    std::vector<float> afterLoading;
    afterLoading.reserve (2500);
    {
        testing_support::RealtimeGuard guard;
        // The recording is 1000 samples long, so read i plays index i % 1000, whose value is (i %
        // 1000 % 100) / 100.
        for (int i = 0; i < 2500; ++i) // past the end: it loops
            afterLoading.push_back (player.getNextSample());

        if (testing_support::RealtimeGuard::isActive())
        {
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.locks(), 0u);
            EXPECT_EQ (guard.fileOpens(), 0u);
        }
    }

    EXPECT_EQ (player.getLoadStatus(), Status::loaded);
    for (size_t i = 0; i < afterLoading.size(); ++i)
        ASSERT_EQ (afterLoading[i], static_cast<float> (i % 1000 % 100) / 100.0f) << i;
}

TEST (Playback, WaitingForTheLoaderIsBoundedAndTheFirstReadAfterItPlays)
{
    juce::WaitableEvent entered, gate;
    TestReader::Options options;
    options.entered = &entered;
    options.gate = &gate;

    Playback player;
    player.setSampleRate (44100.0);
    player.setReader (testReader (options));
    player.setLooping (true);
    // With no load running, even a wait of 0 ms reports success.
    EXPECT_TRUE (player.waitUntilLoaded (0)) << "no load running";

    player.requestStart();
    ASSERT_TRUE (entered.wait (10000));
    // The gate is still closed, so a 20 ms wait times out and returns false.
    EXPECT_FALSE (player.waitUntilLoaded (20)) << "the loader is held: the wait gives up";
    EXPECT_EQ (player.getLoadStatus(), Status::loading);

    gate.signal();
    ASSERT_TRUE (player.waitUntilLoaded (10000));
    EXPECT_EQ (player.getLoadStatus(), Status::loaded);
    // The first read after the wait plays index 0, and the next plays index 1 (0.01); no sample is
    // skipped or repeated.
    EXPECT_EQ (player.getNextSample(), 0.0f); // the recording's first sample
    EXPECT_EQ (player.getNextSample(), 0.01f);
}

TEST (Playback, AnAudioThreadReadingWhileTheLoaderWorksGetsSilenceThenTheRecording)
{
    TestReader::Options options;
    // A constant 0.25 makes any sample of the recording easy to tell from silence, and 200000
    // looped samples never run out.
    options.length = 200000;
    options.value = [] (juce::int64) { return 0.25f; };

    Playback player;
    player.setSampleRate (48000.0);
    player.setReader (testReader (options));
    player.setLooping (true);
    player.requestStart();

    // Before the hand-over every read is 0; after it every read is the recording.
    int playing = 0, wrong = 0;
    std::thread audio (
        [&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;
            // Leading zeros are skipped only until the first 0.25 arrives. After that, any other
            // value, a 0 included, counts as wrong, so the switch from silence to the recording
            // must happen exactly once. The 10 s deadline bounds the loop if no sound ever
            // arrives.
            while (playing < 10000 && juce::Time::getMillisecondCounter() < deadline)
            {
                const float value = player.getNextSample();
                if (value == 0.0f && playing == 0)
                    continue;
                if (std::abs (value - 0.25f) < 1e-6f)
                    ++playing;
                else
                    ++wrong;
            }
        });
    audio.join();

    EXPECT_EQ (playing, 10000);
    EXPECT_EQ (wrong, 0);
}

TEST (Playback, ANewReaderWhileTheLoaderDecodesDoesNotFreeWhatItUses)
{
    std::atomic<int> deletedWhileReading{0};
    juce::WaitableEvent entered;

    Playback player;
    player.setReader (testReader (slowOptions (20, entered, deletedWhileReading)));
    player.requestStart();
    ASSERT_TRUE (entered.wait (10000));

    TestReader::Options next;
    next.value = [] (juce::int64) { return 0.75f; };
    // Handing over a new reader while the old one is mid-read must stop the loader and return only
    // after it has stopped. The old reader must not be destroyed during its read, and the
    // abandoned load must leave the player cancelled and silent.
    player.setReader (testReader (next)); // the old reader is in use right now
    EXPECT_EQ (deletedWhileReading.load(), 0);
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_EQ (player.getNextSample(), 0.0f); // the abandoned load plays nothing
    EXPECT_EQ (player.getLoadStatus(), Status::cancelled);

    // The new reader is not loaded until requestStart is called again.
    player.requestStart();
    ASSERT_TRUE (player.waitForThreadToExit (10000));
    EXPECT_EQ (player.getNextSample(), 0.75f);
}

TEST (Playback, DestroyingAPlayerStopsItsLoaderMidLoad)
{
    std::atomic<int> deletedWhileReading{0};
    juce::WaitableEvent entered;

    {
        // Leaving this scope destroys the player while its loader is inside a read; the count
        // checked after the scope shows the reader was not freed mid-read.
        Playback player;
        player.setReader (testReader (slowOptions (50, entered, deletedWhileReading)));
        player.requestStart();
        ASSERT_TRUE (entered.wait (10000));
    }
    EXPECT_EQ (deletedWhileReading.load(), 0);
}

TEST (Playback, RecordingsThatCannotBePlayedSafelyAreRefused)
{
    struct Case
    {
        const char* name;
        TestReader::Options options;
        Status status;
    };
    // Builds options with only the length, rate and channel count changed.
    auto with = [] (juce::int64 length, double rate, unsigned int channels)
    {
        TestReader::Options o;
        o.length = length;
        o.rate = rate;
        o.channels = channels;
        return o;
    };
    // 1 << 33 samples cannot fit in an int. With 2 channels, maxSamples/2 + 1 frames come to more
    // than maxSamples samples in total.
    const Case cases[] = {
        {"empty", with (0, 44100.0, 1), Status::unreadable},
        {"no channels", with (100, 44100.0, 0), Status::unreadable},
        {"rate of 0", with (100, 0.0, 1), Status::unreadable},
        {"NaN rate", with (100, std::nan (""), 1), Status::unreadable},
        {"claims more samples than an int holds", with (juce::int64{1} << 33, 44100.0, 1), Status::tooLong},
        {"too long for memory", with (Playback::maxSamples / 2 + 1, 44100.0, 2), Status::tooLong},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Playback player;
        player.setLooping (true);
        player.setReader (testReader (c.options));
        // Refused recordings fail even with looping on, and every read afterwards is 0.
        EXPECT_FALSE (player.loadReader (true));
        EXPECT_EQ (player.getLoadStatus(), c.status);
        EXPECT_FALSE (player.isPlaying());
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ (player.getNextSample(), 0.0f);
    }
}

TEST (Playback, AWavHeaderClaimingAHugeLengthIsNotDecoded)
{
    // A truncated or damaged file may claim any length in its header.
    auto wav = source_tests::makeWav (source_tests::makeSignal (100, [] (int) { return 0.5f; }), 44100.0, 16);
    auto* bytes = static_cast<char*> (wav.getData());
    const char tag[] = "data";
    // In the WAV layout the four bytes right after the "data" tag hold the chunk's byte size;
    // those are the bytes replaced here.
    const auto* found = std::search (bytes, bytes + wav.getSize(), tag, tag + 4);
    ASSERT_NE (found, bytes + wav.getSize());
    // A size far beyond the 200 bytes of samples actually present.
    const juce::uint32 claimed = 0x7ffffff0;
    std::memcpy (bytes + (found - bytes) + 4, &claimed, 4);

    Playback player;
    player.setReader (source_tests::wavReaderFor (wav));
    player.setLooping (true);
    player.requestStart();
    ASSERT_TRUE (player.waitForThreadToExit (10000));
    // The loader refuses the claimed length as tooLong instead of trying to decode it.
    EXPECT_EQ (player.getLoadStatus(), Status::tooLong);
    EXPECT_EQ (player.getNextSample(), 0.0f);
}

TEST (Playback, AHostRateOfZeroCountsAs44100)
{
    // A host rate of 0 is taken as 44100, so a 44100 Hz recording plays at speed 1 from its first
    // sample.
    LoadedPlayer p (countingValues (100), 44100.0, 0.0, true);
    EXPECT_EQ (p.player.getHostSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (p.player.getSpeed(), 1.0);
    EXPECT_EQ (p.player.getNextSample(), 1.0f);
}

TEST (Playback, ARequestWithoutAReaderLeavesThePlayerSilent)
{
    Playback player;
    // Without a reader the thread still starts and ends; it leaves the status noReader and the
    // player silent.
    player.requestStart();
    ASSERT_TRUE (player.waitForThreadToExit (10000));
    EXPECT_EQ (player.getNextSample(), 0.0f);
    EXPECT_EQ (player.getLoadStatus(), Status::noReader);
    EXPECT_FALSE (player.isPlaying());
}

TEST (Playback, SetSampleRateRetimesTheRampsAndSetsTheGainAtOnce)
{
    struct Case
    {
        double rate;
        int steps;
    };
    // Both ramps take a hundredth of a second in steps: 441 steps at 44100 Hz, 960 at 96000 Hz.
    for (const auto& c : {Case{44100.0, 441}, Case{48000.0, 480}, Case{96000.0, 960}})
    {
        SCOPED_TRACE (c.rate);
        Playback player;
        player.getGainRamp().setTarget (0.2f);
        // The gain was aimed at 0.2 before the rate was set. Afterwards it is not gliding and
        // reads 1.0.
        player.setSampleRate (c.rate);
        EXPECT_EQ (player.getGainRamp().getNumSteps(), c.steps);
        EXPECT_EQ (player.getPanRamp().getNumSteps(), c.steps);
        EXPECT_FALSE (player.getGainRamp().isSmoothing());
        EXPECT_EQ (player.getGainRamp().getNextValue(), 1.0f);
    }
}

TEST (Playback, NoReadVariantAllocatesLocksOrTouchesFiles)
{
    // A stereo recording at 48000 Hz played at 44100 Hz, looped with a 10 ms crossfade, so every
    // read path crosses interpolation and the fades.
    juce::AudioBuffer<float> stereo (2, 4410);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        stereo.setSample (0, i, static_cast<float> (i % 441) / 441.0f);
        stereo.setSample (1, i, -0.5f);
    }
    const auto wav = source_tests::makeWav (stereo, 48000.0);

    Playback player;
    player.setSampleRate (44100.0);
    player.setCrossfadeTime (10.0);
    player.setLooping (true);
    player.setReader (source_tests::wavReaderFor (wav));
    ASSERT_TRUE (player.loadReader (true));
    ASSERT_TRUE (player.isCrossfadeOn());

    float sink = 0.0f;
    // The guard covers every read variant as well as start() and rewind(). sink is summed and
    // checked to be finite, so each read has an effect that is kept.
    testing_support::RealtimeGuard guard;
    for (int i = 0; i < 44100; ++i)
    {
        float left = 0.0f, right = 0.0f;
        player.getNextSampleStereo (left, right);
        sink += left + right + player.getNextSample() + player.getNextSampleForChannel (1);
        sink += player.getNextSampleLooped (0) + player.getNextSampleLooped (1);
        player.start();
    }
    player.rewind();

    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "no allocation counting in this build";

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_EQ (guard.fileOpens(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

TEST (Playback, BlocksOfSamplesAreTheSingleSamplesInOrder)
{
    // Looping and not (the end falling inside a block), at speeds below and
    // above 1 (which reach the end by different checks), with the gain gliding
    // and resting at 0 for a while and the pan moving: block reads give what
    // single reads give.
    for (const bool looping : {true, false})
    {
        // At a host rate of 48000, 44100 gives a speed below 1, while 96000 (speed 2) and 52000
        // give speeds above 1; block sizes 1, 7 and 256 move where the end falls inside a block.
        for (const auto& [block, recordedRate] : {std::pair{1, 44100.0}, std::pair{7, 44100.0}, std::pair{256, 44100.0},
                                                  std::pair{7, 96000.0}, std::pair{256, 52000.0}})
        {
            SCOPED_TRACE (testing::Message()
                          << (looping ? "looping" : "once") << ", block " << block << ", recorded at " << recordedRate);
            const auto values = sine (440.0, recordedRate, 2000);
            // Two players fed the same recording: one is read a sample at a time, the other
            // through getNextSamples.
            LoadedPlayer single (values, recordedRate, 48000.0, looping), blockWise (values, recordedRate, 48000.0, looping);
            ASSERT_TRUE (single.loaded && blockWise.loaded);

            std::vector<float> expected, actual;
            for (int start = 0; start < 5000; start += block)
            {
                for (auto* p : {&single.player, &blockWise.player})
                {
                    // A ramp target changes only when a 700- or 1100-sample boundary falls inside
                    // the coming block. Both players get the change before that block. Every third
                    // 700-sample span sets the gain to 0, which exercises holding the position.
                    if (start / 700 != (start + block) / 700)
                        p->getGainRamp().setTarget (((start / 700) % 3 == 1) ? 0.0f : 0.8f);
                    if (start / 1100 != (start + block) / 1100)
                        p->getPanRamp().setTarget (start % 2 == 0 ? 0.8f : 0.3f);
                }

                // The last block is cut so that exactly 5000 samples are read. At these speeds
                // 2000 source samples end well before that, so a player that does not loop
                // finishes.
                const int n = std::min (block, 5000 - start);
                for (int k = 0; k < n; ++k)
                    expected.push_back (single.player.getNextSample());
                std::vector<float> out (static_cast<size_t> (n));
                blockWise.player.getNextSamples (out.data(), n);
                actual.insert (actual.end(), out.begin(), out.end());
            }

            EXPECT_EQ (actual, expected);
            EXPECT_EQ (blockWise.player.isFinished(), single.player.isFinished());
            EXPECT_EQ (blockWise.player.isFinished(), !looping);
            // The read positions must match exactly, not just the output, so both paths advance
            // identically, including while the gain holds at 0.
            EXPECT_EQ (blockWise.player.getReadPosition(), single.player.getReadPosition());
        }
    }
}
