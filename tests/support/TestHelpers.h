#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

namespace testing_support
{
/** A fresh folder below the system's temporary folder, deleted when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Points XDG_DATA_HOME at a folder for the lifetime of the object, then restores it. */
class ScopedDataHome
{
public:
    explicit ScopedDataHome (const juce::String& path);
    ~ScopedDataHome();

private:
    juce::String previous;
    bool hadPrevious = false;
};

/**
    File permissions mean nothing to root: while this object lives, the
    process acts as an ordinary user (uid 65534), so read-only folders and
    unreadable files behave as they do for a user. Without root it changes
    nothing.
*/
class ScopedOrdinaryUser
{
public:
    ScopedOrdinaryUser();
    ~ScopedOrdinaryUser();

    ScopedOrdinaryUser (const ScopedOrdinaryUser&) = delete;
    ScopedOrdinaryUser& operator= (const ScopedOrdinaryUser&) = delete;

private:
    bool switched = false;
};

/** Sets an environment variable for the lifetime of the object, then restores it. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const juce::String& value);
    ~ScopedEnvironmentVariable();

private:
    juce::String name, previous;
    bool hadPrevious = false;
};

/** Deterministic white noise in [-amplitude, amplitude]. */
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, std::uint32_t seed);

/** A sine of the given frequency and amplitude on every channel. */
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude);

/** Root mean square of one channel over [start, start + count). */
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int count = -1);

/** True when every sample of every channel is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Largest absolute sample difference over the common channels and samples. */
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace testing_support
