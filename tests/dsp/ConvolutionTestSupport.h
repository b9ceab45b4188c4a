#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace convolution_testing
{
/** Deterministic white noise in [-amplitude, amplitude]. */
std::vector<float> noise (int n, std::uint32_t seed, float amplitude = 1.0f);

/** A decaying noise response (the shape of a room or a horn) that is never quiet at its end. */
std::vector<float> decayingResponse (int n, std::uint32_t seed);

/** 1 followed by n - 1 zeros. */
std::vector<float> unitImpulse (int n);

/** Direct convolution of x with h in double precision, as long as x. */
std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h);

/** One output sample of the direct convolution, in double precision. */
double directConvolutionAt (const std::vector<float>& x, const std::vector<float>& h, std::size_t n);

/** The largest error relative to the reference's peak, and the error energy relative to the reference's. */
struct Errors
{
    double peakRelative = 0.0;
    double energyRelative = 0.0;
};

Errors compare (const std::vector<float>& y, const std::vector<double>& reference);

/** Channel c of a buffer as a vector. */
std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c);

/** A buffer of the given channels, all the same length. */
juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels);

/** Encodes audio in memory with one of the framework's writers: "wav", "aiff", "flac" or "ogg". */
juce::MemoryBlock encode (const juce::String& format, const juce::AudioBuffer<float>& audio, double sampleRate,
                          int bitsPerSample);

/** Decodes audio in memory with the framework's readers, as an independent reference. */
juce::AudioBuffer<float> decode (const juce::MemoryBlock& data, double& sampleRate);
} // namespace convolution_testing
