#pragma once

#include "base/GainRamp.h"
#include "base/LinearRamp.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <array>
#include <atomic>
#include <memory>

namespace korvex
{
/**
    Plays one recording held wholly in memory: one linearly interpolated
    sample per call at a speed of (source rate / host rate) x pitch, with a
    gain ramp, a pan ramp, optional looping (with an optional crossfade at the
    loop point) and an optional random start.

    Loading decodes the whole recording into a sample buffer, either at once on
    the calling thread (loadReader, loadFromMemory) or on the player's own
    "FilePlaybackThread", which requestStart starts. While that thread loads,
    every read returns 0; the first read after it has finished hands the
    recording over and playing begins. The audio thread never starts a
    thread, allocates, locks or waits: it only checks an atomic flag.

    A file ending in ".zbw" is enciphered: Blowfish (ECB, 8-byte blocks) keyed
    with the key's UTF-8 bytes including the terminating zero, the plain text
    padded to whole blocks with PKCS#5 padding; inside is an ordinary
    recording (WAV, AIFF, FLAC or Ogg Vorbis).

    Threads: the owner (the preparing thread) calls the set-up operations
    (setSampleRate, setReader, setFile, setKey, setLooping, setPitch,
    setCrossfadeTime, requestStart, loadReader, loadFromMemory) while no read
    runs on the audio thread. Each of them first lets a running loader thread
    end (those that replace what it works on ask it to stop at once), so no
    memory it uses is replaced under it. rewind, requestRandomStart and the
    gain and pan ramps may be used from any thread.
*/
class Playback : public juce::Thread
{
public:
    /** What the last load did; anything after `loaded` is a failure, and the player stays silent. */
    enum class LoadStatus
    {
        idle,
        loading,
        loaded,
        noReader,        // nothing to load
        missingKey,      // an enciphered file and no key
        fileTooLarge,    // an enciphered file above maxEncipheredFileBytes, not read
        badCipherLength, // an enciphered file that is empty or not a whole number of cipher blocks
        cipherRejected,  // wrong key, or a damaged enciphered file
        unreadable,      // no recording could be read, or it is empty
        tooLong,         // more than maxSamples samples in all channels
        outOfMemory,
        cancelled
    };

    /** The largest enciphered file read (it is held in memory twice while it is deciphered). */
    static constexpr juce::int64 maxEncipheredFileBytes = juce::int64{1} << 28; // 256 MiB

    /** The largest recording decoded, counted over all channels (1 GiB of float samples). */
    static constexpr juce::int64 maxSamples = juce::int64{1} << 28;

    Playback();

    /** Stops a running loader thread and waits until it has ended, however long that takes. */
    ~Playback() override;

    //==============================================================================
    // Set-up (the owner's thread)

    /** Host rate (a rate of 0 or less counts as 44100 Hz); re-derives speed and crossfade, re-times the ramps
        to 10 ms and sets the gain to 1 at once. */
    void setSampleRate (double rate);

    /** Replaces (and deletes) the reader and clears the file path. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> newReader);

    /** The file that the loader thread loads (a ".zbw" file is deciphered first). */
    void setFile (const juce::File& file);

    /** The key of enciphered ".zbw" files. */
    void setKey (const juce::String& newKey);

    void setLooping (bool shouldLoop) noexcept { loop.store (shouldLoop, std::memory_order_relaxed); }

    /** A speed factor, kept at single precision; speed = rate ratio x pitch, at least 0.001. */
    void setPitch (double newPitch);

    /** Length of the loop-point crossfade in ms; 0 or less: none. */
    void setCrossfadeTime (double ms);

    /** Stops playing and starts the loader thread on the calling thread; reads return 0 until it has finished.
        A random start asked for before this call is dropped. */
    void requestStart();

    /** Waits at most timeoutMs for the loader thread that requestStart started to finish its load; true when
        no load is running any more. The first read after it has finished hands the recording over. */
    bool waitUntilLoaded (int timeoutMs);

    /** Starts the next hand-over at a random position (for recordings above 100 samples). */
    void requestRandomStart() noexcept { randomStartRequested.store (true, std::memory_order_relaxed); }

    /** Decodes the current reader at once on the calling thread; playing = play when it succeeds.
        Memory that cannot be obtained raises std::bad_alloc, and leaves the player empty and silent. */
    bool loadReader (bool play);

    /** Loads Ogg Vorbis data that the caller keeps alive (not copied) and plays it. */
    bool loadFromMemory (const void* data, size_t size);

    /** Read and tail positions back to 0, finished cleared. */
    void rewind() noexcept;

    //==============================================================================
    // Reads (the audio thread)

    /** The load-state step alone: hands over a load that has finished. */
    void start() noexcept { serviceLoadState(); }

    /** One sample of channel 0. */
    float getNextSample() noexcept { return getNextSampleForChannel (0); }

    /**
        out[k] = getNextSample() for k = 0 ... n - 1, in order: the same
        values, with the read position and the gain and pan ramps held in
        locals while the recording plays on. Whatever else happens within the
        block (a hand-over of a new load, the end of a recording that does not
        loop) is left to the single calls.
    */
    void getNextSamples (float* out, int n) noexcept;

    /** Adds channels 0 and 1 (channel 0 twice for a mono recording), panned and scaled by the gain. */
    void getNextSampleStereo (float& left, float& right) noexcept;

    /** One sample of channel 0 or 1, each with its own read position; the gain ramp advances on channel 0. */
    float getNextSampleForChannel (int channel) noexcept;

    /** As getNextSampleForChannel, with the loop-point crossfade when one is set up. */
    float getNextSampleLooped (int channel) noexcept;

    //==============================================================================
    bool isFinished() const noexcept { return finished.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }
    bool hasKeyError() const noexcept { return keyError.load(); }
    LoadStatus getLoadStatus() const noexcept { return status.load (std::memory_order_acquire); }

    LinearRamp& getGainRamp() noexcept { return gain; }
    LinearRamp& getPanRamp() noexcept { return pan; }

    // Only meaningful once a load has been handed over (or on the owner's thread after loading).
    double getSpeed() const noexcept { return speed; }
    double getPitch() const noexcept { return pitch; }
    double getHostSampleRate() const noexcept { return hostSampleRate; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getLength() const noexcept { return length; }
    int getLoopEnd() const noexcept { return loopEnd; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    bool isCrossfadeOn() const noexcept { return crossfadeOn; }
    double getReadPosition (int channel = 0) const noexcept;

    void run() override;

private:
    enum LoadState
    {
        idle = -1,
        loadFinished = 0,
        loading = 2
    };

    void serviceLoadState() noexcept;

    /** The whole load of the loader thread (or of requestStart when no thread can be started). */
    void performLoad (bool onLoaderThread);

    /** Deciphers a ".zbw" file into a new reader; false (with the status set) when it fails. */
    bool openEncipheredFile (const juce::File& file, bool onLoaderThread);

    bool decodeReader (bool play, bool onLoaderThread);
    bool shouldStop (bool onLoaderThread) const { return onLoaderThread && threadShouldExit(); }
    void fail (LoadStatus why) noexcept;

    /** Asks a running loader thread to stop and waits until it has. */
    void stopLoader();

    /** Waits until a running loader thread has finished its load. */
    void waitForLoader();

    void updateSpeed() noexcept;
    void configureCrossfade() noexcept;

    std::array<std::atomic<double>, 2> readPositions{};
    std::array<std::atomic<double>, 2> tailPositions{};
    double speed = 1.0;
    double pitch = 1.0;
    double hostSampleRate = 44100.0;
    double sourceSampleRate = 44100.0;
    double rateRatio = 1.0;
    int numChannels = 0;
    int length = 0;
    std::atomic<int> loadState{idle};
    juce::AudioBuffer<float> samples;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::OggVorbisAudioFormat oggFormat;
    juce::FlacAudioFormat flacFormat;
    juce::AudioFormatManager formatManager;
    juce::String filePath;
    std::atomic<bool> randomStartRequested{false};
    LinearRamp gain;
    LinearRamp pan;
    std::atomic<bool> loop{false};
    std::atomic<bool> finished{false};
    double crossfadeTime = 0.0;
    int crossfadeLength = 1;
    int loopEnd = 1;
    bool crossfadeOn = false;
    std::array<GainRamp, 2> fadeIns{};
    std::array<GainRamp, 2> fadeOuts{};
    std::atomic<bool> playing{false};
    bool ready = false;
    juce::Random random;
    juce::String key;
    std::atomic<bool> keyError{false};
    std::atomic<bool> loaderDone{false};
    std::atomic<LoadStatus> status{LoadStatus::idle};
};
} // namespace korvex
