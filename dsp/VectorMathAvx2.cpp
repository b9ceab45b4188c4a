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

/** acc += a_k b_k over all k for the 8 bins at g: the sums in registers, each spectrum read once. */
inline void accumulateGroup8 (float* accRe, float* accIm, const float* a, const float* b, int stride, int count, int g) noexcept
{
    const int half = stride / 2;
    __m256 re = _mm256_loadu_ps (accRe + g);
    __m256 im = _mm256_loadu_ps (accIm + g);
    a += g;
    b += g;

    for (int k = 0; k < count; ++k, a += stride, b += stride)
    {
        const __m256 ar = _mm256_loadu_ps (a);
        const __m256 ai = _mm256_loadu_ps (a + half);
        const __m256 br = _mm256_loadu_ps (b);
        const __m256 bi = _mm256_loadu_ps (b + half);
        re = _mm256_add_ps (re, _mm256_sub_ps (_mm256_mul_ps (ar, br), _mm256_mul_ps (ai, bi)));
        im = _mm256_add_ps (im, _mm256_add_ps (_mm256_mul_ps (ar, bi), _mm256_mul_ps (ai, br)));
    }

    _mm256_storeu_ps (accRe + g, re);
    _mm256_storeu_ps (accIm + g, im);
}

/** The same for the 4 bins at g. */
inline void accumulateGroup4 (float* accRe, float* accIm, const float* a, const float* b, int stride, int count, int g) noexcept
{
    const int half = stride / 2;
    __m128 re = _mm_load_ps (accRe + g);
    __m128 im = _mm_load_ps (accIm + g);
    a += g;
    b += g;

    for (int k = 0; k < count; ++k, a += stride, b += stride)
    {
        const __m128 ar = _mm_load_ps (a);
        const __m128 ai = _mm_load_ps (a + half);
        const __m128 br = _mm_load_ps (b);
        const __m128 bi = _mm_load_ps (b + half);
        re = _mm_add_ps (re, _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi)));
        im = _mm_add_ps (im, _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br)));
    }

    _mm_store_ps (accRe + g, re);
    _mm_store_ps (accIm + g, im);
}

/** Eight bins at a time, each group's sums held in registers over all the spectra. */
inline void accumulateProductsImpl (float* accRe, float* accIm, const float* a, const float* b, int stride, int count,
                                    int n) noexcept
{
    int g = 0;
    for (; g + 8 <= n; g += 8)
        accumulateGroup8 (accRe, accIm, a, b, stride, count, g);
    for (; g < n; g += 4)
        accumulateGroup4 (accRe, accIm, a, b, stride, count, g);
}

//==============================================================================
// Ooura's complex FFT, two complex values (re, im, re, im) per vector. Every
// product and sum is the scalar form's, operand for operand, so each value is
// rounded as there.

using V = __m256d;

inline V loadPair (const double* a) noexcept { return _mm256_loadu_pd (a); }
inline void storePair (double* a, V v) noexcept { _mm256_storeu_pd (a, v); }

/** Two complex values from two places: the first into the low lane. */
inline V loadApart (const double* low, const double* high) noexcept { return _mm256_loadu2_m128d (high, low); }
inline void storeApart (double* low, double* high, V v) noexcept { _mm256_storeu2_m128d (high, low, v); }

/** (re, im) of each lane becomes (im, re). */
inline V swapParts (V x) noexcept { return _mm256_permute_pd (x, 0x5); }

inline V imaginarySigns() noexcept { return _mm256_set_pd (-0.0, 0.0, -0.0, 0.0); }
inline V conjugate (V x) noexcept { return _mm256_xor_pd (x, imaginarySigns()); }

/** w x per lane: (w.re x.re - w.im x.im, w.re x.im + w.im x.re). */
inline V multiply (V w, V x) noexcept
{
    const V wr = _mm256_movedup_pd (w);
    const V wi = _mm256_permute_pd (w, 0xf);
    return _mm256_addsub_pd (_mm256_mul_pd (wr, x), _mm256_mul_pd (wi, swapParts (x)));
}

/** One twiddle in both lanes. */
inline V both (double re, double im) noexcept { return _mm256_set_pd (im, re, im, re); }

struct Twiddles
{
    V w1, w2, w3;
};

/** The third twiddle from the first two, as the scalar form derives it. */
inline void thirdTwiddle (double w1r, double w1i, double w2i, double& w3r, double& w3i) noexcept
{
    w3r = w1r - 2.0 * w2i * w1i;
    w3i = 2.0 * w2i * w1r - w1i;
}

inline Twiddles groupTwiddles (double w1r, double w1i, double w2r, double w2i) noexcept
{
    double w3r, w3i;
    thirdTwiddle (w1r, w1i, w2i, w3r, w3i);
    return {both (w1r, w1i), both (w2r, w2i), both (w3r, w3i)};
}

/** The radix-4 butterfly over x0 ... x3 (a[j], a[j + l], a[j + 2l], a[j + 3l]). */
inline void butterfly (V a0, V a1, V a2, V a3, V& y0, V& y1, V& y2, V& y3) noexcept
{
    const V x0 = _mm256_add_pd (a0, a1);
    const V x1 = _mm256_sub_pd (a0, a1);
    const V x2 = _mm256_add_pd (a2, a3);
    const V x3 = _mm256_sub_pd (a2, a3);
    const V x3Swapped = swapParts (x3);
    y0 = _mm256_add_pd (x0, x2);
    y1 = _mm256_addsub_pd (x1, x3Swapped);                                // x1 + i x3
    y2 = _mm256_sub_pd (x0, x2);                                          // x0 - x2
    y3 = _mm256_add_pd (x1, _mm256_xor_pd (x3Swapped, imaginarySigns())); // x1 - i x3
}

/** Butterflies over pairs j, j + 2 ... below end, span l (in doubles), all with the same twiddles. */
inline void twiddledRun (double* a, int j, int end, int l, const Twiddles& t) noexcept
{
    for (; j < end; j += 4)
    {
        V y0, y1, y2, y3;
        butterfly (loadPair (a + j), loadPair (a + j + l), loadPair (a + j + 2 * l), loadPair (a + j + 3 * l), y0, y1, y2, y3);
        storePair (a + j, y0);
        storePair (a + j + l, multiply (t.w1, y1));
        storePair (a + j + 2 * l, multiply (t.w2, y2));
        storePair (a + j + 3 * l, multiply (t.w3, y3));
    }
}

template <bool conjugateOutputs>
inline void plainRun (double* a, int end, int l) noexcept
{
    for (int j = 0; j < end; j += 4)
    {
        V y[4];
        butterfly (loadPair (a + j), loadPair (a + j + l), loadPair (a + j + 2 * l), loadPair (a + j + 3 * l), y[0], y[1], y[2],
                   y[3]);
        for (int q = 0; q < 4; ++q)
            storePair (a + j + q * l, conjugateOutputs ? conjugate (y[q]) : y[q]);
    }
}

template <bool conjugateOutputs>
inline void radix2Run (double* a, int end, int l) noexcept
{
    for (int j = 0; j < end; j += 4)
    {
        const V a0 = loadPair (a + j), a1 = loadPair (a + j + l);
        const V x0 = _mm256_add_pd (a0, a1), x1 = _mm256_sub_pd (a0, a1);
        storePair (a + j, conjugateOutputs ? conjugate (x0) : x0);
        storePair (a + j + l, conjugateOutputs ? conjugate (x1) : x1);
    }
}

/**
    The first stage (span 2: one complex value per butterfly leg): the two
    butterflies of a group of 16 doubles, at j and j + 8, side by side in
    the two lanes, each with its own twiddles.
*/
inline void firstStage (int n, double* a, const double* w) noexcept
{
    const double c = w[2];

    auto pair = [a] (int j, V w1, V w2, V w3)
    {
        V y0, y1, y2, y3;
        butterfly (loadApart (a + j, a + j + 8), loadApart (a + j + 2, a + j + 10), loadApart (a + j + 4, a + j + 12),
                   loadApart (a + j + 6, a + j + 14), y0, y1, y2, y3);
        storeApart (a + j, a + j + 8, y0);
        storeApart (a + j + 2, a + j + 10, multiply (w1, y1));
        storeApart (a + j + 4, a + j + 12, multiply (w2, y2));
        storeApart (a + j + 6, a + j + 14, multiply (w3, y3));
    };

    {
        // The group at 0: no twiddles for the butterfly at 0 (its lane is
        // kept as it comes out), the eighth-turn ones for the one at 8.
        V y0, y1, y2, y3;
        butterfly (loadApart (a, a + 8), loadApart (a + 2, a + 10), loadApart (a + 4, a + 12), loadApart (a + 6, a + 14), y0, y1,
                   y2, y3);
        const V w1 = _mm256_set_pd (c, c, 0.0, 1.0);
        const V w2 = _mm256_set_pd (1.0, 0.0, 0.0, 1.0);
        const V w3 = _mm256_set_pd (c, -c, 0.0, 1.0);
        storeApart (a, a + 8, y0);
        storeApart (a + 2, a + 10, _mm256_blend_pd (y1, multiply (w1, y1), 0xc));
        storeApart (a + 4, a + 12, _mm256_blend_pd (y2, multiply (w2, y2), 0xc));
        storeApart (a + 6, a + 14, _mm256_blend_pd (y3, multiply (w3, y3), 0xc));
    }

    int k1 = 0;
    for (int k = 16; k < n; k += 16)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double w2r = w[k1], w2i = w[k1 + 1];
        const double w1r = w[k2], w1i = w[k2 + 1];
        const double w1br = w[k2 + 2], w1bi = w[k2 + 3];
        const double w2br = -w2i, w2bi = w2r; // i w2
        double w3r, w3i, w3br, w3bi;
        thirdTwiddle (w1r, w1i, w2i, w3r, w3i);
        thirdTwiddle (w1br, w1bi, w2bi, w3br, w3bi);
        pair (k, _mm256_set_pd (w1bi, w1br, w1i, w1r), _mm256_set_pd (w2bi, w2br, w2i, w2r),
              _mm256_set_pd (w3bi, w3br, w3i, w3r));
    }
}

/** One middle stage of span l (8 or more). */
inline void middleStage (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;
    plainRun<false> (a, l, l);

    const double c = w[2];
    twiddledRun (a, m, l + m, l, {both (c, c), both (0.0, 1.0), both (-c, c)});

    int k1 = 0;
    for (int k = 2 * m; k < n; k += 2 * m)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double w2r = w[k1], w2i = w[k1 + 1];
        twiddledRun (a, k, l + k, l, groupTwiddles (w[k2], w[k2 + 1], w2r, w2i));
        twiddledRun (a, k + m, l + k + m, l, groupTwiddles (w[k2 + 2], w[k2 + 3], -w2i, w2r));
    }
}

void complexStagesKernel (int n, double* a, const double* w, bool backward) noexcept
{
    firstStage (n, a, w);
    int l = 8;

    while ((l << 2) < n)
    {
        middleStage (n, l, a, w);
        l <<= 2;
    }

    if ((l << 2) == n)
    {
        if (backward)
            plainRun<true> (a, l, l);
        else
            plainRun<false> (a, l, l);
    }
    else
    {
        if (backward)
            radix2Run<true> (a, l, l);
        else
            radix2Run<false> (a, l, l);
    }
}

/**
    The real transform's post- (forward) or pre-processing (backward), two
    values j, j + 2 against their mirrors n - j, n - j - 2 at a time; the
    table's step is 1, since the table has n / 4 entries.
*/
void realStageKernel (int n, double* a, int nc, const double* c, bool backward) noexcept
{
    const int m = n >> 1;
    const V signs = imaginarySigns();

    auto single = [&] (int j, int kk)
    {
        const int k = n - j;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = backward ? -c[kk] : c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi;
        const double yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[k] += yr;

        if (backward)
        {
            a[j + 1] = yi - a[j + 1];
            a[k + 1] = yi - a[k + 1];
        }
        else
        {
            a[j + 1] -= yi;
            a[k + 1] -= yi;
        }
    };

    if (backward)
        a[1] = -a[1];

    int j = 2, kk = 1;
    for (; j + 2 < m; j += 4, kk += 2)
    {
        const int k = n - j;
        const V x = loadPair (a + j);
        const V mirrorRaw = loadPair (a + k - 2);
        const V mirror = _mm256_permute2f128_pd (mirrorRaw, mirrorRaw, 1); // (a[k], a[k+1], a[k-2], a[k-1])
        const double wki0 = backward ? -c[kk] : c[kk];
        const double wki1 = backward ? -c[kk + 1] : c[kk + 1];
        const V wk = _mm256_set_pd (wki1, 0.5 - c[nc - kk - 1], wki0, 0.5 - c[nc - kk]);

        const V xv = _mm256_addsub_pd (x, mirror); // (a[j] - a[k], a[j+1] + a[k+1])
        const V y = multiply (wk, xv);

        V outJ = _mm256_sub_pd (x, y);
        V outK = _mm256_add_pd (mirror, _mm256_xor_pd (y, signs)); // (a[k] + yr, a[k+1] - yi)
        if (backward)
        {
            outJ = _mm256_xor_pd (outJ, signs); // yi - a[j+1]
            outK = _mm256_xor_pd (outK, signs); // yi - a[k+1]
        }

        storePair (a + j, outJ);
        storePair (a + k - 2, _mm256_permute2f128_pd (outK, outK, 1));
    }

    for (; j < m; j += 2, ++kk)
        single (j, kk);

    if (backward)
        a[m + 1] = -a[m + 1];
}
} // namespace
} // namespace korvex::vectorised::avx2impl

#include "dsp/VectorKernels.h"

const korvex::vectorised::Kernels& korvex::vectorised::detail::avx2Kernels() noexcept { return avx2impl::table; }
