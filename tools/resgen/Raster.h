#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace resgen
{
/** A drawing surface in logical units (the plug-in window's pixels): the picture is drawn at
    `pixelsPerUnit` output pixels per unit and `oversample` times finer still, then box-filtered
    down, which gives clean edges for paths and per-pixel shading alike. */
class Canvas
{
public:
    Canvas (float logicalWidth, float logicalHeight, int pixelsPerUnit, int oversample);

    /** Graphics that draw in logical units. */
    juce::Graphics& graphics() noexcept { return *g; }

    /** The fine image, premultiplied ARGB. */
    juce::Image& fine() noexcept { return image; }

    /** Fine pixels per logical unit. */
    float scale() const noexcept { return unit; }

    /** Sets every fine pixel from a function of its centre in logical units; the function
        returns a straight-alpha colour that is blended over what is there. */
    void shade (juce::Rectangle<float> logicalArea, const std::function<juce::Colour (float x, float y)>& colourAt);

    /** Draws another canvas's fine image (same scale) over this one. */
    void drawLayer (const juce::Image& layer, float opacity = 1.0f);

    /** The output image: the fine image box-filtered down by the oversampling factor. */
    juce::Image resolve() const;

private:
    juce::Image image;
    std::unique_ptr<juce::Graphics> g;
    float unit;
    int oversample;
};

/** A new ARGB image in the software renderer's format, cleared to transparent. */
juce::Image makeImage (int width, int height);

/** Averages each factor x factor block of a premultiplied image. */
juce::Image downsample (const juce::Image& source, int factor);

/** Softens an image in place with three box-blur passes (about a Gaussian of the radius). */
void blur (juce::Image& image, float radius);

/** A copy of the image with every pixel's colour replaced by `colour`, keeping its coverage. */
juce::Image tinted (const juce::Image& shape, juce::Colour colour);

/** A path stroke of an arc around (cx, cy) from angle a0 to a1, radians clockwise from 12 o'clock. */
juce::Path arcPath (float cx, float cy, float radius, float a0, float a1);

inline float smoothStep (float edge0, float edge1, float x) noexcept
{
    const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace resgen
