#pragma once

#include "editor/QuorvelinPluginWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class QuorvelinAudioProcessor;

/**
    The editor the host shows. It holds one QuorvelinPluginWindow at the design
    size of 880 x 399 and shows it scaled, so that the host can resize the
    editor at a fixed aspect ratio between half and twice that size. The scale
    is kept in the processor and written to the product settings file 1.5 s
    after the size starts changing; a double click on the corner resizer
    returns to the design size.
*/
class QuorvelinAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int designWidth = 880, designHeight = 399;
    static constexpr int minimumWidth = 440, minimumHeight = 199;
    static constexpr int maximumWidth = 1760, maximumHeight = 798;
    static constexpr double minimumScale = 0.5, maximumScale = 2.0;
    static constexpr int saveDelayMs = 1500;
    static constexpr int resetDelayMs = 100;

    explicit QuorvelinAudioProcessorEditor (QuorvelinAudioProcessor& processorToUse);
    ~QuorvelinAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    QuorvelinPluginWindow* getWindow() const noexcept { return window.get(); }
    juce::ResizableCornerComponent* getCornerResizer() const noexcept { return resizableCorner.get(); }

private:
    std::unique_ptr<QuorvelinPluginWindow> window;
    QuorvelinAudioProcessor& processor;

    // The scale the settings file got at the last write (or held when the editor opened).
    double savedScale = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelinAudioProcessorEditor)
};
