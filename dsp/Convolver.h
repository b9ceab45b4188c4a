#pragma once

#include "dsp/DoubleConvolver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore.h>

namespace korvex
{
/**
    A counting semaphore whose post never locks or allocates, so the audio
    thread can wake another thread (juce::WaitableEvent and juce::Thread::notify
    both take a mutex).
*/
class ConvolutionSemaphore
{
public:
    ConvolutionSemaphore() noexcept;
    ~ConvolutionSemaphore();

    ConvolutionSemaphore (const ConvolutionSemaphore&) = delete;
    ConvolutionSemaphore& operator= (const ConvolutionSemaphore&) = delete;

    void post() noexcept;
    void wait() noexcept;
    bool tryWait() noexcept;

private:
    sem_t semaphore;
};

class Convolver;

/** The thread that computes a convolver's second tail stage, one tail block per wake-up. */
class ConvolverBackgroundThread final : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& ownerToUse);
    ~ConvolverBackgroundThread() override;

    void run() override;

    /** Wakes the thread for one tail block (or to see that it should exit). */
    void wake() noexcept { wakeUp.post(); }

    /**
        Test seam, unset (null) in the product: when set, every background
        thread calls it each time it has been woken, before it acts on the
        wake-up, so that a test can keep a thread busy for as long as it
        needs.
    */
    static void setWakeUpHook (void (*hook)()) noexcept { wakeUpHook.store (hook, std::memory_order_release); }

private:
    Convolver* owner;
    ConvolutionSemaphore wakeUp;

    static inline std::atomic<void (*)()> wakeUpHook{nullptr};
};

/**
    The two-stage convolver whose second tail stage, the largest share of the
    work, runs on a background thread of its own ("ConvolutionBackground"),
    one tail block at a time.

    Hand-off: the audio side numbers the blocks it hands over and wakes the
    thread with a semaphore post; the thread publishes the number of the
    block it finished. When the previous block is done, as it normally is a
    whole tail block of audio time later, the audio side neither locks nor
    waits; only when the thread is late does it wait for it, on a semaphore.
    When the thread cannot be started, the tail is computed inline instead.
*/
class Convolver final : public DoubleConvolver
{
public:
    Convolver();
    ~Convolver() override;

    /** True when the tail stage runs on the background thread (false: computed inline). */
    bool hasBackgroundThread() const noexcept { return threadStarted; }

    /** True while a handed-over tail block has not been finished yet. */
    bool isTailBlockPending() const noexcept { return blocksFinished.load (std::memory_order_acquire) != blocksHandedOver; }

private:
    friend class ConvolverBackgroundThread;

    void startTailProcessing() override;
    void waitForTailProcessing() override;

    /** Background side: computes the block handed over last and reports it finished. */
    void computeHandedOverBlock() noexcept;

    std::unique_ptr<ConvolverBackgroundThread> backgroundThread;
    ConvolutionSemaphore tailDone;
    std::uint32_t blocksHandedOver = 0;
    std::atomic<std::uint32_t> blocksFinished{0};
    bool threadStarted = false;
};
} // namespace korvex
