// The vector kernels for every x86-64 processor: SSE2, two doubles or four
// floats per vector.

#include "dsp/VectorMath.h"

#include <emmintrin.h>
#include <sleef.h>

#define KORVEX_KERNEL_NAMESPACE sse2impl

namespace korvex::vectorised::sse2impl
{
namespace
{
struct Lanes
{
    using D = __m128d;
    static constexpr int width = 2;

    static D set1 (double x) noexcept { return _mm_set1_pd (x); }

    // Two floats are moved as one 64-bit value through memcpy: a float pointer
    // need not be aligned for a double, so reading it through one would be
    // undefined. The compiler makes each a single 64-bit load or store.
    static __m128 loadTwoFloats (const float* p) noexcept
    {
        double pair;
        __builtin_memcpy (&pair, p, sizeof (pair));
        return _mm_castpd_ps (_mm_set_sd (pair));
    }

    static void storeTwoFloats (float* p, __m128 v) noexcept
    {
        const double pair = _mm_cvtsd_f64 (_mm_castps_pd (v));
        __builtin_memcpy (p, &pair, sizeof (pair));
    }

    static D loadFloats (const float* p) noexcept { return _mm_cvtps_pd (loadTwoFloats (p)); }
    static void storeFloats (float* p, D v) noexcept { storeTwoFloats (p, _mm_cvtpd_ps (v)); }

    static D loadDoubles (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void storeDoubles (double* p, D v) noexcept { _mm_storeu_pd (p, v); }

    static D add (D a, D b) noexcept { return _mm_add_pd (a, b); }
    static D sub (D a, D b) noexcept { return _mm_sub_pd (a, b); }
    static D mul (D a, D b) noexcept { return _mm_mul_pd (a, b); }
    static D div (D a, D b) noexcept { return _mm_div_pd (a, b); }
    static D abs (D a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
    static D lessThan (D a, D b) noexcept { return _mm_cmplt_pd (a, b); }
    static D greaterThan (D a, D b) noexcept { return _mm_cmpgt_pd (a, b); }
    static D select (D mask, D a, D b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
    static D negateWhere (D mask, D a) noexcept { return _mm_xor_pd (a, _mm_and_pd (mask, _mm_set1_pd (-0.0))); }
    static D exp (D a) noexcept { return Sleef_expd2_u10sse2 (a); }
    static D log (D a) noexcept { return Sleef_logd2_u10sse2 (a); }
    static D tan (D a) noexcept { return Sleef_tand2_u10sse2 (a); }

    /** float (a b), widened. */
    static D multiplyFloats (const float* a, const float* b) noexcept
    {
        return _mm_cvtps_pd (_mm_mul_ps (loadTwoFloats (a), loadTwoFloats (b)));
    }

    /** max (|a|, |b|) in float, widened. */
    static D peakOfFloats (const float* a, const float* b) noexcept
    {
        const __m128 sign = _mm_set1_ps (-0.0f);
        return _mm_cvtps_pd (_mm_max_ps (_mm_andnot_ps (sign, loadTwoFloats (a)), _mm_andnot_ps (sign, loadTwoFloats (b))));
    }
};

template <int K>
inline void accumulateRun (float* accRe, float* accIm, const float* a, const float* b, int stride, int n) noexcept
{
    const int half = stride / 2;

    for (int g = 0; g < n; g += 4)
    {
        __m128 re = _mm_load_ps (accRe + g);
        __m128 im = _mm_load_ps (accIm + g);

        for (int k = 0; k < K; ++k)
        {
            const int offset = k * stride + g;
            const __m128 ar = _mm_load_ps (a + offset);
            const __m128 ai = _mm_load_ps (a + offset + half);
            const __m128 br = _mm_load_ps (b + offset);
            const __m128 bi = _mm_load_ps (b + offset + half);
            re = _mm_add_ps (re, _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi)));
            im = _mm_add_ps (im, _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br)));
        }

        _mm_store_ps (accRe + g, re);
        _mm_store_ps (accIm + g, im);
    }
}
/** Four spectra per pass over the accumulator, which is then read and written once per four of them. */
inline void accumulateProductsImpl (float* accRe, float* accIm, const float* a, const float* b, int stride, int count,
                                    int n) noexcept
{
    int k = 0;
    for (; k + 4 <= count; k += 4, a += 4 * stride, b += 4 * stride)
        accumulateRun<4> (accRe, accIm, a, b, stride, n);
    for (; k < count; ++k, a += stride, b += stride)
        accumulateRun<1> (accRe, accIm, a, b, stride, n);
}

// No vector form of the FFT here: two doubles per vector gain little over the
// scalar butterflies, which serve instead.
constexpr void (*forwardTransformKernel) (const float*, float*, float*, int, double*, const int*,
                                          const double*) noexcept = nullptr;
constexpr void (*inverseTransformKernel) (float*, const float*, const float*, int, double*, const int*,
                                          const double*) noexcept = nullptr;
} // namespace
} // namespace korvex::vectorised::sse2impl

#include "dsp/VectorKernels.h"

const korvex::vectorised::Kernels& korvex::vectorised::detail::sse2Kernels() noexcept { return sse2impl::table; }
