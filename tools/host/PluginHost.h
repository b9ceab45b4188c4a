#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/**
    A minimal offline VST3 host built on the framework's own VST3 hosting:
    loads a bundle, negotiates a bus layout, renders buffers block by block,
    sets parameters and moves state in and out. Used by the host program and
    by the end-to-end tests.
*/
namespace hostkit
{
class EditorWindow;

struct ParameterInfo
{
    int index = 0;
    juce::String id;
    juce::String name;
    float defaultValue = 0.0f;
    float value = 0.0f;
    juce::String text;
    int numSteps = 0;
    bool automatable = false;
    bool boolean = false;
};

class PluginHost
{
public:
    /** Scans a .vst3 bundle; the descriptions of every class it offers. */
    static juce::OwnedArray<juce::PluginDescription> scan (const juce::File& bundle, juce::String& error);

    /** Loads the first (or the named) plug-in of the bundle; null with an error text when it fails. */
    static std::unique_ptr<PluginHost> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    /** Closes the editor first (an editor never outlives its plug-in), then releases the plug-in. */
    ~PluginHost();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** Asks the plug-in for a main bus layout of `inputs` in and `outputs` out; false when refused. */
    bool setLayout (int inputs, int outputs);

    void prepare (double sampleRate, int blockSize);
    void release();

    using BlockCallback = std::function<void (int blockIndex, int startSample)>;

    /**
        Renders `input` in blocks of `blockSize` (the last one shorter) and
        returns the output with the plug-in's main output channel count.
        `beforeBlock` runs before each block (for automation).
    */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize, const BlockCallback& beforeBlock = {});

    /** Renders with a sequence of block sizes used round-robin. */
    juce::AudioBuffer<float> renderWithBlockSizes (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes,
                                                   const BlockCallback& beforeBlock = {});

    std::vector<ParameterInfo> getParameters() const;

    /** Sets a parameter by index with a normalised value, as a host's automation would. */
    bool setParameter (int index, float normalisedValue);

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    /**
        Opens the plug-in's editor in a top-level window of its own (see
        EditorWindow) at `topLeft` on the screen, closing one already open;
        null with an error text when it cannot. The host owns the window;
        message thread only.
    */
    EditorWindow* openEditor (juce::String& error, juce::Point<int> topLeft = {});

    /** The open editor's window, or null. */
    EditorWindow* getEditorWindow() noexcept { return editorWindow.get(); }

    /** Closes the editor's window, if one is open. */
    void closeEditor();

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    PluginHost (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> editorWindow; // after the instance: it goes first
    juce::PluginDescription description;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;
};

/** Prints the identity and the parameter list of a hosted plug-in. */
juce::String describe (PluginHost& host);
} // namespace hostkit
