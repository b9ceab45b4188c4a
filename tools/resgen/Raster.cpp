/*
 * Canvas pairs a software ARGB image with a Graphics context whose transform scales logical units
 * by pixelsPerUnit × oversample. Vector drawing and the per-pixel shade callback therefore share
 * one coordinate system, and resolve averages each oversample × oversample block. drawLayer
 * composites an image at the canvas's own pixel resolution, as produced by a second Canvas of the
 * same size. The free helpers downsample by box averaging, blur with three separable box passes,
 * colour a shape's coverage with tinted, and build arc paths.
 */
#include "tools/resgen/Raster.h"

#include <cmath>
#include <vector>

namespace resgen
{
juce::Image makeImage (int width, int height)
{
    // The image is created cleared, so it starts fully transparent.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

Canvas::Canvas (float logicalWidth, float logicalHeight, int pixelsPerUnit, int oversampleFactor) :
    image (makeImage (juce::roundToInt (logicalWidth * static_cast<float> (pixelsPerUnit * oversampleFactor)),
                      juce::roundToInt (logicalHeight * static_cast<float> (pixelsPerUnit * oversampleFactor)))),
    g (std::make_unique<juce::Graphics> (image)),
    unit (static_cast<float> (pixelsPerUnit * oversampleFactor)),
    oversample (oversampleFactor)
{
    // After this, every Graphics call works in logical units.
    g->addTransform (juce::AffineTransform::scale (unit));
    g->setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

void Canvas::shade (juce::Rectangle<float> logicalArea, const std::function<juce::Colour (float, float)>& colourAt)
{
    // The logical area is converted to pixels, widened to whole pixels and clipped to the image,
    // so out-of-range areas are safe.
    const auto area = (logicalArea * unit).getSmallestIntegerContainer().getIntersection (image.getBounds());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const float ly = (static_cast<float> (y) + 0.5f) / unit;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // colourAt receives the pixel centre in logical units; with 4 pixels per unit, pixel
            // 10 maps to 10.5 / 4 = 2.625.
            const auto c = colourAt ((static_cast<float> (x) + 0.5f) / unit, ly);

            if (c.getAlpha() == 0)
                continue;

            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            auto src = c.getPixelARGB(); // premultiplied
            // Source-over blend of premultiplied values, so partial alpha from the callback
            // composites over what is already there.
            p->blend (src);
        }
    }
}

void Canvas::drawLayer (const juce::Image& layer, float opacity)
{
    g->saveState();
    // Cancels the logical scale so each layer pixel lands on one canvas pixel; the layer must
    // match the canvas image's resolution.
    g->addTransform (juce::AffineTransform::scale (1.0f / unit));
    g->setOpacity (opacity);
    g->drawImageAt (layer, 0, 0);
    // Restores the transform and opacity for later drawing.
    g->restoreState();
}

juce::Image Canvas::resolve() const { return downsample (image, oversample); }

juce::Image downsample (const juce::Image& source, int factor)
{
    // Integer division drops any leftover rows or columns that do not fill a whole block.
    const int w = source.getWidth() / factor, h = source.getHeight() / factor;
    auto result = makeImage (w, h);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const int count = factor * factor;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            int a = 0, r = 0, gr = 0, b = 0;

            for (int sy = 0; sy < factor; ++sy)
            {
                for (int sx = 0; sx < factor; ++sx)
                {
                    const auto* p =
                        reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x * factor + sx, y * factor + sy));
                    a += p->getAlpha();
                    r += p->getRed();
                    gr += p->getGreen();
                    b += p->getBlue();
                }
            }

            // Rounded mean of the premultiplied channels; for example, alphas 255, 255, 0, 0 give
            // (510 + 2) / 4 = 128.
            const auto avg = [count] (int v) { return static_cast<juce::uint8> ((v + count / 2) / count); };
            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            q->setARGB (avg (a), avg (r), avg (gr), avg (b));
        }
    }

    return result;
}

namespace
{
void boxPass (std::vector<float>& data, int width, int height, int stride, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line (static_cast<std::size_t> (length));

    for (int l = 0; l < lines; ++l)
    {
        for (int c = 0; c < 4; ++c)
        {
            const auto at = [&] (int i) -> float&
            {
                const int x = horizontal ? i : l, y = horizontal ? l : i;
                return data[static_cast<std::size_t> ((y * width + x) * stride + c)];
            };

            double sum = 0;
            // Samples beyond the line count as zero, so content near the image edge fades toward
            // transparent.
            const auto sample = [&] (int i) { return i < 0 || i >= length ? 0.0f : at (i); };

            for (int i = -radius; i <= radius; ++i)
                sum += static_cast<double> (sample (i));

            for (int i = 0; i < length; ++i)
            {
                // A running window sum of 2r + 1 samples: each step adds the sample entering on
                // the right and drops the one leaving on the left.
                line[static_cast<std::size_t> (i)] = static_cast<float> (sum / (2 * radius + 1));
                sum += static_cast<double> (sample (i + radius + 1) - sample (i - radius));
            }

            // Results are written back only after the whole line is done, because writing in place
            // would corrupt the sums still to come.
            for (int i = 0; i < length; ++i)
                at (i) = line[static_cast<std::size_t> (i)];
        }
    }
}
} // namespace

void blur (juce::Image& image, float radius)
{
    // The box half-width is radius / √3, but at least 1; a radius of 6.4 pixels gives 4. Three
    // passes in each direction approximate a Gaussian.
    const int r = juce::jmax (1, juce::roundToInt (radius / std::sqrt (3.0f)));
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<float> data (static_cast<std::size_t> (w * h * 4));

    {
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x, y));
                auto* d = &data[static_cast<std::size_t> ((y * w + x) * 4)];
                d[0] = p->getAlpha();
                d[1] = p->getRed();
                d[2] = p->getGreen();
                d[3] = p->getBlue();
            }
    }

    // Horizontal then vertical in each pass, working on the float copy so rounding happens only
    // once at the end.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (data, w, h, 4, r, true);
        boxPass (data, w, h, 4, r, false);
    }

    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* d = &data[static_cast<std::size_t> ((y * w + x) * 4)];
            const auto q = [] (float v) { return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (v))); };
            const auto alpha = q (d[0]);
            // Colour channels are capped at alpha so that, after rounding, every pixel remains
            // valid premultiplied data.
            const auto clampToAlpha = [alpha, &q] (float v) { return juce::jmin (alpha, q (v)); };
            reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y))
                ->setARGB (alpha, clampToAlpha (d[1]), clampToAlpha (d[2]), clampToAlpha (d[3]));
        }
}

juce::Image tinted (const juce::Image& shape, juce::Colour colour)
{
    auto result = makeImage (shape.getWidth(), shape.getHeight());
    const juce::Image::BitmapData in (shape, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < shape.getHeight(); ++y)
        for (int x = 0; x < shape.getWidth(); ++x)
        {
            // Only the shape's alpha is used, as coverage for the given colour; its colour
            // channels are ignored.
            const auto coverage = in.getPixelColour (x, y).getFloatAlpha();
            out.setPixelColour (x, y, colour.withMultipliedAlpha (coverage));
        }

    return result;
}

juce::Path arcPath (float cx, float cy, float radius, float a0, float a1)
{
    juce::Path p;
    // JUCE angles are in radians clockwise from twelve o'clock; the arc starts a new subpath.
    p.addCentredArc (cx, cy, radius, radius, 0.0f, a0, a1, true);
    return p;
}
} // namespace resgen
