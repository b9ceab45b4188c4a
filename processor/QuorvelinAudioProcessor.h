#pragma once

#include "base/LinearRamp.h"
#include "dsp/ConvolverEngine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Playback.h"
#include "dsp/SimpleComp.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/WavetableLfo.h"
#include "editor/PluginNotifications.h"
#include "gui/KorvexLookAndFeel.h"
#include "gui/SharedData.h"
#include "processor/KorvexParameterBool.h"
#include "processor/KorvexParameterFloat.h"
#include "processor/KorvexProcessor.h"
#include "processor/ProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/**
    The loud-hailer effect that the host instantiates.

    Parameter listeners run on the audio thread (automation), the host's
    thread (state restore, changes while stopped) and the message thread
    (editor gestures). Everything they write that the audio thread reads is a
    ramp (relaxed atomics) or an atomic flag, so the audio thread never waits.
*/
class QuorvelinAudioProcessor : public KorvexProcessor, public juce::MultiTimer, public juce::Thread
{
public:
    QuorvelinAudioProcessor();
    ~QuorvelinAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** The host's own bypass control: the same crossfade as "Bypass", then the input passes untouched. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    // Preparation and the signal chain
    void reloadResources();
    void resizeWorkBuffers (int numSamples);
    void updateFilters();
    void processAudio (juce::AudioBuffer<float>& buffer, int numSamples);
    void updateModeCrossfade();

    //==============================================================================
    // Host queries (the same answers as the base)
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool silenceInProducesSilenceOut() const override;
    double getTailLengthSeconds() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool hasEditor() const override;

    //==============================================================================
    // State, presets and clipboard
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    std::unique_ptr<juce::XmlElement> createStateXml();
    void loadStateXml (const juce::XmlElement* element, bool respectLocks);
    juce::String savePreset (const juce::File& file);
    void loadPreset (const juce::String& path);
    void loadInitPreset();
    void copySettingsToClipboard();
    void pasteSettingsFromClipboard();

    //==============================================================================
    /** The listener of all 14 parameters. */
    void parameterChanged (const juce::String& name, float value);

    void setBypassed (bool shouldBypass) override;

    /** The output's soft clipper: odd, with a slope of 1 / 1.0272 at 0, tending to +-1. */
    static float softClip (float sample) noexcept;

    /** The rates the chain works at; preparing at another (positive) rate leaves the processor passing its input. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;
    static bool isRefusedSampleRate (double sampleRate) noexcept;

    /** How many times the responses and recordings were loaded (they load only when rate or block size change). */
    int getResourceLoadCount() const noexcept { return resourceLoadCount.load(); }

    static juce::String feedbackTimeToText (float value);
    static float feedbackTimeFromText (const juce::String& text);

    /** The settings element's tag: the processor name without spaces followed by "_SETTINGS". */
    static juce::String getStateTagName();

    //==============================================================================
    /**
        Reads the stored GUI scale, brightness and contrast into the base's
        fields, each kept within its range, and renders the shared images at
        once (on this thread) when brightness or contrast is not 0.
    */
    void loadGlobalSettings();

    /**
        Reads the maker's left-handed-mouse and accelerated-GUI flags again (an
        option chosen in another instance reaches this one here), then writes
        the GUI scale (kept within 0.5..2), brightness and contrast to the
        product settings file in one write. Message thread.
    */
    void saveGlobalSettings();

    //==============================================================================
    korvex::KorvexParameterBool* modeParameter = nullptr;
    korvex::KorvexParameterFloat* bandwidthParameter = nullptr;
    korvex::KorvexParameterFloat* driveParameter = nullptr;
    korvex::KorvexParameterFloat* feedbackTimeParameter = nullptr;
    korvex::KorvexParameterFloat* feedbackAmountParameter = nullptr;
    korvex::KorvexParameterFloat* noiseSourceParameter = nullptr;
    korvex::KorvexParameterBool* noiseEnvelopeParameter = nullptr;
    korvex::KorvexParameterBool* noiseTriggerParameter = nullptr;
    korvex::KorvexParameterFloat* noiseLevelParameter = nullptr;
    korvex::KorvexParameterBool* limiterParameter = nullptr;
    korvex::KorvexParameterFloat* inputParameter = nullptr;
    korvex::KorvexParameterFloat* outputParameter = nullptr;
    korvex::KorvexParameterFloat* mixParameter = nullptr;
    korvex::KorvexParameterBool* bypassParameter = nullptr;

    /** Raised when bypass is switched on; consumed by the fully bypassed path. */
    std::atomic<bool> pendingReset{false};

    // The echo: a single-tap delay line (1 to 100 ms) behind a high-pass filter.
    double delaySampleRate = 44100.0;
    int delayLength = 192100;
    int delayWriteIndex = 0;
    double delayReadPosition = 0.0;
    juce::AudioBuffer<float> delayBuffer{2, 192100};
    LinearRamp feedbackTimeRamp;
    LinearRamp feedbackAmountRamp;

    // Drive: x + k * tanh (d * x), then the compressor.
    LinearRamp driveRamp;
    std::atomic<float> driveMaximum{24.0f};
    float driveSaturationMix = 0.2f;
    std::atomic<float> driveAmount{1.0f};
    chunkware_simple::SimpleComp compressor;
    juce::HeapBlock<double> compressorScratch; // one value per sample of the largest block
    juce::HeapBlock<float> blockScratch;       // one stage's per-sample values for one block

    LinearRamp noiseLevelRamp;
    LinearRamp howlRamp;
    LinearRamp handleMixRamp;
    LinearRamp noiseMixRamp;

    juce::AudioBuffer<float> dryBuffer, echoBuffer, wetBuffer;

    /** Index 0 holds the "Mode I" response, index 1 the "Mode II" one. */
    std::array<korvex::ConvolverEngine, 2> engines;
    GainRamp modeFadeIn{0.01f, 1.0f, 0.0f, false};
    GainRamp modeFadeOut{0.01f, 1.0f, 0.0f, false};
    int modeFadeState = 0; // 0 idle, 1 fading the old engine out, 2 fading the new one in
    int activeEngine = 0;
    int wantedEngine = 0;

    std::atomic<double> handleRandomOffset{0.0};
    std::atomic<int> handleIndex{0};
    std::atomic<bool> handlePlaying{false};
    std::atomic<bool> noiseTriggerOn{false};
    std::atomic<bool> noiseEnvelopeOn{false};

    EnvelopeFollower noiseFollower;
    korvex::Playback noisePlayer;
    std::array<korvex::Playback, 13> handlePlayers;
    EnvelopeFollower howlFollower;
    StateVariableFilter lowPassFilter, highPassFilter, echoFilter;

    /** Sum the output to mono ("Mono" in the state; the options menu toggles it). */
    std::atomic<bool> monoSum{false};

    std::array<WavetableLfo, 3> howlTones;

    static constexpr int numHandleSounds = 13;
    static constexpr std::array<float, 3> howlFrequencies{880.0f, 1740.0f, 2600.0f};

private:
    std::atomic<int> resourceLoadCount{0};

    // The bypass is on while either the product's "Bypass" or the host's own
    // bypass control asks for it; both take the same crossfade.
    std::atomic<bool> productBypassed{false};
    std::atomic<bool> hostBypassed{false};

    /** Set by preparing at a refused rate: blocks then pass their input. */
    std::atomic<bool> rateRefused{false};

    /** The longest a preparation waits for the noise player's thread to decode the noise. */
    static constexpr int noiseDecodeTimeoutMs = 2000;

    /** The audio thread's side of the host's bypass control, once per block. */
    void followHostBypass (bool bypassedByHost) noexcept;
    void processBlockWithBypassSet (juce::AudioBuffer<float>& buffer);

    /** Restores a stable state after a block produced something non-finite. */
    void recoverFromNonFiniteOutput() noexcept;

    /** The buffer processAudio works on in place, its two channels and its sample count. */
    struct ChainBlock
    {
        juce::AudioBuffer<float>& buffer;
        float* left;
        float* right;
        int n;
    };

    // What processAudio runs while fully bypassed, then the stages of its chain
    // in order, each called once. All but the echo and howl stage are forced
    // into processAudio, and readEcho into that stage: as separate calls the
    // chain measured up to one percent more instructions per block (the
    // compiler kept fewer of the per-sample loops' values in registers).
    [[gnu::always_inline]] inline void passWhileFullyBypassed (juce::AudioBuffer<float>& buffer, int n);
    [[gnu::always_inline]] inline void takeDryCopy (const ChainBlock& block);
    [[gnu::always_inline]] inline void applyInputGain (const ChainBlock& block);
    [[gnu::always_inline]] inline void driveAndCompress (const ChainBlock& block);
    [[gnu::always_inline]] inline void addHandleSound (const ChainBlock& block);
    [[gnu::always_inline]] inline void addNoise (const ChainBlock& block);
    void addEchoAndHowl (const ChainBlock& block);
    [[gnu::always_inline]] inline void readEcho (const ChainBlock& block);
    [[gnu::always_inline]] inline void playThroughHorn (const ChainBlock& block);
    [[gnu::always_inline]] inline void filterBands (const ChainBlock& block);
    [[gnu::always_inline]] inline void applyOutputGain (const ChainBlock& block);
    [[gnu::always_inline]] inline void sumToMono (const ChainBlock& block);
    [[gnu::always_inline]] inline void clipSoftly (const ChainBlock& block);
    [[gnu::always_inline]] inline bool mixDryAndWet (const ChainBlock& block);
    [[gnu::always_inline]] inline bool crossfadeBypass (const ChainBlock& block, const BypassSnapshot& bypass);

    void resetSignalState();
    bool howlTonesSilent() const noexcept;
    void advanceHandleIndex() noexcept;

    void createParameters();

    void run() override;
    void timerCallback (int timerID) override;

public:
    //==============================================================================
    // What the editor uses, kept for the processor's whole life so that it
    // exists before and after any editor. Declared last, so destroyed first:
    // the shared images are released, then the look-and-feel, then the
    // notifications reader, before any part of the signal chain goes.

    /** The maker's news, fetched once per instance on its own thread. */
    korvex::PluginNotifications notifications{ProductInfo::notificationsIdentifier};

    /** Installed by the editor on itself and its menus; outlives every editor of this processor. */
    std::unique_ptr<korvex::KorvexLookAndFeel> lookAndFeel;

    /** The process's GUI images; the last processor to go destroys them. */
    std::shared_ptr<SharedData> sharedData = getSharedData();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelinAudioProcessor)
};
