/*
 * Turns a list of samples into a mono 24-bit WAV file or an Ogg Vorbis stream in memory, and
 * decodes such data back to floats. makeWav24 writes the RIFF header field by field through
 * writeLittleEndian, then three bytes per sample. makeOggVorbis drives libvorbis: the headers are
 * written first, then audio goes in 1024-sample chunks, and each finished packet is drained into
 * Ogg pages. decodeAudio uses JUCE's basic format readers and returns only the first channel.
 */
#include "tools/resgen/AudioFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vorbis/vorbisenc.h>

namespace resgen
{
namespace
{
void writeLittleEndian (juce::MemoryOutputStream& out, std::uint32_t value, int bytes)
{
    // Lowest byte first. Value 0x123456 with bytes 3 writes 0x56, 0x34, 0x12, and any bits above
    // the requested byte count are dropped.
    for (int i = 0; i < bytes; ++i)
        out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xffu));
}
} // namespace

juce::MemoryBlock makeWav24 (const std::vector<double>& samples)
{
    constexpr std::uint32_t rate = 44100, channels = 1, bytesPerSample = 3;
    // Three bytes per sample, so 1000 samples give a 3000-byte data chunk. The size is held in 32
    // bits because the header fields are that wide.
    const auto dataBytes = static_cast<std::uint32_t> (samples.size() * bytesPerSample);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // No pad byte after an odd-sized data chunk: it is the last chunk, and readers take the
    // chunk's own length.
    writeLittleEndian (out, 4 + (8 + 16) + (8 + dataBytes), 4);
    out.write ("WAVE", 4);

    out.write ("fmt ", 4);
    writeLittleEndian (out, 16, 4);
    writeLittleEndian (out, 1, 2); // PCM
    writeLittleEndian (out, channels, 2);
    writeLittleEndian (out, rate, 4);
    // Byte rate is 44100 × 1 × 3 = 132300 per second. The next two fields are the frame size (3
    // bytes) and the bit depth (24).
    writeLittleEndian (out, rate * channels * bytesPerSample, 4);
    writeLittleEndian (out, channels * bytesPerSample, 2);
    writeLittleEndian (out, 8 * bytesPerSample, 2);

    out.write ("data", 4);
    writeLittleEndian (out, dataBytes, 4);

    for (const double s : samples)
    {
        // Full scale is 2^23 steps, so 1.0 becomes 8388608, one past the largest 24-bit value. The
        // clamp turns that into 8388607, while -1.0 stays at -8388608.
        const double scaled = std::round (s * 8388608.0);
        const auto clamped = static_cast<std::int32_t> (std::clamp (scaled, -8388608.0, 8388607.0));
        // Casting to unsigned keeps the two's-complement bits, and only the low three bytes are
        // written: -1 becomes ff ff ff.
        writeLittleEndian (out, static_cast<std::uint32_t> (clamped), 3);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock makeOggVorbis (const std::vector<double>& samples, float quality)
{
    juce::MemoryOutputStream out;

    vorbis_info info;
    vorbis_info_init (&info);

    // Mono at 44100 Hz. If this fails, only the info has been set up, so only it is cleared, and
    // an empty block is returned.
    if (vorbis_encode_init_vbr (&info, 1, 44100, quality) != 0)
    {
        vorbis_info_clear (&info);
        return {};
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);

    ogg_stream_state stream;
    ogg_stream_init (&stream, 0x51766c6e); // fixed serial: reproducible files

    ogg_packet header, headerComment, headerCode;
    // The three header packets are flushed into pages before any audio, so the first audio packet
    // starts on a page of its own.
    vorbis_analysis_headerout (&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin (&stream, &header);
    ogg_stream_packetin (&stream, &headerComment);
    ogg_stream_packetin (&stream, &headerCode);

    ogg_page page;
    const auto writePage = [&out, &page]
    {
        out.write (page.header, static_cast<size_t> (page.header_len));
        out.write (page.body, static_cast<size_t> (page.body_len));
    };

    while (ogg_stream_flush (&stream, &page) != 0)
        writePage();

    // Takes every block the analysis has ready, encodes it, and writes each page as soon as the
    // stream fills one. It runs after each chunk and once more at end of stream.
    const auto drain = [&]
    {
        ogg_packet packet;

        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);

            while (vorbis_bitrate_flushpacket (&dsp, &packet) != 0)
            {
                ogg_stream_packetin (&stream, &packet);

                while (ogg_stream_pageout (&stream, &page) != 0)
                    writePage();
            }
        }
    };

    constexpr int chunk = 1024;

    // The last chunk may be short: 2500 samples go in as 1024, 1024 and 452. Empty input skips the
    // loop, and the stream then holds only the headers and the end-of-stream data.
    for (std::size_t start = 0; start < samples.size(); start += chunk)
    {
        const int n = static_cast<int> (std::min<std::size_t> (chunk, samples.size() - start));
        float** buffer = vorbis_analysis_buffer (&dsp, n);

        for (int i = 0; i < n; ++i)
            buffer[0][i] = static_cast<float> (samples[start + static_cast<std::size_t> (i)]);

        vorbis_analysis_wrote (&dsp, n);
        drain();
    }

    // Zero samples written marks the end, so the drain that follows emits the final packets, and
    // the flush below forces out the last partial page.
    vorbis_analysis_wrote (&dsp, 0); // end of stream
    drain();

    while (ogg_stream_flush (&stream, &page) != 0)
        writePage();

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);

    return out.getMemoryBlock();
}

std::vector<float> decodeAudio (const juce::MemoryBlock& data, double& rate, int& channels)
{
    rate = 0;
    channels = 0;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, false)));

    // Data no registered format recognises gives an empty vector, with rate and channels left at
    // 0.
    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    channels = static_cast<int> (reader->numChannels);

    // The whole file is read into one buffer sized from the reader's length. Only channel 0 is
    // copied out, even when the file has more.
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
}
} // namespace resgen
