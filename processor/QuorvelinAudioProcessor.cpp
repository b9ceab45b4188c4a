#include "processor/QuorvelinAudioProcessor.h"

#include "processor/ProductInfo.h"

namespace
{
constexpr int parameterVersion = 1;

juce::ParameterID pid (const char* name)
{
    return juce::ParameterID (name, parameterVersion);
}
} // namespace

QuorvelinAudioProcessor::QuorvelinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread (juce::String (ProductInfo::productName) + "Worker")
{
    setCurrentPresetName ("Init");
    QuorvelinAudioProcessor::setBypassed (false);
    random.setSeed (static_cast<std::uint64_t> (juce::Time::currentTimeMillis()));
    createParameters();
    loadInitPreset();
}

QuorvelinAudioProcessor::~QuorvelinAudioProcessor() = default;

void QuorvelinAudioProcessor::createParameters()
{
    using korvex::KorvexParameterBool;
    using korvex::KorvexParameterFloat;
    using korvex::UnitType;

    const auto listener = [this] (const juce::String& name, float value) { parameterChanged (name, value); };
    const juce::StringArray offOn { "off", "on" };
    const std::pair<float, float> unitRange { 0.0f, 1.0f };
    const std::pair<float, float> gainRange { 0.0f, 4.0f };

    auto add = [this] (auto* parameter)
    {
        addParameter (parameter);
        return parameter;
    };

    modeParameter = add (new KorvexParameterBool (pid ("Mode"), 0, false, listener, { "Mode I", "Mode II" }));
    bandwidthParameter = add (new KorvexParameterFloat (pid ("Bandwidth"), 1, listener, UnitType::percent, false, 0.5f, unitRange));
    driveParameter = add (new KorvexParameterFloat (pid ("Drive"), 2, listener, UnitType::percent, false, 0.5f, unitRange));
    feedbackTimeParameter = add (new KorvexParameterFloat (pid ("Feedback Time"), 3, 0.5f,
                                                           juce::NormalisableRange<float> (0.0f, 1.0f),
                                                           [] (float v, float, int) { return feedbackTimeToText (v); },
                                                           feedbackTimeFromText, listener, false));
    feedbackAmountParameter = add (new KorvexParameterFloat (pid ("Feedback Amount"), 4, listener, UnitType::percent, false, 0.5f, unitRange));
    noiseTriggerParameter = add (new KorvexParameterBool (pid ("Noise Trigger"), 5, false, listener, offOn));
    noiseLevelParameter = add (new KorvexParameterFloat (pid ("Noise Level"), 6, listener, UnitType::percent, false, 0.5f, unitRange));
    inputParameter = add (new KorvexParameterFloat (pid ("Input"), 7, listener, UnitType::gain, false, 0.5f, gainRange));
    outputParameter = add (new KorvexParameterFloat (pid ("Output"), 8, listener, UnitType::gain, false, 0.5f, gainRange));
    mixParameter = add (new KorvexParameterFloat (pid ("Mix"), 9, listener, UnitType::percent, false, 0.5f, unitRange));
    bypassParameter = add (new KorvexParameterBool (pid ("Bypass"), 10, false, listener, offOn));
    noiseSourceParameter = add (new KorvexParameterFloat (pid ("Noise Source"), 11, listener, UnitType::percent, false, 0.5f, unitRange));
    noiseEnvelopeParameter = add (new KorvexParameterBool (pid ("Noise Envelope"), 12, false, listener, offOn));
    limiterParameter = add (new KorvexParameterBool (pid ("Limiter"), 13, false, listener, offOn));
}

//==============================================================================
void QuorvelinAudioProcessor::parameterChanged (const juce::String& name, float value)
{
    if (name == "Bypass")
        setBypassed (value >= 0.5f);

    parametersChanged.store (true);
}

void QuorvelinAudioProcessor::setBypassed (bool shouldBypass)
{
    KorvexProcessor::setBypassed (shouldBypass);

    if (shouldBypass)
        pendingReset.store (true);
}

juce::String QuorvelinAudioProcessor::feedbackTimeToText (float value)
{
    int ms = 0;
    if (value > 1.0f)
        ms = 100;
    else if (value >= 0.001f)
        ms = static_cast<int> (value * 100.0f);

    return juce::String (ms) + "ms";
}

float QuorvelinAudioProcessor::feedbackTimeFromText (const juce::String& text)
{
    const float v = text.getFloatValue() / 100.0f;
    return juce::jlimit (0.001f, 1.0f, v);
}

//==============================================================================
void QuorvelinAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    currentBlockSize = maximumBlockSize >= 1 ? maximumBlockSize : 256;

    stereoBuffer.setSize (2, currentBlockSize, false, false, true);

    for (auto* parameter : getParameters())
    {
        if (auto* f = dynamic_cast<korvex::KorvexParameterFloat*> (parameter))
            f->resetRamps (currentSampleRate);
        else if (auto* b = dynamic_cast<korvex::KorvexParameterBool*> (parameter))
            b->resetRamps (currentSampleRate);
    }

    for (auto* ramp : { &wetFadeIn, &dryFadeIn })
    {
        ramp->setFalling (false);
        ramp->setValue (1.0f);
        ramp->setLength (0.02f, currentSampleRate);
    }

    for (auto* ramp : { &wetFadeOut, &dryFadeOut })
    {
        ramp->setFalling (true);
        ramp->setValue (ramp->getFloor());
        ramp->setLength (0.02f, currentSampleRate);
    }

    parametersChanged.store (false);
}

void QuorvelinAudioProcessor::releaseResources()
{
}

void QuorvelinAudioProcessor::reset()
{
}

void QuorvelinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int channel = juce::jmin (numIn, 2); channel < numOut; ++channel)
        buffer.clear (channel, 0, numSamples);

    parametersChanged.exchange (false);

    if (numIn == 1 && numOut == 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}

juce::AudioProcessorEditor* QuorvelinAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
const juce::String QuorvelinAudioProcessor::getName() const { return KorvexProcessor::getName(); }
bool QuorvelinAudioProcessor::acceptsMidi() const { return false; }
bool QuorvelinAudioProcessor::producesMidi() const { return false; }
bool QuorvelinAudioProcessor::silenceInProducesSilenceOut() const { return false; }
double QuorvelinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
int QuorvelinAudioProcessor::getNumPrograms() { return 1; }
int QuorvelinAudioProcessor::getCurrentProgram() { return 0; }
void QuorvelinAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvelinAudioProcessor::getProgramName (int index) { return KorvexProcessor::getProgramName (index); }
void QuorvelinAudioProcessor::changeProgramName (int, const juce::String&) {}
bool QuorvelinAudioProcessor::hasEditor() const { return true; }

void QuorvelinAudioProcessor::run() {}
void QuorvelinAudioProcessor::timerCallback (int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelinAudioProcessor();
}
