#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace resgen
{
/** A plain RIFF/WAVE file, one channel at 44100 Hz, 24-bit PCM, holding only a "fmt " and a
    "data" chunk. Samples are rounded to the nearest step and kept within full scale. */
juce::MemoryBlock makeWav24 (const std::vector<double>& samples);

/** An Ogg Vorbis stream, one channel at 44100 Hz, at the given VBR quality (0..1). The stream
    serial number is fixed so the same samples always give the same bytes. */
juce::MemoryBlock makeOggVorbis (const std::vector<double>& samples, float quality);

/** Decodes one channel of an encoded file in memory (WAV or Ogg Vorbis); empty on failure.
    rate and channels receive the file's values. */
std::vector<float> decodeAudio (const juce::MemoryBlock& data, double& rate, int& channels);
} // namespace resgen
