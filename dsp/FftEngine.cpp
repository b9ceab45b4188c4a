/*
 * Computes the real discrete Fourier transform of a power-of-two block, and its inverse. init
 * builds a twiddle table, a half-scaled cosine table, the bit-reversal offsets and a reversal map,
 * but only when the size changes. The scalar forward path packs n reals as n / 2 complex values,
 * permutes them, runs radix-4 stages ending in radix-4 or radix-2, and then separates the real
 * spectrum. The inverse undoes that separation first and then runs the same stages. From 32
 * samples up, kernels from vectorised::kernels take over when present.
 */
#include "dsp/FftEngine.h"

#include "dsp/VectorMath.h"

#include <cmath>

namespace
{
// Ooura's real DFT (the radix-4 variant of his general-purpose FFT package).
// Arrays hold complex values interleaved (re, im); the complex transform uses
// the positive exponent, so the real transform yields sum x cos and sum x sin.

struct Complex
{
    double re;
    double im;
};

// j indexes the real part, so complex value c lives at a[2c] and its imaginary part at a[2c + 1].
inline Complex load (const double* a, int j) noexcept { return {a[j], a[j + 1]}; }

inline void store (double* a, int j, Complex c) noexcept
{
    a[j] = c.re;
    a[j + 1] = c.im;
}

inline Complex operator+ (Complex x, Complex y) noexcept { return {x.re + y.re, x.im + y.im}; }
inline Complex operator- (Complex x, Complex y) noexcept { return {x.re - y.re, x.im - y.im}; }
inline Complex operator* (Complex x, Complex y) noexcept { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline Complex timesI (Complex x) noexcept { return {-x.im, x.re}; }
inline Complex conjugate (Complex x) noexcept { return {x.re, -x.im}; }

/** The third twiddle from the first two, as Ooura derives it (w3 = w1 * w2 for w2 = w1^2). */
inline Complex thirdTwiddle (Complex w1, Complex w2) noexcept
{
    // Holds only for a unit-magnitude w1 with w2 = w1^2. For w1 = (c, s), the true product's real
    // part is c^3 - 3cs^2, which equals c - 4cs^2 because c^2 + s^2 = 1.
    return {w1.re - 2.0 * w2.im * w1.im, 2.0 * w2.im * w1.re - w1.im};
}

/** The four outputs of a radix-4 butterfly over a[j], a[j + l], a[j + 2l], a[j + 3l], in that order. */
struct Butterfly4
{
    Complex y[4];

    Butterfly4 (const double* a, int j, int l) noexcept
    {
        const Complex x0 = load (a, j) + load (a, j + l);
        const Complex x1 = load (a, j) - load (a, j + l);
        const Complex x2 = load (a, j + 2 * l) + load (a, j + 3 * l);
        const Complex x3 = load (a, j + 2 * l) - load (a, j + 3 * l);
        // Example: inputs 1, 1, 1, 1 give outputs 4, 0, 0, 0.
        y[0] = x0 + x2;
        y[1] = x1 + timesI (x3);
        y[2] = x0 - x2;
        y[3] = x1 - timesI (x3);
    }
};

/** A radix-4 butterfly in place, its last three outputs scaled by the twiddles. */
inline void radix4 (double* a, int j, int l, Complex w1, Complex w2, Complex w3) noexcept
{
    const Butterfly4 b (a, j, l);
    store (a, j, b.y[0]);
    store (a, j + l, w1 * b.y[1]);
    store (a, j + 2 * l, w2 * b.y[2]);
    store (a, j + 3 * l, w3 * b.y[3]);
}

/** The same without twiddles; the backward last stage conjugates its outputs. */
template <bool conjugateOutputs>
inline void radix4Plain (double* a, int j, int l) noexcept
{
    const Butterfly4 b (a, j, l);

    for (int q = 0; q < 4; ++q)
        store (a, j + q * l, conjugateOutputs ? conjugate (b.y[q]) : b.y[q]);
}

template <bool conjugateOutputs>
inline void radix2Plain (double* a, int j, int l) noexcept
{
    const Complex x0 = load (a, j) + load (a, j + l);
    const Complex x1 = load (a, j) - load (a, j + l);
    store (a, j, conjugateOutputs ? conjugate (x0) : x0);
    store (a, j + l, conjugateOutputs ? conjugate (x1) : x1);
}

void swapComplex (double* a, int j, int k) noexcept
{
    const Complex x = load (a, j);
    store (a, j, load (a, k));
    store (a, k, x);
}

/** Bit-reversal permutation of n / 2 complex values; fills ip with the index table. */
void bitrv2 (int n, int* ip, double* a) noexcept
{
    // The table doubles through ip[m + j] = ip[j] + l while 8m < l, keeping m * l = n. Example n =
    // 16 (8 complex values): ip = {0, 8} and m = 2, and the second branch swaps value 1 with 4 and
    // value 3 with 6. Values 0, 2, 5 and 7 stay in place.
    ip[0] = 0;
    int l = n;
    int m = 1;

    while ((m << 3) < l)
    {
        l >>= 1;
        for (int j = 0; j < m; ++j)
            ip[m + j] = ip[j] + l;
        m <<= 1;
    }

    const int m2 = 2 * m;

    if ((m << 3) == l)
    {
        for (int k = 0; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swapComplex (a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapComplex (a, j1, k1);
                j1 += m2;
                k1 -= m2;
                swapComplex (a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapComplex (a, j1, k1);
            }

            const int j1 = 2 * k + m2 + ip[k];
            swapComplex (a, j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                const int j1 = 2 * j + ip[k];
                const int k1 = 2 * k + ip[j];
                swapComplex (a, j1, k1);
                swapComplex (a, j1 + m2, k1 + m2);
            }
        }
    }
}

void makewt (int nw, int* ip, double* w) noexcept
{
    ip[0] = nw;
    ip[1] = 1;

    if (nw <= 2)
        return;

    const int nwh = nw >> 1;
    // The angles run up to 45 degrees. Swapping cos and sin fills the other octant, and w[nwh] and
    // w[nwh + 1] both hold cos 45 degrees.
    const double delta = std::atan (1.0) / nwh;
    w[0] = 1.0;
    w[1] = 0.0;
    w[nwh] = std::cos (delta * nwh);
    w[nwh + 1] = w[nwh];

    if (nwh > 2)
    {
        for (int j = 2; j < nwh; j += 2)
        {
            const double x = std::cos (delta * j);
            const double y = std::sin (delta * j);
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }

        bitrv2 (nw, ip + 2, w);
    }
}

void makect (int nc, int* ip, double* c) noexcept
{
    ip[1] = nc;

    if (nc <= 1)
        return;

    const int nch = nc >> 1;
    const double delta = std::atan (1.0) / nch;
    c[0] = std::cos (delta * nch);
    c[nch] = 0.5 * c[0];

    for (int j = 1; j < nch; ++j)
    {
        c[j] = 0.5 * std::cos (delta * j);
        c[nc - j] = 0.5 * std::sin (delta * j);
    }
}

/** One middle stage of radix-4 butterflies of span l (l = 2 is the first stage). */
void cftmdl (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;

    for (int j = 0; j < l; j += 2)
        radix4Plain<false> (a, j, l);

    // The second group has fixed twiddles: (c, c) with c = cos 45 degrees read from w[2], then i,
    // then (-c, c).
    const double c = w[2];
    for (int j = m; j < l + m; j += 2)
        radix4 (a, j, l, {c, c}, {0.0, 1.0}, {-c, c});

    const int m2 = 2 * m;
    int k1 = 0;

    for (int k = m2; k < n; k += m2)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const Complex w2{w[k1], w[k1 + 1]};
        const Complex w1{w[k2], w[k2 + 1]};

        for (int j = k; j < l + k; j += 2)
            radix4 (a, j, l, w1, w2, thirdTwiddle (w1, w2));

        const Complex w1b{w[k2 + 2], w[k2 + 3]};
        const Complex w2b = timesI (w2);

        for (int j = k + m; j < l + (k + m); j += 2)
            radix4 (a, j, l, w1b, w2b, thirdTwiddle (w1b, w2b));
    }
}

/** Complex transform of n / 2 values after bit reversal; the backward form conjugates the last stage. */
template <bool backward>
void cftsub (int n, double* a, const double* w) noexcept
{
    int l = 2;

    // Stages of span 2, 8, 32 and so on (in doubles) run while 4l < n. The last stage is radix-4
    // when 4l == n and radix-2 otherwise. Example: n = 64 runs spans 2 and 8 and then radix-2 at
    // 32, while n = 128 ends with radix-4 at 32.
    if (n > 8)
    {
        cftmdl (n, 2, a, w);
        l = 8;

        while ((l << 2) < n)
        {
            cftmdl (n, l, a, w);
            l <<= 2;
        }
    }

    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
            radix4Plain<backward> (a, j, l);
    }
    else
    {
        for (int j = 0; j < l; j += 2)
            radix2Plain<backward> (a, j, l);
    }
}

/**
    The real transform's post-processing (forward) or pre-processing
    (backward) with the real-transform table c; the backward form also
    conjugates, so that the complex stages can run forwards.
*/
template <bool backward>
void rftsub (int n, double* a, int nc, const double* c) noexcept
{
    const int m = n >> 1;
    // With nc = n / 4 and m = n / 2, ks is 1, so wkr = 0.5 - sin(2 pi kk / n) / 2 and wki = cos(2
    // pi kk / n) / 2. Each pass pairs complex value j / 2 with its mirror (n - j) / 2. Example n =
    // 16: it pairs 1 with 7, 2 with 6 and 3 with 5, and the middle value 4 only gets the backward
    // sign flip.
    const int ks = 2 * nc / m;
    int kk = 0;

    if (backward)
        a[1] = -a[1];

    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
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
    }

    if (backward)
        a[m + 1] = -a[m + 1];
}
} // namespace

namespace korvex::details
{
void OouraFFT::init (std::size_t newSize)
{
    if (newSize == size)
        return;

    // ip[0] and ip[1] hold the two table sizes (set by makewt and makect), and the offsets start
    // at ip[2]. w holds n / 4 twiddle entries followed by n / 4 cosine entries.
    ip.assign (2 + static_cast<std::size_t> (std::sqrt (static_cast<double> (newSize))), 0);
    w.assign (newSize / 2, 0.0);
    buffer.assign (newSize, 0.0);
    size = newSize;

    const int n = static_cast<int> (newSize);
    const int nw = n >> 2;
    makewt (nw, ip.data(), w.data());
    makect (n >> 2, ip.data(), w.data() + nw);

    // Where the bit reversal puts each complex value: the permutation applied
    // to the values' own numbers.
    reversal.assign (newSize / 2, 0);
    if (n > 4)
    {
        std::vector<double> numbers (newSize, 0.0);
        for (std::size_t c = 0; c < newSize / 2; ++c)
            numbers[2 * c] = static_cast<double> (c);
        // A separate work array is needed because bitrv2 writes index 0 of its table, which in ip
        // holds a size. Example n = 16: reversal[1] = 4, reversal[4] = 1 and reversal[3] = 6. For
        // n of 4 or less the map stays all zeros.
        std::vector<int> work (ip.size(), 0);
        bitrv2 (n, work.data(), numbers.data());
        for (std::size_t place = 0; place < newSize / 2; ++place)
            reversal[static_cast<std::size_t> (numbers[2 * place])] = static_cast<int> (place);
    }
}

void OouraFFT::fft (const float* data, float* re, float* im)
{
    const int n = static_cast<int> (size);
    double* const a = buffer.data();
    const auto& vector = vectorised::kernels();

    if (n >= 32 && vector.forwardTransform != nullptr)
    {
        vector.forwardTransform (data, re, im, n, a, reversal.data(), w.data());
        return;
    }

    for (int i = 0; i < n; ++i)
        a[i] = static_cast<double> (data[i]);

    if (n > 4)
    {
        bitrv2 (n, ip.data() + 2, a);
        cftsub<false> (n, a, w.data());
        rftsub<false> (n, a, ip[1], w.data() + ip[0]);
    }
    else if (n == 4)
    {
        cftsub<false> (n, a, w.data());
    }

    // DC is a[0] + a[1] and Nyquist is a[0] - a[1]. Example n = 4 with all inputs 1: the radix-2
    // stage gives a = {2, 2, 0, 0}, so re = {4, 0, 0} and im is all 0.
    const double nyquist = a[0] - a[1];
    a[0] += a[1];
    a[1] = nyquist;

    const int half = n / 2;
    re[0] = static_cast<float> (a[0]);
    im[0] = 0.0f;

    for (int k = 1; k < half; ++k)
    {
        re[k] = static_cast<float> (a[2 * k]);
        // Negated, so im holds minus the sine sums. re and im each need n / 2 + 1 entries.
        im[k] = static_cast<float> (-a[2 * k + 1]);
    }

    re[half] = static_cast<float> (a[1]);
    im[half] = 0.0f;
}

void OouraFFT::ifft (float* data, const float* re, const float* im)
{
    const int n = static_cast<int> (size);
    const int half = n / 2;
    double* const a = buffer.data();
    const auto& vector = vectorised::kernels();

    if (n >= 32 && vector.inverseTransform != nullptr)
    {
        vector.inverseTransform (data, re, im, n, a, reversal.data(), w.data());
        return;
    }

    for (int k = 0; k < half; ++k)
    {
        a[2 * k] = static_cast<double> (re[k]);
        a[2 * k + 1] = -static_cast<double> (im[k]);
    }

    a[1] = static_cast<double> (re[half]);

    // Halves the forward DC/Nyquist step: a[0] becomes (DC + Nyquist) / 2 and a[1] becomes (DC -
    // Nyquist) / 2. im[0] and im[half] are never read.
    a[1] = 0.5 * (a[0] - a[1]);
    a[0] -= a[1];

    if (n > 4)
    {
        rftsub<true> (n, a, ip[1], w.data() + ip[0]);
        bitrv2 (n, ip.data() + 2, a);
        cftsub<true> (n, a, w.data());
    }
    else if (n == 4)
    {
        cftsub<false> (n, a, w.data());
    }

    // Together with the halving above, the factor 2 / n gives 1 / n overall. Example n = 4 with re
    // = {4, 0, 0}: a becomes {2, 2, 0, 0}, then {2, 2, 2, 2}, and scaling returns 1, 1, 1, 1.
    const double scale = 2.0 / static_cast<double> (n);

    for (int j = 0; j < n; ++j)
        data[j] = static_cast<float> (a[j] * scale);
}
} // namespace korvex::details

FftEngine::FftEngine() : impl (std::make_unique<korvex::details::OouraFFT>()) {}

// Defined here, where OouraFFT's definition is visible to the unique_ptr deleter.
FftEngine::~FftEngine() = default;
