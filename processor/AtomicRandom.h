#pragma once

#include <atomic>
#include <cstdint>

/**
    A random source that any thread may draw from at the same time without a
    lock and without a data race: every draw advances one atomic counter and
    hashes it (splitmix64). The parameter listener draws from it on the audio,
    host and message threads alike.
*/
class AtomicRandom
{
public:
    explicit AtomicRandom (std::uint64_t seed = 0x9e3779b97f4a7c15ull) noexcept : state (seed) {}

    void setSeed (std::uint64_t seed) noexcept { state.store (seed, std::memory_order_relaxed); }

    std::uint64_t nextUInt64() noexcept
    {
        std::uint64_t z = state.fetch_add (0x9e3779b97f4a7c15ull, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    float nextFloat() noexcept { return static_cast<float> (nextUInt64() >> 40) * (1.0f / 16777216.0f); }

    /** Uniform in [0, maximum) for a positive maximum, else 0. */
    int nextInt (int maximum) noexcept
    {
        return maximum > 0 ? static_cast<int> ((nextUInt64() >> 33) % static_cast<std::uint64_t> (maximum)) : 0;
    }

private:
    std::atomic<std::uint64_t> state;
};
