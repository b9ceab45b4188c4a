#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gui_testing
{
/**
    Runs the message loop on this (the message) thread until the condition
    holds or the time is up; true when it holds. Tests that wait for work
    posted to the message thread, or for a thread that needs the
    message-manager lock, wait here.
*/
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for a while, whatever happens. */
inline void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

/**
    Ends the test program with a message when a step that must not block has
    not finished in time, rather than letting a deadlock hang the whole run.
*/
class Watchdog
{
public:
    Watchdog (const char* whatMustFinish, int timeoutMs) : what (whatMustFinish), guard ([this, timeoutMs] { watch (timeoutMs); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        condition.notify_all();
        guard.join();
    }

private:
    void watch (int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (!condition.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return finished; }))
        {
            std::fprintf (stderr, "Deadlock: %s did not finish within %d ms\n", what, timeoutMs);
            std::abort();
        }
    }

    const char* what;
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread guard;
};
} // namespace gui_testing
