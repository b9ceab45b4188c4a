// Every embedded file has the format, size, channel count and rate its users rely on.

#include "tests/resources/ResourceTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

using namespace resource_tests;

namespace
{
// One row per embedded picture: the resource name, the pixel size its users expect, and whether
// every sampled pixel must be fully opaque.
struct PictureCase
{
    const char* name;
    int width, height;
    bool opaque;
};

// The two knob strips are 180 wide and 23220 high, which is 129 stacked frames of 180 × 180. The
// background is the only picture expected to be opaque.
constexpr PictureCase pictures[] = {
    {"lock_png", 64, 64, false},
    {"unlock_png", 64, 64, false},
    {"bell_off_2x_png", 40, 40, false},
    {"bell_on_2x_png", 40, 40, false},
    {"bypass_off_2x_png", 40, 40, false},
    {"bypass_on_2x_png", 40, 40, false},
    {"delete_off_2x_png", 62, 50, false},
    {"delete_on_2x_png", 62, 50, false},
    {"more_off_2x_png", 40, 40, false},
    {"more_on_2x_png", 40, 40, false},
    {"next_off_2x_png", 42, 24, false},
    {"next_on_2x_png", 42, 24, false},
    {"prev_off_2x_png", 42, 24, false},
    {"prev_on_2x_png", 42, 24, false},
    {"random_off_2x_png", 62, 50, false},
    {"random_on_2x_png", 62, 50, false},
    {"save_off_2x_png", 62, 50, false},
    {"save_on_2x_png", 62, 50, false},
    {"background_2x_png", 1760, 798, true},
    {"button_2x_off_png", 104, 104, false},
    {"button_2x_on_png", 104, 104, false},
    {"knob_2x_png", 180, 23220, false},
    {"knob_bi_2x_png", 180, 23220, false},
};

// Reads an unsigned little-endian integer of `bytes` bytes, from 1 to 4, starting at offset `at`.
// It walks from the highest byte down, so each earlier byte ends up less significant: bytes 10 00
// 00 00 at offset 16 give 16. Callers check that the block is long enough before reading.
std::uint32_t le (const juce::MemoryBlock& b, size_t at, int bytes)
{
    std::uint32_t v = 0;

    for (int i = bytes; --i >= 0;)
        v = (v << 8) | static_cast<std::uint8_t> (b[at + static_cast<size_t> (i)]);

    return v;
}

// Returns the four raw bytes at `at` as a string, for comparing chunk tags. The caller makes sure
// at + 4 does not pass the end of the block.
std::string fourCC (const juce::MemoryBlock& b, size_t at)
{
    return std::string (static_cast<const char*> (b.getData()) + at, 4);
}
} // namespace

TEST (ResourceFormats, PicturesHaveTheirPixelSizes)
{
    for (const auto& c : pictures)
    {
        SCOPED_TRACE (c.name);
        const auto img = image (c.name);
        ASSERT_TRUE (img.isValid());
        EXPECT_EQ (img.getWidth(), c.width);
        EXPECT_EQ (img.getHeight(), c.height);

        bool allOpaque = true;

        // Samples every third pixel on every third row to keep the scan short. It stops at the
        // first sampled pixel whose alpha is below 255, so a single clear sample makes the picture
        // count as not opaque.
        for (int y = 0; y < img.getHeight() && allOpaque; y += 3)
            for (int x = 0; x < img.getWidth() && allOpaque; x += 3)
                allOpaque = img.getPixelAt (x, y).getAlpha() == 255;

        EXPECT_EQ (allOpaque, c.opaque);

        if (!c.opaque) // pictures drawn over the panel leave their corners clear
        {
            EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0);
        }
    }
}

TEST (ResourceFormats, ImpulseResponsesAndNoiseArePlainMono24BitWav)
{
    struct Case
    {
        const char* name;
        std::uint32_t frames;
    };

    // Frame counts per file. At three bytes per mono frame, 1759 frames give a 5277-byte data
    // chunk, a 5321-byte file and a RIFF size field of 5313.
    for (const auto& c : {Case{"quorvelin1_wav", 1759}, Case{"quorvelin2_wav", 2394}, Case{"noise_wav", 405428}})
    {
        SCOPED_TRACE (c.name);
        const auto wav = resource (c.name);
        // 44 bytes cover the RIFF header, a 16-byte fmt chunk and the data chunk header, so every
        // fixed offset read below lies inside the block.
        ASSERT_GE (wav.getSize(), 44u);

        EXPECT_EQ (fourCC (wav, 0), "RIFF");
        EXPECT_EQ (le (wav, 4, 4), wav.getSize() - 8);
        EXPECT_EQ (fourCC (wav, 8), "WAVE");

        // Exactly two chunks: "fmt " then "data".
        EXPECT_EQ (fourCC (wav, 12), "fmt ");
        // A fmt chunk longer than 16 bytes would move the data chunk, so the test stops here
        // rather than read the later fields from the wrong offsets.
        ASSERT_EQ (le (wav, 16, 4), 16u);
        EXPECT_EQ (le (wav, 20, 2), 1u);          // PCM
        EXPECT_EQ (le (wav, 22, 2), 1u);          // one channel
        EXPECT_EQ (le (wav, 24, 4), 44100u);      // rate
        // 44100 frames a second times 3 bytes per frame gives 132300.
        EXPECT_EQ (le (wav, 28, 4), 44100u * 3u); // bytes per second
        EXPECT_EQ (le (wav, 32, 2), 3u);          // block align
        EXPECT_EQ (le (wav, 34, 2), 24u);         // bits
        EXPECT_EQ (fourCC (wav, 36), "data");
        EXPECT_EQ (le (wav, 40, 4), c.frames * 3u);
        // Nothing may follow the data chunk: the file must end exactly at its last sample.
        EXPECT_EQ (wav.getSize(), 44u + c.frames * 3u);

        // Decodes through the helper's reader, so the parsed rate, channel count and length must
        // agree with the raw header checked above.
        const auto s = sound (c.name);
        EXPECT_EQ (s.format, "WAV file");
        EXPECT_EQ (s.channels, 1);
        EXPECT_EQ (s.sampleRate, 44100.0);
        EXPECT_EQ (s.samples.size(), c.frames);
    }
}

TEST (ResourceFormats, HandleSoundsAreMonoVorbisOfExactLength)
{
    // The names run from handle1_ogg to handle13_ogg, and each must decode to 46970 mono samples.
    for (int i = 1; i <= 13; ++i)
    {
        const auto name = "handle" + juce::String (i) + "_ogg";
        SCOPED_TRACE (name);
        const auto data = resource (name.toRawUTF8());
        // More than four bytes are needed so that the page tag can be read.
        ASSERT_GT (data.getSize(), 4u);
        EXPECT_EQ (fourCC (data, 0), "OggS");

        const auto s = sound (name.toRawUTF8());
        EXPECT_EQ (s.format, "Ogg-Vorbis file");
        EXPECT_EQ (s.channels, 1);
        EXPECT_EQ (s.sampleRate, 44100.0);
        EXPECT_EQ (s.samples.size(), 46970u);
    }
}

TEST (ResourceFormats, FontsAreOpenSansBoldAndRegular)
{
    // Builds the typefaces straight from the embedded bytes. A null result means the data could
    // not be read as a font.
    const auto bold = juce::Typeface::createSystemTypefaceFor (EmbeddedResources::OpenSansBold_ttf,
                                                               static_cast<size_t> (EmbeddedResources::OpenSansBold_ttfSize));
    const auto regular = juce::Typeface::createSystemTypefaceFor (
        EmbeddedResources::OpenSansRegular_ttf, static_cast<size_t> (EmbeddedResources::OpenSansRegular_ttfSize));
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (regular, nullptr);
    EXPECT_EQ (bold->getName(), "Open Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (regular->getStyle(), "Regular");
}

TEST (ResourceFormats, VectorIconsAreDrawnInPureBlack)
{
    const char* icons[] = {"zembrolithlogo_svg", "chevronleft_svg", "chevronright_svg", "corner_svg",    "discord_svg",
                           "download_svg",       "envelope_svg",    "facebook_svg",     "instagram_svg", "key_svg",
                           "locksolid_svg",      "mehblank_svg",    "newspaper_svg",    "settings_svg",  "twitter_svg",
                           "unlocksolid_svg",    "youtube_svg"};

    for (const auto* name : icons)
    {
        SCOPED_TRACE (name);
        const auto svg = resource (name);
        auto drawable = juce::Drawable::createFromImageData (svg.getData(), svg.getSize());
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());

        // Each icon is drawn centred into a cleared, fully transparent 64 × 64 image, so only the
        // pixels it paints have alpha above zero.
        juce::Image img (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (img);
            drawable->drawWithin (g, {0, 0, 64, 64}, juce::RectanglePlacement::centred, 1.0f);
        }

        int covered = 0;
        bool onlyBlack = true;

        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const auto c = img.getPixelAt (x, y);

                // Only covered pixels are checked. Black has zero red, green and blue at any
                // alpha, so antialiased edges still pass.
                if (c.getAlpha() > 0)
                {
                    ++covered;
                    onlyBlack = onlyBlack && c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0;
                }
            }

        EXPECT_TRUE (onlyBlack);
        // More than a tenth of the square (409 of 4096 pixels) must be inked and at least one
        // pixel must stay clear, so both an empty drawing and a filled square fail.
        EXPECT_GT (covered, 64 * 64 / 10);
        EXPECT_LT (covered, 64 * 64);

        // The program recolours the icons by replacing pure black.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xff26292d)));
    }
}
