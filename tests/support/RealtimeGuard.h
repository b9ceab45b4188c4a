#pragma once

#include <cstdint>

namespace testing_support
{
/**
    Counts what the calling thread does that an audio thread must never do:
    heap allocations (malloc and operator new), mutex locks, waits on
    condition variables or semaphores, and file opens. Counting starts when
    the guard is made and stops when it goes; only the constructing thread is
    watched.

    The counting works by interposing the C library's functions in the test
    program, so it is not available in sanitizer builds, whose runtimes own
    those functions; isActive() then says so and tests skip their checks.
*/
class RealtimeGuard
{
public:
    RealtimeGuard() noexcept;
    ~RealtimeGuard() noexcept;

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    std::uint64_t allocations() const noexcept;
    std::uint64_t locks() const noexcept;
    std::uint64_t fileOpens() const noexcept;

    /** Whether this build counts at all. */
    static bool isActive() noexcept;
};
} // namespace testing_support
