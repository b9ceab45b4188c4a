#include "dsp/SingleConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvex
{
int nextPowerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

int lengthWithoutQuietTail (const float* ir, int length) noexcept
{
    if (ir == nullptr)
        return 0;

    while (length > 0 && std::abs (ir[length - 1]) < 1.0e-6f)
        --length;

    return length;
}

SingleConvolver::SingleConvolver() = default;

SingleConvolver::~SingleConvolver() = default;

bool SingleConvolver::init (int newBlockSize, const float* ir, int length, bool trimTail)
{
    for (int waits = 0; clearing.load() && waits < 15; ++waits)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    if (ir == nullptr || length < 0)
        length = 0;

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
    segmentCount = length / b + (length % b != 0 ? 1 : 0);
    complexSize = static_cast<std::size_t> (b) + 1;

    fft.init (static_cast<std::size_t> (segmentSize));
    bool ok = fftBuffer.resize (static_cast<std::size_t> (segmentSize));

    for (int j = 0; ok && j < segmentCount; ++j)
    {
        segments.push_back (std::make_unique<SplitComplexBuffer>());
        ok = segments.back()->resize (complexSize);
    }

    for (int j = 0; ok && j < segmentCount; ++j)
    {
        const int offset = j * b;
        const int count = std::min (b, length - offset);
        fftBuffer.clear();
        std::memcpy (fftBuffer.data(), ir + offset, static_cast<std::size_t> (count) * sizeof (float));

        irSegments.push_back (std::make_unique<SplitComplexBuffer>());
        ok = irSegments.back()->resize (complexSize);

        if (ok)
            fft.fft (fftBuffer.data(), irSegments.back()->re.data(), irSegments.back()->im.data());
    }

    ok = ok && preMultiplied.resize (complexSize) && conv.resize (complexSize) && overlap.resize (static_cast<std::size_t> (b)) &&
         inputBuffer.resize (static_cast<std::size_t> (b));

    if (!ok)
    {
        reset();
        return false;
    }

    current = 0;
    inputFill = 0;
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
        const int k = std::min (length - done, b - pos);

        std::memcpy (inputBuffer.data() + pos, input + done, static_cast<std::size_t> (k) * sizeof (float));
        std::memcpy (fftData, inputBuffer.data(), static_cast<std::size_t> (b) * sizeof (float));
        std::memset (fftData + b, 0, static_cast<std::size_t> (b) * sizeof (float));

        SplitComplexBuffer& newest = *segments[static_cast<std::size_t> (current)];
        fft.fft (fftData, newest.re.data(), newest.im.data());

        if (pos == 0)
        {
            preMultiplied.clear();
            int index = current;

            for (int i = 1; i < segmentCount; ++i)
            {
                if (++index == segmentCount)
                    index = 0;

                complexMultiplyAccumulate (preMultiplied, *irSegments[static_cast<std::size_t> (i)],
                                           *segments[static_cast<std::size_t> (index)]);
            }
        }

        std::memcpy (conv.re.data(), preMultiplied.re.data(), complexSize * sizeof (float));
        std::memcpy (conv.im.data(), preMultiplied.im.data(), complexSize * sizeof (float));
        complexMultiplyAccumulate (conv, newest, *irSegments[0]);

        fft.ifft (fftData, conv.re.data(), conv.im.data());

        addVectors (output + done, fftData + pos, overlap.data() + pos, k);

        inputFill += k;

        if (inputFill == b)
        {
            inputBuffer.clear();
            inputFill = 0;
            std::memcpy (overlap.data(), fftData + b, static_cast<std::size_t> (b) * sizeof (float));
            current = (current > 0 ? current : segmentCount) - 1;
        }

        done += k;
    }
}

void SingleConvolver::clearState() noexcept
{
    const bool wasInitialised = initialised.exchange (false);
    clearing.store (true);

    for (auto& segment : segments)
        segment->clear();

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
    segments.clear();
    irSegments.clear();
    fftBuffer.resize (0);
    overlap.resize (0);
    inputBuffer.resize (0);
    preMultiplied.resize (0);
    conv.resize (0);
}
} // namespace korvex
