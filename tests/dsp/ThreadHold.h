#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace thread_hold_testing
{
/**
    Keeps one product thread busy, from inside its own work, for longer than
    its owner used to wait for it before killing it.

    The first call of enter() is held: it reports itself (waitUntilHeld),
    waits until the test says that the owner's destruction begins, and then
    stays busy for busyMs more before it returns. Every later call passes
    straight through. A thread killed while it is held never returns from
    enter(), so returned() tells whether it was let finish.
*/
class ThreadHold
{
public:
    explicit ThreadHold (int busyAfterDestructionStartsMs) : busyMs (busyAfterDestructionStartsMs) {}

    /** Called on the product thread. */
    void enter()
    {
        calls.fetch_add (1);

        if (taken.exchange (true))
            return;

        held.signal();
        destroying.wait (destructionWaitLimitMs); // bounded, so a test that fails early cannot hang
        std::this_thread::sleep_for (std::chrono::milliseconds (busyMs));
        returnedFromHold.store (true);
    }

    bool waitUntilHeld() { return held.wait (destructionWaitLimitMs); }

    /** Called on the test's thread right before it destroys the owner. */
    void ownerDestructionStarts() { destroying.signal(); }

    bool returned() const { return returnedFromHold.load(); }
    int callCount() const { return calls.load(); }

private:
    static constexpr int destructionWaitLimitMs = 30000;

    const int busyMs;
    std::atomic<bool> taken{false};
    std::atomic<bool> returnedFromHold{false};
    std::atomic<int> calls{0};
    juce::WaitableEvent held;
    juce::WaitableEvent destroying;
};

/**
    A ThreadHold installed in one of the product's test seams (a static
    setter taking a plain function) for its lifetime. Declare it before the
    owner of the thread, so that the thread has ended before the seam is
    cleared.
*/
template <void (*installHook) (void (*)()) noexcept>
class ScopedThreadHold : public ThreadHold
{
public:
    explicit ScopedThreadHold (int busyAfterDestructionStartsMs) : ThreadHold (busyAfterDestructionStartsMs)
    {
        current().store (this);
        installHook (&forward);
    }

    ~ScopedThreadHold()
    {
        installHook (nullptr);
        current().store (nullptr);
    }

    ScopedThreadHold (const ScopedThreadHold&) = delete;
    ScopedThreadHold& operator= (const ScopedThreadHold&) = delete;

private:
    static std::atomic<ThreadHold*>& current()
    {
        static std::atomic<ThreadHold*> instance{nullptr};
        return instance;
    }

    static void forward()
    {
        if (auto* hold = current().load())
            hold->enter();
    }
};
} // namespace thread_hold_testing
