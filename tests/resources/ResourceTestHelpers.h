#pragma once

#include "resources/EmbeddedResources.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace resource_tests
{
/** An embedded resource by name; an empty block when it is missing. */
inline juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const char* data = EmbeddedResources::find (name, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, static_cast<size_t> (size));
}

inline juce::Image image (const char* name)
{
    int size = 0;
    const char* data = EmbeddedResources::find (name, size);
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

struct Sound
{
    std::vector<double> samples;
    double sampleRate = 0;
    int channels = 0;
    juce::String format;
};

/** Decodes a WAV or Ogg Vorbis resource as the processor does (over the data in place). */
inline Sound sound (const char* name)
{
    int size = 0;
    const char* data = EmbeddedResources::find (name, size);
    Sound s;

    if (data == nullptr)
        return s;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, static_cast<size_t> (size), false)));

    if (reader == nullptr)
        return s;

    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    s.sampleRate = reader->sampleRate;
    s.channels = static_cast<int> (reader->numChannels);
    s.format = reader->getFormatName();
    s.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return s;
}

inline double peak (const std::vector<double>& x, std::size_t from = 0, std::size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double p = 0;

    for (auto i = from; i < to; ++i)
        p = std::max (p, std::abs (x[i]));

    return p;
}

inline double rms (const std::vector<double>& x, std::size_t from = 0, std::size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double sum = 0;

    for (auto i = from; i < to; ++i)
        sum += x[i] * x[i];

    return std::sqrt (sum / static_cast<double> (to - from));
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Power of a short response at one frequency (a single DFT bin). */
inline double powerAt (const std::vector<double>& h, double hz, double sampleRate = 44100.0)
{
    std::complex<double> sum;
    const double w = -2.0 * juce::MathConstants<double>::pi * hz / sampleRate;

    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, w * static_cast<double> (n));

    return std::norm (sum);
}

/** Mean power of a short response over a band, in dB. */
inline double bandDb (const std::vector<double>& h, double lowHz, double highHz)
{
    double sum = 0;
    int count = 0;

    for (double f = lowHz; f <= highHz; f += std::max (2.0, (highHz - lowHz) / 60.0), ++count)
        sum += powerAt (h, f);

    return 10.0 * std::log10 (sum / count + 1.0e-30);
}

/** Power in a band of fractional-octave width around a centre frequency, in dB. */
inline double fractionalOctaveDb (const std::vector<double>& h, double centreHz, double octaves)
{
    return bandDb (h, centreHz * std::pow (2.0, -octaves / 2), centreHz * std::pow (2.0, octaves / 2));
}
} // namespace resource_tests
