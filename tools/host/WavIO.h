#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Small WAV helpers shared by the host program and the end-to-end tests. */
namespace hostkit
{
struct AudioFile
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

/** Reads a whole audio file (any format the framework decodes); false when it cannot. */
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error);

/** Writes 32-bit float WAV; false when the file cannot be written or the rate is not one a WAV header holds (1 Hz up). */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);
} // namespace hostkit
