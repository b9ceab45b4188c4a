#include "processor/QuorvelinAudioProcessor.h"

#include "processor/ProductInfo.h"

juce::String QuorvelinAudioProcessor::getStateTagName()
{
    return juce::String (ProductInfo::productName).removeCharacters (" ") + "_SETTINGS";
}

std::unique_ptr<juce::XmlElement> QuorvelinAudioProcessor::createStateXml()
{
    const juce::ScopedLock sl (getCallbackLock());
    auto element = std::make_unique<juce::XmlElement> (getStateTagName());

    for (auto* parameter : getParameters())
        if (parameter != nullptr)
            element->setAttribute (parameter->getName (50).removeCharacters (" "), static_cast<double> (parameter->getValue()));

    element->setAttribute ("Mono", monoSum.load() ? 1 : 0);
    element->setAttribute ("Version", ProductInfo::version);
    return element;
}

void QuorvelinAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto element = createStateXml();
    element->setAttribute ("Preset", getCurrentPresetName());
    element->setAttribute ("Parameter", ++stateCounter);
    element->setAttribute ("ParameterLock", getLockedParameterNames().joinIntoString ("|"));
    copyXmlToBinary (*element, destination);
}

void QuorvelinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto element = getXmlFromBinary (data, sizeInBytes);
    if (element == nullptr)
        return;

    setCurrentPresetName (element->getStringAttribute ("Preset"));
    stateCounter = element->getIntAttribute ("Parameter");

    juce::StringArray locked;
    locked.addTokens (element->getStringAttribute ("ParameterLock"), "|", "");
    setLockedParameterNames (locked);

    loadStateXml (element.get(), false);
}

void QuorvelinAudioProcessor::loadStateXml (const juce::XmlElement* element, bool respectLocks)
{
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

            const auto name = parameter->getName (50);
            const auto key = name.removeCharacters (" ");

            if (respectLocks && (key == "Bypass" || locked.contains (name)))
                continue;

            juce::String attribute = key;
            if (key.equalsIgnoreCase ("Input") && element->hasAttribute ("InputVolume"))
                attribute = "InputVolume";
            else if (key.equalsIgnoreCase ("Output") && element->hasAttribute ("OutputVolume"))
                attribute = "OutputVolume";

            const auto value = element->getDoubleAttribute (attribute, parameter->getDefaultValue());
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (static_cast<float> (value));
            parameter->endChangeGesture();
        }
    }

    suspendProcessing (false);
}

juce::String QuorvelinAudioProcessor::savePreset (const juce::File&)
{
    return "Saving the preset failed.";
}

void QuorvelinAudioProcessor::loadPreset (const juce::String& path)
{
    setCurrentPresetName (path);
}

void QuorvelinAudioProcessor::loadInitPreset()
{
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void QuorvelinAudioProcessor::copySettingsToClipboard()
{
}

void QuorvelinAudioProcessor::pasteSettingsFromClipboard()
{
}
