#pragma once

#include <cmath>
#include <cstdint>

namespace resgen
{
/** A small random source whose sequence is fixed by its seed on every platform (the standard
    library's distributions are not), so the generated files never change between runs. */
class Random
{
public:
    explicit Random (std::uint64_t seed) noexcept : state (seed) {}

    std::uint64_t nextBits() noexcept
    {
        // splitmix64
        state += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double uniform() noexcept { return static_cast<double> (nextBits() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [low, high). */
    double between (double low, double high) noexcept { return low + (high - low) * uniform(); }

    /** Uniform integer in [0, n). */
    int below (int n) noexcept { return static_cast<int> (uniform() * n); }

    /** -1 or +1. */
    double sign() noexcept { return (nextBits() & 1u) != 0 ? 1.0 : -1.0; }

    /** Standard normal (Box-Muller). */
    double gaussian() noexcept
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }

        const double u1 = 1.0 - uniform();
        const double u2 = uniform();
        const double r = std::sqrt (-2.0 * std::log (u1));
        const double a = 6.283185307179586 * u2;
        spare = r * std::sin (a);
        hasSpare = true;
        return r * std::cos (a);
    }

private:
    std::uint64_t state;
    double spare = 0.0;
    bool hasSpare = false;
};

/** A fixed pseudo-random value in [-1, 1) for an integer coordinate, for textures that must not
    depend on drawing order. */
inline double hashNoise (std::uint64_t seed, std::int64_t i) noexcept
{
    Random r (seed * 0x2545f4914f6cdd1dull + static_cast<std::uint64_t> (i));
    return r.uniform() * 2.0 - 1.0;
}
} // namespace resgen
