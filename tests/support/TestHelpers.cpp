/*
 * Gives tests scoped setups that undo themselves: a uniquely named temporary folder, environment
 * variables, and a step away from root, plus helpers that make and measure audio buffers. Each
 * scoped type saves the earlier state in its constructor and restores it in its destructor, so
 * objects touching the same variable must go in the reverse order of their making.
 */
#include "support/TestHelpers.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace testing_support
{
TemporaryFolder::TemporaryFolder()
    // A random name: tests run in parallel processes, and a name picked as "not
    // existing yet" could be picked by two of them at once.
    :
    folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvelin-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    // Tests may make folders unwritable; give permissions back before deleting.
    // Links are not followed: a test may leave a link loop behind.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        if (!entry.getFile().isSymbolicLink())
            entry.getFile().setReadOnly (false, false);

    // The iteration covers only what is inside, so the top folder is made writable separately;
    // skipping links above means setReadOnly never acts on a target outside the folder.
    folder.setReadOnly (false, false);
    folder.deleteRecursively (false);
}

ScopedDataHome::ScopedDataHome (const juce::String& path)
{
    if (const char* old = std::getenv ("XDG_DATA_HOME"))
    {
        previous = old;
        // The flag tells an unset variable from one set to an empty string, so the destructor can
        // unset it rather than set it empty.
        hadPrevious = true;
    }

    ::setenv ("XDG_DATA_HOME", path.toRawUTF8(), 1);
}

ScopedDataHome::~ScopedDataHome()
{
    if (hadPrevious)
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
}

ScopedOrdinaryUser::ScopedOrdinaryUser()
{
    // Only an effective uid of 0 switches; switched records whether seteuid succeeded, so the
    // destructor restores only a change that happened.
    if (::geteuid() == 0)
        switched = ::seteuid (65534) == 0;
}

ScopedOrdinaryUser::~ScopedOrdinaryUser()
{
    // Going back to 0 works because the real and saved uids are still 0.
    if (switched)
        (void) ::seteuid (0);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
{
    if (const char* old = std::getenv (variableName))
    {
        previous = old;
        hadPrevious = true;
    }

    ::setenv (variableName, value.toRawUTF8(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (hadPrevious)
        ::setenv (name.toRawUTF8(), previous.toRawUTF8(), 1);
    else
        ::unsetenv (name.toRawUTF8());
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, std::uint32_t seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (static_cast<juce::int64> (seed));

    // nextFloat is in [0, 1), so samples fall in [-amplitude, amplitude); a fixed seed gives the
    // same buffer every run.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Phase comes from the index rather than a running sum, so it never drifts; example: 1000
        // Hz at 48000 Hz reaches the peak amplitude at i = 12.
        const auto v = static_cast<float> (static_cast<double> (amplitude) *
                                           std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, v);
    }

    return buffer;
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    // A negative count means to the end: 100 samples from start 40 gives count 60; a count of zero
    // or less returns 0 before dividing.
    if (count < 0)
        count = buffer.getNumSamples() - start;

    if (count <= 0)
        return 0.0;

    double sum = 0.0;
    const float* data = buffer.getReadPointer (channel);

    for (int i = start; i < start + count; ++i)
        sum += static_cast<double> (data[i]) * static_cast<double> (data[i]);

    return std::sqrt (sum / count);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    const int channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    // Channels or samples present in only one buffer are ignored, so an empty buffer gives 0.
    const int samples = juce::jmin (a.getNumSamples(), b.getNumSamples());

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}
} // namespace testing_support
