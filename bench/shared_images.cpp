// The shared GUI images: making them (decoding the five embedded PNGs, as the
// first processor of a process does), a full re-render with a brightness and
// contrast (decode again, then adjust every pixel of the five images), and
// the adjustment alone per image at the product's 2x size and at 1x (each
// image scaled to half width and height).
//
// For comparison, "adjustThroughColours" adjusts by reading and writing every
// pixel as a colour object, the framework's plain per-pixel route.

#include "gui/SharedData.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
// The function-local static is built on the first call and kept until the process ends, so the
// first benchmark that calls this pays the framework start-up and later ones reuse it; each
// benchmark calls it before touching any image.
const juce::ScopedJuceInitialiser_GUI& framework()
{
    static const juce::ScopedJuceInitialiser_GUI instance;
    return instance;
}

// The index must be 0 to 4 and picks, in order, the background, knob, bipolar knob, button-on and
// button-off images; nothing checks the range.
juce::Image imageAt (const SharedData::Images& images, int index)
{
    const std::array<const juce::Image*, 5> all{&images.backgroundImage, &images.knobImage, &images.knobBipolarImage,
                                                &images.buttonOnImage, &images.buttonOffImage};
    return *all[static_cast<size_t> (index)];
}

// Scale 2 returns the image unchanged; any other value halves both sides with integer division, so
// 401 × 300 becomes 200 × 150.
juce::Image atScale (const juce::Image& image, int scale)
{
    if (scale == 2)
        return image;

    return image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);
}

void makeSharedImages (benchmark::State& state)
{
    framework();
    for (auto _ : state)
    {
        // Building a new SharedData inside the timed loop puts the decoding of all five images
        // into every iteration.
        SharedData images;
        benchmark::DoNotOptimize (&images);
    }
}

void fullRender (benchmark::State& state)
{
    framework();
    SharedData images;
    float brightness = 0.2f;
    for (auto _ : state)
    {
        // The brightness alternates between -0.2 and 0.2, so no two consecutive renders ask for
        // the same adjustment.
        brightness = -brightness;
        images.render (brightness, 0.1f, {});
    }

    // The megapixel total is counted once, after the loop, over the five images the last render
    // left behind.
    std::int64_t pixels = 0;
    const auto set = images.getImages();
    for (int i = 0; i < 5; ++i)
        pixels += imageAt (set, i).getWidth() * imageAt (set, i).getHeight();
    state.counters["megapixels"] = static_cast<double> (pixels) / 1.0e6;
}

void adjustOneImage (benchmark::State& state)
{
    framework();
    const auto image =
        atScale (imageAt (SharedData().getImages(), static_cast<int> (state.range (0))), static_cast<int> (state.range (1)));
    for (auto _ : state)
        benchmark::DoNotOptimize (SharedData::applyBrightnessContrast (image, 0.2f, 0.1f));

    // Items are pixels, so the reported rate is pixels per second, and the label records the size
    // that was actually adjusted.
    state.SetItemsProcessed (state.iterations() * image.getWidth() * image.getHeight());
    state.SetLabel (juce::String (image.getWidth()).toStdString() + "x" + juce::String (image.getHeight()).toStdString());
}

void adjustAllImages (benchmark::State& state)
{
    framework();
    const auto set = SharedData().getImages();
    std::array<juce::Image, 5> images;
    for (int i = 0; i < 5; ++i)
        images[static_cast<size_t> (i)] = atScale (imageAt (set, i), static_cast<int> (state.range (0)));

    for (auto _ : state)
        for (const auto& image : images)
            benchmark::DoNotOptimize (SharedData::applyBrightnessContrast (image, 0.2f, 0.1f));
}

void adjustThroughColours (benchmark::State& state)
{
    framework();
    const auto image = imageAt (SharedData().getImages(), 0);
    for (auto _ : state)
    {
        // A fresh copy each iteration makes every pass start from the original pixels, and the
        // cost of the copy is included in the timing.
        auto copy = image.createCopy();
        const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);
        // With these constants the factor is 259·265 / (255·249) = 68635 / 63495 ≈ 1.081.
        const float factor = (259.0f * (10.0f + 255.0f)) / (255.0f * (259.0f - 10.0f));
        const auto channel = [factor] (juce::uint8 v)
        {
            // Worked values: v = 128 gives 153.6, stored as 153; v = 0 gives about 15.2, stored as
            // 15; v = 255 gives about 290.9, clamped to 255.
            const float t = ((static_cast<float> (v) - 128.0f) * factor + 128.0f) + 25.6f;
            // Results are clamped to 0–255, and the cast truncates toward zero.
            return static_cast<juce::uint8> (t > 255.0f ? 255 : (t > 0.0f ? static_cast<int> (t) : 0));
        };
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
            {
                // Each pixel goes through a colour object both ways, and alpha is written back
                // unchanged.
                const auto c = data.getPixelColour (x, y);
                data.setPixelColour (
                    x, y, juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha()));
            }
        benchmark::DoNotOptimize (copy);
    }
    state.SetItemsProcessed (state.iterations() * image.getWidth() * image.getHeight());
}
} // namespace

BENCHMARK (makeSharedImages)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (fullRender)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (adjustAllImages)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->MinTime (1.0);
// The argument product gives ten runs, one for each of the five images at scale 1 and at scale 2.
BENCHMARK (adjustOneImage)
    ->ArgNames ({"image", "scale"})
    ->ArgsProduct ({{0, 1, 2, 3, 4}, {1, 2}})
    ->Unit (benchmark::kMillisecond)
    ->MinTime (0.5);
BENCHMARK (adjustThroughColours)->Unit (benchmark::kMillisecond)->MinTime (1.0);
