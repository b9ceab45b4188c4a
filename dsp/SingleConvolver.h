#pragma once

#include "dsp/ConvolutionBuffers.h"
#include "dsp/FftEngine.h"

#include <atomic>

namespace korvex
{
/**
    Uniformly partitioned overlap-add convolution of one channel, without
    latency.

    The response is cut into segments of B samples, each transformed once with
    a 2B-point FFT. Every call transforms the (possibly partly filled) current
    input block again and multiplies it with the first segment's spectrum; the
    products of the older input blocks with the later segments are summed once
    per block. The ring of input spectra runs backwards, so
    segments[(current + i) mod count] is the input block i blocks old.
*/
class SingleConvolver
{
public:
    SingleConvolver();
    virtual ~SingleConvolver();

    SingleConvolver (const SingleConvolver&) = delete;
    SingleConvolver& operator= (const SingleConvolver&) = delete;

    /**
        Prepares for the response ir[0 ... length - 1] with blocks of blockSize
        samples (a power of two; other values are raised to the next one).
        With trimTail, trailing samples below 1e-6 are dropped first and an
        all-quiet response leaves the convolver unconfigured. Returns false,
        unconfigured, when memory cannot be obtained.
    */
    bool init (int blockSize, const float* ir, int length, bool trimTail);

    /** output[i] = the convolution result for input[i]; input and output may be the same array. */
    void process (const float* input, float* output, int length) noexcept;

    /** Forgets all past input; keeps the response and the memory. */
    void clearState() noexcept;

    /** Releases all memory and returns to the unconfigured state. */
    void reset();

    bool isInitialised() const noexcept { return initialised.load (std::memory_order_acquire); }
    int getBlockSize() const noexcept { return blockSize; }
    int getSegmentCount() const noexcept { return segmentCount; }

private:
    void sumOlderProducts() noexcept;
    float* inputSpectrum (int j) noexcept { return segments.data() + 2 * static_cast<std::size_t> (j) * spectrumStride; }
    const float* irSpectrum (int j) const noexcept
    {
        return irSegments.data() + 2 * static_cast<std::size_t> (j) * spectrumStride;
    }

    std::atomic<bool> initialised{false};
    std::atomic<bool> clearing{false};
    int blockSize = 0;
    int segmentSize = 0;
    int segmentCount = 0;
    std::size_t complexSize = 0;
    int current = 0;
    int inputFill = 0;
    // The ring of input-block spectra and the response segments' spectra, each
    // in one aligned block: spectrum j's real parts, then its imaginary parts,
    // then spectrum j + 1's, so the sums walk memory front to back.
    std::size_t spectrumStride = 0;
    Buffer<float> segments;
    Buffer<float> irSegments;
    SplitComplexBuffer preMultiplied;
    SplitComplexBuffer conv;
    Buffer<float> fftBuffer;
    Buffer<float> overlap;
    Buffer<float> inputBuffer;
    FftEngine fft;
};

/** The smallest power of two at or above n (1 for n <= 1); n is at most 2^30. */
int nextPowerOfTwoAtLeast (int n) noexcept;

/** The length of ir[0 ... length - 1] without its trailing samples below 1e-6 in magnitude. */
int lengthWithoutQuietTail (const float* ir, int length) noexcept;
} // namespace korvex
