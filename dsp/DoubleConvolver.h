#pragma once

#include "dsp/SingleConvolver.h"

#include <atomic>
#include <cstdint>

namespace korvex
{
/**
    Two-stage partitioned convolution of one channel, without latency.

    The response is split at the tail block T and at 2T: a head stage with
    the head block H over [0, T), a first tail stage with block H over
    [T, 2T) and a second tail stage with block T over [2T, end). The two tail
    stages compute their output one tail block ahead; the head stage's output
    is added to it, so the sum is the full convolution with no added latency.

    This class computes the second tail stage inline; `Convolver` moves it to
    a background thread through the two virtual hand-off operations.

    clearState may be called while a tail block is being computed: the audio
    side never touches what the computation owns. Instead it counts clears
    and hands each tail block over with the count it was collected under; the
    computing side clears the tail stage before the first block of a newer
    count, and a result computed under an older count than the latest is
    dropped at the hand-off, so nothing from before a clear is ever heard.
*/
class DoubleConvolver
{
public:
    DoubleConvolver();
    virtual ~DoubleConvolver();

    DoubleConvolver (const DoubleConvolver&) = delete;
    DoubleConvolver& operator= (const DoubleConvolver&) = delete;

    /**
        Configures for the response ir[0 ... length - 1] with head block
        headBlockSize and tail block tailBlockSize (each raised to a power of
        two; the tail block to at least twice the head block). Trailing
        samples below 1e-6 are dropped; an all-quiet or empty response leaves
        the convolver not initialised, so processing leaves the output
        untouched. Returns false, not initialised, when memory cannot be
        obtained.
    */
    bool init (int headBlockSize, int tailBlockSize, const float* ir, int length);

    /** output[0 ... length - 1] = the input convolved with the whole response; input and output must differ. */
    void process (const float* input, float* output, int length) noexcept;

    /** Forgets all past input in all stages at once; keeps the response and the memory. */
    void clearState() noexcept;

    /** Releases every stage's memory (after any tail computation in flight has ended). */
    void reset();

    bool isInitialised() const noexcept { return initialised.load (std::memory_order_acquire); }
    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }
    int getIrLength() const noexcept { return irLength; }
    bool usesFirstTailStage() const noexcept { return !tailPrecalculated0.empty(); }
    bool usesSecondTailStage() const noexcept { return !tailPrecalculated.empty(); }

protected:
    /** Hands the block in tailProcessingInput to the tail stage; here it is computed at once. */
    virtual void startTailProcessing();

    /** Returns once the block handed over last has been computed into tailOutput. */
    virtual void waitForTailProcessing();

    /** Runs the tail stage over tailProcessingInput into tailOutput; called by whoever computes the tail. */
    void computeTailBlock() noexcept;

private:
    std::atomic<bool> initialised{false};
    int irLength = 0;
    int headBlockSize = 0;
    int tailBlockSize = 0;
    int tailInputFill = 0;
    int precalculatedPos = 0;
    SingleConvolver head;
    SingleConvolver tail0;
    SingleConvolver tail;
    Buffer<float> tailOutput0;
    Buffer<float> tailPrecalculated0;
    Buffer<float> tailOutput;
    Buffer<float> tailPrecalculated;
    Buffer<float> tailInput;
    Buffer<float> tailProcessingInput;

    // Clears made so far and the count a handed-over block was collected
    // under (audio side), the count the tail stage was last cleared for and
    // the count tailOutput was computed under (computing side; the audio side
    // reads it only after a hand-off).
    std::atomic<std::uint32_t> clearRequests{0};
    std::uint32_t handedOverClears = 0;
    std::uint32_t tailStageClears = 0;
    std::uint32_t tailOutputClears = 0;
};
} // namespace korvex
