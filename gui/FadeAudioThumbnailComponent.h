#pragma once

#include "dsp/FadeParameters.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace korvex
{
/**
    The wide inner view of a fade thumbnail: the waveform of a copy of an
    audio buffer, with the fade-in and fade-out curves drawn over it by the
    same path builders that describe the fades applied to the audio.
*/
class InternalFadeAudioThumbnailComponent : public juce::Component, public juce::AsyncUpdater
{
public:
    /** samplesPerThumbSample below 1 is taken as 1. */
    explicit InternalFadeAudioThumbnailComponent (int samplesPerThumbSample);
    ~InternalFadeAudioThumbnailComponent() override;

    /** Takes a copy of the buffer scaled by gain; fewer than 2 samples clear the view. */
    void setBuffer (const juce::AudioBuffer<float>& buffer, bool triggerRepaint, double sampleRate, float gain);

    void paint (juce::Graphics& g) override;
    void handleAsyncUpdate() override;

    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }

    FadeParameters fades;
    bool showFades = true;
    juce::Colour fadeColour = juce::Colour (0xffbe5a22).darker (0.2f);

    static constexpr juce::uint32 waveformColour = 0xff828486;

private:
    juce::AudioThumbnailCache thumbnailCache{5};
    juce::AudioFormatManager formatManager; // the thumbnail only needs one to exist
    juce::AudioThumbnail thumbnail;
    juce::AudioBuffer<float> bufferCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalFadeAudioThumbnailComponent)
};

/**
    A zoomable waveform view of an audio buffer with its fade curves and a
    playhead line, for editing the fades of an impulse response or a sample.

    Ctrl- or alt-wheel zooms between 1 and 2000 times the component's width,
    keeping the sample under the mouse where it is; the plain wheel scrolls.
    The owner writes `playheadPosition` (in samples) and runs the timer to move
    the playhead.
*/
class FadeAudioThumbnailComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr float minimumZoom = 1.0f;
    static constexpr float maximumZoom = 2000.0f;

    explicit FadeAudioThumbnailComponent (int samplesPerThumbSample);
    ~FadeAudioThumbnailComponent() override;

    void setBuffer (const juce::AudioBuffer<float>& buffer, bool triggerRepaint, double newSampleRate, float gain);

    /** Shows 500 silent samples: a flat line. */
    void clear();

    void setFade (float fadeIn, float curveIn, float fadeOut, float curveOut, float rangeDb);

    float getZoom() const noexcept { return zoom.load(); }
    float getScrollPosition() const noexcept { return scrollPosition.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    double getLength() const noexcept { return length; }

    InternalFadeAudioThumbnailComponent& getInner() noexcept { return *inner; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    juce::DrawableRectangle& getPlayhead() noexcept { return playhead; }

    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

    /** Where the playhead stands, in samples; written by the owner. Nothing is drawn at 0 or less. */
    double playheadPosition = 1e-10;

private:
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<InternalFadeAudioThumbnailComponent> inner;
    std::atomic<float> zoom{1.0f};
    std::atomic<float> scrollPosition{0.0f};
    juce::DrawableRectangle playhead;
    double sampleRate = 44100.0;
    double length = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeAudioThumbnailComponent)
};
} // namespace korvex
