/*
 * Renders the panel switch and padlock bitmaps. makeSwitch first draws a blurred dark disc on its
 * own canvas as a drop shadow and composites it. It then shades every fine pixel with switchPixel,
 * which chooses by distance from the centre among four zones: an outer glow shown only when on, a
 * metal bezel, a lamp ring and a domed cap. makeLock uses ordinary Graphics calls instead, drawing
 * dark outlines first and lighter fills over them. Both oversample four times and then resolve
 * down to output pixels.
 */
#include "tools/resgen/Switches.h"

#include "tools/resgen/Raster.h"
#include "tools/resgen/SharedLayout.h"

#include <cmath>

namespace resgen
{
namespace
{
// The radii are in logical units and must stay nested, bezel > lamp outer > cap, because
// switchPixel tests them from the outside in.
constexpr float centre = layout::switchSize * 0.5f;
constexpr float bezelRadius = 21.0f;
constexpr float lampOuter = 18.6f;
constexpr float capRadius = 15.9f;

// The clamp lets callers pass unbounded factors, such as reflection * 4.
juce::Colour mix (juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t)); }

// Multiplies the RGB channels by level, clamping each to 0-1 and leaving alpha unchanged. A level
// of 1.2 brightens, but channels stop at full.
juce::Colour scaled (juce::Colour c, float level)
{
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.getFloatRed() * level),
                                        juce::jlimit (0.0f, 1.0f, c.getFloatGreen() * level),
                                        juce::jlimit (0.0f, 1.0f, c.getFloatBlue() * level), c.getFloatAlpha());
}

juce::Colour switchPixel (float x, float y, bool on)
{
    const float dx = x - centre, dy = y - centre;
    const float r = std::sqrt (dx * dx + dy * dy);
    // A unit vector pointing outward from the centre, with the exact centre given (0, 0) to avoid
    // dividing by zero.
    const float ux = r > 0 ? dx / r : 0.0f, uy = r > 0 ? dy / r : 0.0f;
    const float lx = -0.3f, ly = -0.8f; // light from above, a little to the left (in the picture plane)
    constexpr float aa = 0.15f;

    // The 0.15 band makes the bezel's outer edge fade over 0.3 units instead of stepping. Beyond
    // it only the glow is drawn.
    if (r > bezelRadius + aa)
    {
        if (!on)
            return juce::Colours::transparentBlack;

        // The lamp's light spills over the bezel onto the panel.
        const float glow = 1.0f - smoothStep (bezelRadius, bezelRadius + 4.6f, r);
        return palette::accent.withAlpha (0.26f * glow * glow);
    }

    if (r > lampOuter)
    {
        // Bezel: a rounded metal ring, lit on the side that faces the light.
        const float across = (r - lampOuter) / (bezelRadius - lampOuter); // 0 inside, 1 outside
        // slope runs from -0.72 at the inner edge to +0.88 at the outer edge, changing sign at
        // 0.45 of the width. The inner slope is thus lit on the side away from the light and the
        // outer slope on the side facing it, which reads as a rounded ring.
        const float slope = (across - 0.45f) * 1.6f;
        const float facing = (ux * lx + uy * ly) * slope;
        // The light vector's length is about 0.854, so an outer-edge pixel facing it fully gets
        // facing ≈ 0.75 and level ≈ 0.62 + 0.41 - 0.18 = 0.85.
        const float level = 0.62f + 0.55f * facing - 0.18f * across * across;
        const float coverage = 1.0f - smoothStep (bezelRadius - aa, bezelRadius + aa, r);
        return scaled (juce::Colour (0xff8b9096), level).withAlpha (coverage);
    }

    if (r > capRadius)
    {
        // Lamp ring: a diffuser set into the bezel.
        const float across = (r - capRadius) / (lampOuter - capRadius);
        // middle is 0 at both edges of the ring and 1 halfway across.
        const float middle = 1.0f - std::abs (across * 2.0f - 1.0f);

        if (on)
        {
            const auto hot = mix (palette::accent, palette::accentPale, middle * middle);
            // The brightness factor is 1.0 at the top of the ring, where uy = -1, and 0.84 at the
            // bottom.
            return scaled (hot, 0.92f + 0.08f * (-uy));
        }

        // The reflection peaks at 0.10 at the top middle of the ring. Multiplied by 4, it mixes at
        // most 40% toward the lighter colour.
        const float reflection = 0.10f * std::max (0.0f, -uy) * middle;
        return mix (juce::Colour (0xff2c2416), juce::Colour (0xff6a5a40), reflection * 4.0f);
    }

    // Cap: a slightly domed rubber button, pressed a little lower when on.
    const float press = on ? 0.35f : 0.0f;
    // Subtracting press moves the dome's centre 0.35 units down when on, so the highlight sits
    // lower.
    const float cdx = dx, cdy = dy - press;
    const float rr = std::min (1.0f, std::sqrt (cdx * cdx + cdy * cdy) / capRadius);
    // This is a fake dome normal. nz falls from 1 at the centre to about 0.74 at the rim, and nx
    // and ny are scaled by 0.67 to keep the tilt gentle.
    const float nz = std::sqrt (std::max (0.0f, 1.0f - 0.45f * rr * rr));
    const float nx = cdx / capRadius * 0.67f, ny = cdy / capRadius * 0.67f;
    // At the cap centre the normal is (0, 0, 1), so diffuse = 0.52 and an off cap gets level 0.6 +
    // 0.39 = 0.99. The specular term's power of 14 keeps its highlight small.
    const float diffuse = juce::jmax (0.0f, -0.3f * nx - 0.8f * ny + 0.52f * nz);
    const float specular = std::pow (juce::jmax (0.0f, -0.28f * nx - 0.72f * ny + 0.64f * nz), 14.0f);
    auto cap = scaled (juce::Colour (0xff3a3e43), (on ? 0.52f : 0.6f) + 0.75f * diffuse);
    cap = mix (cap, juce::Colours::white, (on ? 0.10f : 0.16f) * specular);

    // The edge of the cap sinks into the ring: a dark seam, warmed by the lamp when on.
    const float seam = smoothStep (capRadius - 1.3f, capRadius, r);
    cap = mix (cap, on ? palette::accentDeep.darker (0.6f) : juce::Colour (0xff0c0d0e), seam * 0.85f);

    if (on)
        cap = mix (cap, palette::accent, 0.22f * smoothStep (capRadius - 4.0f, capRadius - 0.8f, r));

    return cap;
}
} // namespace

juce::Image makeSwitch (bool on)
{
    // Two output pixels per unit, oversampled four times, gives 8 fine pixels per logical unit.
    Canvas canvas (layout::switchSize, layout::switchSize, 2, 4);

    {
        // The shadow is drawn on its own canvas so that it can be blurred without softening the
        // switch. It is composited first because shade blends over whatever is already there.
        Canvas shadow (layout::switchSize, layout::switchSize, 2, 4);
        shadow.graphics().setColour (juce::Colours::black.withAlpha (0.85f));
        // The shadow disc matches the bezel's size and sits 1.6 units lower than the switch.
        shadow.graphics().fillEllipse (
            juce::Rectangle<float> (2 * bezelRadius, 2 * bezelRadius).withCentre ({centre, centre + 1.6f}));
        // Blur takes fine pixels, so 1.8 units becomes 14.4 fine pixels.
        blur (shadow.fine(), 1.8f * canvas.scale());
        canvas.drawLayer (shadow.fine());
    }

    canvas.shade ({0, 0, layout::switchSize, layout::switchSize}, [on] (float x, float y) { return switchPixel (x, y, on); });
    return canvas.resolve();
}

juce::Image makeLock (bool locked)
{
    constexpr float size = 64.0f;
    // One pixel per unit with four-times oversampling resolves to a 64 x 64 image.
    Canvas canvas (size, size, 1, 4);
    auto& g = canvas.graphics();
    const juce::Colour outline (0xff141414);

    // Shackle: closed, both legs in the body; open, lifted with its right leg free.
    const float lift = locked ? 0.0f : 7.0f;
    juce::Path shackle;
    shackle.startNewSubPath (19.0f, 34.0f - lift * 0.3f);
    shackle.lineTo (19.0f, 22.0f - lift);
    shackle.addCentredArc (32.0f, 22.0f - lift, 13.0f, 13.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, false);
    shackle.lineTo (45.0f, locked ? 34.0f : 24.0f - lift);

    g.setColour (outline);
    // An 11-wide dark stroke followed by a 5-wide gradient stroke on the same path leaves a 3-unit
    // outline on each side. The shackle is drawn before the body so the body covers its leg ends.
    g.strokePath (shackle, juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e9ec), 0, 4, juce::Colour (0xff8b9298), 0, 34, false));
    g.strokePath (shackle, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const juce::Rectangle<float> body (10.5f, 28.5f, 43.0f, 31.0f);
    g.setColour (outline);
    g.fillRoundedRectangle (body, 7.0f);

    // Shrinking the body by 3.2 leaves a 3.2-unit dark border around the coloured fill.
    const auto inner = body.reduced (3.2f);
    const auto top = locked ? palette::accentPale : juce::Colour (0xffe9ecef);
    const auto bottom = locked ? palette::accentDeep : juce::Colour (0xff9aa1a7);
    g.setGradientFill (juce::ColourGradient (top, 0, inner.getY(), bottom, 0, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, 4.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A faint highlight strip 2 units tall, inset 3 units from each side and moved 1 unit below
    // the fill's top.
    g.fillRoundedRectangle (inner.withHeight (2.0f).reduced (3.0f, 0.0f).translated (0, 1.0f), 1.0f);

    juce::Path keyhole;
    keyhole.addEllipse (32.0f - 4.2f, 39.0f - 4.2f, 8.4f, 8.4f);
    keyhole.addTriangle (32.0f, 40.0f, 28.6f, 51.5f, 35.4f, 51.5f);
    g.setColour (outline.withAlpha (0.9f));
    g.fillPath (keyhole);

    return canvas.resolve();
}
} // namespace resgen
