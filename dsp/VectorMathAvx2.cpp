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
    static D tan (D a) noexcept { return Sleef_tand4_u10avx2 (a); }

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

/**
    The complex transform of n / 2 values in bit-reversed order: the first and
    middle stages in place, then the last stage (conjugated when backward),
    whose outputs go to store (place, pair) instead of back into a.
*/
template <bool backward, typename Store>
inline void complexStages (int n, double* a, const double* w, Store&& store) noexcept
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
        for (int j = 0; j < l; j += 4)
        {
            V y[4];
            butterfly (loadPair (a + j), loadPair (a + j + l), loadPair (a + j + 2 * l), loadPair (a + j + 3 * l), y[0], y[1],
                       y[2], y[3]);
            for (int q = 0; q < 4; ++q)
                store (j + q * l, backward ? conjugate (y[q]) : y[q]);
        }
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            const V a0 = loadPair (a + j), a1 = loadPair (a + j + l);
            const V x0 = _mm256_add_pd (a0, a1), x1 = _mm256_sub_pd (a0, a1);
            store (j, backward ? conjugate (x0) : x0);
            store (j + l, backward ? conjugate (x1) : x1);
        }
    }
}

// Two floats moved as one 64-bit value through memcpy: c is often odd, so
// re + c is aligned for a float but not for a double or an __m64, and a
// read or write through either would be undefined. The compiler makes each
// a single 64-bit load or store.

/** p[0] and p[1] into the low half, the high half zero. */
inline __m128 loadTwoFloats (const float* p) noexcept
{
    double pair;
    __builtin_memcpy (&pair, p, sizeof (pair));
    return _mm_castpd_ps (_mm_set_sd (pair));
}

/** v's low half into p[0] and p[1]. */
inline void storeLowTwoFloats (float* p, __m128 v) noexcept
{
    const double pair = _mm_cvtsd_f64 (_mm_castps_pd (v));
    __builtin_memcpy (p, &pair, sizeof (pair));
}

/** v's high half into p[0] and p[1]. */
inline void storeHighTwoFloats (float* p, __m128 v) noexcept
{
    const __m128d halves = _mm_castps_pd (v);
    const double pair = _mm_cvtsd_f64 (_mm_unpackhi_pd (halves, halves));
    __builtin_memcpy (p, &pair, sizeof (pair));
}

/** Two complex values (re, im, re, im) into split float arrays at c: re[c], re[c + 1] and im[c], im[c + 1] = -im. */
inline void storeSplit (float* re, float* im, int c, V v) noexcept
{
    const __m128 f = _mm256_cvtpd_ps (v);                                 // r0 i0 r1 i1
    const __m128 parts = _mm_shuffle_ps (f, f, _MM_SHUFFLE (3, 1, 2, 0)); // r0 r1 i0 i1
    const __m128 negated = _mm_xor_ps (parts, _mm_set_ps (-0.0f, -0.0f, 0.0f, 0.0f));
    storeLowTwoFloats (re + c, negated);
    storeHighTwoFloats (im + c, negated);
}

/** The pair (re[c], -im[c]), (re[c + 1], -im[c + 1]), widened. */
inline V loadSplit (const float* re, const float* im, int c) noexcept
{
    const __m128 pairs = _mm_unpacklo_ps (loadTwoFloats (re + c), loadTwoFloats (im + c)); // r0 i0 r1 i1
    return _mm256_xor_pd (_mm256_cvtps_pd (pairs), imaginarySigns());
}

/** Both lanes' halves swapped: (x0, x1) becomes (x1, x0). */
inline V swapLanes (V x) noexcept { return _mm256_permute2f128_pd (x, x, 1); }

/**
    The pre- (backward) or post-processing (forward) of one value j (in
    doubles) against its mirror k = n - j, x and mirror holding (re, im)
    each, with the table entry kk; the table's step is 1, since it has n / 4
    entries. The scalar form's arithmetic.
*/
template <bool backward>
inline void realStep (double& xr, double& xi, double& mr, double& mi, int kk, int nc, const double* c) noexcept
{
    const double wkr = 0.5 - c[nc - kk];
    const double wki = backward ? -c[kk] : c[kk];
    const double dr = xr - mr;
    const double di = xi + mi;
    const double yr = wkr * dr - wki * di;
    const double yi = wkr * di + wki * dr;
    xr -= yr;
    mr += yr;

    if (backward)
    {
        xi = yi - xi;
        mi = yi - mi;
    }
    else
    {
        xi -= yi;
        mi -= yi;
    }
}

/** The same for the values j, j + 2 and their mirrors k, k - 2 (mirror holding k in its low lane). */
template <bool backward>
inline void realStepPair (V& x, V& mirror, int kk, int nc, const double* c) noexcept
{
    const V signs = imaginarySigns();
    const double wki0 = backward ? -c[kk] : c[kk];
    const double wki1 = backward ? -c[kk + 1] : c[kk + 1];
    const V wk = _mm256_set_pd (wki1, 0.5 - c[nc - kk - 1], wki0, 0.5 - c[nc - kk]);

    const V d = _mm256_addsub_pd (x, mirror); // (x.re - m.re, x.im + m.im)
    const V y = multiply (wk, d);

    x = _mm256_sub_pd (x, y);
    mirror = _mm256_add_pd (mirror, _mm256_xor_pd (y, signs)); // (m.re + yr, m.im - yi)
    if (backward)
    {
        x = _mm256_xor_pd (x, signs);           // yi - x.im
        mirror = _mm256_xor_pd (mirror, signs); // yi - m.im
    }
}

void forwardTransformKernel (const float* data, float* re, float* im, int n, double* a, const int* reversal,
                             const double* w) noexcept
{
    const int half = n / 2;

    // The input widened straight into bit-reversed order.
    for (int c = 0; c < half; c += 2)
        storeApart (a + 2 * reversal[c], a + 2 * reversal[c + 1], _mm256_cvtps_pd (_mm_loadu_ps (data + 2 * c)));

    complexStages<false> (n, a, w, [a] (int place, V v) { storePair (a + place, v); });

    // The real post-processing, its results going straight into the split spectrum.
    const int m = n >> 1, nc = n >> 2;
    const double* table = w + nc;
    int j = 2, kk = 1;

    for (; j + 2 < m; j += 4, kk += 2)
    {
        const int k = n - j;
        V x = loadPair (a + j);
        V mirror = swapLanes (loadPair (a + k - 2));
        realStepPair<false> (x, mirror, kk, nc, table);
        storeSplit (re, im, j / 2, x);
        storeSplit (re, im, k / 2 - 1, swapLanes (mirror));
    }

    for (; j < m; j += 2, ++kk)
    {
        const int k = n - j;
        double xr = a[j], xi = a[j + 1], mr = a[k], mi = a[k + 1];
        realStep<false> (xr, xi, mr, mi, kk, nc, table);
        re[j / 2] = static_cast<float> (xr);
        im[j / 2] = static_cast<float> (-xi);
        re[k / 2] = static_cast<float> (mr);
        im[k / 2] = static_cast<float> (-mi);
    }

    // The middle value, untouched by the post-processing; then DC and Nyquist, both real.
    re[m / 2] = static_cast<float> (a[m]);
    im[m / 2] = static_cast<float> (-a[m + 1]);
    const double nyquist = a[0] - a[1];
    re[0] = static_cast<float> (a[0] + a[1]);
    im[0] = 0.0f;
    re[half] = static_cast<float> (nyquist);
    im[half] = 0.0f;
}

void inverseTransformKernel (float* data, const float* re, const float* im, int n, double* a, const int* reversal,
                             const double* w) noexcept
{
    const int half = n / 2, m = n >> 1, nc = n >> 2;
    const double* table = w + nc;
    const auto place = [reversal] (int c) { return 2 * reversal[c]; };

    // DC and Nyquist into value 0, as the scalar form folds them.
    const auto dc = static_cast<double> (re[0]);
    const double t = 0.5 * (dc - static_cast<double> (re[half]));
    a[place (0)] = dc - t;
    a[place (0) + 1] = -t;

    // The middle value, which the pre-processing only negates twice.
    a[place (m / 2)] = static_cast<double> (re[m / 2]);
    a[place (m / 2) + 1] = static_cast<double> (im[m / 2]);

    // The pre-processing read straight from the split spectrum, its results
    // going straight into bit-reversed order.
    int j = 2, kk = 1;
    for (; j + 2 < m; j += 4, kk += 2)
    {
        const int k = n - j;
        V x = loadSplit (re, im, j / 2);
        V mirror = swapLanes (loadSplit (re, im, k / 2 - 1));
        realStepPair<true> (x, mirror, kk, nc, table);
        storeApart (a + place (j / 2), a + place (j / 2 + 1), x);
        storeApart (a + place (k / 2), a + place (k / 2 - 1), mirror);
    }

    for (; j < m; j += 2, ++kk)
    {
        const int k = n - j;
        double xr = static_cast<double> (re[j / 2]), xi = -static_cast<double> (im[j / 2]);
        double mr = static_cast<double> (re[k / 2]), mi = -static_cast<double> (im[k / 2]);
        realStep<true> (xr, xi, mr, mi, kk, nc, table);
        a[place (j / 2)] = xr;
        a[place (j / 2) + 1] = xi;
        a[place (k / 2)] = mr;
        a[place (k / 2) + 1] = mi;
    }

    // The backward complex transform, its last stage scaled straight into the output.
    const V scale = _mm256_set1_pd (2.0 / static_cast<double> (n));
    complexStages<true> (n, a, w,
                         [data, scale] (int at, V v) { _mm_storeu_ps (data + at, _mm256_cvtpd_ps (_mm256_mul_pd (v, scale))); });
}
} // namespace
} // namespace korvex::vectorised::avx2impl

#include "dsp/VectorKernels.h"

const korvex::vectorised::Kernels& korvex::vectorised::detail::avx2Kernels() noexcept { return avx2impl::table; }
