/*
 * Builds the effect the host instantiates. The constructor sets the ramps and filters, reads the
 * global settings, registers the 14 parameters with one shared listener and loads the init preset,
 * and only then starts the notifications check. parameterChanged turns each normalised value into
 * ramp targets or atomic flags that the audio thread reads, then raises parametersChanged. Bypass
 * is on while the product's "Bypass" or the host's bypass control asks for it. setBypassed records
 * the first, followHostBypass the second, and both start the base crossfade and raise pendingReset
 * when switching on.
 */
#include "processor/QuorvelinAudioProcessor.h"

#include "editor/QuorvelinAudioProcessorEditor.h"
#include "processor/ProductInfo.h"

namespace
{
// The version hint given to every parameter ID made by pid below.
constexpr int parameterVersion = 1;

juce::ParameterID pid (const char* name) { return juce::ParameterID (name, parameterVersion); }
} // namespace

QuorvelinAudioProcessor::QuorvelinAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    juce::Thread (juce::String (ProductInfo::productName) + "Worker")
{
    delayBuffer.clear();
    feedbackAmountRamp.setTarget (0.33f);
    driveRamp.setTarget (1.0f);
    feedbackTimeRamp.setNumSteps (11025); // 0.25 s at 44100 Hz
    feedbackTimeRamp.setTarget (0.5f);

    setCurrentPresetName ("Init");
    // hostBypassed is still false here, so this starts the base crossfade towards not bypassed and
    // raises no pendingReset.
    QuorvelinAudioProcessor::setBypassed (false);
    loadGlobalSettings();
    lookAndFeel = std::make_unique<korvex::KorvexLookAndFeel>();

    // This replaces the field's initial maximum, so with driveAmount at its initial 1.0 the ramp
    // target becomes 50.
    driveMaximum = 50.0f;
    driveRamp.setTargetIfChanged (driveMaximum.load() * driveAmount.load());

    handlePlaying = false;
    noiseTriggerOn = false;
    noiseEnvelopeOn = false;
    handleRandomOffset = 0.0;
    handleIndex = 0;
    driveSaturationMix = 0.1f;

    lowPassFilter.setMode (0);
    highPassFilter.setMode (2);
    echoFilter.setMode (2);

    // Seeded from the clock, so instances draw different handle offsets.
    random.setSeed (static_cast<std::uint64_t> (juce::Time::currentTimeMillis()));
    createParameters();
    loadInitPreset();

    // Last: may read the cached news at once, and starts the download unless notifications are switched off.
    notifications.checkForNotifications();
}

QuorvelinAudioProcessor::~QuorvelinAudioProcessor() = default;

void QuorvelinAudioProcessor::createParameters()
{
    using korvex::KorvexParameterBool;
    using korvex::KorvexParameterFloat;
    using korvex::UnitType;

    // One listener serves every parameter; it forwards the name and value, and parameterChanged
    // dispatches on the name text.
    const auto listener = [this] (const juce::String& name, float value) { parameterChanged (name, value); };
    const juce::StringArray offOn{"off", "on"};
    const std::pair<float, float> unitRange{0.0f, 1.0f};
    const std::pair<float, float> gainRange{0.0f, 4.0f};

    auto add = [this] (auto* parameter)
    {
        addParameter (parameter);
        return parameter;
    };

    // The numeric arguments 0 to 13 follow the order of the addParameter calls.
    modeParameter = add (new KorvexParameterBool (pid ("Mode"), 0, false, listener, {"Mode I", "Mode II"}));
    bandwidthParameter =
        add (new KorvexParameterFloat (pid ("Bandwidth"), 1, listener, UnitType::percent, false, 0.5f, unitRange));
    driveParameter = add (new KorvexParameterFloat (pid ("Drive"), 2, listener, UnitType::percent, false, 0.5f, unitRange));
    // Feedback Time uses its own text conversions instead of a unit type, so its 0..1 value shows
    // as 0 to 100 ms.
    feedbackTimeParameter = add (new KorvexParameterFloat (
        pid ("Feedback Time"), 3, 0.5f, juce::NormalisableRange<float> (0.0f, 1.0f),
        [] (float v, float, int) { return feedbackTimeToText (v); }, feedbackTimeFromText, listener, false));
    feedbackAmountParameter =
        add (new KorvexParameterFloat (pid ("Feedback Amount"), 4, listener, UnitType::percent, false, 0.5f, unitRange));
    noiseTriggerParameter = add (new KorvexParameterBool (pid ("Noise Trigger"), 5, false, listener, offOn));
    noiseLevelParameter =
        add (new KorvexParameterFloat (pid ("Noise Level"), 6, listener, UnitType::percent, false, 0.5f, unitRange));
    inputParameter = add (new KorvexParameterFloat (pid ("Input"), 7, listener, UnitType::gain, false, 0.5f, gainRange));
    outputParameter = add (new KorvexParameterFloat (pid ("Output"), 8, listener, UnitType::gain, false, 0.5f, gainRange));
    mixParameter = add (new KorvexParameterFloat (pid ("Mix"), 9, listener, UnitType::percent, false, 0.5f, unitRange));
    bypassParameter = add (new KorvexParameterBool (pid ("Bypass"), 10, false, listener, offOn));
    noiseSourceParameter =
        add (new KorvexParameterFloat (pid ("Noise Source"), 11, listener, UnitType::percent, false, 0.5f, unitRange));
    noiseEnvelopeParameter = add (new KorvexParameterBool (pid ("Noise Envelope"), 12, false, listener, offOn));
    limiterParameter = add (new KorvexParameterBool (pid ("Limiter"), 13, false, listener, offOn));
}

//==============================================================================
void QuorvelinAudioProcessor::parameterChanged (const juce::String& name, float value)
{
    if (name == "Drive")
    {
        // Squared plus 0.1: a value of 0.5 gives 0.35, and with the maximum of 50 the ramp target
        // is 17.5.
        const float amount = static_cast<float> (static_cast<double> (value * value) + 0.1);
        driveAmount = amount;
        driveRamp.setTargetIfChanged (amount * driveMaximum.load());
    }
    else if (name == "Feedback Time")
    {
        // Maps 0..1 onto 0.001..0.1 s: 0.5 gives 0.0505 s, about the "50ms" that
        // feedbackTimeToText shows.
        const auto seconds = static_cast<float> (static_cast<double> (value) * 0.099 + 0.001);
        feedbackTimeRamp.setTargetIfChanged (juce::jlimit (0.001f, 1.0f, seconds));
    }
    else if (name == "Feedback Amount")
    {
        // Squared, so 0.5 gives 0.25; the howl ramp then targets 0.8 of that, 0.2.
        const float amount = value * value;
        feedbackAmountRamp.setTargetIfChanged (amount);
        howlRamp.setTargetIfChanged (static_cast<float> (static_cast<double> (amount) * 0.8));

        // The howl tones join once the amount passes 0.65, cubically.
        float level = 0.0f;
        if (value > 0.65f)
        {
            // A value of 0.8 gives 0.375, which cubes to about 0.053; at 1.0 it gives 0.625, which
            // cubes to about 0.244.
            level = static_cast<float> ((static_cast<double> (value) - 0.5) * 1.25);
            level = juce::jlimit (0.0f, 1.0f, level * level * level);
        }

        // The three tones take fixed shares of the level (0.25, 0.1 and 0.02), so at 1.0 the first
        // tone targets about 0.061.
        howlTones[0].getLevelRamp().setTargetIfChanged (0.25f * level);
        howlTones[1].getLevelRamp().setTargetIfChanged (static_cast<float> (0.1 * static_cast<double> (level)));
        howlTones[2].getLevelRamp().setTargetIfChanged (static_cast<float> (0.02 * static_cast<double> (level)));
    }
    else if (name == "Noise Trigger")
    {
        const bool on = value > 0.5f;
        noiseTriggerOn = on;
        handlePlaying = on;

        // The index advances before the rewind, so the player that is rewound is the one the next
        // switch-on plays. The new offset lies in 0..0.01.
        if (!on)
        {
            // The next switch-on plays the following handle sound, from its start.
            advanceHandleIndex();
            handlePlayers[static_cast<size_t> (handleIndex.load())].rewind();
            handleRandomOffset = static_cast<double> (random.nextFloat() * 0.01f);
        }

        // Both ramps jump, so the trigger's change is heard at once rather than over a ramp.
        handleMixRamp.jumpToTarget();
        noiseLevelRamp.jumpToTarget();
    }
    else if (name == "Noise Level")
    {
        const float level = value * value;
        noiseLevelRamp.setTargetIfChanged (level);
        noisePlayer.getGainRamp().setTargetIfChanged (level);
    }
    else if (name == "Noise Source")
    {
        // One knob crossfades the two sources. 0.25 gives noise 0.25 with the handle at 1, 0.75
        // gives noise 1 with the handle at 0.25, and at 0.5 both are 1.
        if (value < 0.5f)
        {
            noiseMixRamp.setTargetIfChanged (value);
            handleMixRamp.setTargetIfChanged (1.0f);
        }
        else
        {
            noiseMixRamp.setTargetIfChanged (1.0f);
            handleMixRamp.setTargetIfChanged (1.0f - value);
        }
    }
    else if (name == "Noise Envelope")
    {
        noiseEnvelopeOn = value > 0.5f;
    }
    else if (name == "Bypass")
    {
        setBypassed (value >= 0.5f);
    }

    // Raised after every call, whichever name arrived.
    parametersChanged.store (true);
}

// On failure compare_exchange_weak reloads current, so the next index is worked out again from
// another thread's write; 12 wraps to 0.
void QuorvelinAudioProcessor::advanceHandleIndex() noexcept
{
    // Two threads may switch the trigger off at once; each switch advances exactly once.
    int current = handleIndex.load();
    int next;
    do
    {
        next = current >= numHandleSounds - 1 ? 0 : current + 1;
    } while (!handleIndex.compare_exchange_weak (current, next));
}

void QuorvelinAudioProcessor::setBypassed (bool shouldBypass)
{
    // The product's own request is stored before the combined state is published, so
    // followHostBypass on the audio thread can already read it.
    productBypassed.store (shouldBypass);
    KorvexProcessor::setBypassed (shouldBypass || hostBypassed.load());

    if (shouldBypass)
        pendingReset.store (true);
}

void QuorvelinAudioProcessor::followHostBypass (bool bypassedByHost) noexcept
{
    hostBypassed.store (bypassedByHost);

    // Checked every block, so that a "Bypass" change on another thread that
    // crossed a change of the host's control still ends in the state both ask for.
    const bool wanted = bypassedByHost || productBypassed.load();
    // The crossfade restarts only when the combined request differs from the published state, so a
    // steady bypass does not restart it each block.
    if (wanted != bypassActive.load())
    {
        KorvexProcessor::setBypassed (wanted);
        if (wanted)
            pendingReset.store (true);
    }
}

juce::String QuorvelinAudioProcessor::feedbackTimeToText (float value)
{
    // Above 1 shows 100ms and below 0.001 shows 0ms; values in between are truncated, so 0.505
    // gives 50ms.
    int ms = 0;
    if (value > 1.0f)
        ms = 100;
    else if (value >= 0.001f)
        ms = static_cast<int> (value * 100.0f);

    return juce::String (ms) + "ms";
}

float QuorvelinAudioProcessor::feedbackTimeFromText (const juce::String& text)
{
    // getFloatValue reads the leading number, so "50ms" gives 0.5; text without a number gives 0,
    // which is clamped up to 0.001.
    const float v = text.getFloatValue() / 100.0f;
    return juce::jlimit (0.001f, 1.0f, v);
}

//==============================================================================
juce::AudioProcessorEditor* QuorvelinAudioProcessor::createEditor() { return new QuorvelinAudioProcessorEditor (*this); }

//==============================================================================
const juce::String QuorvelinAudioProcessor::getName() const { return KorvexProcessor::getName(); }
bool QuorvelinAudioProcessor::acceptsMidi() const { return false; }
bool QuorvelinAudioProcessor::producesMidi() const { return false; }
bool QuorvelinAudioProcessor::silenceInProducesSilenceOut() const { return false; }
double QuorvelinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
// A single program at index 0; setCurrentProgram and changeProgramName ignore their arguments.
int QuorvelinAudioProcessor::getNumPrograms() { return 1; }
int QuorvelinAudioProcessor::getCurrentProgram() { return 0; }
void QuorvelinAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvelinAudioProcessor::getProgramName (int index) { return KorvexProcessor::getProgramName (index); }
void QuorvelinAudioProcessor::changeProgramName (int, const juce::String&) {}
bool QuorvelinAudioProcessor::hasEditor() const { return true; }

// The worker thread's run and the timer callback do nothing here.
void QuorvelinAudioProcessor::run() {}
void QuorvelinAudioProcessor::timerCallback (int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvelinAudioProcessor(); }
