/*
 * Checks what each QuorvelinAudioProcessor sets up for its editor, with the data home pointed at a
 * temporary folder so that stored GUI settings come only from the fixture. Processors alive at the
 * same time share one SharedData whose images last until the last of them goes; a weak pointer and
 * pixel-data addresses show when the images are kept and when they are made anew. Stored window
 * size, brightness and contrast are clamped when a processor reads them. A stored adjustment is
 * rendered into the shared background before construction ends, and is compared channel by channel
 * with adjusted() applied to a freshly decoded copy of the embedded image.
 */
#include "processor/QuorvelinAudioProcessor.h"
#include "resources/EmbeddedResources.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using testing_support::ScopedDataHome;
using testing_support::TemporaryFolder;

namespace
{
// Each test gets its own temporary folder as data home. temp is declared before home, so it exists
// when home is built and is removed only after home has gone, because members are destroyed in
// reverse order.
struct DataHomeFixture : public ::testing::Test
{
    /** Writes the product settings file with the given attributes (absent when empty). */
    void storeGuiSettings (const juce::String& windowSize, const juce::String& brightness, const juce::String& contrast)
    {
        // Only the given attributes are written, so an empty argument tests the processor's
        // default for that value.
        juce::XmlElement root ("Quorvelin_GLOBAL_SETTINGS");
        if (windowSize.isNotEmpty())
            root.setAttribute ("WindowSize", windowSize);
        if (brightness.isNotEmpty())
            root.setAttribute ("Brightness", brightness);
        if (contrast.isNotEmpty())
            root.setAttribute ("Contrast", contrast);

        // This is the path the processor reads its settings from below the data home. The parent
        // folders are made first so that the write has a folder to go to.
        const auto file = temp.get().getChildFile ("Zembrolith/Settings/Quorvelin.zbs");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (file));
    }

    TemporaryFolder temp;
    ScopedDataHome home{temp.get().getFullPathName()};
};

/** One channel of the background's top-bar display after an adjustment, straight from its definition. */
int adjusted (int v, float b, float c)
{
    // Example with c = 0.1: stretch is 10, so factor is 259*265/(255*249), about 1.081. With c = 0
    // the factor is exactly 1, and only the brightness offset is left.
    const float stretch = c * 100.0f;
    const float factor = (259.0f * (stretch + 255.0f)) / (255.0f * (259.0f - stretch));
    // Example with v = 200, b = 0.25 and c = 0.1: (200 - 128) * 1.081 + 128 is about 205.8, and
    // adding 0.25 * 128 = 32 gives 237.8.
    const float t = ((static_cast<float> (v) - 128.0f) * factor + 128.0f) + b * 128.0f;
    // The result is clamped to 0..255 and truncated toward zero, so 237.8 becomes 237.
    return t > 255.0f ? 255 : (t > 0.0f ? static_cast<int> (t) : 0);
}

juce::Colour decodedBackgroundPixel (int x, int y)
{
    // The image is decoded anew on each call, so the result never shares pixels with the
    // processor's images and gives the unadjusted pixel.
    return juce::ImageFileFormat::loadFrom (EmbeddedResources::background_2x_png,
                                            static_cast<size_t> (EmbeddedResources::background_2x_pngSize))
        .getPixelAt (x, y);
}
} // namespace

TEST_F (DataHomeFixture, ProcessorsShareOneSetOfImagesThatGoesWithTheLast)
{
    auto first = std::make_unique<QuorvelinAudioProcessor>();
    auto second = std::make_unique<QuorvelinAudioProcessor>();

    // Both processors and the free function getSharedData() must refer to one and the same object.
    ASSERT_NE (first->sharedData, nullptr);
    EXPECT_EQ (first->sharedData, second->sharedData);
    EXPECT_EQ (getSharedData(), first->sharedData);

    // The weak pointer watches the shared object without keeping it alive, and the pixel-data
    // address identifies this exact knob image.
    const std::weak_ptr<SharedData> images = first->sharedData;
    const auto* pixels = first->sharedData->getImages().knobImage.getPixelData();

    // With one processor left, the object survives and its knob image is the same buffer, not a
    // rebuilt one.
    first.reset();
    ASSERT_FALSE (images.expired());
    EXPECT_EQ (second->sharedData->getImages().knobImage.getPixelData(), pixels);

    // When the last owner goes, the shared object is freed.
    second.reset();
    EXPECT_TRUE (images.expired());
}

// Each row holds the three attribute texts as stored, where an empty text means the attribute is
// absent, and the values a processor should end up with.
struct StoredGuiSettings
{
    const char* windowSize;
    const char* brightness;
    const char* contrast;
    double expectedScale;
    float expectedBrightness;
    float expectedContrast;
};

// GoogleTest uses this to name a failing row by its stored texts instead of by raw bytes.
void PrintTo (const StoredGuiSettings& s, std::ostream* os)
{
    *os << "WindowSize \"" << s.windowSize << "\", Brightness \"" << s.brightness << "\", Contrast \"" << s.contrast << "\"";
}

class StoredGuiSettingsAreKeptInRange : public DataHomeFixture, public ::testing::WithParamInterface<StoredGuiSettings>
{
};

TEST_P (StoredGuiSettingsAreKeptInRange, WhenAProcessorReadsThem)
{
    const auto& s = GetParam();
    storeGuiSettings (s.windowSize, s.brightness, s.contrast);

    // The settings are read during construction, so they can be checked right after it.
    QuorvelinAudioProcessor p;
    EXPECT_DOUBLE_EQ (p.guiScale, s.expectedScale);
    EXPECT_FLOAT_EQ (p.brightness, s.expectedBrightness);
    EXPECT_FLOAT_EQ (p.contrast, s.expectedContrast);

    // The shared images carry the same values.
    EXPECT_FLOAT_EQ (p.sharedData->getBrightness(), s.expectedBrightness);
    EXPECT_FLOAT_EQ (p.sharedData->getContrast(), s.expectedContrast);
}

// Judged from the rows, scale is kept within 0.5..2 and brightness and contrast within -0.5..0.5.
// Texts that are not finite numbers, including overflowing ones such as 2e999, give the defaults
// 1, 0 and 0.
INSTANTIATE_TEST_SUITE_P (Clamps, StoredGuiSettingsAreKeptInRange,
                          ::testing::Values (StoredGuiSettings{"", "", "", 1.0, 0.0f, 0.0f},        // nothing stored: defaults
                                             StoredGuiSettings{"0.3", "2", "-3", 0.5, 0.5f, -0.5f}, // below and above the ranges
                                             StoredGuiSettings{"7", "-0.75", "0.9", 2.0, -0.5f, 0.5f},        // the other ends
                                             StoredGuiSettings{"1.5", "0.25", "-0.125", 1.5, 0.25f, -0.125f}, // inside: as stored
                                             StoredGuiSettings{"0.5", "-0.5", "0.5", 0.5, -0.5f, 0.5f}, // exactly on the limits
                                             StoredGuiSettings{"nan", "inf", "-inf", 1.0, 0.0f, 0.0f},  // not numbers: defaults
                                             StoredGuiSettings{"2e999", "1e999", "-1e999", 1.0, 0.0f, 0.0f}));

TEST_F (DataHomeFixture, StoredAdjustmentIsRenderedBeforeTheConstructorReturns)
{
    // Brightness 0.25 and contrast 0.1 lie inside the ranges, so they reach the render unclamped.
    storeGuiSettings ("1", "0.25", "0.1");

    // No editor is made and the check runs right after construction, so the render must already be
    // done.
    QuorvelinAudioProcessor p;

    // A pixel of the top bar's display, adjusted by the stored values.
    const auto decoded = decodedBackgroundPixel (880, 50);
    const auto shown = p.sharedData->getImages().backgroundImage.getPixelAt (880, 50);
    EXPECT_EQ (shown.getRed(), adjusted (decoded.getRed(), 0.25f, 0.1f));
    EXPECT_EQ (shown.getGreen(), adjusted (decoded.getGreen(), 0.25f, 0.1f));
    EXPECT_EQ (shown.getBlue(), adjusted (decoded.getBlue(), 0.25f, 0.1f));
}

TEST_F (DataHomeFixture, ProcessorWithoutStoredAdjustmentRendersNothing)
{
    QuorvelinAudioProcessor first;
    const auto before = first.sharedData->getImages();

    QuorvelinAudioProcessor second;
    const auto after = second.sharedData->getImages();

    // The second processor holds the same pixel buffers as the first, so it did not render again.
    // The pixel also equals the freshly decoded one, so nothing was rendered at all.
    EXPECT_EQ (after.backgroundImage.getPixelData(), before.backgroundImage.getPixelData());
    EXPECT_EQ (after.knobImage.getPixelData(), before.knobImage.getPixelData());
    EXPECT_EQ (after.backgroundImage.getPixelAt (880, 50), decodedBackgroundPixel (880, 50));
}

TEST_F (DataHomeFixture, EachProcessorHasItsOwnLookAndFeel)
{
    QuorvelinAudioProcessor first, second;
    ASSERT_NE (first.lookAndFeel, nullptr);
    ASSERT_NE (second.lookAndFeel, nullptr);
    // The two are distinct objects, so changing one processor's colours leaves the other's alone.
    EXPECT_NE (first.lookAndFeel.get(), second.lookAndFeel.get());

    // The product's palette, not the framework's: dark menu text on light.
    EXPECT_EQ (first.lookAndFeel->findColour (juce::PopupMenu::textColourId), juce::Colour (0xff202020));
    EXPECT_EQ (first.lookAndFeel->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffd2d2d2));
}

TEST_F (DataHomeFixture, LaterProcessorRendersTheSharedImagesWithTheStoredAdjustment)
{
    // Each processor that finds a stored adjustment renders the images it
    // shares with the others at once, whether it made them or found them.
    const auto decoded = decodedBackgroundPixel (880, 50);
    // Compares the shared background pixel with the expected adjustment for brightness b and
    // contrast c; when labels which stage failed.
    const auto expectShows = [&decoded] (const QuorvelinAudioProcessor& p, float b, float c, const char* when)
    {
        const auto shown = p.sharedData->getImages().backgroundImage.getPixelAt (880, 50);
        EXPECT_EQ (shown.getRed(), adjusted (decoded.getRed(), b, c)) << when;
        EXPECT_EQ (shown.getGreen(), adjusted (decoded.getGreen(), b, c)) << when;
        EXPECT_EQ (shown.getBlue(), adjusted (decoded.getBlue(), b, c)) << when;
    };

    {
        // The first one alive: it was built with nothing stored.
        auto first = std::make_unique<QuorvelinAudioProcessor>();
        expectShows (*first, 0.0f, 0.0f, "nothing stored");

        // Contrast is left empty, which means absent, so this render expects contrast 0.
        storeGuiSettings ("1", "0.25", "");
        QuorvelinAudioProcessor second;
        // The second processor finds the first one's images instead of making its own, yet renders
        // them with its own stored values.
        ASSERT_EQ (second.sharedData, first->sharedData);
        expectShows (second, 0.25f, 0.0f, "second beside the first");

        // Another stored value, another render, for a third beside both.
        storeGuiSettings ("1", "-0.1", "0.2");
        QuorvelinAudioProcessor third;
        // The check goes through the first processor, because the third renders the images that
        // all three share.
        expectShows (*first, -0.1f, 0.2f, "third beside both");
    }

    // None alive any more: the next one makes the images again and renders them.
    storeGuiSettings ("1", "0.3", "-0.15");
    // The images were freed with the last processor, so this one decodes them again and renders
    // the newest stored values.
    QuorvelinAudioProcessor later;
    expectShows (later, 0.3f, -0.15f, "after the others went");
}
