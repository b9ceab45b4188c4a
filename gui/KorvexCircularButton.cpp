/*
 * Draws a round toggle button entirely in code, showing one of five glyphs chosen by number. Both
 * setup calls store the glyph and a diameter that storeDiameter forces to at least 18 and odd.
 * They then hand the base class blank pictures of that size, because paintButton draws the body,
 * face, ring and glyph itself. The glyph shapes come from free functions that build paths scaled
 * from the button's smaller side. paintButton strokes or fills each path twice, first as a shadow,
 * and the toggle state picks the warm or grey palette and, for the play glyph, its shape.
 */
#include "gui/KorvexCircularButton.h"

#include <cmath>

namespace korvex
{
KorvexCircularButton::KorvexCircularButton()
{
    // Clicks flip the toggle state, which paintButton reads to pick its colours.
    setClickingTogglesState (true);
    // Uses the default diameter of 40 as it stands, before any setup call makes it odd.
    storePictureSize (diameter, diameter);
}

void KorvexCircularButton::storeDiameter (int diameterInPixels)
{
    // Clamps, then rounds even sizes up: 40 becomes 41, and 10 becomes 18 and then 19, so the
    // picture has a centre pixel.
    diameter = juce::jmax (18, diameterInPixels);
    if (diameter % 2 == 0)
        ++diameter;
    // The component is sized at the picture diameter divided by effectiveScale(), while the
    // picture itself keeps the full diameter.
    setSize (diameter / effectiveScale(), diameter / effectiveScale());
}

// A transparent square of the stored diameter; paintButton never reads it and draws the button
// itself.
juce::Image KorvexCircularButton::makeBlankPicture() const { return juce::Image (juce::Image::ARGB, diameter, diameter, true); }

void KorvexCircularButton::setupWithParameter (juce::AudioProcessorParameter* parameterToUse, int x, int y, int glyphToShow,
                                               int diameterInPixels)
{
    // Glyph and diameter are stored before the pictures are made, so makeBlankPicture uses the new
    // size.
    setGlyph (glyphToShow);
    storeDiameter (diameterInPixels);
    KorvexButton::setupWithParameter (parameterToUse, makeBlankPicture(), makeBlankPicture(), x, y);
    // Set again after the base setup, so the button toggles on click whatever that call
    // configured.
    setClickingTogglesState (true);
}

void KorvexCircularButton::setup (int x, int y, int glyphToShow, juce::Button::Listener* listener, int diameterInPixels)
{
    setGlyph (glyphToShow);
    storeDiameter (diameterInPixels);
    KorvexButton::setup (makeBlankPicture(), makeBlankPicture(), x, y, listener);
    setClickingTogglesState (true);
    applyScaleAndPlaceLockIcon (x, y);
}

void KorvexCircularButton::setDiameter (int diameterInPixels, bool relayoutNow)
{
    storeDiameter (diameterInPixels);
    // Passes the adjusted diameter, not the requested one, so the stored picture size matches the
    // component.
    storePictureSize (diameter, diameter);
    // Without relayoutNow the new size is stored but the button is not placed again at its current
    // position.
    if (relayoutNow)
        applyScaleAndPlaceLockIcon (getX(), getY());
    repaint();
}

void KorvexCircularButton::setGlyph (int glyphToShow)
{
    // An unchanged glyph skips the repaint.
    if (glyph == glyphToShow)
        return;
    glyph = glyphToShow;
    repaint();
}

namespace
{
juce::Path powerSymbol (juce::Point<float> centre, float size)
{
    // The radius is a fifth of the size: at size 41 it is 8.2, and the stem runs from 10.25 above
    // the centre to 1.64 above it.
    const float radius = size * 0.2f;
    juce::Path path;
    // JUCE measures arc angles clockwise from twelve o'clock, so this arc leaves an opening around
    // the top, where the stem sits.
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.6911504f, 5.592035f, true);
    path.startNewSubPath (centre.x, centre.y - radius * 1.25f);
    path.lineTo (centre.x, centre.y - radius * 0.2f);
    return path;
}

juce::Path driveCurve (juce::Point<float> centre, float size)
{
    const float width = size * 0.42f, height = size * 0.3f;
    juce::Path path;
    // Samples 21 points, t = 0, 0.05, … 1, across the glyph width; the tanh of (2t − 1) gives an
    // S-shape through the centre at t = 0.5.
    for (int i = 0; i <= 20; ++i)
    {
        const float t = (float) i / 20.0f;
        const float y = std::tanh ((2.0f * t - 1.0f) * 2.65f) / 0.9900664f;
        // The y term is subtracted because screen y grows downward, so the curve rises from left
        // to right.
        const juce::Point<float> p (centre.x - width * 0.5f + t * width, centre.y - y * height * 0.5f);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

juce::Path playOrStop (juce::Point<float> centre, float size, bool on)
{
    juce::Path path;
    // On draws a stop square whose side is 0.28 of the size, with corners rounded at 12% of the
    // side; off draws a play triangle.
    if (on)
    {
        const float side = size * 0.28f;
        path.addRoundedRectangle (centre.x - side * 0.5f, centre.y - side * 0.5f, side, side, side * 0.12f);
    }
    else
    {
        const float h = size * 0.32f;
        const float w = h * 0.87f;
        // The back edge sits 0.4 of the width left of centre and the tip 0.6 right of it, so the
        // triangle points right.
        path.addTriangle (centre.x - w * 0.4f, centre.y - h * 0.5f, centre.x - w * 0.4f, centre.y + h * 0.5f, centre.x + w * 0.6f,
                          centre.y);
    }
    return path;
}

juce::Path filledGlyph (juce::Point<float> centre, float size, int glyph)
{
    juce::Path path;
    if (glyph == KorvexCircularButton::dotGlyph)
    {
        const float radius = size * 0.12f;
        path.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    }
    else
    {
        // Any glyph other than the dot gives two bars, each 0.08 of the size wide and 0.3 tall,
        // split by a gap of 0.07 centred on the middle.
        const float h = size * 0.3f, w = size * 0.08f, gap = size * 0.07f;
        path.addRoundedRectangle (centre.x - gap * 0.5f - w, centre.y - h * 0.5f, w, h, w * 0.3f);
        path.addRoundedRectangle (centre.x + gap * 0.5f, centre.y - h * 0.5f, w, h, w * 0.3f);
    }
    return path;
}
} // namespace

void KorvexCircularButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A disabled button draws every layer at 45% of its alpha.
    const float opacity = isEnabled() ? 1.0f : 0.45f;
    const bool on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    const float size = juce::jmin (bounds.getWidth(), bounds.getHeight());
    // A zero-sized button draws nothing.
    if (size <= 0.0f)
        return;

    const auto centre = bounds.getCentre();
    // The body takes 97% of the side, leaving 1.5% of the size on each side, which is exactly the
    // shadow's downward offset.
    const float bodySize = size * 0.97f;
    const auto body = juce::Rectangle<float> (bodySize, bodySize).withCentre (centre);

    // Base and shadow under the face.
    if (!on)
    {
        // Only the off state gets the offset shadow beneath the body.
        g.setColour (juce::Colour (0xff202121).withAlpha (0.45f * opacity));
        g.fillEllipse (body.translated (0.0f, size * 0.015f));
    }
    g.setColour (juce::Colour (on ? 0xff14110f : 0xff171717).withMultipliedAlpha (opacity));
    g.fillEllipse (body);

    // The face: a vertical gradient.
    const auto face = body.reduced (size * 0.06f);
    // The gradient runs from the top to the bottom of the face, with a third colour at 55%. At
    // size 41 the face is about 34.9 across, inset 2.46 from the body on each side.
    juce::ColourGradient gradient (juce::Colour (on ? 0xffffcb8c : 0xffb8b4ae).withMultipliedAlpha (opacity), centre.x,
                                   face.getY(), juce::Colour (on ? 0xffe39b4e : 0xff87837e).withMultipliedAlpha (opacity),
                                   centre.x, face.getBottom(), false);
    gradient.addColour (0.55, juce::Colour (on ? 0xfff6b36d : 0xffa19c96).withMultipliedAlpha (opacity));
    g.setGradientFill (gradient);
    g.fillEllipse (face);

    // Highlights, then the dark ring round the face.
    const float ringWidth = juce::jmax (0.85f, size * 0.015f);
    g.setColour (juce::Colours::white.withAlpha ((on ? 0.05f : 0.035f) * opacity));
    // The highlight is the face shrunk by 18% of its width and 30% of its height on each side,
    // then moved to 5% of the size below the face top.
    g.fillEllipse (face.reduced (face.getWidth() * 0.18f, face.getHeight() * 0.3f).withY (face.getY() + size * 0.05f));
    g.setColour (juce::Colours::white.withAlpha ((on ? 0.05f : 0.07f) * opacity));
    // The ring is at least 0.85 px wide: at size 41, 1.5% would be 0.615, so 0.85 is used. A faint
    // light ring sits just inside the dark one.
    g.drawEllipse (face.reduced (ringWidth), ringWidth);
    g.setColour (juce::Colours::black.withAlpha ((on ? 0.14f : 0.18f) * opacity));
    g.drawEllipse (face, ringWidth);

    // The glyph, twice: a soft shadow a little lower, then the glyph itself.
    juce::Path path;
    bool filled = false;
    switch (glyph)
    {
        case powerGlyph:
            path = powerSymbol (centre, size);
            break;
        case driveCurveGlyph:
            path = driveCurve (centre, size);
            break;
        case playStopGlyph:
            path = playOrStop (centre, size, on);
            break;
        case dotGlyph:
        case barsGlyph:
            path = filledGlyph (centre, size, glyph);
            filled = true;
            break;
        default:
            // An unknown glyph number returns here, after the face is drawn, so the button shows
            // no glyph.
            return;
    }

    // The stroke is 5.4% of the size and at least 1.15 px wide; at size 41 it is about 2.21.
    const juce::PathStrokeType stroke (juce::jmax (1.15f, size * 0.054f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);
    auto draw = [&] (juce::Colour colour, const juce::AffineTransform& transform)
    {
        g.setColour (colour);
        if (filled)
            g.fillPath (path, transform);
        else
            g.strokePath (path, stroke, transform);
    };
    // The shadow pass draws the same path 0.45 px lower in 11% black, and the glyph then goes on
    // top untranslated.
    draw (juce::Colours::black.withAlpha (0.11f * opacity), juce::AffineTransform::translation (0.0f, 0.45f));
    draw (juce::Colour (on ? 0xff1c1610 : 0xff232323).withMultipliedAlpha (opacity), {});
}
} // namespace korvex
