/*
 * Paints the window background onto one oversampled Canvas in a fixed layer order: body gradient,
 * section plates, control wells and scales, then the top bar. The canvas is resolved to the final
 * image at the end. Each layer paints over the ones before it, so the top bar's lower trim and
 * shadow lie over whatever is already there. Grain and screw angles come from hashNoise keyed by a
 * seed and an integer (a canvas row or a screw counter), so they do not depend on drawing order.
 * Soft shadows are drawn on separate full-window canvases, blurred and then composited.
 */
#include "tools/resgen/Panel.h"

#include "tools/resgen/Random.h"
#include "tools/resgen/Raster.h"
#include "tools/resgen/SharedLayout.h"

#include <cmath>

namespace resgen
{
namespace
{
// With oversample 2 the canvas holds 4 pixels per logical unit; resolve averages each 2x2 block,
// leaving 2 pixels per unit in the result.
constexpr int pixelsPerUnit = 2; // the background is drawn at scale 2
constexpr int oversample = 2;
// Logical units: every plate spans y 57 to 390, and its header band ends at y 89, giving a 32-unit
// header above a 301-unit body.
constexpr float plateTop = 57.0f, plateBottom = 390.0f, headerBottom = 89.0f, plateCorner = 6.0f;

// t is clamped, so callers may pass ratios that run slightly outside 0..1.
juce::Colour lerp (juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t)); }

juce::Colour brighten (juce::Colour c, float amount)
{
    // Each RGB channel is scaled by (1 + amount) and clamped; a negative amount darkens. For
    // example, red 0.5 with amount 0.05 becomes 0.525. Alpha is kept.
    const auto f = [amount] (float v) { return juce::jlimit (0.0f, 1.0f, v * (1.0f + amount)); };
    return juce::Colour::fromFloatRGBA (f (c.getFloatRed()), f (c.getFloatGreen()), f (c.getFloatBlue()), c.getFloatAlpha());
}

/** A fine horizontal grain, as on brushed or rolled sheet: each row a touch lighter or darker,
    drifting slowly along it. */
float grain (std::uint64_t seed, float x, float y, float strength)
{
    // Counts canvas rows at full oversampled resolution, 4 per unit, so every canvas row gets its
    // own value; for example y 10.3 gives floor(41.2) = 41.
    const auto row = static_cast<std::int64_t> (std::floor (y * pixelsPerUnit * oversample));
    // A second hash per row scales a slow sine along x. The sine's phase is offset by row % 97 so
    // neighbouring rows do not drift in step.
    const float drift = static_cast<float> (hashNoise (seed + 1, row)) * std::sin (x * 0.013f + static_cast<float> (row % 97));
    // The weights 0.75 and 0.25 sum to 1, and both terms lie within [-1, 1], so the result stays
    // within about ±strength.
    return strength * (0.75f * static_cast<float> (hashNoise (seed, row)) + 0.25f * drift);
}

// Width comes from the section; height is fixed at 333 units.
juce::Rectangle<float> plateBounds (const layout::Section& s) { return {s.x, plateTop, s.width, plateBottom - plateTop}; }

void drawSoftShadow (Canvas& canvas, const juce::Path& shape, float radius, float alpha, juce::Point<float> offset)
{
    // The shadow gets its own transparent canvas at the same scale as the target, so that blurring
    // does not smear what is already painted.
    Canvas shadow (layout::windowWidth, layout::windowHeight, pixelsPerUnit, oversample);
    shadow.graphics().setColour (juce::Colours::black.withAlpha (alpha));
    shadow.graphics().fillPath (shape, juce::AffineTransform::translation (offset));
    // radius is in logical units and is converted to fine pixels before blurring.
    blur (shadow.fine(), radius * canvas.scale());
    canvas.drawLayer (shadow.fine());
}

void drawBody (Canvas& canvas)
{
    // Covers the whole window; t runs 0 to 1 from top to bottom.
    canvas.shade ({0, 0, layout::windowWidth, layout::windowHeight},
                  [] (float x, float y)
                  {
                      const float t = y / layout::windowHeight;
                      return brighten (lerp (palette::bodyTop, palette::bodyBottom, t), grain (3, x, y, 0.05f));
                  });
}

void drawTopBar (Canvas& canvas)
{
    // h is both the bar's height and the length of its gradient.
    constexpr float h = layout::topBarHeight;
    canvas.shade ({0, 0, layout::windowWidth, h},
                  [] (float x, float y)
                  {
                      auto c = lerp (palette::enamelTop, palette::enamelBottom, y / h);
                      c = brighten (c, grain (11, x, y, 0.018f));

                      // y is a pixel centre in logical units, so this brightens the first four
                      // canvas rows (centres 0.125 to 0.875).
                      if (y < 1.0f)
                          c = brighten (c, 0.04f); // the top edge catches the light

                      return c;
                  });

    auto& g = canvas.graphics();

    // Lower edge: a dark seam, a thin amber trim and the bar's shadow on the panel.
    g.setColour (juce::Colour (0xff0d0e0f));
    // Stacked strips: a seam straddling h, the trim from h+0.5 to h+1.5, a dark line to h+2, then
    // a shadow fading from half-black to clear over 7 units.
    g.fillRect (0.0f, h - 0.5f, layout::windowWidth, 1.0f);
    g.setColour (palette::accent);
    g.fillRect (0.0f, h + 0.5f, layout::windowWidth, 1.0f);
    g.setColour (palette::accentDeep.darker (0.5f));
    g.fillRect (0.0f, h + 1.5f, layout::windowWidth, 0.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0, h + 2.0f, juce::Colours::transparentBlack,
                                             0, h + 9.0f, false));
    g.fillRect (0.0f, h + 2.0f, layout::windowWidth, 7.0f);

    // The two boxes the window draws are set into the bar: a shadow above, a lit lip below.
    for (const auto& box : {layout::presetBox, layout::rightBox})
    {
        juce::Path outline;
        outline.addRoundedRectangle (box.expanded (0.8f), 4.0f);
        drawSoftShadow (canvas, outline, 1.6f, 0.55f, {0.0f, -0.4f});
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.drawLine (box.getX() + 3.0f, box.getBottom() + 1.3f, box.getRight() - 3.0f, box.getBottom() + 1.3f, 0.8f);
    }

    // Vent slots between the preset box and the right box, as in a loud-hailer's housing.
    const float left = layout::presetBox.getRight() + 30.0f, right = layout::rightBox.getX() - 30.0f;
    constexpr int slots = 4;
    constexpr float slotHeight = 2.4f, slotGap = 3.4f;
    // Centres the stack on the preset box: 4 × 2.4 + 3 × 3.4 = 19.8 units tall, so top = centreY −
    // 9.9.
    const float top = layout::presetBox.getCentreY() - (slots * slotHeight + (slots - 1) * slotGap) * 0.5f;

    for (int i = 0; i < slots; ++i)
    {
        const juce::Rectangle<float> slot (left, top + static_cast<float> (i) * (slotHeight + slotGap), right - left, slotHeight);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        // A light copy shifted 0.6 down is drawn first; the darker slot then covers all but its
        // lower edge.
        g.fillRoundedRectangle (slot.translated (0.0f, 0.6f), slotHeight * 0.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7d7a74), 0, slot.getY(), juce::Colour (0xffb3afa7), 0,
                                                 slot.getBottom(), false));
        g.fillRoundedRectangle (slot, slotHeight * 0.5f);
    }
}

void drawScrew (juce::Graphics& g, float cx, float cy, float slotAngle)
{
    // The head radius is 3 units. The dark disc underneath is 1.2 wider and offset up-left, so it
    // reads as a shadow below and to the right.
    const float r = 3.0f;
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (cx - r - 0.6f, cy - r - 0.3f, 2 * r + 1.2f, 2 * r + 1.2f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff7d8288), cx - 1.5f, cy - r, juce::Colour (0xff2c2f33), cx + 1.0f, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);

    // Half-length components of the slot (2.3 units). An angle of 0 gives a vertical slot, because
    // s = 0.
    const float s = std::sin (slotAngle) * (r - 0.7f), c = std::cos (slotAngle) * (r - 0.7f);
    g.setColour (juce::Colour (0xff121315));
    g.drawLine (cx - s, cy - c, cx + s, cy + c, 0.9f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawLine (cx - s + 0.3f, cy - c + 0.45f, cx + s + 0.3f, cy + c + 0.45f, 0.4f);
}

void drawPlates (Canvas& canvas)
{
    auto& g = canvas.graphics();
    // Counts every screw on every plate, so each screw gets a distinct hash and an angle in [-1.5,
    // 1.5) radians.
    std::uint64_t screwSeed = 0;

    for (const auto& section : layout::sections)
    {
        const auto bounds = plateBounds (section);
        juce::Path outline;
        outline.addRoundedRectangle (bounds, plateCorner);
        // Drawn before the plate so the plate covers the inner part of its own shadow.
        drawSoftShadow (canvas, outline, 4.0f, 0.7f, {0.0f, 2.0f});

        g.setColour (palette::edgeDark);
        // The plate expanded by 0.8 is filled underneath, so only a thin dark rim shows around the
        // shaded fill.
        g.fillRoundedRectangle (bounds.expanded (0.8f), plateCorner + 0.8f);

        canvas.shade (
            bounds,
            [bounds] (float x, float y)
            {
                // Inside the rounded rectangle only.
                const float dx = std::max ({bounds.getX() + plateCorner - x, x - (bounds.getRight() - plateCorner), 0.0f});
                // dx and dy are the distances beyond the rectangle inset by the corner radius.
                // Inside that rectangle both are 0, so outside = −6; at a bounds corner dx = dy =
                // 6, so outside ≈ 2.49 and coverage is 0.
                const float dy = std::max ({bounds.getY() + plateCorner - y, y - (bounds.getBottom() - plateCorner), 0.0f});
                const float outside = std::sqrt (dx * dx + dy * dy) - plateCorner;
                // smoothStep over ±0.25 units around the edge antialiases the rounded outline.
                const float coverage = 1.0f - smoothStep (-0.25f, 0.25f, outside);

                // Canvas::shade skips pixels with zero alpha, so the corners outside the curve
                // stay untouched.
                if (coverage <= 0.0f)
                    return juce::Colours::transparentBlack;

                // Header and body each get their own 0..1 ramp; for example, y 73 is halfway down
                // the header, so t = 0.5.
                const bool header = y < headerBottom;
                const float t = header ? (y - bounds.getY()) / (headerBottom - bounds.getY())
                                       : (y - headerBottom) / (bounds.getBottom() - headerBottom);
                auto c = header ? lerp (palette::headerFill.brighter (0.08f), palette::headerFill, t)
                                : lerp (palette::plateTop, palette::plateBottom, t);
                c = brighten (c, grain (29, x, y, 0.035f));
                // Coverage becomes alpha, and shade blends it over the dark rim beneath.
                return c.withAlpha (coverage);
            });

        // Edges: a lit top lip and the header's engraved divider.
        g.setColour (palette::edgeLight.withAlpha (0.8f));
        g.drawLine (bounds.getX() + plateCorner, bounds.getY() + 0.5f, bounds.getRight() - plateCorner, bounds.getY() + 0.5f,
                    0.7f);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        // A black line centred on headerBottom with a lighter line just below reads as an engraved
        // groove.
        g.fillRect (bounds.getX(), headerBottom - 0.5f, bounds.getWidth(), 1.0f);
        g.setColour (palette::edgeLight.withAlpha (0.55f));
        g.fillRect (bounds.getX(), headerBottom + 0.5f, bounds.getWidth(), 0.6f);

        // Four screws hold each plate.
        for (const auto& corner : {juce::Point<float> (bounds.getX() + 9.5f, bounds.getY() + 16.0f),
                                   juce::Point<float> (bounds.getRight() - 9.5f, bounds.getY() + 16.0f),
                                   juce::Point<float> (bounds.getX() + 9.5f, bounds.getBottom() - 9.5f),
                                   juce::Point<float> (bounds.getRight() - 9.5f, bounds.getBottom() - 9.5f)})
            drawScrew (g, corner.x, corner.y,
                       static_cast<float> (hashNoise (41, static_cast<std::int64_t> (screwSeed++))) * 1.5f);
    }
}

/** A shallow well under a control: darker inside, a shadow along its upper rim and light on
    its lower rim. */
void drawWell (Canvas& canvas, juce::Point<float> centre, float radius)
{
    // Fills a translucent black disc of the given radius, then strokes a rim whose gradient runs
    // from dark at the top to faintly light at the bottom.
    auto& g = canvas.graphics();
    const auto area = juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillEllipse (area);

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), centre.x, area.getY(),
                                             juce::Colours::white.withAlpha (0.10f), centre.x, area.getBottom(), false));
    // Reduced by half the stroke width, so the 0.8 stroke stays inside the disc.
    g.drawEllipse (area.reduced (0.4f), 0.8f);
}

void drawKnobScale (juce::Graphics& g, const layout::Control& knob)
{
    const juce::Point<float> centre (knob.x + layout::knobSize * 0.5f, knob.y + layout::knobSize * 0.5f);
    // 11 ticks give 10 equal steps from start to end angle, so the middle tick, index 5, sits
    // halfway.
    constexpr int ticks = 11;

    for (int i = 0; i < ticks; ++i)
    {
        const float a =
            layout::knobStartAngle + (layout::knobEndAngle - layout::knobStartAngle) * static_cast<float> (i) / (ticks - 1);
        // Angles run clockwise from twelve o'clock, because x uses sin and y uses −cos with y
        // pointing down.
        const auto p = centre + juce::Point<float> (std::sin (a), -std::cos (a)) * layout::knobTickRadius;
        const bool end = i == 0 || i == ticks - 1;
        const bool middle = i == ticks / 2;
        // The end ticks are larger. On a bipolar knob the middle tick is also larger and drawn in
        // the accent colour to mark zero.
        const float r = (end || (middle && knob.bipolar)) ? 1.15f : 0.8f;
        g.setColour (middle && knob.bipolar ? palette::accent : palette::tick);
        g.fillEllipse (p.x - r, p.y - r, 2 * r, 2 * r);
    }
}

void drawControls (Canvas& canvas)
{
    auto& g = canvas.graphics();

    for (const auto& knob : layout::knobs)
    {
        const juce::Point<float> centre (knob.x + layout::knobSize * 0.5f, knob.y + layout::knobSize * 0.5f);
        // The well is 2.8 units wider than the knob's ring radius.
        drawWell (canvas, centre, layout::knobRingRadius + 2.8f);
        drawKnobScale (g, knob);
    }

    // Every switch gets a well of fixed radius 23.5.
    for (const auto& sw : layout::switches)
        drawWell (canvas, {sw.x + layout::switchSize * 0.5f, sw.y + layout::switchSize * 0.5f}, 23.5f);

    // MODE I and MODE II are one choice: an engraved line joins them.
    const auto& modeOne = layout::switches[0];
    // Needs at least two switches. The line's height comes from the first switch only.
    const auto& modeTwo = layout::switches[1];
    const float y = modeOne.y + layout::switchSize * 0.5f;
    // Starts and ends 25.5 units from each switch centre, which is 2 units beyond the 23.5-unit
    // wells. A dot marks the midpoint.
    const float from = modeOne.x + layout::switchSize * 0.5f + 25.5f, to = modeTwo.x + layout::switchSize * 0.5f - 25.5f;
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (from, y - 0.5f, to - from, 1.0f);
    g.setColour (palette::edgeLight.withAlpha (0.6f));
    g.fillRect (from, y + 0.5f, to - from, 0.6f);
    g.setColour (palette::tick);
    g.fillEllipse ((from + to) * 0.5f - 1.6f, y - 1.6f, 3.2f, 3.2f);
}
} // namespace

// The top bar comes last so its shadow and trim sit over the body; resolve then averages away the
// oversampling.
juce::Image makePanelBackground()
{
    Canvas canvas (layout::windowWidth, layout::windowHeight, pixelsPerUnit, oversample);
    drawBody (canvas);
    drawPlates (canvas);
    drawControls (canvas);
    drawTopBar (canvas);
    return canvas.resolve();
}
} // namespace resgen
