/*
 * Encodes JUCE images to PNG in memory through libpng. encodePng writes RGB when every pixel is
 * opaque and RGBA otherwise. encodeIndexedPng counts the distinct colours, finds up to 255 palette
 * entries by median cut in premultiplied space, refines them with six k-means rounds, appends a
 * reserved fully transparent entry, and writes an indexed PNG with per-entry alpha. Both share
 * writePng, which returns an empty block when libpng reports an error. decodePng reads through
 * JUCE's own PNG format.
 */
#include "tools/resgen/PngFile.h"

#include <algorithm>
#include <array>
#include <map>
#include <png.h>
#include <vector>

namespace resgen
{
namespace
{
void appendToBlock (png_structp png, png_bytep data, png_size_t length)
{
    // libpng write callback: the io pointer is the MemoryOutputStream passed to png_set_write_fn,
    // and each chunk is appended to it.
    static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
}

// Output stays in memory, so there is nothing to flush.
void flushNothing (png_structp) {}

bool isOpaque (const juce::Image::BitmapData& pixels)
{
    // Stops at the first pixel whose alpha is not 255.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;

    return true;
}

/** Writes 8-bit rows (contiguous, `channels` bytes a pixel) as a PNG at the strongest
    compression; a palette and its alphas are given for indexed images. */
juce::MemoryBlock writePng (int width, int height, int channels, std::vector<png_byte>& rows, int colourType, int filters,
                            const std::vector<png_color>* palette = nullptr, const std::vector<png_byte>* alphas = nullptr)
{
    // rows must hold width × height × channels bytes; row y starts at y × width × channels.
    std::vector<png_bytep> rowPointers (static_cast<std::size_t> (height));

    for (int y = 0; y < height; ++y)
        rowPointers[static_cast<std::size_t> (y)] = rows.data() + static_cast<std::size_t> (y * width * channels);

    juce::MemoryOutputStream out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);

    // libpng reports errors by longjmp back to this setjmp; the structs are then destroyed and an
    // empty block is returned.
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }

    png_set_write_fn (png, &out, appendToBlock, flushNothing);
    // zlib level 9. filters is a mask: PNG_ALL_FILTERS lets libpng choose a filter per row, while
    // PNG_FILTER_NONE forces none.
    png_set_compression_level (png, 9);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR (png, info, static_cast<png_uint_32> (width), static_cast<png_uint_32> (height), 8, colourType,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    // Only indexed images pass a palette and its alpha table.
    if (palette != nullptr)
        png_set_PLTE (png, info, palette->data(), static_cast<int> (palette->size()));

    if (alphas != nullptr)
        png_set_tRNS (png, info, alphas->data(), static_cast<int> (alphas->size()), nullptr);

    // libpng requires this order: header, then image rows, then the end chunk.
    png_write_info (png, info);
    png_write_image (png, rowPointers.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);

    return out.getMemoryBlock();
}
} // namespace

juce::MemoryBlock encodePng (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const bool opaque = isOpaque (pixels);
    // Dropping alpha when it is 255 everywhere saves a quarter of the raw bytes.
    const int channels = opaque ? 3 : 4;
    std::vector<png_byte> rows (static_cast<std::size_t> (pixels.width * pixels.height * channels));

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y); // straight (not premultiplied) alpha
            auto* p = rows.data() + static_cast<std::size_t> ((y * pixels.width + x) * channels);
            p[0] = c.getRed();
            p[1] = c.getGreen();
            p[2] = c.getBlue();

            if (!opaque)
                p[3] = c.getAlpha();
        }
    }

    return writePng (pixels.width, pixels.height, channels, rows, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_ALL_FILTERS);
}

namespace
{
/** A colour in premultiplied RGBA, the space in which the quantiser measures distance, so that
    nearly transparent pixels of any hue count as close to each other. */
using Rgba = std::array<double, 4>;

// One distinct source colour: its premultiplied position, its pixel count and its exact straight
// ARGB value, used as a key and as a sort tie-breaker.
struct Weighted
{
    Rgba colour;
    double weight;
    std::uint32_t argb; // the straight-alpha source colour
};

Rgba premultiplied (juce::Colour c)
{
    const double a = c.getAlpha() / 255.0;
    // Alpha is scaled back to 0..255 so it shares the range of the colour channels.
    return {c.getRed() * a, c.getGreen() * a, c.getBlue() * a, a * 255.0};
}

double distance (const Rgba& a, const Rgba& b)
{
    double d = 0;

    for (std::size_t i = 0; i < 4; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]) * (i == 3 ? 2.0 : 1.0);

    return d;
}

Rgba meanOf (const std::vector<Weighted>& colours, std::size_t begin, std::size_t end)
{
    Rgba sum{};
    double weight = 0;

    for (auto i = begin; i < end; ++i)
    {
        for (std::size_t c = 0; c < 4; ++c)
            sum[c] += colours[i].colour[c] * colours[i].weight;

        weight += colours[i].weight;
    }

    for (auto& v : sum)
        v /= std::max (weight, 1.0e-12);

    return sum;
}

/** Median cut: split the box with the largest weighted spread along its widest axis at the
    weighted median, until there are `count` boxes. */
std::vector<Rgba> medianCut (std::vector<Weighted>& colours, std::size_t count)
{
    // A box is an index range into colours, which medianCut reorders in place; spread is the
    // largest per-channel weighted variance and axis is its channel.
    struct Box
    {
        std::size_t begin, end;
        double spread;
        std::size_t axis;
    };

    const auto measure = [&colours] (std::size_t begin, std::size_t end)
    {
        const auto mean = meanOf (colours, begin, end);
        Rgba variance{};

        for (auto i = begin; i < end; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                variance[c] += colours[i].weight * (colours[i].colour[c] - mean[c]) * (colours[i].colour[c] - mean[c]);

        const auto axis = static_cast<std::size_t> (std::max_element (variance.begin(), variance.end()) - variance.begin());
        // A single-colour box gets spread 0, so it is never chosen for splitting.
        return Box{begin, end, end - begin > 1 ? variance[axis] : 0.0, axis};
    };

    std::vector<Box> boxes{measure (0, colours.size())};

    while (boxes.size() < count)
    {
        const auto widest =
            std::max_element (boxes.begin(), boxes.end(), [] (const Box& a, const Box& b) { return a.spread < b.spread; });

        // When no box has any spread, every distinct colour already has its own box, and the
        // palette ends up smaller than count.
        if (widest->spread <= 0)
            break;

        const auto box = *widest;
        const auto axis = box.axis;
        // Ties are broken by argb because std::sort is not stable, so the split and the output
        // bytes stay the same from run to run.
        std::sort (colours.begin() + static_cast<std::ptrdiff_t> (box.begin),
                   colours.begin() + static_cast<std::ptrdiff_t> (box.end),
                   [axis] (const Weighted& a, const Weighted& b)
                   { return a.colour[axis] != b.colour[axis] ? a.colour[axis] < b.colour[axis] : a.argb < b.argb; });

        double total = 0;

        for (auto i = box.begin; i < box.end; ++i)
            total += colours[i].weight;

        double running = 0;
        auto split = box.begin + 1;

        // Splits after the first index where the running weight reaches half, keeping both halves
        // non-empty. For example, weights 1, 1, 5 give running sums 1 and 2, so the split falls at
        // 2 and the heavy colour stands alone.
        for (auto i = box.begin; i < box.end - 1; ++i)
        {
            running += colours[i].weight;
            split = i + 1;

            if (running >= total * 0.5)
                break;
        }

        *widest = measure (box.begin, split);
        // The widest box is overwritten before push_back, because push_back may invalidate the
        // widest iterator.
        boxes.push_back (measure (split, box.end));
    }

    std::vector<Rgba> palette;

    for (const auto& b : boxes)
        palette.push_back (meanOf (colours, b.begin, b.end));

    return palette;
}

std::size_t nearest (const std::vector<Rgba>& palette, const Rgba& c)
{
    std::size_t best = 0;
    // palette must not be empty. On equal distances the lower index wins.
    double bestDistance = distance (palette[0], c);

    for (std::size_t i = 1; i < palette.size(); ++i)
    {
        const double d = distance (palette[i], c);

        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}

juce::Colour straight (const Rgba& p)
{
    const double a = std::clamp (p[3], 0.0, 255.0);

    // Entries with less than half a unit of alpha become fully transparent, which avoids dividing
    // by a near-zero alpha.
    if (a < 0.5)
        return juce::Colours::transparentBlack;

    const auto channel = [a] (double v)
    { return static_cast<juce::uint8> (std::clamp (std::round (v * 255.0 / a), 0.0, 255.0)); };
    return juce::Colour (channel (p[0]), channel (p[1]), channel (p[2]), static_cast<juce::uint8> (std::round (a)));
}
} // namespace

juce::MemoryBlock encodeIndexedPng (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    std::map<std::uint32_t, double> histogram;

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            auto c = pixels.getPixelColour (x, y);

            if (c.getAlpha() == 0)
                c = juce::Colours::transparentBlack;

            histogram[c.getARGB()] += 1.0;
        }

    std::vector<Weighted> colours;

    for (const auto& [argb, count] : histogram)
        colours.push_back ({premultiplied (juce::Colour (argb)), count, argb});

    // Fully transparent keeps an entry of its own, so the edges of shapes stay exact.
    auto palette = medianCut (colours, 255);

    // Each round assigns every colour to its nearest entry and moves each entry to the weighted
    // mean of its members. An entry with no members keeps its position.
    for (int round = 0; round < 6; ++round)
    {
        std::vector<Rgba> sums (palette.size(), Rgba{});
        std::vector<double> weights (palette.size(), 0.0);

        for (const auto& c : colours)
        {
            const auto i = nearest (palette, c.colour);

            for (std::size_t k = 0; k < 4; ++k)
                sums[i][k] += c.colour[k] * c.weight;

            weights[i] += c.weight;
        }

        for (std::size_t i = 0; i < palette.size(); ++i)
            if (weights[i] > 0)
                for (std::size_t k = 0; k < 4; ++k)
                    palette[i][k] = sums[i][k] / weights[i];
    }

    // Appended after the refinement so nothing is averaged into it. Transparent source pixels are
    // sent straight to it, and other colours may also pick it when it is nearest.
    palette.push_back ({0, 0, 0, 0});

    std::map<std::uint32_t, png_byte> indexOf;

    for (const auto& c : colours)
        indexOf[c.argb] = static_cast<png_byte> (c.argb == 0 ? palette.size() - 1 : nearest (palette, c.colour));

    std::vector<png_color> entries;
    std::vector<png_byte> alphas;

    for (const auto& p : palette)
    {
        const auto c = straight (p);
        entries.push_back ({c.getRed(), c.getGreen(), c.getBlue()});
        // The straight-alpha value for each entry goes into the tRNS table in palette order.
        alphas.push_back (c.getAlpha());
    }

    std::vector<png_byte> rows (static_cast<std::size_t> (pixels.width * pixels.height));

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            // Alpha-0 pixels use the same folded key as the histogram, so every lookup finds an
            // existing entry.
            rows[static_cast<std::size_t> (y * pixels.width + x)] = indexOf[c.getAlpha() == 0 ? 0u : c.getARGB()];
        }
    }

    // Indices are not a ramp: row filters would only hurt.
    return writePng (pixels.width, pixels.height, 1, rows, PNG_COLOR_TYPE_PALETTE, PNG_FILTER_NONE, &entries, &alphas);
}

juce::Image decodePng (const juce::MemoryBlock& data)
{
    juce::PNGImageFormat format;
    // false means the stream reads the block in place without copying it.
    juce::MemoryInputStream in (data, false);
    return format.decodeImage (in);
}
} // namespace resgen
