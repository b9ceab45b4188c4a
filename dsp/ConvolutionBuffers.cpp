/*
 * Adds the product of two split-complex arrays into an accumulator and sums two float arrays, four
 * lanes at a time with SSE and then one element at a time for the remainder. SplitComplexBuffer
 * keeps its real array, its imaginary array and its size field in step, and
 * complexMultiplyAccumulate takes its length from the accumulator.
 */
#include "dsp/ConvolutionBuffers.h"

#include <xmmintrin.h>

namespace korvex
{
void complexMultiplyAccumulate4 (float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                                 const float* bIm, int n) noexcept
{
    int i = 0;

    // Unaligned loads and stores mean the pointers need not be 16-byte aligned; for n = 10 the
    // vector loop covers 0–7 and the scalar loop covers 8 and 9.
    for (; i + 4 <= n; i += 4)
    {
        const __m128 ar = _mm_loadu_ps (aRe + i);
        const __m128 ai = _mm_loadu_ps (aIm + i);
        const __m128 br = _mm_loadu_ps (bRe + i);
        const __m128 bi = _mm_loadu_ps (bIm + i);
        // (ar + i·ai)(br + i·bi) = (ar·br − ai·bi) + i(ar·bi + ai·br).
        const __m128 re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const __m128 im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_storeu_ps (accRe + i, _mm_add_ps (_mm_loadu_ps (accRe + i), re));
        _mm_storeu_ps (accIm + i, _mm_add_ps (_mm_loadu_ps (accIm + i), im));
    }

    for (; i < n; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

void complexMultiplyAccumulate (SplitComplexBuffer& acc, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept
{
    // The length comes from acc.size alone, so a and b must each hold at least that many values.
    complexMultiplyAccumulate4 (acc.re.data(), acc.im.data(), a.re.data(), a.im.data(), b.re.data(), b.im.data(),
                                static_cast<int> (acc.size));
}

void addVectors (float* result, const float* a, const float* b, int n) noexcept
{
    // Only the inputs are checked for null; the result pointer must be valid whenever both inputs
    // are.
    if (a == nullptr || b == nullptr)
        return;

    int i = 0;

    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (result + i, _mm_add_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));

    for (; i < n; ++i)
        result[i] = a[i] + b[i];
}
} // namespace korvex

bool SplitComplexBuffer::resize (std::size_t n) noexcept
{
    // When either array fails, both are emptied and size is set to 0, so the two arrays never
    // differ in length; if re fails, im is not tried.
    if (!re.resize (n) || !im.resize (n))
    {
        re.resize (0);
        im.resize (0);
        size = 0;
        return false;
    }

    size = n;
    return true;
}

void SplitComplexBuffer::clear() noexcept
{
    // Both arrays are zeroed while their size is kept.
    re.clear();
    im.clear();
}
