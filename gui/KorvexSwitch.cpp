/*
 * Draws a toggle switch in code on top of a KorvexButton. Sizes are kept in picture pixels, each
 * at least 12, and the button's pictures are blank transparent images of that size. Both setup
 * paths store the size before building the pictures, so the pictures take the new size, and then
 * turn click toggling on again after the base call. paintButton derives the whole drawing from the
 * current bounds and toggle state.
 */
#include "gui/KorvexSwitch.h"

namespace korvex
{
KorvexSwitch::KorvexSwitch()
{
    setClickingTogglesState (true);
    storePictureSize (switchWidth, switchHeight);
}

void KorvexSwitch::storeSize (int width, int height)
{
    // Clamped so that a tiny request still gives a drawable switch: 8 by 5 becomes 12 by 12.
    switchWidth = juce::jmax (12, width);
    switchHeight = juce::jmax (12, height);
    // A switch with zero width or height is not resized here, only repainted.
    if (getWidth() > 0 && getHeight() > 0)
        setSize (switchWidth / effectiveScale(), switchHeight / effectiveScale());
    repaint();
}

// Created cleared, so every pixel is transparent.
juce::Image KorvexSwitch::makeBlankPicture() const { return juce::Image (juce::Image::ARGB, switchWidth, switchHeight, true); }

void KorvexSwitch::setupWithParameter (juce::AudioProcessorParameter* parameterToUse, int x, int y, int width, int height)
{
    storeSize (width, height);
    KorvexButton::setupWithParameter (parameterToUse, makeBlankPicture(), makeBlankPicture(), x, y);
    setClickingTogglesState (true);
}

void KorvexSwitch::setup (int x, int y, juce::Button::Listener* listener, int width, int height)
{
    storeSize (width, height);
    KorvexButton::setup (makeBlankPicture(), makeBlankPicture(), x, y, listener);
    setClickingTogglesState (true);
    applyScaleAndPlaceLockIcon (x, y);
}

void KorvexSwitch::setSwitchSize (int width, int height, bool relayoutNow)
{
    storeSize (width, height);
    // The clamped values, not the raw arguments, go to the picture size.
    storePictureSize (switchWidth, switchHeight);
    if (relayoutNow)
        applyScaleAndPlaceLockIcon (getX(), getY());
}

void KorvexSwitch::setColours (juce::Colour off, juce::Colour on, juce::Colour track)
{
    offThumbColour = off;
    onThumbColour = on;
    trackColour = track;
    repaint();
}

void KorvexSwitch::setOffThumbColour (juce::Colour colour)
{
    offThumbColour = colour;
    repaint();
}

void KorvexSwitch::setOnThumbColour (juce::Colour colour)
{
    onThumbColour = colour;
    repaint();
}

void KorvexSwitch::setTrackColour (juce::Colour colour)
{
    trackColour = colour;
    repaint();
}

void KorvexSwitch::setTrackInnerColour (juce::Colour colour)
{
    trackInnerColour = colour;
    repaint();
}

void KorvexSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float opacity = isEnabled() ? 1.0f : 0.5f;
    // A corner radius of half the height gives a pill shape with round ends.
    auto fillRounded = [&g] (juce::Rectangle<float> r, juce::Colour c)
    {
        g.setColour (c);
        g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    };

    // Three nested tracks, each a little inside the one before.
    const auto outer = getLocalBounds().toFloat().reduced (0.5f);
    // A component one pixel or less across has nothing left after the half-pixel inset.
    if (outer.getHeight() <= 0.0f || outer.getWidth() <= 0.0f)
        return;
    // At the default 76 by 42, outer is 41 high, step is 2.46, inner is 36.08 high and the track
    // about 32.14 high.
    const float step = outer.getHeight() * 0.06f;
    const auto inner = outer.reduced (step);
    const auto track = inner.reduced (step * 0.8f);
    fillRounded (outer, trackColour.brighter (0.15f).withMultipliedAlpha (opacity));
    fillRounded (inner, trackInnerColour.withMultipliedAlpha (opacity));
    fillRounded (track, trackColour.withMultipliedAlpha (opacity));

    const float pad = track.getHeight() * 0.1f;
    // At least 1, so a very flat switch still shows a thumb; at 42 high, pad is about 3.21 and
    // diameter about 25.7.
    const float diameter = juce::jmax (1.0f, track.getHeight() - 2.0f * pad);
    const bool on = getToggleState();
    const float thumbX = on ? track.getRight() - pad - diameter : track.getX() + pad;
    const juce::Rectangle<float> thumb (thumbX, track.getCentreY() - diameter * 0.5f, diameter, diameter);

    auto thumbColour = on ? onThumbColour : offThumbColour;
    if (highlighted)
        thumbColour = thumbColour.brighter (0.02f);
    g.setColour (thumbColour.withMultipliedAlpha (opacity));
    g.fillEllipse (thumb);
    g.setColour (trackInnerColour.withAlpha (0.1f * opacity));
    g.drawEllipse (thumb, 0.8f);

    // A faint sheen across the thumb's upper part: 56% of its width and centred, 14% of its height
    // tall, starting 13% down.
    g.setColour (juce::Colours::white.withAlpha (0.045f * opacity));
    g.fillEllipse (thumb.getX() + 0.22f * diameter, thumb.getY() + 0.13f * diameter, diameter - 0.44f * diameter,
                   0.14f * diameter);
}
} // namespace korvex
