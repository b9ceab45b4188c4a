/*
 * Implements the processor's fixed host-facing answers and the bypass handshake between the
 * message thread and the audio thread. setBypassed restarts the crossfade ramps and bumps a switch
 * count. The audio thread takes a snapshot at the start of a block and may mark itself fully
 * bypassed only if the count has not moved since then. The preset name and the locked parameter
 * names are guarded by one lock.
 */
#include "processor/KorvexProcessor.h"

#include "processor/ProductInfo.h"

KorvexProcessor::KorvexProcessor()
{
    // Mixing in the object's address gives two instances created in the same millisecond different
    // seeds.
    random.setSeed (static_cast<std::uint64_t> (juce::Time::currentTimeMillis()) ^
                    static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (this)));
}

bool KorvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int in = layouts.getMainInputChannels();
    const int out = layouts.getMainOutputChannels();

    // Mono to mono, mono to stereo and stereo to stereo are accepted; stereo to mono and anything
    // wider are refused.
    return (in == 1 && out == 1) || ((in == 1 || in == 2) && out == 2);
}

const juce::String KorvexProcessor::getName() const { return ProductInfo::productName; }

bool KorvexProcessor::acceptsMidi() const { return false; }

bool KorvexProcessor::producesMidi() const { return false; }

bool KorvexProcessor::isMidiEffect() const { return false; }

bool KorvexProcessor::silenceInProducesSilenceOut() const { return false; }

double KorvexProcessor::getTailLengthSeconds() const { return 0.0; }

int KorvexProcessor::getNumPrograms() { return 1; }

int KorvexProcessor::getCurrentProgram() { return 0; }

void KorvexProcessor::setCurrentProgram (int) {}

const juce::String KorvexProcessor::getProgramName (int) { return defaultProgramName; }

void KorvexProcessor::changeProgramName (int, const juce::String&) {}

bool KorvexProcessor::hasEditor() const { return true; }

void KorvexProcessor::setBypassed (bool shouldBypass)
{
    // Repeating the current state returns early, so the fades are not restarted and the count does
    // not move.
    if (shouldBypass == bypassActive.load())
        return;

    // Order matters for the audio thread, which reads the switch count before
    // the state: ramps first, then the state, then the count, then the mark.
    if (shouldBypass)
    {
        wetFadeOut.restart();
        dryFadeIn.restart();
    }
    else
    {
        wetFadeIn.restart();
        dryFadeOut.restart();
    }

    bypassActive.store (shouldBypass);
    bypassSwitchCount.fetch_add (1);
    // Clearing the mark makes the audio thread confirm full bypass again, through
    // markFullyBypassed, for the new state.
    fullyBypassed.store (false);
}

KorvexProcessor::BypassSnapshot KorvexProcessor::getBypassSnapshot() const noexcept
{
    BypassSnapshot snapshot;
    snapshot.switchCount = bypassSwitchCount.load();
    snapshot.active = bypassActive.load();
    return snapshot;
}

bool KorvexProcessor::markFullyBypassed (std::uint32_t switchCountAtBlockStart) noexcept
{
    // For example, a block that started at count 4 sees 5 after a switch in between and leaves the
    // mark unset.
    if (bypassSwitchCount.load() != switchCountAtBlockStart)
        return false;

    fullyBypassed.store (true);

    // A switch that slipped in between the check and the store clears the mark again.
    if (bypassSwitchCount.load() != switchCountAtBlockStart)
    {
        fullyBypassed.store (false);
        return false;
    }

    return true;
}

juce::String KorvexProcessor::getCurrentPresetName() const
{
    // In these accessors, the shared text is read and written only while sharedTextLock is held.
    const juce::ScopedLock sl (sharedTextLock);
    return currentPresetName;
}

void KorvexProcessor::setCurrentPresetName (const juce::String& newName)
{
    const juce::ScopedLock sl (sharedTextLock);
    currentPresetName = newName;
}

juce::StringArray KorvexProcessor::getLockedParameterNames() const
{
    const juce::ScopedLock sl (sharedTextLock);
    return lockedParameterNames;
}

void KorvexProcessor::setLockedParameterNames (const juce::StringArray& names)
{
    const juce::ScopedLock sl (sharedTextLock);
    lockedParameterNames = names;
}
