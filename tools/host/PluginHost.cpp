/*
 * Wraps one VST3 plug-in instance for offline use. scan and load find a bundle's classes and
 * instantiate the first one; the PluginHost then owns that instance and at most one editor window.
 * Rendering prepares the plug-in lazily with the stored rate and block size. prepare, release and
 * setLayout keep the prepared flag in step with the plug-in's prepareToPlay and releaseResources
 * calls. Parameters and state pass straight to the instance, and describe builds a text report
 * from the description and the parameter list.
 */
#include "host/PluginHost.h"

#include "host/EditorWindow.h"
#include "host/OwnXServer.h"

namespace hostkit
{
juce::OwnedArray<juce::PluginDescription> PluginHost::scan (const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> results;
    juce::VST3PluginFormat format;

    // A missing bundle returns before the module is noted as touched, so useOwnXServer can still
    // succeed afterwards.
    if (!bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return results;
    }

    // Scanning loads the module, whose framework connects to the X server at once.
    noteModuleTouched();
    format.findAllTypesForFile (results, bundle.getFullPathName());

    // The empty array is still returned with the error text, so callers test isEmpty rather than
    // the error.
    if (results.isEmpty())
        error = "the bundle offers no VST3 plug-in: " + bundle.getFullPathName();

    return results;
}

std::unique_ptr<PluginHost> PluginHost::load (const juce::File& bundle, double rate, int block, juce::String& error)
{
    // Scan's error text passes through unchanged when the bundle offers nothing, and only the
    // first description is ever instantiated.
    auto descriptions = scan (bundle, error);
    if (descriptions.isEmpty())
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*descriptions[0], rate, block, error);

    if (instance == nullptr)
    {
        // The format may fail without filling the error, so a generic text is supplied then.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";
        return nullptr;
    }

    std::unique_ptr<PluginHost> host (new PluginHost (std::move (instance), *descriptions[0]));
    // The rate and block size are only stored here. The plug-in is prepared by an explicit prepare
    // or on its first render.
    host->sampleRate = rate;
    host->blockSize = block;
    return host;
}

PluginHost::PluginHost (std::unique_ptr<juce::AudioPluginInstance> newInstance, const juce::PluginDescription& newDescription) :
    instance (std::move (newInstance)), description (newDescription)
{
}

PluginHost::~PluginHost()
{
    closeEditor();
    release();
}

EditorWindow* PluginHost::openEditor (juce::String& error, juce::Point<int> topLeft)
{
    // Closing first keeps at most one editor per host. The returned pointer stays owned by
    // editorWindow and dangles after closeEditor or the host's destruction.
    closeEditor();
    editorWindow = EditorWindow::open (*instance, error, topLeft);
    return editorWindow.get();
}

void PluginHost::closeEditor() { editorWindow.reset(); }

bool PluginHost::setLayout (int inputs, int outputs)
{
    auto layout = instance->getBusesLayout();

    // Only the main bus (index 0) on each side is changed. A plug-in lacking an input or output
    // bus is refused before anything is released.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (inputs);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (outputs);

    // The layout is changed on a released plug-in. One that was prepared is prepared again with
    // the stored rate and block size, whether or not the layout was accepted.
    const bool wasPrepared = prepared;
    release();
    const bool accepted = instance->setBusesLayout (layout);

    if (wasPrepared)
        prepare (sampleRate, blockSize);

    return accepted;
}

void PluginHost::prepare (double rate, int block)
{
    // Releasing first gives an already prepared plug-in its releaseResources call before the new
    // prepareToPlay.
    release();
    sampleRate = rate;
    blockSize = block;
    instance->setRateAndBufferSizeDetails (rate, block);
    instance->prepareToPlay (rate, block);
    prepared = true;
}

void PluginHost::release()
{
    // A second call does nothing more, since releaseResources runs only while prepared.
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

juce::AudioBuffer<float> PluginHost::render (const juce::AudioBuffer<float>& input, int block, const BlockCallback& beforeBlock)
{
    return renderWithBlockSizes (input, {block}, beforeBlock);
}

juce::AudioBuffer<float> PluginHost::renderWithBlockSizes (const juce::AudioBuffer<float>& input,
                                                           const std::vector<int>& blockSizes, const BlockCallback& beforeBlock)
{
    if (!prepared)
        prepare (sampleRate, blockSize);

    const int numIn = instance->getTotalNumInputChannels();
    const int numOut = instance->getTotalNumOutputChannels();
    const int numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (numOut, numSamples);
    output.clear();

    // The work buffer is allocated once for the largest block. Starting at 1 covers a list holding
    // only zero or negative sizes.
    int largest = 1;
    for (int size : blockSizes)
        largest = juce::jmax (largest, size);

    juce::AudioBuffer<float> work (juce::jmax (numIn, numOut), largest);
    juce::MidiBuffer midi;

    int start = 0;
    int blockIndex = 0;

    while (start < numSamples)
    {
        // Sizes cycle round-robin, are raised to at least 1, and the last block is cut to what
        // remains. For example, sizes {64, 100} over 300 samples give blocks of 64, 100, 64 and
        // 72.
        const int wanted = juce::jmax (1, blockSizes[static_cast<size_t> (blockIndex) % blockSizes.size()]);
        const int count = juce::jmin (wanted, numSamples - start);

        // beforeBlock runs before this block's samples are copied and processed, so parameter
        // changes it makes apply to this block.
        if (beforeBlock)
            beforeBlock (blockIndex, start);

        // Shrinking with avoidReallocating keeps the largest-block allocation. Clearing leaves
        // every channel the input does not fill silent.
        work.setSize (work.getNumChannels(), count, false, false, true);
        work.clear();

        // Plug-in inputs beyond the input buffer's channel count reuse its last channel. A mono
        // file into a stereo plug-in feeds channel 0 to both.
        for (int c = 0; c < numIn; ++c)
            work.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), start, count);

        // The host never adds MIDI events to this buffer.
        instance->processBlock (work, midi);

        for (int c = 0; c < numOut; ++c)
            output.copyFrom (c, start, work, c, 0, count);

        start += count;
        ++blockIndex;
    }

    return output;
}

std::vector<ParameterInfo> PluginHost::getParameters() const
{
    std::vector<ParameterInfo> result;
    const auto& parameters = instance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        ParameterInfo info;
        info.index = i;

        // Only hosted parameters carry a string ID; others keep an empty id.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            info.id = hosted->getParameterID();

        info.name = p->getName (128);
        info.defaultValue = p->getDefaultValue();
        info.value = p->getValue();
        info.text = p->getCurrentValueAsText();
        info.numSteps = p->getNumSteps();
        info.automatable = p->isAutomatable();
        info.boolean = p->isBoolean();
        result.push_back (info);
    }

    return result;
}

bool PluginHost::setParameter (int index, float normalisedValue)
{
    const auto& parameters = instance->getParameters();

    // An out-of-range index is refused without touching any parameter. The value itself is passed
    // on as given.
    if (!juce::isPositiveAndBelow (index, parameters.size()))
        return false;

    auto* p = parameters[index];
    // The begin and end gesture pair around the change mirrors how a host records an automation
    // edit.
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalisedValue);
    p->endChangeGesture();
    return true;
}

juce::MemoryBlock PluginHost::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginHost::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::String describe (PluginHost& host)
{
    const auto& d = host.getDescription();
    juce::String text;
    // The unique id is written in hex. Each parameter line holds index, id, name, value to four
    // decimals and value text, separated by tabs.
    text << "name: " << d.name << "\n"
         << "vendor: " << d.manufacturerName << "\n"
         << "version: " << d.version << "\n"
         << "category: " << d.category << "\n"
         << "format: " << d.pluginFormatName << "\n"
         << "uid: " << juce::String::toHexString (d.uniqueId) << "\n"
         << "inputs: " << d.numInputChannels << "\n"
         << "outputs: " << d.numOutputChannels << "\n"
         << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
         << "file: " << d.fileOrIdentifier << "\n"
         << "parameters:\n";

    for (const auto& p : host.getParameters())
        text << "  " << p.index << "\t" << p.id << "\t" << p.name << "\t" << juce::String (p.value, 4) << "\t" << p.text << "\n";

    return text;
}
} // namespace hostkit
