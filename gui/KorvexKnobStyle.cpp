/*
 * Draws a shaded rotary knob as stacked vector layers: end markers, ticks, body, value ring, cap,
 * pointer and centre dot. Each layer is a helper that takes the style, the centre and the side of
 * the square, and multiplies the style's proportional lengths by that side. drawVectorKnob works
 * out the square, clamps the value proportion and brightens the accent when pressed. It then calls
 * the helpers back to front, so later layers cover earlier ones. All angles use the style's
 * convention, which sweepArc converts for arcs, and the only state shared between layers is the
 * Graphics context, saved around the whole drawing.
 */
#include "gui/KorvexKnobStyle.h"

#include <cmath>

namespace korvex
{
namespace
{
// Screen y grows downwards, so increasing angle turns clockwise; angle 0 gives a point to the
// right of centre, a quarter turn a point below it.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle)};
}

// Bounding box of a circle, e.g. centre (10, 10) and radius 3 give (7, 7, 6, 6), ready for
// fillEllipse or drawEllipse.
juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}

// An arc along the knob's sweep, in the angle convention of the style
// (clockwise from three o'clock); the path class counts from twelve o'clock.
juce::Path sweepArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    constexpr float quarterTurn = juce::MathConstants<float>::halfPi;
    juce::Path arc;
    // Adding a quarter turn to both ends shifts the zero, e.g. style angle 0 becomes a quarter
    // turn, which the path class also places at three o'clock; the final true starts the arc as a
    // new sub-path.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle + quarterTurn, toAngle + quarterTurn, true);
    return arc;
}

void drawEndMarkers (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side)
{
    const float radius = s.endMarkerRadius * side;
    // Markers never shrink below half a pixel in radius, so they stay visible on very small knobs.
    const float dot = juce::jmax (0.5f, s.endMarkerSize * side);
    for (const float angle : {s.startAngle, s.endAngle})
    {
        const auto p = polar (centre, radius, angle);
        g.setColour (s.endMarkerShadowColour);
        // The shadow is drawn first, 0.7 pixel lower and 15% larger, so the marker drawn next sits
        // on it.
        g.fillEllipse (circle (p.translated (0.0f, 0.7f), dot * 1.15f));
        g.setColour (s.endMarkerColour);
        g.fillEllipse (circle (p, dot));
    }
}

void drawTicks (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side, float proportion,
                juce::Colour accent)
{
    // A count below one draws nothing, which also keeps the spacing division below away from zero
    // ticks.
    if (s.numTicks < 1)
        return;

    float low = 0.0f, high = 1.0f;
    if (s.endMarkers && s.tickPadding)
    {
        // End markers sit at positions 0 and 1, so the ticks are pulled inward by one tick step;
        // e.g. 25 ticks give a pad of 1/26, so ticks run from about 0.038 to 0.962.
        const float pad = 1.0f / (float) (s.numTicks + 1) + s.extraTickPadding;
        low = pad;
        high = 1.0f - pad;
    }

    const float outer = s.tickOuterRadius * side;
    const float inner = outer - s.tickLength * side;
    const float width = juce::jmax (1.0f, s.tickWidth * side);

    for (int i = 0; i < s.numTicks; ++i)
    {
        // Ticks are spread evenly from low to high, e.g. three unpadded ticks at 0, 0.5 and 1; a
        // single tick sits at low, which avoids dividing by zero.
        const float position = s.numTicks == 1 ? low : low + (high - low) * (float) i / (float) (s.numTicks - 1);
        const float angle = s.startAngle + (s.endAngle - s.startAngle) * position;
        const juce::Line<float> tick (polar (centre, inner, angle), polar (centre, outer, angle));

        g.setColour (s.tickShadowColour);
        // The shadow copy of each tick is 0.7 pixel lower, under the tick drawn next.
        g.drawLine (tick.getStart().x, tick.getStart().y + 0.7f, tick.getEnd().x, tick.getEnd().y + 0.7f, width);

        auto colour = s.tickColour;
        // Ticks at or before the value take on the accent by tickBlend, clamped to 0..1; a blend
        // of 0 leaves every tick in its own colour.
        if (s.tickBlend > 0.0f && position <= proportion)
            colour = colour.interpolatedWith (accent, juce::jlimit (0.0f, 1.0f, s.tickBlend));
        g.setColour (colour);
        g.drawLine (tick, width);
    }
}

void drawBody (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side)
{
    // bodyDiameter is a fraction of the side, so half of it is the radius.
    const float radius = 0.5f * s.bodyDiameter * side;
    const float shadowOffset = s.bodyShadowOffset * side;
    const float rim = juce::jmax (0.75f, s.bodyRimWidth * side);
    const auto body = circle (centre, radius);

    g.setColour (s.bodyShadowColour);
    // The shadow disc is moved down by half the offset and grown by 35% of it, so it shows mostly
    // below the body.
    g.fillEllipse (circle (centre.translated (0.0f, shadowOffset * 0.5f), radius + shadowOffset * 0.35f));

    // Vertical gradient from the top to the bottom of the body's bounding box.
    g.setGradientFill (
        juce::ColourGradient (s.bodyTopColour, centre.x, body.getY(), s.bodyBottomColour, centre.x, body.getBottom(), false));
    g.fillEllipse (body);

    g.setColour (s.bodyEdgeColour);
    // Reduced by half the rim width so the whole stroke lies inside the body's circle.
    g.drawEllipse (body.reduced (rim * 0.5f), rim);
    g.setColour (s.bodyOutlineColour);
    g.drawEllipse (body, juce::jmax (0.75f, rim * 0.4f));
    g.setColour (s.bodyHighlightColour);
    // A thinner highlight ring set inside the rim and nudged down, drawn over the edge and
    // outline.
    g.drawEllipse (body.reduced (rim * 1.1f).translated (0.0f, rim * 0.3f), juce::jmax (0.5f, rim * 0.35f));

    // A second, inner ring 1.8 rim widths inside the edge, with its own highlight just within it.
    const auto innerRing = body.reduced (rim * 1.8f);
    g.setColour (s.bodyInnerRingColour);
    g.drawEllipse (innerRing, juce::jmax (0.5f, rim * 0.3f));
    g.setColour (s.bodyInnerHighlightColour);
    g.drawEllipse (innerRing.reduced (rim * 0.3f).translated (0.0f, rim * 0.2f), juce::jmax (0.5f, rim * 0.2f));
}

void drawRing (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side, float proportion,
               juce::Colour accent)
{
    // With the default inset of 0.19 the ring radius is 0.31 of the side, inside the 0.39 body
    // radius and outside the 0.255 cap radius.
    const float radius = (0.5f - s.ringInset) * side;
    const float width = juce::jmax (1.0f, s.ringWidth * side);
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto track = sweepArc (centre, radius, s.startAngle, s.endAngle);

    g.setColour (s.ringShadowColour);
    // The track's shadow is the same stroke shifted 0.6 pixel down.
    g.strokePath (track, stroke, juce::AffineTransform::translation (0.0f, 0.6f));
    g.setColour (s.ringColour);
    g.strokePath (track, stroke);

    // At zero no value arc is drawn, leaving only the empty track.
    if (proportion > 0.0f)
    {
        const float valueAngle = s.startAngle + (s.endAngle - s.startAngle) * proportion;
        const auto value = sweepArc (centre, radius, s.startAngle, valueAngle);
        g.setColour (accent);
        // The value arc is 70% of the track width, so the dark track shows along both sides of it.
        g.strokePath (value, juce::PathStrokeType (width * 0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (s.ringHighlightColour);
        // A thin highlight pulled inward by 15% of the width, over the value arc only.
        g.strokePath (sweepArc (centre, radius - width * 0.15f, s.startAngle, valueAngle),
                      juce::PathStrokeType (juce::jmax (0.5f, width * 0.2f)));
    }
}

void drawCap (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side)
{
    // The cap radius is never below one pixel.
    const float radius = juce::jmax (1.0f, (0.5f - s.capInset) * side);
    const auto cap = circle (centre, radius);

    g.setColour (s.capShadowColour);
    // The shadow is shifted down by 8% of the radius and grown by 4%, so it peeks out below the
    // cap.
    g.fillEllipse (cap.translated (0.0f, radius * 0.08f).expanded (radius * 0.04f));

    juce::ColourGradient gradient (s.capTopColour, centre.x, cap.getY(), s.capBottomColour, centre.x, cap.getBottom(), false);
    // A middle stop at 55% of the height between the top and bottom colours.
    gradient.addColour (0.55, s.capMiddleColour);
    g.setGradientFill (gradient);
    g.fillEllipse (cap);

    g.setColour (s.capShadeColour);
    // withTrimmedTop keeps the lower half of the bounding box, so this fills a flattened ellipse
    // over the cap's lower half.
    g.fillEllipse (cap.withTrimmedTop (radius));
    g.setColour (s.capOutlineColour);
    g.drawEllipse (cap, juce::jmax (0.5f, radius * 0.04f));
    g.setColour (s.capHighlightColour);
    // Shrinks the box by 0.25 radius at each side and 0.55 at top and bottom, giving a 1.5 by 0.9
    // radius ellipse placed 0.12 radius below the cap's top.
    g.fillEllipse (cap.reduced (radius * 0.25f, radius * 0.55f).withY (cap.getY() + radius * 0.12f));
}

void drawPointer (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side, float proportion,
                  juce::Colour colour)
{
    // Same mapping as the value arc, so the pointer lines up with the arc's end.
    const float angle = s.startAngle + (s.endAngle - s.startAngle) * proportion;
    const float inner = s.pointerInnerRadius * side;
    float outer = inner + s.pointerLength * side;
    // With ticks the pointer stops pointerTickGap short of their inner ends; by default outer is
    // 0.40 and the limit 0.42, so the limit does not bite.
    if (s.ticks)
        outer = juce::jmin (outer, (s.tickOuterRadius - s.tickLength - s.pointerTickGap) * side);

    // At least two pixels wide, so the pointer stays visible at small sizes.
    const float width = juce::jmax (2.0f, s.pointerWidth * side);
    const juce::Line<float> line (polar (centre, inner, angle), polar (centre, outer, angle));
    juce::Path pointer;
    // A single segment as a path, so it can be stroked with rounded ends.
    pointer.addLineSegment (line, 0.0f);
    const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (s.pointerShadowColour);
    // The shadow moves down by 35% of the pointer's width.
    g.strokePath (pointer, stroke, juce::AffineTransform::translation (0.0f, width * 0.35f));
    g.setColour (colour);
    g.strokePath (pointer, stroke);
    g.setColour (s.pointerCoreColour);
    // A dark core at 30% of the width, stroked over the coloured pointer.
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (0.6f, width * 0.3f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void drawCentreDot (juce::Graphics& g, const KorvexKnobStyle& s, juce::Point<float> centre, float side, juce::Colour colour)
{
    // Concentric discs at 1.1 (shadow), 1, 0.78 and 0.55 of this radius, then an outline at full
    // radius.
    const float radius = juce::jmax (1.0f, s.centreDotRadius * side);
    g.setColour (s.centreDotShadowColour);
    g.fillEllipse (circle (centre.translated (0.0f, radius * 0.2f), radius * 1.1f));
    g.setColour (s.centreDotRimColour);
    g.fillEllipse (circle (centre, radius));
    g.setColour (s.centreDotInnerColour);
    g.fillEllipse (circle (centre, radius * 0.78f));
    g.setColour (colour);
    g.fillEllipse (circle (centre, radius * 0.55f));
    g.setColour (s.centreDotOutlineColour);
    g.drawEllipse (circle (centre, radius), juce::jmax (0.5f, radius * 0.1f));
}
} // namespace

void drawVectorKnob (juce::Graphics& g, const KorvexKnobStyle& style, bool enabled, bool pressed, float x, float y, float w,
                     float h, float proportion)
{
    // A one-pixel margin keeps strokes at the outer edge inside the given area.
    const auto area = juce::Rectangle<float> (x, y, w, h).reduced (1.0f);
    const float side = juce::jmin (area.getWidth(), area.getHeight());
    // An area of one pixel or less across draws nothing.
    if (side <= 0.0f)
        return;

    const auto centre = area.getCentre();
    // Out-of-range proportions pin the pointer and value arc to the ends of the sweep.
    const float p = juce::jlimit (0.0f, 1.0f, proportion);
    const auto accent = pressed ? style.accentColour.brighter (0.05f) : style.accentColour;
    const auto pointer = pressed ? style.pointerColour.brighter (0.05f) : style.pointerColour;

    // Restores the context's colour, fill and other state once drawing ends.
    const juce::Graphics::ScopedSaveState saved (g);
    // A disabled knob draws into a layer composited at half opacity; endTransparencyLayer below
    // must close it.
    if (!enabled)
        g.beginTransparencyLayer (0.5f);

    // Back-to-front order: the body covers the inner ends of ticks and markers, and the cap covers
    // the centre of the body and ring.
    if (style.endMarkers)
        drawEndMarkers (g, style, centre, side);
    if (style.ticks)
        drawTicks (g, style, centre, side, p, accent);
    drawBody (g, style, centre, side);
    if (style.ring)
        drawRing (g, style, centre, side, p, accent);
    drawCap (g, style, centre, side);
    drawPointer (g, style, centre, side, p, pointer);
    if (style.centreDot)
        drawCentreDot (g, style, centre, side, style.centreDotColour);

    if (!enabled)
        g.endTransparencyLayer();
}
} // namespace korvex
