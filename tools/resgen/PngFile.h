#pragma once

#include <juce_graphics/juce_graphics.h>

namespace resgen
{
/** Encodes an image as PNG at the strongest compression, trying every row filter. Opaque images
    are stored as RGB, the others as RGBA (straight alpha). No time or text chunks are written,
    so the same pixels always give the same bytes. */
juce::MemoryBlock encodePng (const juce::Image& image);

/** Encodes an image as an indexed PNG of at most 256 colours (with per-entry alpha), chosen
    for this image by median cut refined with k-means; pixels take the nearest entry, without
    dithering. For pictures made of smooth ramps of few hues, such as the filmstrips, this is
    several times smaller than RGBA and the difference is below what the eye sees at 8 bits. */
juce::MemoryBlock encodeIndexedPng (const juce::Image& image);

/** Decodes a PNG from memory; a null image when it cannot be read. */
juce::Image decodePng (const juce::MemoryBlock& data);
} // namespace resgen
