/*
 * Renders one top-bar button picture. glyphFor picks a glyph builder from the button's name and
 * centres it in the button's logical box. Each builder turns its lines into a fillable outline
 * with createStrokedPath, sometimes adding filled parts. makeTopBarIcon fills the glyph in one of
 * three palette colours, and when on it first lays down a blurred accent copy as a glow. Any name
 * that matches none of the checks gets the power glyph.
 */
#include "tools/resgen/TopBarIcons.h"

#include "tools/resgen/Raster.h"
#include "tools/resgen/SharedLayout.h"

#include <cmath>

namespace resgen
{
namespace
{
juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

/** A glyph as a filled outline, in the logical units of its button. */
using Glyph = juce::Path;

Glyph triangle (float cx, float cy, bool up)
{
    // w and h are the half-width and half-height. With y pointing down, d = -1 puts the apex above
    // the centre, so the triangle points up.
    const float w = 4.3f, h = 2.9f, d = up ? -1.0f : 1.0f;
    Glyph p;
    p.addTriangle (cx, cy + d * h, cx - w, cy - d * h, cx + w, cy - d * h);
    Glyph rounded;
    // Stroking the triangle 1 unit wide and adding the fill back grows it by 0.5 units with
    // rounded corners. bell uses the same method.
    roundStroke (1.0f).createStrokedPath (rounded, p);
    rounded.addPath (p);
    return rounded;
}

Glyph floppy (float cx, float cy)
{
    const float s = 6.6f; // half size
    // cut clips the top-right corner at 45 degrees, and the quadratic curves round the other three
    // corners with a radius of 1.2.
    const float l = cx - s, t = cy - s, r = cx + s, b = cy + s, cut = 2.8f;
    Glyph outline;
    outline.startNewSubPath (l + 1.2f, t);
    outline.lineTo (r - cut, t);
    outline.lineTo (r, t + cut);
    outline.lineTo (r, b - 1.2f);
    outline.quadraticTo (r, b, r - 1.2f, b);
    outline.lineTo (l + 1.2f, b);
    outline.quadraticTo (l, b, l, b - 1.2f);
    outline.lineTo (l, t + 1.2f);
    outline.quadraticTo (l, t, l + 1.2f, t);
    outline.closeSubPath();

    Glyph shape;
    roundStroke (1.45f).createStrokedPath (shape, outline);
    shape.addRectangle (cx - 3.6f, t, 6.2f, 4.4f);                      // shutter
    shape.addRoundedRectangle (cx - 4.2f, cy + 1.2f, 8.4f, 5.4f, 0.8f); // label
    shape.setUsingNonZeroWinding (true);
    return shape;
}

Glyph bin (float cx, float cy)
{
    // Each start element opens a separate open line: the lid, the handle, the can body with its
    // open top, and two inner ribs. One round-ended stroke outlines them all.
    Glyph lines;
    lines.startNewSubPath (cx - 6.3f, cy - 4.6f);
    lines.lineTo (cx + 6.3f, cy - 4.6f);
    lines.startNewSubPath (cx - 2.0f, cy - 4.6f);
    lines.lineTo (cx - 2.0f, cy - 6.6f);
    lines.lineTo (cx + 2.0f, cy - 6.6f);
    lines.lineTo (cx + 2.0f, cy - 4.6f);
    lines.startNewSubPath (cx - 4.9f, cy - 2.6f);
    lines.lineTo (cx - 4.2f, cy + 6.6f);
    lines.lineTo (cx + 4.2f, cy + 6.6f);
    lines.lineTo (cx + 4.9f, cy - 2.6f);
    lines.startNewSubPath (cx - 1.6f, cy - 0.6f);
    lines.lineTo (cx - 1.5f, cy + 4.2f);
    lines.startNewSubPath (cx + 1.6f, cy - 0.6f);
    lines.lineTo (cx + 1.5f, cy + 4.2f);

    Glyph shape;
    roundStroke (1.45f).createStrokedPath (shape, lines);
    return shape;
}

Glyph die (float cx, float cy)
{
    const float s = 6.3f;
    Glyph outline;
    outline.addRoundedRectangle (cx - s, cy - s, 2 * s, 2 * s, 2.2f);

    Glyph shape;
    roundStroke (1.45f).createStrokedPath (shape, outline);

    // Five pips, at the four corners of a square 2.9 units off-centre and one in the middle, show
    // the five face.
    const float pip = 1.05f, o = 2.9f;
    for (const auto& p : {juce::Point<float> (-o, -o), {o, -o}, {0, 0}, {-o, o}, {o, o}})
        shape.addEllipse (cx + p.x - pip, cy + p.y - pip, 2 * pip, 2 * pip);

    shape.setUsingNonZeroWinding (true);
    return shape;
}

Glyph bell (float cx, float cy)
{
    Glyph body;
    body.startNewSubPath (cx - 5.6f, cy + 3.4f);
    body.quadraticTo (cx - 4.2f, cy + 1.6f, cx - 4.2f, cy - 1.2f);
    body.cubicTo (cx - 4.2f, cy - 4.6f, cx - 2.4f, cy - 5.8f, cx, cy - 5.8f);
    body.cubicTo (cx + 2.4f, cy - 5.8f, cx + 4.2f, cy - 4.6f, cx + 4.2f, cy - 1.2f);
    body.quadraticTo (cx + 4.2f, cy + 1.6f, cx + 5.6f, cy + 3.4f);
    body.closeSubPath();

    Glyph shape;
    roundStroke (1.0f).createStrokedPath (shape, body);
    shape.addPath (body);
    shape.addEllipse (cx - 1.5f, cy + 4.2f, 3.0f, 2.6f); // clapper
    shape.addEllipse (cx - 0.9f, cy - 7.3f, 1.8f, 1.8f); // hanger
    shape.setUsingNonZeroWinding (true);
    return shape;
}

Glyph dots (float cx, float cy)
{
    Glyph shape;
    for (const float dx : {-4.6f, 0.0f, 4.6f})
        shape.addEllipse (cx + dx - 1.55f, cy - 1.55f, 3.1f, 3.1f);
    return shape;
}

Glyph power (float cx, float cy)
{
    Glyph lines;
    // Angles run clockwise from 12 o'clock, so going from 0.68 to 2π - 0.68 leaves a 1.36-radian
    // gap at the top. The separate vertical line drops through that gap. The arc's centre is moved
    // 0.6 units down.
    lines.addCentredArc (cx, cy + 0.6f, 5.2f, 5.2f, 0.0f, 0.68f, juce::MathConstants<float>::twoPi - 0.68f, true);
    lines.startNewSubPath (cx, cy - 5.6f);
    lines.lineTo (cx, cy + 0.2f);

    Glyph shape;
    roundStroke (1.7f).createStrokedPath (shape, lines);
    return shape;
}

Glyph glyphFor (const layout::TopButton& b)
{
    // The centre is in the button's own coordinates, so the glyph is drawn relative to the
    // button's top-left corner.
    const float cx = b.width * 0.5f, cy = b.height * 0.5f;
    const juce::String name (b.name);

    // The triangles, and the bell further down, are nudged by under a unit away from the exact
    // centre.
    if (name == "prev")
        return triangle (cx, cy + 0.4f, true);
    if (name == "next")
        return triangle (cx, cy - 0.4f, false);
    if (name == "save")
        return floppy (cx, cy);
    if (name == "delete")
        return bin (cx, cy);
    if (name == "random")
        return die (cx, cy);
    if (name == "bell")
        return bell (cx, cy + 0.5f);
    if (name == "more")
        return dots (cx, cy);
    return power (cx, cy);
}
} // namespace

juce::Image makeTopBarIcon (const layout::TopButton& button, bool on)
{
    const auto glyph = glyphFor (button);

    // Normal pictures are a quiet grey on the dark boxes; pressed or active ones light up in the
    // accent colour with a soft glow. The bypass switch is the other way round: its "on" picture
    // is the one shown while the effect runs.
    const auto colour = on ? palette::accent : (juce::String (button.name) == "bypass" ? palette::iconDim : palette::iconIdle);

    Canvas canvas (button.width, button.height, 2, 4);

    if (on)
    {
        // The glow is built on a separate canvas so blurring does not soften the crisp glyph drawn
        // afterwards.
        Canvas glow (button.width, button.height, 2, 4);
        glow.graphics().setColour (palette::accent.withAlpha (0.55f));
        glow.graphics().fillPath (glyph);
        // 1.4 units at 8 fine pixels per unit gives a blur of 11.2 fine pixels.
        blur (glow.fine(), 1.4f * canvas.scale());
        canvas.drawLayer (glow.fine());
    }

    canvas.graphics().setColour (colour);
    canvas.graphics().fillPath (glyph);
    return canvas.resolve();
}
} // namespace resgen
