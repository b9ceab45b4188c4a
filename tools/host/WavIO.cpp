/*
 * Reads any file the framework's basic formats decode into a float buffer with its sample rate,
 * and writes a buffer as 32-bit WAV. Both functions report failure as false with an error text.
 */
#include "host/WavIO.h"

namespace hostkit
{
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot decode " + file.getFullPathName();
        return false;
    }

    // The buffer's sample count is an int, so longer files are refused, as are files with no
    // channels.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels < 1)
    {
        error = "unsupported audio file " + file.getFullPathName();
        return false;
    }

    result.sampleRate = reader->sampleRate;
    result.buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    // Every channel is read from sample 0 into the freshly sized buffer; the two true flags let
    // both left and right source channels be read.
    reader->read (&result.buffer, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
{
    // The header holds a whole number of Hz; anything that truncates to 0 would be a file no reader takes.
    if (!(sampleRate >= 1.0 && sampleRate <= 4294967295.0))
    {
        error = "a WAV file cannot hold a rate of " + juce::String (sampleRate) + " Hz";
        return false;
    }

    // An existing file is deleted first, because the framework's file output stream would
    // otherwise append to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    // The stream is released only once the writer exists, so when creation fails the unique_ptr
    // still deletes it.
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace hostkit
