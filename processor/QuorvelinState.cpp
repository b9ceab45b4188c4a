/*
 * Saves and restores the processor's settings as one XML element that holds each parameter's
 * normalised value under a space-free name, plus a Mono flag and the version. createStateXml
 * builds that element under the callback lock. Host state adds the preset name, a save counter and
 * the locked parameter names before binary encoding, while preset files and clipboard text carry
 * the element alone. Every reader parses through SettingsReader and applies the result with
 * loadStateXml, and only preset loads skip Bypass and locked parameters. loadInitPreset loads the
 * Init file and then makes its values the new defaults.
 */
#include "processor/KorvexParameterChoice.h"
#include "processor/PresetSignature.h"
#include "processor/ProductInfo.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "processor/SettingsReader.h"

namespace
{
constexpr const char* presetSaveFailedMessage = "Saving the preset failed.";
constexpr const char* initPresetFileName = "Init.zbp";

/** A parameter's attribute name: its name cut to 50 characters, without spaces. */
juce::String attributeName (const juce::AudioProcessorParameter& parameter)
{
    // For example, "Input Gain" becomes "InputGain"; loadStateXml looks values up with the same
    // key.
    return parameter.getName (50).removeCharacters (" ");
}

/** The attribute a parameter is read from: a legacy one wins when present. */
juce::String sourceAttribute (const juce::XmlElement& element, const juce::String& key)
{
    // The key is compared without case, and a legacy "InputVolume" is read even when an "Input"
    // attribute is also present.
    if (key.equalsIgnoreCase ("Input") && element.hasAttribute ("InputVolume"))
        return "InputVolume";

    if (key.equalsIgnoreCase ("Output") && element.hasAttribute ("OutputVolume"))
        return "OutputVolume";

    return key;
}

/** Makes a parameter's current value its default (the Init preset defines the defaults). */
void adoptCurrentValueAsDefault (juce::AudioProcessorParameter& parameter)
{
    // A non-finite value reads as 0, and the rest is clamped to 0..1 before it is mapped to the
    // parameter's range.
    const auto position =
        static_cast<float> (SettingsReader::sanitiseNormalised (static_cast<double> (parameter.getValue()), 0.0));

    // Maps the normalised position into the parameter's own range and snaps it to a legal value,
    // so a choice default lands on a real step.
    auto realValueAt = [position] (const juce::NormalisableRange<float>& range)
    { return range.snapToLegalValue (range.convertFrom0to1 (position)); };

    if (auto* f = dynamic_cast<korvex::KorvexParameterFloat*> (&parameter))
        f->setDefaultRealValue (realValueAt (f->getNormalisableRange()));
    else if (auto* c = dynamic_cast<korvex::KorvexParameterChoice*> (&parameter))
        c->defaultValue.store (realValueAt (c->getNormalisableRange()));
    else if (auto* b = dynamic_cast<korvex::KorvexParameterBool*> (&parameter))
        b->setDefaultRealValue (position);
}
} // namespace

juce::String QuorvelinAudioProcessor::getStateTagName()
{
    // loadStateXml ignores any element whose tag differs from this name.
    return juce::String (ProductInfo::productName).removeCharacters (" ") + "_SETTINGS";
}

std::unique_ptr<juce::XmlElement> QuorvelinAudioProcessor::createStateXml()
{
    // The lock keeps the audio callback from running while values are read.
    const juce::ScopedLock sl (getCallbackLock());
    auto element = std::make_unique<juce::XmlElement> (getStateTagName());

    for (auto* parameter : getParameters())
        if (parameter != nullptr)
            element->setAttribute (attributeName (*parameter),
                                   SettingsReader::sanitiseNormalised (static_cast<double> (parameter->getValue()),
                                                                       static_cast<double> (parameter->getDefaultValue())));

    element->setAttribute ("Mono", monoSum.load() ? 1 : 0);
    element->setAttribute ("Version", ProductInfo::version);
    return element;
}

void QuorvelinAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto element = createStateXml();
    element->setAttribute ("Preset", getCurrentPresetName());
    // Rises with each host save; setStateInformation reads it back saturated at the limits of int.
    element->setAttribute ("Parameter", ++stateCounter);
    // setStateInformation splits this on the same '|' character.
    element->setAttribute ("ParameterLock", getLockedParameterNames().joinIntoString ("|"));
    copyXmlToBinary (*element, destination);
}

void QuorvelinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto element = SettingsReader::parseBinary (data, sizeInBytes);
    // Damaged or refused data changes nothing: the preset name, the counter and the locks stay as
    // they were.
    if (element == nullptr)
        return;

    setCurrentPresetName (element->getStringAttribute ("Preset"));
    stateCounter = SettingsReader::readSaturatedInt (*element, "Parameter");

    juce::StringArray locked;
    locked.addTokens (element->getStringAttribute ("ParameterLock"), "|", "");
    setLockedParameterNames (locked);

    // Host state restores every parameter, including Bypass and locked ones.
    loadStateXml (element.get(), false);
}

void QuorvelinAudioProcessor::loadStateXml (const juce::XmlElement* element, bool respectLocks)
{
    // Processing is resumed at the end on every path, even when the element is null or has another
    // tag.
    suspendProcessing (true);

    if (element != nullptr && element->hasTagName (getStateTagName()))
    {
        const juce::ScopedLock sl (getCallbackLock());
        monoSum = element->getBoolAttribute ("Mono", false);
        const auto locked = getLockedParameterNames();

        for (auto* parameter : getParameters())
        {
            if (parameter == nullptr)
                continue;

            const auto key = attributeName (*parameter);

            // Bypass is matched by its attribute key, but locks are matched by the parameter's
            // name with its spaces.
            if (respectLocks && (key == "Bypass" || locked.contains (parameter->getName (50))))
                continue;

            // A missing attribute, or one that holds no finite number, gives the default.
            const auto stored = SettingsReader::readNormalisedValue (*element, sourceAttribute (*element, key));
            const auto value =
                stored.value_or (SettingsReader::sanitiseNormalised (static_cast<double> (parameter->getDefaultValue()), 0.0));

            // The begin and end calls make each change one gesture for the host.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (static_cast<float> (value));
            parameter->endChangeGesture();
        }
    }

    suspendProcessing (false);
}

juce::String QuorvelinAudioProcessor::savePreset (const juce::File& file)
{
    const auto element = createStateXml();
    // Preset files hold only createStateXml's attributes, without a preset name, counter or locks.
    file.create();

    // The write's own result counts too: when it fails, an older file at the
    // same path would still pass the check and the save would look successful.
    const bool written = element->writeTo (file, juce::XmlElement::TextFormat());

    // An empty string means success; a failed write or a failed check both return the message.
    if (written && PresetSignature::filePasses (file, PresetSignature::saveCheckText))
        return {};

    return presetSaveFailedMessage;
}

void QuorvelinAudioProcessor::loadPreset (const juce::String& path)
{
    // The name is recorded even when the path loads nothing.
    setCurrentPresetName (path);

    // Only a full path names a file; anything else (an empty name, a bare name) loads nothing.
    if (!juce::File::isAbsolutePath (path))
        return;

    // Presets respect locks, so Bypass and locked parameters keep their current values.
    if (const auto element = SettingsReader::readPresetFile (juce::File (path)))
        loadStateXml (element.get(), true);
}

void QuorvelinAudioProcessor::loadInitPreset()
{
    const auto file = globalSettings.getPresetsFolder().getChildFile (initPresetFileName);

    if (file.existsAsFile())
    {
        // Locked parameters keep their values through this load, and those values become their
        // defaults too.
        loadPreset (file.getFullPathName());

        for (auto* parameter : getParameters())
            if (parameter != nullptr)
                adoptCurrentValueAsDefault (*parameter);

        return;
    }

    // With no Init file, every parameter goes back to its existing default without gestures, and
    // locks are ignored.
    for (auto* parameter : getParameters())
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void QuorvelinAudioProcessor::copySettingsToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createStateXml()->toString (juce::XmlElement::TextFormat()));
}

void QuorvelinAudioProcessor::pasteSettingsFromClipboard()
{
    const auto element = SettingsReader::parseText (juce::SystemClipboard::getTextFromClipboard());
    // Unparseable clipboard text changes nothing, and a pasted state overrides locked parameters.
    loadStateXml (element.get(), false);
}
