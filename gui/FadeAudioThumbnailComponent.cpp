/*
 * Draws a buffer's waveform with its fade curves in a zoomable, horizontally scrolling view. The
 * outer component owns a Viewport showing the inner component, whose width is zoom times the outer
 * width. zoom and scrollPosition, a fraction of that width, are set by the wheel handler and
 * applied in resized. The inner component keeps a gain-scaled copy of the buffer in a
 * juce::AudioThumbnail and repaints asynchronously when asked. timerCallback places the playhead
 * from the owner's playheadPosition.
 */
#include "gui/FadeAudioThumbnailComponent.h"

#include <cmath>

namespace korvex
{
InternalFadeAudioThumbnailComponent::InternalFadeAudioThumbnailComponent (int samplesPerThumbSample) :
    // The thumbnail divides by this count: zero or less would stop the process.
    thumbnail (juce::jmax (1, samplesPerThumbSample), formatManager, thumbnailCache)
{
}

// Drops any queued repaint so handleAsyncUpdate cannot run on a destroyed component.
InternalFadeAudioThumbnailComponent::~InternalFadeAudioThumbnailComponent() { cancelPendingUpdate(); }

void InternalFadeAudioThumbnailComponent::setBuffer (const juce::AudioBuffer<float>& buffer, bool triggerRepaint,
                                                     double sampleRate, float gain)
{
    bufferCopy.makeCopyOf (buffer);
    bufferCopy.applyGain (gain);

    const int numSamples = bufferCopy.getNumSamples();

    // A buffer of 0 or 1 samples leaves the thumbnail empty, so paint draws only the fade curves.
    if (numSamples < 2)
    {
        thumbnail.clear();
        return;
    }

    // Resets the thumbnail to the copy's channel count and length, then adds the copy as one block
    // from sample 0, replacing any earlier waveform.
    thumbnail.reset (bufferCopy.getNumChannels(), sampleRate, numSamples);
    thumbnail.addBlock (0, bufferCopy, 0, numSamples);

    if (triggerRepaint)
        triggerAsyncUpdate();
}

void InternalFadeAudioThumbnailComponent::paint (juce::Graphics& g)
{
    const double totalLength = thumbnail.getTotalLength();

    // An empty thumbnail reports length 0 and is not drawn.
    if (totalLength > 0.0)
    {
        g.setColour (juce::Colour (waveformColour));
        thumbnail.drawChannels (g, getLocalBounds().reduced (1), 0.0, totalLength, 1.0f);
    }

    if (!showFades)
        return;

    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour (fadeColour);
    // The curves use the height less 2, the same bottom the playhead uses.
    g.strokePath (
        FadeParameters::makeFadeInPath (getWidth(), getHeight() - 2, fades.getFadeIn(), fades.getCurveIn(), fades.getRangeDb()),
        stroke);
    g.strokePath (FadeParameters::makeFadeOutPath (getWidth(), getHeight() - 2, fades.getFadeOut(), fades.getCurveOut(),
                                                   fades.getRangeDb()),
                  stroke);
}

void InternalFadeAudioThumbnailComponent::handleAsyncUpdate() { repaint(); }

//==============================================================================
FadeAudioThumbnailComponent::FadeAudioThumbnailComponent (int samplesPerThumbSample) :
    viewport (std::make_unique<juce::Viewport>()),
    inner (std::make_unique<InternalFadeAudioThumbnailComponent> (samplesPerThumbSample))
{
    // false: the viewport does not own inner; this component's unique_ptr does.
    viewport->setViewedComponent (inner.get(), false);
    viewport->setScrollBarsShown (false, true);
    viewport->setScrollBarThickness (8);
    viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffabb9c4).withAlpha (0.35f));
    addAndMakeVisible (*viewport);

    zoom = 1.0f;
    scrollPosition = 0.0f;

    playhead.setFill (juce::Colours::white.withAlpha (0.65f));
    addChildComponent (playhead);
}

// Members would be destroyed in this order anyway (inner, then viewport); the resets make the
// order explicit.
FadeAudioThumbnailComponent::~FadeAudioThumbnailComponent()
{
    inner.reset();
    viewport.reset();
}

void FadeAudioThumbnailComponent::setBuffer (const juce::AudioBuffer<float>& buffer, bool triggerRepaint, double newSampleRate,
                                             float gain)
{
    inner->setBuffer (buffer, triggerRepaint, newSampleRate, gain);
    sampleRate = newSampleRate;
    // length counts the samples given, even when the inner view cleared itself for a one-sample
    // buffer.
    length = buffer.getNumSamples();
}

void FadeAudioThumbnailComponent::clear()
{
    juce::AudioBuffer<float> silence (1, 500);
    silence.clear();
    inner->setBuffer (silence, true, 44100.0, 1.0f);
    sampleRate = 44100.0;
    length = 500.0;
}

void FadeAudioThumbnailComponent::setFade (float fadeIn, float curveIn, float fadeOut, float curveOut, float rangeDb)
{
    inner->fades.set (fadeIn, curveIn, fadeOut, curveOut, rangeDb);
    inner->repaint();
}

void FadeAudioThumbnailComponent::resized()
{
    // Example: zoom 3 in a 400-pixel view gives an inner width of 1200, and scrollPosition 0.25
    // then puts the view at x 300.
    const int innerWidth = juce::jmax (0, juce::roundToInt (zoom.load() * static_cast<float> (getWidth())));
    inner->setBounds (0, 0, innerWidth, getHeight());
    viewport->setBounds (getLocalBounds());
    viewport->setViewPosition (juce::roundToInt (scrollPosition.load() * static_cast<float> (innerWidth)), 0);
}

void FadeAudioThumbnailComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Without ctrl or alt, the zoom stays as it is.
    if (!(event.mods.isCtrlDown() || event.mods.isAltDown()))
        return;

    // This equals zoom times 10^(0.1 × deltaY): a deltaY of 1 at zoom 10 gives about 12.6.
    float z = std::pow (10.0f, 0.1f * wheel.deltaY + std::log10 (zoom.load()));

    if (!(z > minimumZoom)) // below 1, exactly 1, or not a number
    {
        zoom = minimumZoom;
        scrollPosition = 0.0f;
        resized();
        return;
    }

    z = juce::jmin (z, maximumZoom);

    // Keep the sample under the mouse where it is. A view with no width has no
    // sample under the mouse: it starts at the left edge.
    const auto mouseX = static_cast<float> (event.x);
    const auto innerWidth = static_cast<float> (inner->getWidth());
    const auto viewWidth = static_cast<float> (viewport->getWidth());
    const auto viewX = static_cast<float> (viewport->getViewPositionX());

    zoom = z;
    // Keeps the fraction of the inner width under the mouse fixed, taking the new inner width as z
    // times the view width. Example: view 400, inner 800, view at 200, mouse at 100 gives the
    // fraction 0.375. At z 4 the inner width becomes 1600 and scrollPosition 0.375 − 100/1600 =
    // 0.3125, so the view starts at 500 and 600 stays under the mouse.
    scrollPosition = innerWidth > 0.0f && viewWidth > 0.0f ? (viewX + mouseX) / innerWidth - mouseX / (z * viewWidth) : 0.0f;
    resized();
}

void FadeAudioThumbnailComponent::timerCallback()
{
    // A NaN position is skipped as well.
    if (!(playheadPosition > 0.0))
        return;

    const auto innerWidth = static_cast<double> (inner->getWidth());
    // inner->getX() is negative when scrolled, which turns the inner position into view
    // coordinates, and 0.75 centres the 1.5-wide line. Example: inner width 1200, length 48000,
    // position 12000, inner at −200 gives x = 300 − 200 − 0.75 = 99.25.
    const double x = length > 0.0 ? innerWidth * playheadPosition / length + inner->getX() - 0.75 : -0.75;
    const auto left = static_cast<float> (x);
    const auto bottom = static_cast<float> (getHeight() - 2);

    playhead.setRectangle (juce::Parallelogram<float> ({left, 1.0f}, {left + 1.5f, 1.0f}, {left, bottom}));
}
} // namespace korvex
