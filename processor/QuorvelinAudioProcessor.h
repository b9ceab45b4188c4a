#pragma once

#include "processor/KorvexParameterBool.h"
#include "processor/KorvexParameterFloat.h"
#include "processor/KorvexProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The loud-hailer effect that the host instantiates.
*/
class QuorvelinAudioProcessor : public KorvexProcessor,
                                public juce::MultiTimer,
                                public juce::Thread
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

    juce::AudioProcessorEditor* createEditor() override;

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

    static juce::String feedbackTimeToText (float value);
    static float feedbackTimeFromText (const juce::String& text);

    /** The settings element's tag: the processor name without spaces followed by "_SETTINGS". */
    static juce::String getStateTagName();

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
    std::atomic<bool> pendingReset { false };

    /** Sum the output to mono ("Mono" in the state). */
    std::atomic<bool> monoSum { false };

private:
    void createParameters();

    void run() override;
    void timerCallback (int timerID) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelinAudioProcessor)
};
