/*
 * Loads a recording into a sample buffer and plays it back by linear interpolation at a speed of
 * source rate over host rate times pitch, with optional looping and a crossfade at the loop point.
 * A recording comes from a reader set directly, from a file on disk (files ending in .zbw are
 * first deciphered with BlowFish and their padding checked), or from Ogg data in memory.
 * requestStart runs the load on the object's own thread. The audio-thread reads call
 * serviceLoadState, which, going by the loadState and loaderDone flags, hands the finished load
 * over. Setters that change what is loaded stop the loader, while those that change speed or fades
 * wait for it to finish.
 */
#include "dsp/Playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace korvex
{
namespace
{
// Any speed at or below this, or NaN, is raised to it.
constexpr double minimumSpeed = 0.001;
constexpr double maximumSpeed = 1.0e6; // far beyond any use; keeps positions finite
constexpr int decodeChunk = 1 << 16;   // samples per read between checks for a stop request
constexpr size_t decipherChunk = 1 << 20;
// BlowFish works on 8-byte blocks, which also bounds the padding length.
constexpr size_t cipherBlock = 8;

double limitSpeed (double value) noexcept
{
    if (!(value > minimumSpeed)) // NaN included
        return minimumSpeed;
    return std::min (value, maximumSpeed);
}

float interpolate (const float* data, int i, int j, float fraction) noexcept
{
    // Example: samples 0 and 4 at a fraction of 0.25 give 1.
    return static_cast<float> (static_cast<double> (1.0f - fraction) * static_cast<double> (data[i]) +
                               static_cast<double> (fraction) * static_cast<double> (data[j]));
}

/** Length of the plain text after PKCS#5 padding, or -1 when the padding is not valid. */
juce::int64 unpaddedSize (const juce::uint8* data, size_t size) noexcept
{
    if (size == 0)
        return -1;

    const auto padding = static_cast<size_t> (data[size - 1]);
    // Checking padding > size here keeps size - padding from wrapping below zero. A last byte of 3
    // needs the three final bytes all equal to 3, leaving size - 3.
    if (padding == 0 || padding > cipherBlock || padding > size)
        return -1;

    for (size_t k = size - padding; k < size; ++k)
        if (data[k] != padding)
            return -1;

    return static_cast<juce::int64> (size - padding);
}

/** A looping position that reached `end`, brought back into [0, end). */
double wrapPosition (double position, int end) noexcept
{
    // With an end of 100, 103.5 becomes 3.5, and 350 becomes 250 and then 50.
    position -= static_cast<double> (end);
    if (position >= static_cast<double> (end)) // a speed above the length
        position = std::fmod (position, static_cast<double> (end));
    return position;
}
} // namespace

Playback::Playback() : juce::Thread ("FilePlaybackThread")
{
    formatManager.registerBasicFormats();

    // Full gain and a centred pan are set without a ramp, so the first samples do not fade in.
    gain.setTarget (1.0f);
    gain.jumpToTarget();
    pan.setTarget (0.5f);
    pan.jumpToTarget();
}

Playback::~Playback()
{
    // A late loader (a chunk still decoding on a loaded machine) is waited
    // for, never killed: a forced kill cancels it at its next wait or read,
    // and unwinding it from there aborts the whole host. The wait ends because the load looks
    // for the stop request before each chunk it decodes (65536 samples) or
    // deciphers (1 MiB), its only other long step is one read of a file of at
    // most maxEncipheredFileBytes, and it waits for no other thread and takes
    // no lock.
    stopLoader();
}

//==============================================================================
void Playback::stopLoader()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        // A timeout of -1 waits without limit.
        waitForThreadToExit (-1);
    }
}

void Playback::waitForLoader()
{
    // Unlike stopLoader, this lets a running load finish rather than asking it to stop.
    if (isThreadRunning())
        waitForThreadToExit (-1);
}

void Playback::fail (LoadStatus why) noexcept
{
    playing.store (false, std::memory_order_relaxed);
    ready = false;
    // Release ordering, so a reader that acquires the status also sees playing and ready cleared.
    status.store (why, std::memory_order_release);
}

void Playback::updateSpeed() noexcept
{
    // Rounding through float makes the speed rest on the single-precision pitch.
    pitch = static_cast<double> (static_cast<float> (pitch));
    speed = limitSpeed (rateRatio * pitch);
}

void Playback::configureCrossfade() noexcept
{
    // Zero, negative and NaN times all turn the fade off and give the loop back the full length.
    if (!(crossfadeTime > 0.0))
    {
        crossfadeOn = false;
        crossfadeLength = 0;
        loopEnd = length;
        tailPositions[0].store (0.0, std::memory_order_relaxed);
        tailPositions[1].store (0.0, std::memory_order_relaxed);
        return;
    }

    double time = crossfadeTime;
    // Above unit speed the fade time is divided by the speed: at speed 2, 10 ms becomes 5 ms.
    if (speed > 1.0)
        time /= speed;

    // A recording this short cannot hold two fades of at least 2 samples.
    if (length <= 4)
    {
        crossfadeOn = false;
        return;
    }

    double samplesInFade = std::round (0.0010000000474974513 * time * hostSampleRate);
    int n = samplesInFade >= static_cast<double> (length) ? length : static_cast<int> (samplesInFade);
    // At least 2 samples, so the ramps have a start and an end.
    if (n <= 1)
        n = 2;

    // The fade must fit twice into the recording: cut it to half the length minus 2 samples.
    const int half = length >> 1;
    if (n >= half)
    {
        // Example: a length of 100 gives half 50, so a fade of 50 or more becomes 48. The time is
        // then recomputed so that the ramp step matches the shortened fade.
        n = std::max (half - 2, 2);
        time = static_cast<double> (n) / hostSampleRate * 1000.0;
    }

    // The amount each ramp moves per sample to cover its range in the fade time: 10 ms at 48000 Hz
    // is 480 samples, about 0.00208 a step.
    const float step = 1.0f / ((static_cast<float> (time) / 1000.0f) * static_cast<float> (hostSampleRate));
    crossfadeLength = n;
    loopEnd = length - n;
    tailPositions[0].store (0.0, std::memory_order_relaxed);
    tailPositions[1].store (0.0, std::memory_order_relaxed);

    // Fade-ins start at 1 and fade-outs at their floor, so neither acts until the loop point
    // restarts them.
    for (auto& ramp : fadeIns)
    {
        ramp.setStep (step);
        ramp.setValue (1.0f);
        ramp.setFalling (false);
    }

    for (auto& ramp : fadeOuts)
    {
        ramp.setStep (step);
        ramp.setValue (ramp.getFloor());
        ramp.setFalling (true);
    }

    crossfadeOn = true;
}

//==============================================================================
void Playback::setSampleRate (double rate)
{
    waitForLoader(); // a load in progress uses the host rate

    // A zero, negative or non-finite rate falls back to 44100 Hz.
    if (!(rate > 0.0 && std::isfinite (rate)))
        rate = 44100.0;

    hostSampleRate = rate;
    // For example, a 44100 Hz source at a 48000 Hz host gives 0.91875.
    rateRatio = sourceSampleRate / rate;
    updateSpeed();
    configureCrossfade();

    // The ramps are re-timed for the new rate, and gain jumps to 1 without a fade.
    gain.reset (rate, 0.01);
    pan.reset (rate, 0.01);
    gain.setTarget (1.0f);
    gain.jumpToTarget();
}

void Playback::setReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    stopLoader(); // the loader thread may be decoding the reader that is about to be deleted
    reader = std::move (newReader);
    filePath = {};
}

void Playback::setFile (const juce::File& file)
{
    // The loader reads the path, so it must be stopped before the path changes.
    stopLoader();
    filePath = file.getFullPathName();
}

void Playback::setKey (const juce::String& newKey)
{
    // The loader reads the key while deciphering, so it is stopped first.
    stopLoader();
    key = newKey;
}

void Playback::setPitch (double newPitch)
{
    // The loader recomputes speed and crossfade when it ends, so waiting keeps the two writes from
    // overlapping.
    waitForLoader();
    pitch = newPitch;
    updateSpeed();
    configureCrossfade();
}

void Playback::setCrossfadeTime (double ms)
{
    waitForLoader();
    crossfadeTime = ms;
    configureCrossfade();
}

void Playback::requestStart()
{
    stopLoader();

    // All flags are reset before the thread starts. loadState goes last, with release, so whoever
    // acquires loading also sees loaderDone cleared.
    playing.store (false, std::memory_order_relaxed);
    ready = false;
    randomStartRequested.store (false, std::memory_order_relaxed);
    loaderDone.store (false, std::memory_order_relaxed);
    status.store (LoadStatus::loading, std::memory_order_relaxed);
    loadState.store (loading, std::memory_order_release);

    // Started here, on the thread that asks for the start, never from the audio thread's reads.
    if (startThread (juce::Thread::Priority::highest))
        return;

    // No thread to be had: load on this thread instead; the next read hands it over as usual.
    performLoad (false);
    // Marked done for serviceLoadState, which starts play on the next audio read.
    loaderDone.store (true, std::memory_order_release);
}

// True when no loader is running, or when it exits within the timeout.
bool Playback::waitUntilLoaded (int timeoutMs) { return !isThreadRunning() || waitForThreadToExit (timeoutMs); }

bool Playback::loadReader (bool play)
{
    stopLoader();
    // Idle, so serviceLoadState leaves this load alone; decodeReader sets playing itself.
    loadState.store (idle, std::memory_order_relaxed);
    return decodeReader (play, false);
}

bool Playback::loadFromMemory (const void* data, size_t size)
{
    stopLoader();
    loadState.store (idle, std::memory_order_relaxed);
    playing.store (false, std::memory_order_relaxed);

    // Without an internal copy, the caller's data must stay valid for as long as the reader uses
    // it.
    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    // The reader owns the stream; when no reader can be made, the format deletes it.
    reader.reset (oggFormat.createReaderFor (stream.release(), true));

    if (reader == nullptr)
    {
        fail (LoadStatus::unreadable);
        return false;
    }

    return decodeReader (true, false);
}

void Playback::rewind() noexcept
{
    for (auto& position : readPositions)
        position.store (0.0, std::memory_order_relaxed);
    for (auto& position : tailPositions)
        position.store (0.0, std::memory_order_relaxed);
    finished.store (false, std::memory_order_relaxed);
}

double Playback::getReadPosition (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? readPositions[static_cast<size_t> (channel)].load (std::memory_order_relaxed) : 0.0;
}

//==============================================================================
void Playback::run()
{
    performLoad (true);
    // Set only after the whole load, failed or not, so the hand-over never sees a half-built
    // buffer.
    loaderDone.store (true, std::memory_order_release);
}

void Playback::performLoad (bool onLoaderThread)
{
    // Playing and ready are cleared before anything else changes.
    fail (LoadStatus::loading);

    if (shouldStop (onLoaderThread))
        return fail (LoadStatus::cancelled);

    // A relative or empty path gives a File that does not exist, so a reader set through setReader
    // is decoded instead.
    const juce::File file = juce::File::isAbsolutePath (filePath) ? juce::File (filePath) : juce::File();

    if (file.existsAsFile())
    {
        // The comparison is case-sensitive and includes the dot.
        if (file.getFileExtension() == ".zbw")
        {
            // openEncipheredFile has already set the failure status.
            if (!openEncipheredFile (file, onLoaderThread))
                return;
        }
        else
        {
            reader.reset (formatManager.createReaderFor (file));
        }
    }

    if (shouldStop (onLoaderThread))
        return fail (LoadStatus::cancelled);

    if (reader == nullptr)
        return fail (file.existsAsFile() ? LoadStatus::unreadable : LoadStatus::noReader);

    decodeReader (false, onLoaderThread);
}

bool Playback::openEncipheredFile (const juce::File& file, bool onLoaderThread)
{
    if (key.isEmpty())
    {
        // Raised for an empty key and cleared once a key is present.
        keyError.store (true);
        fail (LoadStatus::missingKey);
        return false;
    }

    keyError.store (false);

    // The size is checked before anything is read, and no more than that size is ever read.
    const juce::int64 fileSize = file.getSize();

    if (fileSize > maxEncipheredFileBytes)
    {
        fail (LoadStatus::fileTooLarge);
        return false;
    }

    // Only whole 8-byte blocks can be deciphered, and an empty file has no padding to check.
    if (fileSize <= 0 || fileSize % static_cast<juce::int64> (cipherBlock) != 0)
    {
        fail (LoadStatus::badCipherLength);
        return false;
    }

    const auto size = static_cast<size_t> (fileSize);
    juce::MemoryBlock block;

    try
    {
        // A failed allocation becomes a status rather than an exception.
        block.setSize (size);
    }
    catch (const std::bad_alloc&)
    {
        fail (LoadStatus::outOfMemory);
        return false;
    }

    {
        juce::FileInputStream in (file);
        // A short read counts as unreadable, so a partly filled block is never deciphered.
        if (!in.openedOk() || in.read (block.getData(), static_cast<int> (size)) != static_cast<int> (size))
        {
            fail (LoadStatus::unreadable);
            return false;
        }
    }

    // The key length passed counts the UTF-8 string's terminating zero byte.
    const juce::BlowFish cipher (key.toRawUTF8(), static_cast<int> (key.getNumBytesAsUTF8() + 1));
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (size_t offset = 0; offset < size; offset += decipherChunk)
    {
        if (shouldStop (onLoaderThread))
        {
            fail (LoadStatus::cancelled);
            return false;
        }

        const size_t end = std::min (size, offset + decipherChunk);

        for (size_t k = offset; k < end; k += cipherBlock)
        {
            juce::uint32 halves[2];
            // Copying into two 32-bit words makes no assumption about the block's alignment; each
            // 8-byte block is deciphered in place on its own.
            std::memcpy (halves, bytes + k, cipherBlock);
            cipher.decrypt (halves[0], halves[1]);
            std::memcpy (bytes + k, halves, cipherBlock);
        }
    }

    // Padding that does not check out means a wrong key or a damaged file.
    const juce::int64 plainSize = unpaddedSize (bytes, size);

    if (plainSize < 0)
    {
        fail (LoadStatus::cipherRejected);
        return false;
    }

    if (shouldStop (onLoaderThread))
    {
        fail (LoadStatus::cancelled);
        return false;
    }

    // With an internal copy, the stream owns the plain bytes, so the deciphered block can be freed
    // at once.
    auto stream = std::make_unique<juce::MemoryInputStream> (block.getData(), static_cast<size_t> (plainSize), true);
    block.reset();
    reader.reset (formatManager.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        // Plain text that no registered format can read is treated like a wrong key.
        fail (LoadStatus::cipherRejected);
        return false;
    }

    return true;
}

bool Playback::decodeReader (bool play, bool onLoaderThread)
{
    if (reader == nullptr)
    {
        fail (LoadStatus::noReader);
        return false;
    }

    // Read before any state changes, so a rejected reader leaves the old recording playable.
    const double newSourceRate = reader->sampleRate;
    const auto newChannels = static_cast<int> (reader->numChannels);
    const juce::int64 newLength = reader->lengthInSamples;

    // An empty recording would have a looping read index before the buffer, and a rate of 0 an infinite speed.
    if (!(newSourceRate > 0.0 && std::isfinite (newSourceRate)) || newChannels <= 0 || newLength <= 0)
    {
        fail (LoadStatus::unreadable);
        return false;
    }

    // A header may claim any length (a truncated file still claims its full one): decode only what fits.
    if (newLength > maxSamples / newChannels)
    {
        fail (LoadStatus::tooLong);
        return false;
    }

    // Nothing reads the old recording from here on: the sizes go to 0 before the buffer changes.
    playing.store (false, std::memory_order_relaxed);
    ready = false;
    numChannels = 0;
    length = 0;

    const auto samplesToRead = static_cast<int> (newLength);

    try
    {
        // The buffer is resized without keeping old contents and with fresh space cleared, so
        // samples left unread by a short file stay silent.
        samples.setSize (newChannels, samplesToRead, false, true, false);
    }
    catch (const std::bad_alloc&)
    {
        samples.setSize (0, 0);
        fail (LoadStatus::outOfMemory);
        // On the loader thread the failure ends the load; on the caller's thread the exception
        // goes on after the status is set.
        if (onLoaderThread)
            return false;
        throw;
    }

    sourceSampleRate = newSourceRate;
    rateRatio = sourceSampleRate / hostSampleRate;
    // Pitch is left out here; updateSpeed applies it once decoding ends.
    speed = rateRatio;
    rewind();

    for (int start = 0; start < samplesToRead; start += decodeChunk)
    {
        if (shouldStop (onLoaderThread))
        {
            fail (LoadStatus::cancelled);
            return false;
        }

        const int count = std::min (decodeChunk, samplesToRead - start);
        // Each chunk goes to the same offset in the buffer as in the source, with both left and
        // right read.
        reader->read (&samples, start, count, start, true, true);
    }

    // The sizes are published only after decoding, so the read paths see no channels while the
    // buffer fills.
    numChannels = newChannels;
    length = samplesToRead;
    updateSpeed();
    configureCrossfade();

    ready = true;
    playing.store (play, std::memory_order_relaxed);
    status.store (LoadStatus::loaded, std::memory_order_release);
    return true;
}

//==============================================================================
void Playback::serviceLoadState() noexcept
{
    // Acquire: a state set by requestStart comes with its cleared done flag, never an old one.
    if (loadState.load (std::memory_order_acquire) != loading || !loaderDone.load (std::memory_order_acquire))
        return;

    // Only on a recording over 100 samples; a length of 1000 gives a start from 1 to 899.
    if (randomStartRequested.exchange (false, std::memory_order_relaxed) && length > 100)
        readPositions[0].store (static_cast<double> (1 + random.nextInt (std::max (1, length - 101))), std::memory_order_relaxed);

    // Play starts only if the load succeeded.
    playing.store (ready, std::memory_order_relaxed);
    loadState.store (loadFinished, std::memory_order_relaxed);
}

float Playback::getNextSampleForChannel (int channel) noexcept
{
    serviceLoadState();

    if (!playing.load (std::memory_order_relaxed) || numChannels == 0 || (channel != 0 && channel != 1))
        return 0.0f;

    // Gain and pan advance only on channel 0, while channel 1 reads their current values, so each
    // frame must read channel 0 first.
    const float g = channel == 0 ? gain.getNextValue() : gain.getCurrentValue();
    if (!(g > 0.0f))
        return 0.0f; // the position does not move

    const bool looping = loop.load (std::memory_order_relaxed);
    auto& position = readPositions[static_cast<size_t> (channel)];
    const double current = position.load (std::memory_order_relaxed);
    // A position at or below zero reads from the first sample.
    int i = current > 0.0 ? static_cast<int> (current) : 0;
    int j = i + 1;

    if (i < length)
    {
        if (j >= length)
        {
            if (!looping)
            {
                finished.store (true, std::memory_order_relaxed);
                return 0.0f;
            }
            // Looping over the last sample interpolates toward the first.
            j = 0;
        }
    }
    else
    {
        if (!looping)
        {
            finished.store (true, std::memory_order_relaxed);
            return 0.0f;
        }
        // A position past the end while looping, as after a shorter load, reads the last sample
        // toward the first.
        i = length - 1;
        j = 0;
    }

    if (looping)
        finished.store (false, std::memory_order_relaxed);

    double next = current + speed;

    if (next >= static_cast<double> (length))
    {
        if (!looping)
        {
            // Without looping the position is kept past the end, so later reads keep returning
            // silence.
            position.store (next, std::memory_order_relaxed);
            finished.store (true, std::memory_order_relaxed);
            return 0.0f;
        }
        next = wrapPosition (next, length);
    }

    position.store (next, std::memory_order_relaxed);

    // A mono recording feeds channel 1 from its only channel.
    const float* data = samples.getReadPointer (std::min (channel, numChannels - 1));
    const float value = interpolate (data, i, j, static_cast<float> (current - static_cast<double> (i))) * g;

    if (channel == 0)
    {
        const float p = pan.getNextValue();
        // Centre pan leaves both sides at full level; a pan of 0.75 halves the left, and the right
        // is cut only below 0.5.
        return p >= 0.5f ? value * 2.0f * (1.0f - p) : value;
    }

    const float p = pan.getCurrentValue();
    return p < 0.5f ? value * 2.0f * p : value;
}

void Playback::getNextSamples (float* out, int n) noexcept
{
    // A hand-over of a new load, or nothing to play: the single calls see to it.
    if (n <= 0 || loadState.load (std::memory_order_acquire) == loading || !playing.load (std::memory_order_relaxed) ||
        numChannels == 0)
    {
        // The per-sample path takes care of the hand-over and the silent cases.
        for (int k = 0; k < n; ++k)
            out[k] = getNextSample();
        return;
    }

    // The steps of getNextSampleForChannel (0), sample by sample.
    const bool looping = loop.load (std::memory_order_relaxed);
    const float* data = samples.getReadPointer (0);
    const auto end = static_cast<double> (length);
    auto& position = readPositions[0];
    double current = position.load (std::memory_order_relaxed);
    bool ended = false, played = false;
    auto gainSteps = gain.beginBlock();
    auto panSteps = pan.beginBlock();

    for (int k = 0; k < n; ++k)
    {
        // Written first, so any sample skipped below is silent.
        out[k] = 0.0f;

        const float g = gainSteps.next();
        if (!(g > 0.0f))
            continue; // the position does not move

        int i = current > 0.0 ? static_cast<int> (current) : 0;
        int j = i + 1;

        if (i >= length || j >= length)
        {
            if (!looping)
            {
                ended = true;
                continue;
            }
            // As in the per-sample path, a looping read past the end takes the last sample toward
            // the first.
            if (i >= length)
                i = length - 1;
            j = 0;
        }

        played = true;
        double next = current + speed;

        if (next >= end)
        {
            if (!looping)
            {
                // The position goes on past the end, as in getNextSampleForChannel.
                current = next;
                ended = true;
                continue;
            }
            next = wrapPosition (next, length);
        }

        const float value = interpolate (data, i, j, static_cast<float> (current - static_cast<double> (i))) * g;
        current = next;

        const float p = panSteps.next();
        out[k] = p >= 0.5f ? value * 2.0f * (1.0f - p) : value;
    }

    // The position is stored once per block; other threads see it only after the block.
    position.store (current, std::memory_order_relaxed);
    // The finished flag settles once per block: an end seen anywhere in the block wins, and a
    // looping block clears it only if a sample actually played.
    if (ended)
        finished.store (true, std::memory_order_relaxed);
    else if (looping && played)
        finished.store (false, std::memory_order_relaxed);
    gain.endBlock (gainSteps);
    pan.endBlock (panSteps);
}

void Playback::getNextSampleStereo (float& left, float& right) noexcept
{
    serviceLoadState();

    // Output is added into left and right, so returning early leaves the caller's values as they
    // are.
    if (!playing.load (std::memory_order_relaxed) || numChannels == 0)
        return;

    const float g = gain.getNextValue();
    if (!(g > 0.0f))
        return;

    const bool looping = loop.load (std::memory_order_relaxed);
    auto& position = readPositions[0];
    const double current = position.load (std::memory_order_relaxed);
    int i = current > 0.0 ? static_cast<int> (current) : 0;

    if (i >= length)
    {
        if (!looping)
        {
            finished.store (true, std::memory_order_relaxed);
            return;
        }
        i = length - 1;
    }

    int j = i + 1;
    if (j >= length)
    {
        if (!looping)
        {
            finished.store (true, std::memory_order_relaxed);
            return;
        }
        j = 0;
    }

    const auto fraction = static_cast<float> (current - static_cast<double> (i));
    float l = interpolate (samples.getReadPointer (0), i, j, fraction);
    // A mono recording sends the same sample to both sides.
    float r = numChannels > 1 ? interpolate (samples.getReadPointer (1), i, j, fraction) : l;

    const float p = pan.getNextValue();
    // The same pan law as the single-channel reads, applied to the pair.
    if (p < 0.5f)
        r *= 2.0f * p;
    else
        l *= 2.0f * (1.0f - p);

    left += l * g;
    right += r * g;

    double next = current + speed;
    // Without looping, the position is stored past the end and later calls return at once.
    if (next >= static_cast<double> (length))
    {
        if (looping)
            next = wrapPosition (next, length);
        else
            finished.store (true, std::memory_order_relaxed);
    }

    position.store (next, std::memory_order_relaxed);
}

float Playback::getNextSampleLooped (int channel) noexcept
{
    // Without a usable crossfade, this is the plain looping read.
    if (!(crossfadeOn && crossfadeLength > 1 && loopEnd > 1))
        return getNextSampleForChannel (channel);

    start();

    if (!playing.load (std::memory_order_relaxed) || numChannels == 0 || (channel != 0 && channel != 1))
        return 0.0f;

    const float g = channel == 0 ? gain.getNextValue() : gain.getCurrentValue();
    if (!(g > 0.0f))
        return 0.0f;

    const auto c = static_cast<size_t> (channel);
    const float* data = samples.getReadPointer (std::min (channel, numChannels - 1));

    // Main voice: interpolated, its next index wrapping at the loop end.
    const double current = readPositions[c].load (std::memory_order_relaxed);
    // The index is clamped to the last sample, while its neighbour wraps at the loop end rather
    // than at the recording's end.
    const int i = current > 0.0 ? std::min (static_cast<int> (current), length - 1) : 0;
    const int j = i + 1 >= loopEnd ? 0 : i + 1;
    float value = interpolate (data, i, j, static_cast<float> (current - static_cast<double> (i)));

    double next = current + speed;
    if (next >= static_cast<double> (loopEnd))
    {
        // The loop point: the tail voice carries on past the loop end while the main voice restarts.
        tailPositions[c].store (std::min (next, static_cast<double> (length - 1)), std::memory_order_relaxed);
        // Example: with a loop end of 900 and a length of 1000, 900.5 starts the tail at 900.5 and
        // the main voice at 0.5, and both fades restart.
        next = std::fmod (next, static_cast<double> (loopEnd));
        fadeIns[c].restart();
        fadeOuts[c].restart();
    }
    readPositions[c].store (next, std::memory_order_relaxed);

    auto& fadeIn = fadeIns[c];
    const float in = fadeIn.getValue();
    // The fade-in scales the main voice until it reaches 1, stepping once per read.
    if (in < 1.0f)
    {
        value *= in;
        fadeIn.setValue (in + fadeIn.getStep());
    }

    const double tail = tailPositions[c].load (std::memory_order_relaxed);
    // A tail position of 0 means no tail voice is sounding.
    if (tail > 0.0)
    {
        const int ti = std::min (static_cast<int> (tail), length - 1);
        const int tj = std::min (ti + 1, length - 1);
        const float tailValue = interpolate (data, ti, tj, static_cast<float> (tail - static_cast<double> (ti)));

        auto& fadeOut = fadeOuts[c];
        // The fade-out never drops below its floor.
        const float out = std::max (fadeOut.getFloor(), fadeOut.getValue());
        value += tailValue * out;
        fadeOut.setValue (out - fadeOut.getStep());

        const double tailNext = tail + speed;
        // The tail voice stops at the recording's end.
        tailPositions[c].store (tailNext >= static_cast<double> (length) ? 0.0 : tailNext, std::memory_order_relaxed);
    }

    // Gain applies to the mix of both voices.
    value *= g;

    if (channel == 0)
    {
        const float p = pan.getNextValue();
        return p >= 0.5f ? value * 2.0f * (1.0f - p) : value;
    }

    const float p = pan.getCurrentValue();
    return p < 0.5f ? value * 2.0f * p : value;
}
} // namespace korvex
