// A thread that is still busy when its owner is destroyed is waited for, however
// long it takes, and never killed: a killed thread is cancelled at its next
// wait, and unwinding it from there takes the whole host down. Each test holds one thread
// busy for longer than its owner used to wait (1 s for a convolver's thread and
// a player's loader, 3 s for an engine's worker) while the owner is destroyed;
// reaching the checks at all means the process survived.

#include "ConvolutionTestSupport.h"
#include "ThreadHold.h"
#include "dsp/Convolver.h"
#include "dsp/ConvolverEngine.h"
#include "dsp/Playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using korvex::Convolver;
using korvex::ConvolverBackgroundThread;
using korvex::ConvolverEngine;
using korvex::Playback;
using thread_hold_testing::ScopedThreadHold;
using thread_hold_testing::ThreadHold;
using namespace convolution_testing;

namespace
{
/** How long a held thread stays busy once its owner's destruction has begun: a second past the old time-outs. */
constexpr int pastOneSecondMs = 2000;
constexpr int pastThreeSecondsMs = 4000;

/** A reader of `chunks` of the player's decode chunks (65536 samples) whose every read goes through `hold`. */
class HeldReader : public juce::AudioFormatReader
{
public:
    /** readingWhenDeleted: -1 until the reader is deleted, then 1 if a read was still in progress, else 0. */
    HeldReader (ThreadHold& holdToUse, int chunks, std::atomic<int>& readingWhenDeleted) :
        juce::AudioFormatReader (nullptr, "held"), hold (holdToUse), readingAtDeletion (readingWhenDeleted)
    {
        sampleRate = 44100.0;
        lengthInSamples = juce::int64{65536} * chunks;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    ~HeldReader() override { readingAtDeletion.store (reading.load() ? 1 : 0); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64,
                      int numSamples) override
    {
        reading.store (true);
        hold.enter();

        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::fill (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, 0.25f,
                                                   numSamples);

        reading.store (false);
        return true;
    }

private:
    ThreadHold& hold;
    std::atomic<int>& readingAtDeletion;
    std::atomic<bool> reading{false};
};
} // namespace

//==============================================================================
TEST (ThreadStop, AConvolverThreadLateWithATailBlockIsWaitedForNotKilled)
{
    ScopedThreadHold<&ConvolverBackgroundThread::setWakeUpHook> hold (pastOneSecondMs);

    // Head block 16, tail block 64, 3000 samples: the tail beyond 128 samples runs on the thread.
    const auto ir = decayingResponse (3000, 31);
    auto convolver = std::make_unique<Convolver>();
    ASSERT_TRUE (convolver->hasBackgroundThread());
    ASSERT_TRUE (convolver->init (16, 64, ir.data(), 3000));
    ASSERT_TRUE (convolver->usesSecondTailStage());

    // One tail block of input hands the first block over and wakes the thread.
    const auto x = noise (64, 32);
    std::vector<float> y (64);
    convolver->process (x.data(), y.data(), 64);
    ASSERT_TRUE (hold.waitUntilHeld());
    EXPECT_TRUE (convolver->isTailBlockPending());

    hold.ownerDestructionStarts();
    convolver.reset();

    // The destructor returned only after the held thread had been let finish;
    // the thread then saw the exit request and left without the block, whose
    // convolver was going away.
    EXPECT_TRUE (hold.returned());
    EXPECT_EQ (hold.callCount(), 1);
}

TEST (ThreadStop, AnEngineWorkerLateWithARenderIsWaitedForNotKilled)
{
    ScopedThreadHold<&ConvolverEngine::setWorkerWakeUpHook> hold (pastThreeSecondsMs);

    auto engine = std::make_unique<ConvolverEngine>();
    engine->loadImpulseResponse (toBuffer ({decayingResponse (2000, 33)}), 0, false, 48000.0, 48000.0, 256.0, 1.0f, 1.0f, 0.5f,
                                 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100,
                                 20000.0f);
    ASSERT_TRUE (engine->isConvolving());

    // A parameter change: debounce, fade out, then the render is handed to the worker.
    auto inverted = engine->getParameters();
    inverted.invertPolarity = true;
    engine->updateParameters (inverted, false);
    ASSERT_TRUE (engine->isThreadRunning());

    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 1000 && engine->getCrossfadeState() != 2; ++i)
    {
        block.clear();
        engine->process (block, 256);
    }
    ASSERT_EQ (engine->getCrossfadeState(), 2);
    ASSERT_TRUE (hold.waitUntilHeld());
    EXPECT_FALSE (engine->isReady()); // the render has not run

    hold.ownerDestructionStarts();
    engine.reset();

    // Waited for; the worker then saw the exit request and left without rendering.
    EXPECT_TRUE (hold.returned());
    EXPECT_EQ (hold.callCount(), 1);
}

TEST (ThreadStop, APlayerLoaderLateWithAChunkIsWaitedForNotKilledAndTheLoadIsDropped)
{
    ThreadHold hold (pastOneSecondMs);
    std::atomic<int> readingWhenDeleted{-1};

    auto player = std::make_unique<Playback>();
    player->setSampleRate (44100.0);
    player->setReader (std::make_unique<HeldReader> (hold, 4, readingWhenDeleted));
    player->requestStart();
    ASSERT_TRUE (hold.waitUntilHeld());

    hold.ownerDestructionStarts();
    player.reset();

    // The chunk in progress was finished before the player deleted its reader,
    // and the other three chunks were never read.
    EXPECT_TRUE (hold.returned());
    EXPECT_EQ (readingWhenDeleted.load(), 0);
    EXPECT_EQ (hold.callCount(), 1);
}
