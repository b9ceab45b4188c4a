#include "dsp/Convolver.h"

#include <cerrno>
#include <thread>

namespace korvex
{
ConvolutionSemaphore::ConvolutionSemaphore() noexcept { sem_init (&semaphore, 0, 0); }

ConvolutionSemaphore::~ConvolutionSemaphore() { sem_destroy (&semaphore); }

void ConvolutionSemaphore::post() noexcept { sem_post (&semaphore); }

void ConvolutionSemaphore::wait() noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
}

bool ConvolutionSemaphore::tryWait() noexcept { return sem_trywait (&semaphore) == 0; }

ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& ownerToUse) :
    juce::Thread ("ConvolutionBackground"), owner (&ownerToUse)
{
}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    signalThreadShouldExit();
    wake();

    // The thread leaves within microseconds of the wake-up (or of finishing a
    // block in flight); stopThread would only notice after a 2 ms sleep, which
    // every load pays twice.
    const auto deadline = juce::Time::getMillisecondCounter() + 20;
    while (isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();

    // A thread that is late (a long tail block on a loaded machine, or one not
    // yet scheduled) is waited for, never killed: a forced kill cancels it at
    // its next wait, and unwinding it from there aborts the whole host. The
    // wait ends because the thread's only wait is for the semaphore posted
    // above, and a tail block in flight is a finite computation that takes no
    // lock.
    stopThread (-1);
}

void ConvolverBackgroundThread::run()
{
    while (!threadShouldExit())
    {
        wakeUp.wait();

        if (auto* hook = wakeUpHook.load (std::memory_order_acquire))
            hook();

        if (threadShouldExit())
            break;

        owner->computeHandedOverBlock();
    }
}

Convolver::Convolver()
{
    backgroundThread = std::make_unique<ConvolverBackgroundThread> (*this);
    threadStarted = backgroundThread->startThread (juce::Thread::Priority::highest);
}

Convolver::~Convolver()
{
    // The thread goes first, before anything it uses.
    backgroundThread.reset();
}

void Convolver::startTailProcessing()
{
    if (!threadStarted)
    {
        DoubleConvolver::startTailProcessing();
        return;
    }

    ++blocksHandedOver;
    backgroundThread->wake();
}

void Convolver::waitForTailProcessing()
{
    if (!threadStarted)
        return;

    if (blocksFinished.load (std::memory_order_acquire) == blocksHandedOver)
    {
        // Take back the finished block's post if it has been made, so that a
        // later wait does not return on it (a post still to come only costs
        // that later wait one more look at the counter).
        tailDone.tryWait();
        return;
    }

    while (blocksFinished.load (std::memory_order_acquire) != blocksHandedOver)
        tailDone.wait();
}

void Convolver::computeHandedOverBlock() noexcept
{
    computeTailBlock();
    blocksFinished.fetch_add (1, std::memory_order_release);
    tailDone.post();
}
} // namespace korvex
