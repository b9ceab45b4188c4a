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

    // The real FFT's steps that touch every value (see FftEngine), over n doubles.

    /** out[i] = in[i], widened. */
    void (*widen) (const float* in, double* out, int n) noexcept;

    /** out[i] = a[i] x scale, in double, stored as float. */
    void (*narrowScaled) (const double* a, double scale, float* out, int n) noexcept;

    /** re[k] = a[2k] and im[k] = -a[2k + 1] for k < half, stored as float. */
    void (*toSplit) (const double* a, float* re, float* im, int half) noexcept;

    /** a[2k] = re[k] and a[2k + 1] = -im[k] for k < half, widened. */
    void (*fromSplit) (const float* re, const float* im, double* a, int half) noexcept;

    /**
        Ooura's complex transform of n / 2 values, already in bit-reversed
        order, with his cos/sin table w: the radix-4 stages and the last
        stage, conjugated when backward. The same butterflies and twiddles as
        the scalar form, each value rounded as there. Only for n of 32 or more;
        null in a set that has no vector form (the scalar one serves).
    */
    void (*complexStages) (int n, double* a, const double* w, bool backward) noexcept;

    /**
        Ooura's real-to-complex post-processing (forward) or the matching
        pre-processing (backward) with his real-transform table c of nc
        entries, for n of 32 or more, n / 4 = nc. Null where the scalar form
        serves.
    */
    void (*realStage) (int n, double* a, int nc, const double* c, bool backward) noexcept;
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
