/*
 * Builds the vector icons as JUCE paths and turns each into a standalone SVG document holding a
 * single black path. Shapes are put together through Icon, which splits every added path into
 * sub-paths, measures each one's direction from its flattened signed area and reverses it where
 * needed: solid parts wind clockwise and holes wind the other way. The result then fills correctly
 * under SVG's default nonzero fill rule. makeSvgIcons calls each shape builder once and pairs the
 * path with a file name and a square viewBox size. pathData writes the path's elements as absolute
 * M, L, Q, C and Z commands, with numbers kept to at most two decimals.
 */
#include "tools/resgen/SvgIcons.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>

namespace resgen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Prints with two decimals, then strips trailing zeros and a bare point. For example, 3.50 gives
// "3.5", 12.00 gives "12", and -0.001 prints as "-0.00", trims to "-0" and is returned as "0". The
// check for '.' keeps a result without a point, such as "10", from losing its zeros.
juce::String number (float v)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", static_cast<double> (v));
    juce::String s (text);

    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return s == "-0" ? juce::String ("0") : s;
}

juce::String point (float x, float y) { return number (x) + " " + number (y); }

/** SVG path data for a path: absolute moves, lines, quadratic and cubic curves. */
juce::String pathData (const juce::Path& path)
{
    juce::StringArray parts;

    // Quadratic elements carry their control point in x1/y1 and their end in x2/y2, and cubics
    // carry theirs in x1 to y3. The commands are joined with no separator because each command
    // letter already starts a new number group.
    for (juce::Path::Iterator i (path); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                parts.add ("M" + point (i.x1, i.y1));
                break;
            case juce::Path::Iterator::lineTo:
                parts.add ("L" + point (i.x1, i.y1));
                break;
            case juce::Path::Iterator::quadraticTo:
                parts.add ("Q" + point (i.x1, i.y1) + " " + point (i.x2, i.y2));
                break;
            case juce::Path::Iterator::cubicTo:
                parts.add ("C" + point (i.x1, i.y1) + " " + point (i.x2, i.y2) + " " + point (i.x3, i.y3));
                break;
            case juce::Path::Iterator::closePath:
                parts.add ("Z");
                break;
        }
    }

    return parts.joinIntoString ("");
}

juce::String svg (const juce::Path& path, float size)
{
    // The viewBox and the width and height all equal size, so one path unit is one SVG user unit,
    // for example 24 x 24 for most icons.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number (size) + " " + number (size) + "\" width=\"" +
           number (size) + "\" height=\"" + number (size) + "\">\n  <path fill=\"#000000\" d=\"" + pathData (path) +
           "\"/>\n</svg>\n";
}

/** One sub-path as its start point and its segments, so it can be turned round. */
struct SubPath
{
    // Which points matter depends on type: a line uses only end, a quadratic uses c1 and end, and
    // a cubic uses c1, c2 and end.
    struct Segment
    {
        juce::Path::Iterator::PathElementType type;
        juce::Point<float> c1, c2, end;
    };

    juce::Point<float> start;
    std::vector<Segment> segments;
    bool closed = false;
};

// Each start element opens a new entry, and later segments and closes attach to the last entry.
// The path must therefore begin with a start element before any segment.
std::vector<SubPath> splitSubPaths (const juce::Path& path)
{
    std::vector<SubPath> result;

    for (juce::Path::Iterator i (path); i.next();)
    {
        using It = juce::Path::Iterator;

        switch (i.elementType)
        {
            case It::startNewSubPath:
                result.push_back ({{i.x1, i.y1}, {}, false});
                break;
            case It::lineTo:
                result.back().segments.push_back ({It::lineTo, {}, {}, {i.x1, i.y1}});
                break;
            case It::quadraticTo:
                result.back().segments.push_back ({It::quadraticTo, {i.x1, i.y1}, {}, {i.x2, i.y2}});
                break;
            case It::cubicTo:
                result.back().segments.push_back ({It::cubicTo, {i.x1, i.y1}, {i.x2, i.y2}, {i.x3, i.y3}});
                break;
            case It::closePath:
                result.back().closed = true;
                break;
        }
    }

    return result;
}

juce::Path toPath (const SubPath& s)
{
    juce::Path p;
    p.startNewSubPath (s.start);

    for (const auto& seg : s.segments)
    {
        // Only line, quadratic and cubic segments are ever stored, so every other type is rebuilt
        // as a cubic.
        if (seg.type == juce::Path::Iterator::lineTo)
            p.lineTo (seg.end);
        else if (seg.type == juce::Path::Iterator::quadraticTo)
            p.quadraticTo (seg.c1, seg.end);
        else
            p.cubicTo (seg.c1, seg.c2, seg.end);
    }

    if (s.closed)
        p.closeSubPath();

    return p;
}

// Walks the segments backwards, so the new start is the old last end and each segment now ends
// where the one before it ended. For example, start A, line to B, then cubic (P, Q) to C becomes
// start C, cubic (Q, P) to B, then line to A. Cubic control points swap, a quadratic keeps its
// single control point, and lines ignore them. The closed flag is kept, so the closing edge is
// reversed along with the rest.
SubPath reversed (const SubPath& s)
{
    SubPath r;
    r.closed = s.closed;
    r.start = s.segments.empty() ? s.start : s.segments.back().end;

    for (auto i = s.segments.size(); i-- > 0;)
    {
        const auto& seg = s.segments[i];
        const auto to = i == 0 ? s.start : s.segments[i - 1].end;
        r.segments.push_back ({seg.type, seg.type == juce::Path::Iterator::cubicTo ? seg.c2 : seg.c1, seg.c1, to});
    }

    return r;
}

/** Twice the signed area of a sub-path (flattened); positive is clockwise on screen. */
float signedArea (const SubPath& s)
{
    float area = 0;

    const auto path = toPath (s); // the iterator keeps a reference to it
    // Sums the shoelace terms x1*y2 - x2*y1 over line pieces flattened to within 0.05 units. With
    // y pointing down, a positive total means clockwise on screen.
    for (juce::PathFlatteningIterator i (path, {}, 0.05f); i.next();)
        area += i.x1 * i.y2 - i.x2 * i.y1;

    return area;
}

/** Builds an icon under the non-zero rule: solid parts run clockwise and join where they
    overlap, holes run the other way and cut through them. */
struct Icon
{
    juce::Path path;

    Icon& solid (const juce::Path& p) { return add (p, true); }
    Icon& hole (const juce::Path& p) { return add (p, false); }

    // Keeps a sub-path as it is when its direction already matches the request, and otherwise
    // reverses it. Under the nonzero rule the windings add up. A hole inside one solid gives 1 - 1
    // = 0 and is cut out, while a solid placed inside a hole comes back: in the camera, the lens
    // disc gives 1 - 1 + 1 = 1.
    Icon& add (const juce::Path& p, bool clockwise)
    {
        for (const auto& s : splitSubPaths (p))
            path.addPath (toPath ((signedArea (s) > 0) == clockwise ? s : reversed (s)));

        return *this;
    }
};

// Gives the outline of the stroke as a filled shape with curved joins. The ends are rounded or cut
// square.
juce::Path stroked (const juce::Path& lines, float width, bool roundEnds = true)
{
    juce::Path out;
    juce::PathStrokeType (width, juce::PathStrokeType::curved,
                          roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath (out, lines);
    return out;
}

// The first point starts the sub-path, each later point adds a straight edge, and the shape is
// always closed.
juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (const auto& pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }

    p.closeSubPath();
    return p;
}

juce::Path circle (float cx, float cy, float r)
{
    juce::Path p;
    // Converts a centre and radius into the bounding box that addEllipse expects.
    p.addEllipse (cx - r, cy - r, 2 * r, 2 * r);
    return p;
}

juce::Path roundedRect (float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return p;
}

juce::Path rect (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

// Each icon is drawn in a 24 x 24 box (the maker logo in 64 x 64).

juce::Path makerLogo()
{
    // A disc with a bold Z cut out of it, its diagonal kinked like a spark.
    return Icon()
        .solid (circle (32, 32, 30))
        .hole (polygon ({{16, 14},
                         {48, 14},
                         {48, 21},
                         {33, 33.5f},
                         {38.5f, 33.5f},
                         {28.5f, 43},
                         {48, 43},
                         {48, 50},
                         {16, 50},
                         {16, 43},
                         {31, 30.5f},
                         {25.5f, 30.5f},
                         {35.5f, 21},
                         {16, 21}}))
        .path;
}

// d mirrors every x offset about c = 12. When left is true the points run (15.6, 3.6), (17.6,
// 5.6), (11.2, 12), (17.6, 18.4), (15.6, 20.4), (7.2, 12), giving a bar about two units thick
// whose tip points left. When left is false the same shape is flipped to point right.
juce::Path chevron (bool left)
{
    const float d = left ? 1.0f : -1.0f, c = 12.0f;
    return Icon()
        .solid (polygon ({{c + d * 3.6f, 3.6f},
                          {c + d * 5.6f, 5.6f},
                          {c - d * 0.8f, 12},
                          {c + d * 5.6f, 18.4f},
                          {c + d * 3.6f, 20.4f},
                          {c - d * 4.8f, 12}}))
        .path;
}

juce::Path corner()
{
    Icon icon;

    // Each bar runs diagonally from the right edge x = 22 down to the bottom edge y = 22 and is
    // 2.6 units wide. a = 4 gives the longest bar and a = 18 a short one near the corner.
    for (const float a : {4.0f, 11.0f, 18.0f})
        icon.solid (polygon ({{22, a}, {22, a + 2.6f}, {a + 2.6f, 22}, {a, 22}}));

    return icon.path;
}

juce::Path chatBubble()
{
    // A speech bubble with three dots: come and talk.
    Icon icon;
    // The tail overlaps the bubble's lower edge, and since both are solid they merge into one
    // outline.
    icon.solid (roundedRect (2.0f, 3.5f, 20.0f, 13.5f, 4.0f)).solid (polygon ({{6, 16}, {12, 16}, {5, 21.5f}}));

    // The dots sit at y = 10.25, the vertical middle of the bubble body (3.5 + 13.5 / 2).
    for (const float x : {7.5f, 12.0f, 16.5f})
        icon.hole (circle (x, 10.25f, 1.6f));

    return icon.path;
}

juce::Path download()
{
    // The tray is an open three-sided line that is stroked 2.6 wide with round ends, so it can be
    // added as a solid shape.
    juce::Path tray;
    tray.startNewSubPath (3.5f, 15.0f);
    tray.lineTo (3.5f, 20.0f);
    tray.lineTo (20.5f, 20.0f);
    tray.lineTo (20.5f, 15.0f);

    return Icon()
        .solid (
            polygon ({{10.4f, 2.5f}, {13.6f, 2.5f}, {13.6f, 10.5f}, {17.6f, 10.5f}, {12, 16.5f}, {6.4f, 10.5f}, {10.4f, 10.5f}}))
        .solid (stroked (tray, 2.6f))
        .path;
}

juce::Path envelope()
{
    // Stroked 1.8 wide, the V-shaped flap's round ends reach x = 2.1 and 21.9, just inside the
    // body's edges at 2 and 22. The cut therefore stays enclosed by the body.
    juce::Path flap;
    flap.startNewSubPath (3.0f, 6.0f);
    flap.lineTo (12.0f, 12.8f);
    flap.lineTo (21.0f, 6.0f);
    return Icon().solid (roundedRect (2.0f, 5.0f, 20.0f, 14.0f, 2.0f)).hole (stroked (flap, 1.8f)).path;
}

juce::Path people()
{
    // Two people side by side: a community.
    juce::Path front;
    front.startNewSubPath (2.0f, 20.5f);
    front.cubicTo (2.0f, 15.0f, 5.0f, 12.8f, 9.0f, 12.8f);
    front.cubicTo (13.0f, 12.8f, 16.0f, 15.0f, 16.0f, 20.5f);
    front.closeSubPath();
    // The back figure spans x 14.8 to 22 and overlaps the front one, which reaches x = 16. Both
    // are solid, so they merge where they meet.
    juce::Path back;
    back.startNewSubPath (17.2f, 20.5f);
    back.cubicTo (17.2f, 17.0f, 16.3f, 14.9f, 14.8f, 13.6f);
    back.cubicTo (15.4f, 13.3f, 16.0f, 13.2f, 16.5f, 13.2f);
    back.cubicTo (19.8f, 13.2f, 22.0f, 15.4f, 22.0f, 20.5f);
    back.closeSubPath();
    return Icon().solid (circle (9, 7.5f, 3.6f)).solid (circle (16.5f, 8.5f, 3.0f)).solid (front).solid (back).path;
}

juce::Path camera()
{
    // The order gives body, then a ring cut around the lens, then the lens refilled by the smaller
    // solid disc inside it, and finally a small punched dot near the top right.
    return Icon()
        .solid (roundedRect (2.0f, 7.0f, 20.0f, 13.5f, 2.5f))
        .solid (polygon ({{7.5f, 7.5f}, {9.0f, 4.0f}, {15.0f, 4.0f}, {16.5f, 7.5f}}))
        .hole (circle (12, 13.5f, 4.6f))
        .solid (circle (12, 13.5f, 2.6f))
        .hole (circle (18.3f, 10.0f, 0.9f))
        .path;
}

juce::Path key()
{
    // The bow circle reaches x = 13 and the shaft starts at x = 12, so they overlap and join. The
    // off-centre hole leaves a thicker rim on the shaft side.
    return Icon()
        .solid (circle (7.5f, 12, 5.5f))
        .hole (circle (6.5f, 12, 2.0f))
        .solid (polygon ({{12.0f, 10.8f},
                          {22.0f, 10.8f},
                          {22.0f, 15.5f},
                          {20.0f, 15.5f},
                          {20.0f, 13.2f},
                          {18.6f, 13.2f},
                          {18.6f, 16.0f},
                          {16.6f, 16.0f},
                          {16.6f, 13.2f},
                          {12.0f, 13.2f}}))
        .path;
}

juce::Path padlock (bool locked)
{
    juce::Path shackle;
    // When unlocked the shackle rises 3 units and its left leg starts 1.5 units higher. The right
    // leg ends at 8.5 - 3 = 5.5, clear of the body's top at y = 10.5, while a locked right leg
    // ends at 11.5 inside the body.
    const float lift = locked ? 0.0f : 3.0f;
    shackle.startNewSubPath (7.5f, 11.5f - lift * 0.5f);
    shackle.lineTo (7.5f, 8.0f - lift);
    // Angles run clockwise from 12 o'clock, so going from -pi/2 to pi/2 traces the top half, from
    // 9 o'clock over to 3 o'clock. With radius 4.5 about x = 12, the legs land at x = 7.5 and
    // 16.5.
    shackle.addCentredArc (12.0f, 8.0f - lift, 4.5f, 4.5f, 0.0f, -0.5f * pi, 0.5f * pi, false);
    shackle.lineTo (16.5f, locked ? 11.5f : 8.5f - lift);

    return Icon()
        .solid (stroked (shackle, 2.6f, false))
        .solid (roundedRect (4.0f, 10.5f, 16.0f, 11.5f, 2.2f))
        .hole (circle (12, 15.2f, 1.7f))
        .hole (polygon ({{11.2f, 15.8f}, {12.8f, 15.8f}, {13.3f, 19.2f}, {10.7f, 19.2f}}))
        .path;
}

juce::Path blankFace()
{
    return Icon().solid (circle (12, 12, 10)).hole (circle (8.6f, 10.0f, 1.5f)).hole (circle (15.4f, 10.0f, 1.5f)).path;
}

juce::Path newspaper()
{
    return Icon()
        .solid (roundedRect (2.5f, 3.5f, 19.0f, 17.0f, 1.8f))
        .hole (rect (5.5f, 6.5f, 6.0f, 5.0f))  // picture
        .hole (rect (13.5f, 6.5f, 5.0f, 1.6f)) // text
        .hole (rect (13.5f, 9.9f, 5.0f, 1.6f))
        .hole (rect (5.5f, 13.5f, 13.0f, 1.6f))
        .hole (rect (5.5f, 16.9f, 13.0f, 1.6f))
        .path;
}

juce::Path gear()
{
    juce::Path teeth;
    constexpr int count = 8;
    const float outer = 10.5f, inner = 8.0f;
    // Maps an angle, measured clockwise from 12 o'clock, and a radius to a point about the centre
    // (12, 12).
    const auto at = [] (float angle, float r)
    { return juce::Point<float> (12 + r * std::sin (angle), 12 - r * std::cos (angle)); };

    for (int i = 0; i < count; ++i)
    {
        const float a = 2.0f * pi * static_cast<float> (i) / count;
        // Each tooth climbs from the inner radius at a - 0.32 to a flat top from a - 0.2 to a +
        // 0.2, drops back to a + 0.32, and follows the inner radius to a + pi/8 - 0.07, about a +
        // 0.32. A straight chord then reaches the next tooth's start at a + 0.47. The eight teeth
        // form one closed polygon of 40 points.
        const float halfTooth = 0.2f, halfGap = pi / count - 0.07f;

        if (i == 0)
            teeth.startNewSubPath (at (a - halfTooth - 0.12f, inner));
        else
            teeth.lineTo (at (a - halfTooth - 0.12f, inner));

        teeth.lineTo (at (a - halfTooth, outer));
        teeth.lineTo (at (a + halfTooth, outer));
        teeth.lineTo (at (a + halfTooth + 0.12f, inner));
        teeth.lineTo (at (a + halfGap, inner));
    }

    teeth.closeSubPath();
    return Icon().solid (teeth).hole (circle (12, 12, 3.4f)).path;
}

juce::Path cloud()
{
    // A cloud in an open sky.
    return Icon()
        .solid (circle (8.5f, 13.0f, 4.5f))
        .solid (circle (13.5f, 10.0f, 5.5f))
        .solid (circle (18.0f, 14.0f, 3.8f))
        .solid (roundedRect (4.0f, 13.0f, 17.8f, 4.8f, 2.4f))
        .path;
}

juce::Path videoScreen()
{
    // A screen showing a play sign, on a small stand.
    return Icon()
        .solid (roundedRect (2.0f, 3.5f, 20.0f, 13.5f, 2.2f))
        .hole (polygon ({{10.0f, 7.0f}, {15.5f, 10.25f}, {10.0f, 13.5f}}))
        .solid (rect (11.0f, 16.5f, 2.0f, 3.0f))
        .solid (roundedRect (8.0f, 19.0f, 8.0f, 1.8f, 0.9f))
        .path;
}
} // namespace

std::vector<SvgFile> makeSvgIcons()
{
    std::vector<SvgFile> files;
    // The size defaults to the 24 x 24 icon box. Only the logo passes 64.
    const auto add = [&files] (const char* name, const juce::Path& p, float size = 24.0f) {
        files.push_back ({name, svg (p, size)});
    };

    add ("zembrolith-logo.svg", makerLogo(), 64.0f);
    add ("chevron-left.svg", chevron (true));
    add ("chevron-right.svg", chevron (false));
    add ("corner.svg", corner());
    add ("discord.svg", chatBubble());
    add ("download.svg", download());
    add ("envelope.svg", envelope());
    add ("facebook.svg", people());
    add ("instagram.svg", camera());
    add ("key.svg", key());
    add ("lock-solid.svg", padlock (true));
    add ("meh-blank.svg", blankFace());
    add ("newspaper.svg", newspaper());
    add ("settings.svg", gear());
    add ("twitter.svg", cloud());
    add ("unlock-solid.svg", padlock (false));
    add ("youtube.svg", videoScreen());
    return files;
}
} // namespace resgen
