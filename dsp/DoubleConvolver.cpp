/*
 * Convolves one signal with a response split into three partitions: `head` covers the first t
 * samples, `tail0` covers samples t to 2t in head-sized blocks, and `tail` covers the rest in
 * t-sized blocks. `process` gathers input into `tailInput` and mixes in outputs computed from
 * earlier blocks, so each later partition is heard at its offset in the response. `clearState` and
 * the tail computation agree through clear counters rather than locks. `process` does nothing
 * until `init` has succeeded.
 */
#include "dsp/DoubleConvolver.h"

#include <algorithm>
#include <cstring>

namespace korvex
{
DoubleConvolver::DoubleConvolver() = default;

DoubleConvolver::~DoubleConvolver() = default;

bool DoubleConvolver::init (int newHeadBlockSize, int newTailBlockSize, const float* ir, int length)
{
    // A nonzero head block size means an earlier `init` left buffers behind, so they are freed
    // first.
    if (headBlockSize != 0)
        reset();

    initialised.store (false);
    // A response that trims to nothing returns true but leaves the convolver uninitialised, so
    // `process` returns at once.
    length = lengthWithoutQuietTail (ir, length);

    if (length <= 0)
        return true;

    irLength = length;
    const int h = nextPowerOfTwoAtLeast (newHeadBlockSize);
    // Capping 2h at 1 << 30 keeps it from overflowing `int`. For example, head 256 and tail 300
    // give h = 256 and t = max(512, 512) = 512.
    const int t = std::max (nextPowerOfTwoAtLeast (newTailBlockSize), std::min (2 * h, 1 << 30));
    headBlockSize = h;
    tailBlockSize = t;
    const auto tailSize = static_cast<std::size_t> (t);

    bool ok = head.init (h, ir, std::min (t, length), false);

    if (ok && length > t)
        ok = tail0.init (h, ir + t, std::min (t, length - t), false) && tailOutput0.resize (tailSize) &&
             tailPrecalculated0.resize (tailSize);

    if (ok && length - t > t)
        ok = tail.init (t, ir + 2 * t, length - 2 * t, false) && tailOutput.resize (tailSize) &&
             tailPrecalculated.resize (tailSize) && tailProcessingInput.resize (tailSize);

    // `tailInput` is needed only when at least one tail stage exists.
    if (ok && (!tailPrecalculated0.empty() || !tailPrecalculated.empty()))
        ok = tailInput.resize (tailSize);

    tailInputFill = 0;
    precalculatedPos = 0;
    // Matching every counter to the current clear count means no clear is pending for the new
    // state.
    handedOverClears = tailStageClears = tailOutputClears = clearRequests.load();

    // After a failed allocation, everything is freed and `initialised` stays false.
    if (!ok)
    {
        reset();
        return false;
    }

    initialised.store (true, std::memory_order_release);
    return true;
}

void DoubleConvolver::process (const float* input, float* output, int length) noexcept
{
    if (!initialised.load (std::memory_order_acquire))
        return;

    head.process (input, output, length);

    if (tailInput.empty() || length <= 0)
        return;

    const int h = headBlockSize;
    const int t = tailBlockSize;
    int done = 0;

    while (done < length)
    {
        // Each chunk ends at the next h boundary, so `tail0` runs exactly once per filled head
        // block. For example, h = 256, fill 200 and 100 samples left give k = 56.
        const int k = std::min (length - done, h - (tailInputFill % h));

        if (!tailPrecalculated0.empty())
            addVectors (output + done, output + done, tailPrecalculated0.data() + precalculatedPos, k);

        if (!tailPrecalculated.empty())
            addVectors (output + done, output + done, tailPrecalculated.data() + precalculatedPos, k);

        precalculatedPos += k;

        std::memcpy (tailInput.data() + tailInputFill, input + done, static_cast<std::size_t> (k) * sizeof (float));
        tailInputFill += k;

        if (!tailPrecalculated0.empty() && tailInputFill % h == 0)
        {
            const int offset = tailInputFill - h;
            tail0.process (tailInput.data() + offset, tailOutput0.data() + offset, h);

            // The `tail0` output of this t-block swaps in for the next one, which delays it by t,
            // its offset in the response.
            if (tailInputFill == t)
                tailPrecalculated0.swap (tailOutput0);
        }

        // Output swapped in here was computed from the block before this one, so the `tail`
        // partition is heard 2t samples after its input, matching its offset 2t.
        if (!tailPrecalculated.empty() && tailInputFill == t && tailProcessingInput.size() == static_cast<std::size_t> (t) &&
            tailOutput.size() == static_cast<std::size_t> (t))
        {
            waitForTailProcessing();

            // A block computed from input that a clear has since discarded must not be heard.
            if (tailOutputClears != clearRequests.load (std::memory_order_relaxed))
                tailOutput.clear();

            tailPrecalculated.swap (tailOutput);
            std::memcpy (tailProcessingInput.data(), tailInput.data(), static_cast<std::size_t> (t) * sizeof (float));
            handedOverClears = clearRequests.load (std::memory_order_relaxed);
            startTailProcessing();
        }

        if (tailInputFill == t)
        {
            tailInputFill = 0;
            precalculatedPos = 0;
        }

        done += k;
    }
}

void DoubleConvolver::clearState() noexcept
{
    // Marking the convolver uninitialised during the clear makes a concurrent `process` return
    // early. The earlier state is restored afterwards.
    const bool wasInitialised = initialised.exchange (false);

    head.clearState();
    tail0.clearState();

    // The tail stage, its input and its output may belong to a computation in
    // flight: the computing side clears the stage, the hand-off drops the output.
    clearRequests.fetch_add (1, std::memory_order_release);

    tailOutput0.clear();
    tailPrecalculated0.clear();
    tailPrecalculated.clear();
    tailInput.clear();

    initialised.store (wasInitialised, std::memory_order_release);
    tailInputFill = 0;
    precalculatedPos = 0;
}

void DoubleConvolver::reset()
{
    // Any tail computation must end before its buffers are freed.
    waitForTailProcessing();

    head.reset();
    tail0.reset();
    tail.reset();
    tailOutput0.resize (0);
    tailPrecalculated0.resize (0);
    tailOutput.resize (0);
    tailPrecalculated.resize (0);
    tailInput.resize (0);
    tailProcessingInput.resize (0);
    irLength = 0;
    headBlockSize = 0;
    tailBlockSize = 0;
    tailInputFill = 0;
    precalculatedPos = 0;
}

// The tail block is computed at once on the calling thread, so `waitForTailProcessing` has nothing
// to wait for.
void DoubleConvolver::startTailProcessing() { computeTailBlock(); }

void DoubleConvolver::waitForTailProcessing() {}

void DoubleConvolver::computeTailBlock() noexcept
{
    // The block was collected after the clears counted at its hand-off: the
    // stage forgets what came before them, not what the block itself holds.
    const std::uint32_t clears = handedOverClears;

    if (clears != tailStageClears)
    {
        tail.clearState();
        tailStageClears = clears;
    }

    tail.process (tailProcessingInput.data(), tailOutput.data(), tailBlockSize);
    // The output records which clears it postdates, so the hand-off can drop it if a clear has
    // come since.
    tailOutputClears = clears;
}
} // namespace korvex
