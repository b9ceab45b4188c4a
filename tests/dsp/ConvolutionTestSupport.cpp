/*
 * Provides the shared helpers for the convolution tests: seeded noise and decaying test responses,
 * a double-precision direct convolution that serves as the reference, error measures against that
 * reference, conversions between per-channel vectors and framework audio buffers, and in-memory
 * encoding and decoding through the framework's audio formats. A typical test builds a response
 * with decayingResponse, runs noise through the code under test, and passes the output and
 * directConvolution's result to compare. encode and decode round-trip a buffer through bytes, so a
 * load from memory can be checked against an independently decoded copy.
 */
#include "ConvolutionTestSupport.h"

#include "support/TestHelpers.h"

#include <algorithm>
#include <cmath>

namespace convolution_testing
{
std::vector<float> noise (int n, std::uint32_t seed, float amplitude)
{
    const auto buffer = testing_support::makeNoise (1, n, amplitude, seed);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + n};
}

std::vector<float> decayingResponse (int n, std::uint32_t seed)
{
    auto ir = noise (n, seed);
    for (int i = 0; i < n; ++i)
        ir[static_cast<std::size_t> (i)] *= 0.1f + 0.9f * std::exp (-4.0f * static_cast<float> (i) / static_cast<float> (n));
    return ir;
}

std::vector<float> unitImpulse (int n)
{
    std::vector<float> x (static_cast<std::size_t> (n), 0.0f);
    if (n > 0)
        x[0] = 1.0f;
    return x;
}

double directConvolutionAt (const std::vector<float>& x, const std::vector<float>& h, std::size_t n)
{
    double sum = 0.0;
    // Caps k so that n - k never goes below zero and h is never read past its end. For example, n
    // = 2 with a 5-tap h sums only k = 0, 1 and 2.
    const std::size_t kMax = std::min (n + 1, h.size());
    for (std::size_t k = 0; k < kMax; ++k)
        sum += static_cast<double> (h[k]) * static_cast<double> (x[n - k]);
    return sum;
}

std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    // The output is exactly as long as x, so the response's ringing after x ends is dropped,
    // matching what an in-place block processor can emit.
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
        y[n] = directConvolutionAt (x, h, n);
    return y;
}

Errors compare (const std::vector<float>& y, const std::vector<double>& reference)
{
    double peak = 0.0, worst = 0.0, errorEnergy = 0.0, energy = 0.0;
    // The loop runs over y's length, so reference must be at least that long; any extra reference
    // samples are ignored.
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        const double e = static_cast<double> (y[i]) - reference[i];
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs (e));
        errorEnergy += e * e;
        energy += reference[i] * reference[i];
    }
    return {worst / peak, std::sqrt (errorEnergy / energy)};
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c)
{
    return {buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples()};
}

juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels)
{
    // The buffer takes the first channel's length, so channels must be non-empty and every channel
    // that long.
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), static_cast<int> (channels.front().size()));
    for (std::size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom (static_cast<int> (c), 0, channels[c].data(), static_cast<int> (channels[c].size()));
    return buffer;
}

juce::MemoryBlock encode (const juce::String& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    int quality = 0;

    if (format == "wav")
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff")
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac")
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
    {
        audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
        // Any format string other than the three above, "ogg" included, lands here and gets the
        // highest quality option index.
        quality = audioFormat->getQualityOptions().size() - 1;
    }

    juce::MemoryBlock block;
    // Once createWriterFor succeeds, the writer owns the stream, so the stream is deleted here
    // only on failure.
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream, sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bitsPerSample, {}, quality));

    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // flushes and deletes the stream
    return block;
}

juce::AudioBuffer<float> decode (const juce::MemoryBlock& data, double& sampleRate)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        manager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data.getData(), data.getSize(), false)));

    if (reader == nullptr)
        return {};

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> result (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}
} // namespace convolution_testing
