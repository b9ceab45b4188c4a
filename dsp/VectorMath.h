#pragma once

/**
    The chain's vector kernels, in two builds: one for every x86-64 processor
    (SSE2) and one for processors with AVX2 and FMA. Which one runs is decided
    once, when the module loads, from what the processor offers; a processor
    without AVX2 never executes an instruction of the second build.

    Each kernel computes what its comment says, in the precision it says, over
    n samples (any n from 0 up; no alignment needed). The transcendental
    functions are the vector library's 1-ulp exp and log, so a result may
    differ from the scalar library's in its last bit. Nothing here allocates,
    locks or waits.
*/
namespace korvex::vectorised
{
enum class InstructionSet
{
    sse2,
    avx2
};

struct Kernels
{
    /**
        The drive's soft saturation, in place: x becomes x + mix tanh (d x),
        with d x formed in float, the rest in double, stored as float. With
        `amounts`, d = amounts[i] and samples whose d is not above 0 are left
        as they are; without, d = constantAmount (which must be above 0).
    */
    void (*drive) (float* samples, int n, const float* amounts, float constantAmount, double mix) noexcept;

    /** levelsDb[i] = 20 log10 (max (|left[i]|, |right[i]|) + 1e-25), the peak taken in float. */
    void (*keyLevels) (const float* left, const float* right, double* levelsDb, int n) noexcept;

    /** Both channels times 10^(reductionsDb[i] / 20) x makeup, in double, stored as float. */
    void (*applyGains) (float* left, float* right, const double* reductionsDb, double makeup, int n) noexcept;

    /**
        out[i] = tan (in[i]), taken in double and rounded once to float: the
        correctly rounded tangent but for the rarest of arguments.
    */
    void (*tangents) (const float* in, float* out, int n) noexcept;

    /** x (1 + |x| + 1.0562 x^2 + 0.2152 |x|^5) / (|p| + 1.0272), in double, in place. */
    void (*softClip) (float* samples, int n) noexcept;

    /**
        Split-complex multiply-accumulate: for k = 0 ... count - 1, in that
        order, acc += a_k * b_k over n bins (n a multiple of 4, every array
        16-byte aligned), spectrum k of a and of b starting k x stride floats
        after the first, its imaginary parts half a stride after its real parts.
        The products and sums are single precision, each rounded on its own.
    */
    void (*accumulateProducts) (float* accRe, float* accIm, const float* a, const float* b, int stride, int count,
                                int n) noexcept;

    /**
        Ooura's real DFT of n floats (n a power of two, 32 or more) over the
        work array a of n doubles, with his cos/sin table w and the
        bit-reversal permutation of the n / 2 complex values (reversal[c] the
        place of value c): forward, data to the split spectrum re, im (n / 2 + 1
        each); inverse, re, im to data, scaled by 2 / n. The same butterflies,
        twiddles and conversions as FftEngine's scalar form, each value
        rounded as there. Null in a set without a vector form (the scalar one
        serves).
    */
    void (*forwardTransform) (const float* data, float* re, float* im, int n, double* a, const int* reversal,
                              const double* w) noexcept;
    void (*inverseTransform) (float* data, const float* re, const float* im, int n, double* a, const int* reversal,
                              const double* w) noexcept;
};

/** The best set this processor runs. */
InstructionSet bestAvailable() noexcept;

/** The set processing uses: the best available unless set otherwise. */
InstructionSet active() noexcept;

/** For tests and benchmarks: use another set (one the processor runs; a set it lacks is ignored). */
void setActive (InstructionSet set) noexcept;

/** The kernels of the active set. */
const Kernels& kernels() noexcept;

/** The kernels of one set (the caller makes sure the processor runs it). */
const Kernels& kernelsFor (InstructionSet set) noexcept;

namespace detail
{
const Kernels& sse2Kernels() noexcept;
const Kernels& avx2Kernels() noexcept;
} // namespace detail
} // namespace korvex::vectorised
