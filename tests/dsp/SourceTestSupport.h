#pragma once

// Recordings made in memory with the framework's writers, and small measurements of generated signals, for the
// tests of the sample player and the oscillators.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <functional>
#include <memory>
#include <vector>

namespace source_tests
{
/** Encodes `audio` with `format` (bits 32 = float WAV; Ogg takes a quality index). Empty when it fails. */
inline juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits,
                                 int quality = 0)
{
    juce::MemoryBlock block;
    auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, quality));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // flushes the header and the last pages
    return block;
}

inline juce::MemoryBlock makeWav (const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
{
    juce::WavAudioFormat wav;
    return encode (wav, audio, rate, bits);
}

inline juce::MemoryBlock makeOgg (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::OggVorbisAudioFormat ogg;
    return encode (ogg, audio, rate, 16, 8);
}

/** A WAV reader over `data` without copying it: the block must outlive the reader. */
inline std::unique_ptr<juce::AudioFormatReader> wavReaderFor (const juce::MemoryBlock& data)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (data.getData(), data.getSize(), false), true));
}

/** One channel whose sample i is f(i). */
inline juce::AudioBuffer<float> makeSignal (int numSamples, const std::function<float (int)>& f, int numChannels = 1)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, f (i));
    return audio;
}

/** Enciphers like the player's ".zbw" files: Blowfish keyed with the key's UTF-8 bytes and its zero, PKCS#5 padding. */
inline juce::MemoryBlock encipher (juce::MemoryBlock plain, const juce::String& key)
{
    const juce::BlowFish cipher (key.toRawUTF8(), static_cast<int> (key.getNumBytesAsUTF8() + 1));
    cipher.encrypt (plain);
    return plain;
}

/** Upward zero crossings per second of `values` at `rate`, between the first and the last crossing. */
inline double measuredFrequency (const std::vector<float>& values, double rate)
{
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < values.size(); ++i)
    {
        if (values[i - 1] < 0.0f && values[i] >= 0.0f)
        {
            if (first < 0)
                first = static_cast<int> (i);
            last = static_cast<int> (i);
            ++count;
        }
    }

    if (count < 2)
        return 0.0;

    return static_cast<double> (count - 1) * rate / static_cast<double> (last - first);
}

/** Largest magnitude among values[from, end). */
inline float peakFrom (const std::vector<float>& values, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < values.size(); ++i)
        peak = std::max (peak, std::abs (values[i]));
    return peak;
}
} // namespace source_tests
