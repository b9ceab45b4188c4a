// The vector kernels for processors with AVX2 and FMA: four doubles or eight
// floats per vector. This file alone is compiled with those instructions
// enabled (and without contracting a product and a sum into one rounding), so
// it includes nothing but the intrinsics, the vector library and the kernels:
// no inline function of a shared header is ever compiled here.

#include "dsp/VectorMath.h"

#include <immintrin.h>
#include <sleef.h>

#define KORVEX_KERNEL_NAMESPACE avx2impl

namespace korvex::vectorised::avx2impl
{
namespace
{
struct Lanes
{
    using D = __m256d;
    static constexpr int width = 4;

    static D set1 (double x) noexcept { return _mm256_set1_pd (x); }
    static D loadFloats (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    static void storeFloats (float* p, D v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }
    static D loadDoubles (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void storeDoubles (double* p, D v) noexcept { _mm256_storeu_pd (p, v); }

    static D add (D a, D b) noexcept { return _mm256_add_pd (a, b); }
    static D sub (D a, D b) noexcept { return _mm256_sub_pd (a, b); }
    static D mul (D a, D b) noexcept { return _mm256_mul_pd (a, b); }
    static D div (D a, D b) noexcept { return _mm256_div_pd (a, b); }
    static D abs (D a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }
    static D lessThan (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
    static D greaterThan (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    static D select (D mask, D a, D b) noexcept { return _mm256_blendv_pd (b, a, mask); }
    static D negateWhere (D mask, D a) noexcept { return _mm256_xor_pd (a, _mm256_and_pd (mask, _mm256_set1_pd (-0.0))); }
    static D exp (D a) noexcept { return Sleef_expd4_u10avx2 (a); }
    static D log (D a) noexcept { return Sleef_logd4_u10avx2 (a); }

    static D multiplyFloats (const float* a, const float* b) noexcept
    {
        return _mm256_cvtps_pd (_mm_mul_ps (_mm_loadu_ps (a), _mm_loadu_ps (b)));
    }

    static D peakOfFloats (const float* a, const float* b) noexcept
    {
        const __m128 sign = _mm_set1_ps (-0.0f);
        return _mm256_cvtps_pd (_mm_max_ps (_mm_andnot_ps (sign, _mm_loadu_ps (a)), _mm_andnot_ps (sign, _mm_loadu_ps (b))));
    }
};

template <int K>
inline void accumulateProductsImpl (float* accRe, float* accIm, const float* a, const float* b, int stride, int n) noexcept
{
    const int half = stride / 2;
    int g = 0;

    for (; g + 8 <= n; g += 8)
    {
        __m256 re = _mm256_loadu_ps (accRe + g);
        __m256 im = _mm256_loadu_ps (accIm + g);

        for (int k = 0; k < K; ++k)
        {
            const int offset = k * stride + g;
            const __m256 ar = _mm256_loadu_ps (a + offset);
            const __m256 ai = _mm256_loadu_ps (a + offset + half);
            const __m256 br = _mm256_loadu_ps (b + offset);
            const __m256 bi = _mm256_loadu_ps (b + offset + half);
            re = _mm256_add_ps (re, _mm256_sub_ps (_mm256_mul_ps (ar, br), _mm256_mul_ps (ai, bi)));
            im = _mm256_add_ps (im, _mm256_add_ps (_mm256_mul_ps (ar, bi), _mm256_mul_ps (ai, br)));
        }

        _mm256_storeu_ps (accRe + g, re);
        _mm256_storeu_ps (accIm + g, im);
    }

    for (; g < n; g += 4)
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
} // namespace
} // namespace korvex::vectorised::avx2impl

#include "dsp/VectorKernels.h"

const korvex::vectorised::Kernels& korvex::vectorised::detail::avx2Kernels() noexcept { return avx2impl::table; }
