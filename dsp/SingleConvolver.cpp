/*
 * Zero-latency convolution of one channel by a response cut into blocks of B samples. init stores
 * each piece's 2B-point spectrum in irSegments and sizes the ring of input spectra and the scratch
 * buffers. Each process chunk copies input into the partly filled block, transforms the block and
 * multiplies it by the first piece's spectrum. It adds preMultiplied, the older blocks' products,
 * which sumOlderProducts rebuilds only when a block starts. Output is the inverse transform at the
 * fill position plus the tail kept from the previous block. initialised gates process, and init
 * waits while clearState holds clearing.
 */
#include "dsp/SingleConvolver.h"

#include "dsp/VectorMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvex
{
namespace
{
/** Spectra are stored with their length rounded up to whole vectors; the extra lanes stay zero. */
std::size_t paddedLength (std::size_t n) noexcept { return (n + 3) & ~std::size_t (3); }
} // namespace

int nextPowerOfTwoAtLeast (int n) noexcept
{
    // The cap at 2^30 stops the shift from overflowing int; n = 100 gives 128, and n <= 1 gives 1.
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

int lengthWithoutQuietTail (const float* ir, int length) noexcept
{
    if (ir == nullptr)
        return 0;

    // An all-quiet response scans down to 0.
    while (length > 0 && std::abs (ir[length - 1]) < 1.0e-6f)
        --length;

    return length;
}

SingleConvolver::SingleConvolver() = default;

SingleConvolver::~SingleConvolver() = default;

bool SingleConvolver::init (int newBlockSize, const float* ir, int length, bool trimTail)
{
    // Waits up to 15 times about 110 ms for a clearState in progress, before reallocating the
    // buffers it clears.
    for (int waits = 0; clearing.load() && waits < 15; ++waits)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    if (ir == nullptr || length < 0)
        length = 0;

    // Dropping the old setup first leaves the convolver unconfigured on every early return below,
    // and process then does nothing.
    reset();

    if (trimTail)
    {
        length = lengthWithoutQuietTail (ir, length);

        if (length == 0)
            return true;
    }

    const int b = nextPowerOfTwoAtLeast (newBlockSize);
    blockSize = b;
    segmentSize = 2 * b;
    // Example: newBlockSize 100 gives b = 128 and segmentSize 256; length 300 gives 300 / 128 = 2
    // plus 1 for the 44 leftover samples, so 3 segments, with 129 bins each.
    segmentCount = length / b + (length % b != 0 ? 1 : 0);
    complexSize = static_cast<std::size_t> (b) + 1;

    fft.init (static_cast<std::size_t> (segmentSize));
    bool ok = fftBuffer.resize (static_cast<std::size_t> (segmentSize));

    // paddedLength (129) = 132, so each spectrum takes 264 floats: 132 real parts, then 132
    // imaginary parts.
    spectrumStride = paddedLength (complexSize);
    const auto spectraLength = 2 * spectrumStride * static_cast<std::size_t> (segmentCount);
    ok = ok && segments.resize (spectraLength) && irSegments.resize (spectraLength);

    // Each piece is zero-padded to 2B, so the circular product of two blocks equals their linear
    // convolution. The last piece copies only its remainder, 44 samples in the example.
    for (int j = 0; ok && j < segmentCount; ++j)
    {
        const int offset = j * b;
        const int count = std::min (b, length - offset);
        fftBuffer.clear();
        std::memcpy (fftBuffer.data(), ir + offset, static_cast<std::size_t> (count) * sizeof (float));

        float* const spectrum = irSegments.data() + 2 * spectrumStride * static_cast<std::size_t> (j);
        fft.fft (fftBuffer.data(), spectrum, spectrum + spectrumStride);
    }

    ok = ok && preMultiplied.resize (paddedLength (complexSize)) && conv.resize (paddedLength (complexSize)) &&
         overlap.resize (static_cast<std::size_t> (b)) && inputBuffer.resize (static_cast<std::size_t> (b));

    if (!ok)
    {
        reset();
        return false;
    }

    current = 0;
    inputFill = 0;
    // The release store comes after every buffer is filled and pairs with the acquire in process.
    initialised.store (true, std::memory_order_release);
    return true;
}

void SingleConvolver::process (const float* input, float* output, int length) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (segmentCount == 0 || !initialised.load (std::memory_order_acquire) || length <= 0)
        return;

    const int b = blockSize;
    float* const fftData = fftBuffer.data();
    int done = 0;

    while (done < length)
    {
        const int pos = inputFill;
        // k is what still fits in the current block: b = 128, inputFill 100 and 64 samples give k
        // = 28, and the other 36 start the next block.
        const int k = std::min (length - done, b - pos);

        // The input is copied before output is written, which is why input and output may share an
        // array.
        std::memcpy (inputBuffer.data() + pos, input + done, static_cast<std::size_t> (k) * sizeof (float));
        // Samples not yet received are zero, since inputBuffer is cleared when a block completes.
        // The upper half is zeroed for the linear product.
        std::memcpy (fftData, inputBuffer.data(), static_cast<std::size_t> (b) * sizeof (float));
        std::memset (fftData + b, 0, static_cast<std::size_t> (b) * sizeof (float));

        // Slot current is rewritten on every call until its block fills, so it ends up holding the
        // complete block's spectrum.
        float* const newest = inputSpectrum (current);
        fft.fft (fftData, newest, newest + spectrumStride);

        // The older products involve only full blocks, so they are summed once, on the first chunk
        // of a block.
        if (pos == 0)
            sumOlderProducts();

        // Starting each call from a copy keeps this call's newest product out of preMultiplied.
        std::memcpy (conv.re.data(), preMultiplied.re.data(), conv.size * sizeof (float));
        std::memcpy (conv.im.data(), preMultiplied.im.data(), conv.size * sizeof (float));
        complexMultiplyAccumulate4 (conv.re.data(), conv.im.data(), newest, newest + spectrumStride, irSpectrum (0),
                                    irSpectrum (0) + spectrumStride, static_cast<int> (spectrumStride));

        fft.ifft (fftData, conv.re.data(), conv.im.data());

        // Result samples pos ... pos + k - 1, plus the tail that the previous block left in
        // overlap.
        addVectors (output + done, fftData + pos, overlap.data() + pos, k);

        inputFill += k;

        if (inputFill == b)
        {
            inputBuffer.clear();
            inputFill = 0;
            std::memcpy (overlap.data(), fftData + b, static_cast<std::size_t> (b) * sizeof (float));
            // The upper half of the last transform is this block's tail. The ring index then moves
            // backwards and wraps; with 3 segments it runs 0, 2, 1, 0.
            current = (current > 0 ? current : segmentCount) - 1;
        }

        done += k;
    }
}

void SingleConvolver::sumOlderProducts() noexcept
{
    // preMultiplied = the sum over i = 1 ... count - 1 of response segment i
    // times the input spectrum i blocks old, (current + i) mod count, in the
    // order of i: first the ring's part after current, then its start.
    preMultiplied.clear();
    const std::size_t n = preMultiplied.size;
    const std::size_t stride = 2 * spectrumStride;
    // Example, count 3 and current 1: afterCurrent 1 pairs response 1 with slot 2; the second call
    // then pairs response 2 with slot 0. The stride moves both pointers one spectrum per product.
    const int afterCurrent = segmentCount - 1 - current;

    const auto& vector = vectorised::kernels();
    const auto strideFloats = static_cast<int> (stride);
    const auto bins = static_cast<int> (n);
    vector.accumulateProducts (preMultiplied.re.data(), preMultiplied.im.data(), irSpectrum (1), inputSpectrum (current + 1),
                               strideFloats, afterCurrent, bins);
    vector.accumulateProducts (preMultiplied.re.data(), preMultiplied.im.data(), irSpectrum (1 + afterCurrent), inputSpectrum (0),
                               strideFloats, current, bins);
}

void SingleConvolver::clearState() noexcept
{
    // process returns while the buffers are cleared. Afterwards the previous flag is restored, so
    // an unconfigured convolver stays unconfigured. irSegments is kept.
    const bool wasInitialised = initialised.exchange (false);
    clearing.store (true);

    segments.clear();

    fftBuffer.clear();
    overlap.clear();
    inputBuffer.clear();
    preMultiplied.clear();
    conv.clear();

    current = 0;
    initialised.store (wasInitialised);
    clearing.store (false);
}

void SingleConvolver::reset()
{
    initialised.store (false);
    blockSize = 0;
    segmentSize = 0;
    segmentCount = 0;
    complexSize = 0;
    current = 0;
    inputFill = 0;
    spectrumStride = 0;
    segments.resize (0);
    irSegments.resize (0);
    fftBuffer.resize (0);
    overlap.resize (0);
    inputBuffer.resize (0);
    preMultiplied.resize (0);
    conv.resize (0);
}
} // namespace korvex
