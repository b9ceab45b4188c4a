#include "tools/resgen/Knobs.h"

#include "tools/resgen/Random.h"
#include "tools/resgen/Raster.h"
#include "tools/resgen/SharedLayout.h"

#include <cmath>

namespace resgen
{
namespace
{
constexpr int pixelsPerUnit = 2; // the filmstrips are drawn at scale 2
constexpr int oversample = 3;
constexpr float centre = layout::knobSize * 0.5f;

struct Vec3
{
    float x, y, z;

    Vec3 normalised() const noexcept
    {
        const float l = std::sqrt (x * x + y * y + z * z);
        return {x / l, y / l, z / l};
    }

    float dot (const Vec3& o) const noexcept { return x * o.x + y * o.y + z * o.z; }
};

const Vec3 light = Vec3{-0.25f, -0.75f, 0.62f}.normalised(); // from above, a little to the left

juce::Colour grey (float r, float g, float b, float level, float alpha = 1.0f)
{
    const auto c = [level] (float v) { return juce::jlimit (0.0f, 1.0f, v * level); };
    return juce::Colour::fromFloatRGBA (c (r), c (g), c (b), alpha);
}

/** The machined cap: a flat face with concentric turning marks and a knurled skirt that turns
    with the knob. Light stays where it is, so only the knurl and the pointer move. */
juce::Colour capPixel (float x, float y, float angle)
{
    const float dx = x - centre, dy = y - centre;
    const float r = std::sqrt (dx * dx + dy * dy);
    const float edge = 1.0f / static_cast<float> (pixelsPerUnit * oversample);

    if (r > layout::knobCapRadius + edge)
        return juce::Colours::transparentBlack;

    const float coverage = 1.0f - smoothStep (layout::knobCapRadius - edge, layout::knobCapRadius + edge, r);
    const float theta = std::atan2 (dx, -dy); // clockwise from 12 o'clock
    const float ux = r > 0 ? dx / r : 0.0f, uy = r > 0 ? dy / r : 0.0f;
    constexpr float face = layout::knobFaceRadius;

    if (r < face - 1.1f)
    {
        // Face: a slight dome, turning marks and the bow-tie sheen of a turned surface.
        const float dome = -dy / face;
        const auto ring = static_cast<std::int64_t> (std::floor (r * 3.2f));
        const float marks = 0.035f * static_cast<float> (hashNoise (17, ring));
        const float sheen = std::pow (std::max (0.0f, std::cos (2.0f * (theta + 0.55f))), 3.0f);
        const float level = 0.78f + 0.16f * dome + marks + 0.22f * sheen;
        return grey (0.33f, 0.345f, 0.365f, level, coverage);
    }

    if (r < face)
    {
        // Chamfer between face and skirt, tilted outwards.
        const Vec3 n = Vec3{ux * 0.7f, uy * 0.7f, 0.7f}.normalised();
        const float lit = 0.35f + 1.1f * std::max (0.0f, n.dot (light));
        return grey (0.36f, 0.37f, 0.39f, lit, coverage);
    }

    // Skirt: a steep side with 60 ridges.
    const float phase = (theta - angle) * 60.0f;
    const float tilt = 0.38f * std::sin (phase);
    const Vec3 n = Vec3{ux * 0.85f - uy * tilt, uy * 0.85f + ux * tilt, 0.5f}.normalised();
    float lit = 0.30f + 1.05f * std::max (0.0f, n.dot (light));

    if (r < face + 0.6f)
        lit *= 0.55f; // the step down from the face casts a thin shadow

    if (r > layout::knobCapRadius - 0.7f)
        lit += 0.18f * std::max (0.0f, -uy); // the rim catches the light at the top

    return grey (0.20f, 0.21f, 0.225f, lit, coverage);
}

/** What does not move: the cap's shadow and the groove of the value ring. */
juce::Image staticLayer()
{
    Canvas canvas (layout::knobSize, layout::knobSize, pixelsPerUnit, oversample);
    auto& g = canvas.graphics();

    {
        Canvas shadow (layout::knobSize, layout::knobSize, pixelsPerUnit, oversample);
        shadow.graphics().setColour (juce::Colours::black.withAlpha (0.8f));
        shadow.graphics().fillEllipse (
            juce::Rectangle<float> (2 * layout::knobCapRadius, 2 * layout::knobCapRadius).withCentre ({centre, centre + 2.2f}));
        blur (shadow.fine(), 2.6f * canvas.scale());
        canvas.drawLayer (shadow.fine());
    }

    const auto groove = arcPath (centre, centre, layout::knobRingRadius, layout::knobStartAngle, layout::knobEndAngle);
    g.setColour (juce::Colour (0xff050506));
    g.strokePath (
        groove, juce::PathStrokeType (layout::knobRingWidth + 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xff17191c));
    g.strokePath (groove,
                  juce::PathStrokeType (layout::knobRingWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // A faint lower lip shows the groove is cut into the panel.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.strokePath (arcPath (centre, centre + 0.5f, layout::knobRingRadius + 0.4f * layout::knobRingWidth, layout::knobStartAngle,
                           layout::knobEndAngle),
                  juce::PathStrokeType (0.5f));
    return canvas.fine();
}

/** The lit part of the ring from angle `from` to the value's angle: square at a bipolar ring's
    centre, so it starts exactly there, and rounded where the groove is rounded and at the value. */
void drawValueArc (juce::Graphics& g, float from, float to, bool roundStart)
{
    if (std::abs (to - from) < 1.0e-4f)
        return;

    const auto arc = arcPath (centre, centre, layout::knobRingRadius, std::min (from, to), std::max (from, to));
    const auto stroke = [&g, &arc, from, to, roundStart] (float width, juce::Colour c)
    {
        g.setColour (c);
        g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

        for (const float a : {from, to})
        {
            if (a == from && !roundStart)
                continue;

            const auto p = juce::Point<float> (centre + std::sin (a) * layout::knobRingRadius,
                                               centre - std::cos (a) * layout::knobRingRadius);
            g.fillEllipse (juce::Rectangle<float> (width, width).withCentre (p));
        }
    };

    // A soft glow, the lit body and a paler core, like a lamp behind a diffuser.
    stroke (layout::knobRingWidth + 3.6f, palette::accent.withAlpha (0.05f));
    stroke (layout::knobRingWidth + 2.2f, palette::accent.withAlpha (0.10f));
    stroke (layout::knobRingWidth + 1.0f, palette::accent.withAlpha (0.22f));
    stroke (layout::knobRingWidth - 0.4f, palette::accent);
    stroke (layout::knobRingWidth * 0.35f, palette::accentPale.withAlpha (0.7f));
}

void drawPointer (juce::Graphics& g, float angle)
{
    const float s = std::sin (angle), c = -std::cos (angle);
    const auto point = [s, c] (float radius, float dy)
    { return juce::Point<float> (centre + s * radius, centre + c * radius + dy); };
    const juce::PathStrokeType stroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path groove, line;
    groove.startNewSubPath (point (8.0f, 0.5f));
    groove.lineTo (point (layout::knobFaceRadius - 2.5f, 0.5f));
    line.startNewSubPath (point (8.0f, 0.0f));
    line.lineTo (point (layout::knobFaceRadius - 2.5f, 0.0f));

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (groove, juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xfff3f0e9));
    g.strokePath (line, stroke);
}
} // namespace

juce::Image makeKnobStrip (bool bipolar)
{
    const auto base = staticLayer();
    const int frameSize = static_cast<int> (layout::knobSize) * pixelsPerUnit;
    auto strip = makeImage (frameSize, frameSize * layout::knobFrames);
    juce::Graphics out (strip);

    for (int frame = 0; frame < layout::knobFrames; ++frame)
    {
        const float position = static_cast<float> (frame) / static_cast<float> (layout::knobFrames - 1);
        const float angle = layout::knobStartAngle + (layout::knobEndAngle - layout::knobStartAngle) * position;

        Canvas canvas (layout::knobSize, layout::knobSize, pixelsPerUnit, oversample);
        canvas.drawLayer (base);
        drawValueArc (canvas.graphics(), bipolar ? 0.0f : layout::knobStartAngle, angle, !bipolar);
        canvas.shade ({0, 0, layout::knobSize, layout::knobSize}, [angle] (float x, float y) { return capPixel (x, y, angle); });
        drawPointer (canvas.graphics(), angle);

        out.drawImageAt (canvas.resolve(), 0, frame * frameSize);
    }

    return strip;
}
} // namespace resgen
