#pragma once

#include "base/GainRamp.h"
#include "processor/AtomicRandom.h"
#include "processor/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    The in-house base of the product's processor. It answers the host's fixed
    queries, accepts mono to mono, mono to stereo and stereo to stereo, owns
    the bypass crossfade and the state that the processor, the host state and
    the editor share.

    juce::AudioProcessor is a virtual base: the most derived class constructs
    it with its buses.
*/
class KorvexProcessor : public virtual juce::AudioProcessor
{
public:
    KorvexProcessor();
    ~KorvexProcessor() override = default;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool silenceInProducesSilenceOut() const override;
    double getTailLengthSeconds() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool hasEditor() const override;

    /**
        Starts the crossfade to or from bypass. Safe from any thread: the ramps
        are restarted before the new state is published, so the audio thread
        never sees the new state with the old ramps.
    */
    virtual void setBypassed (bool shouldBypass);

    /** The number of bypass switches so far. */
    std::uint32_t getBypassSwitchCount() const noexcept { return bypassSwitchCount.load(); }

    struct BypassSnapshot
    {
        bool active = false;
        std::uint32_t switchCount = 0;
    };

    /** What the audio thread notes at the start of a block: the switch count, then the state. */
    BypassSnapshot getBypassSnapshot() const noexcept;

    /**
        Called by the audio thread when the switch to bypass has finished:
        marks the processor fully bypassed unless another switch happened since
        switchCountAtBlockStart (from the block's snapshot), in which case
        nothing is marked.
    */
    bool markFullyBypassed (std::uint32_t switchCountAtBlockStart) noexcept;

    // The shared texts are written by state restore on the host's thread and
    // read on the message thread, so they are reached under a small lock.
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& newName);
    juce::StringArray getLockedParameterNames() const;
    void setLockedParameterNames (const juce::StringArray& names);

    /** The name a program shows to hosts: never empty, hosts and validators reject unnamed programs. */
    static constexpr const char* defaultProgramName = "Default";

    GainRamp wetFadeIn{1.0f / 441.0f, 1.0f, 0.0f, false};
    GainRamp dryFadeIn{1.0f / 441.0f, 1.0f, 0.0f, false};
    GainRamp wetFadeOut{1.0f / 441.0f, 0.0f, 0.0f, true};
    GainRamp dryFadeOut{1.0f / 441.0f, 0.0f, 0.0f, true};
    std::atomic<bool> bypassActive{false};
    std::atomic<bool> fullyBypassed{false};

    double guiScale = 1.0;
    float brightness = 0.0f;
    float contrast = 0.0f;

    double currentSampleRate = 44100.0;
    int currentBlockSize = 256;
    // No host prepares at this rate, so the first real preparation always loads the resources.
    double lastReloadSampleRate = 22050.123;
    int lastReloadBlockSize = 542;
    juce::AudioBuffer<float> stereoBuffer;
    std::atomic<bool> parametersChanged{false};
    int guiRefreshIntervalMs = 55;
    bool leftHandedMouse = false;
    bool accelerateGui = false;
    std::atomic<int> stateCounter{0};
    GlobalSettings globalSettings;
    AtomicRandom random;

private:
    std::atomic<std::uint32_t> bypassSwitchCount{0};

    mutable juce::CriticalSection sharedTextLock;
    juce::String currentPresetName;
    juce::StringArray lockedParameterNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexProcessor)
};
