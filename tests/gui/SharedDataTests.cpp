#include "gui/MessageLoop.h"
#include "gui/SharedData.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using gui_testing::pumpMessagesFor;
using gui_testing::pumpMessagesUntil;
using gui_testing::Watchdog;

namespace
{
/** The adjustment of one channel value, straight from its definition (single precision). */
int expectedChannel (int v, float b, float c)
{
    const float shift = b * 128.0f;
    const float stretch = c * 100.0f;
    const float factor = (259.0f * (stretch + 255.0f)) / (255.0f * (259.0f - stretch));
    const float t = ((static_cast<float> (v) - 128.0f) * factor + 128.0f) + shift;

    if (!(t > 0.0f))
        return 0;
    if (t > 255.0f)
        return 255;
    return static_cast<int> (std::trunc (t));
}

/** The plain per-pixel route: read each pixel as an unpremultiplied colour, adjust, write it back. */
juce::Image adjustThroughColours (const juce::Image& image, float b, float c)
{
    auto copy = image.createCopy();
    const juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            const auto colour = data.getPixelColour (x, y);
            data.setPixelColour (x, y,
                                 juce::Colour (static_cast<juce::uint8> (expectedChannel (colour.getRed(), b, c)),
                                               static_cast<juce::uint8> (expectedChannel (colour.getGreen(), b, c)),
                                               static_cast<juce::uint8> (expectedChannel (colour.getBlue(), b, c)),
                                               colour.getAlpha()));
        }
    return copy;
}

/** Number of pixels whose stored bytes differ (sizes and formats must match, else -1). */
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat())
        return -1;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int different = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), static_cast<size_t> (da.pixelStride)) != 0)
                ++different;
    return different;
}

juce::Image decodeResource (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

std::array<juce::Image, 5> decodedResources()
{
    using namespace EmbeddedResources;
    return {decodeResource (background_2x_png, background_2x_pngSize), decodeResource (knob_2x_png, knob_2x_pngSize),
            decodeResource (knob_bi_2x_png, knob_bi_2x_pngSize), decodeResource (button_2x_on_png, button_2x_on_pngSize),
            decodeResource (button_2x_off_png, button_2x_off_pngSize)};
}

std::array<juce::Image, 5> asArray (const SharedData::Images& images)
{
    return {images.backgroundImage, images.knobImage, images.knobBipolarImage, images.buttonOnImage, images.buttonOffImage};
}

/** A few thousand pixels spread over an image, each compared with the definition applied to the decoded resource. */
::testing::AssertionResult sampledPixelsAdjusted (const juce::Image& actual, const juce::Image& decoded, float b, float c)
{
    if (actual.getWidth() != decoded.getWidth() || actual.getHeight() != decoded.getHeight())
        return ::testing::AssertionFailure() << "size differs";

    const int stepX = std::max (1, decoded.getWidth() / 37);
    const int stepY = std::max (1, decoded.getHeight() / 97);
    for (int y = 0; y < decoded.getHeight(); y += stepY)
        for (int x = 0; x < decoded.getWidth(); x += stepX)
        {
            const auto source = decoded.getPixelAt (x, y);
            const auto result = actual.getPixelAt (x, y);
            if (source.getAlpha() != 255)
            {
                if (result.getAlpha() != source.getAlpha())
                    return ::testing::AssertionFailure() << "alpha changed at " << x << "," << y;
                continue; // premultiplied rounding: the exact route is checked elsewhere
            }

            const int want[] = {expectedChannel (source.getRed(), b, c), expectedChannel (source.getGreen(), b, c),
                                expectedChannel (source.getBlue(), b, c)};
            const int got[] = {result.getRed(), result.getGreen(), result.getBlue()};
            for (int k = 0; k < 3; ++k)
                if (want[k] != got[k])
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " channel " << k << ": " << got[k] << " instead of " << want[k];
        }

    return ::testing::AssertionSuccess();
}

/** One opaque row holding the given channel values in red, and rotated copies of them in green and blue. */
juce::Image rowOf (const std::vector<int>& values, juce::Image::PixelFormat format)
{
    const int n = static_cast<int> (values.size());
    juce::Image image (format, n, 1, true);
    for (int i = 0; i < n; ++i)
        image.setPixelAt (i, 0,
                          juce::Colour (static_cast<juce::uint8> (values[static_cast<size_t> (i)]),
                                        static_cast<juce::uint8> (values[static_cast<size_t> ((i + 1) % n)]),
                                        static_cast<juce::uint8> (values[static_cast<size_t> ((i + 2) % n)]),
                                        static_cast<juce::uint8> (255)));
    return image;
}

/** A background pixel whose colour tells renders with the values of these tests apart. */
constexpr int probeX = 880;
constexpr int probeY = 50; // inside the grey preset display of the top bar: mid-range channel values

juce::Colour probe (const SharedData::Images& images) { return images.backgroundImage.getPixelAt (probeX, probeY); }

juce::Colour expectedProbe (float b, float c)
{
    static const auto decoded = decodedResources()[0].getPixelAt (probeX, probeY);
    return juce::Colour (static_cast<juce::uint8> (expectedChannel (decoded.getRed(), b, c)),
                         static_cast<juce::uint8> (expectedChannel (decoded.getGreen(), b, c)),
                         static_cast<juce::uint8> (expectedChannel (decoded.getBlue(), b, c)));
}

/**
    Waits, without running the message loop, until images with these values
    are published, then a little longer: by then the render thread waits for
    the message-manager lock to call its completion.
*/
void waitUntilPublishedWithoutDispatching (const SharedData& shared, float b, float c)
{
    while (probe (shared.getImages()) != expectedProbe (b, c))
        juce::Thread::sleep (2);
    juce::Thread::sleep (50);
}

/** Records one completion call: how often, on which thread, whether the message manager was locked, what it saw. */
struct CompletionProbe
{
    std::function<void()> make (std::shared_ptr<SharedData> shared)
    {
        return [this, shared]
        {
            threadName = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName()
                                                                     : juce::String ("(not a framework thread)");
            messageManagerLocked = juce::MessageManager::existsAndIsLockedByCurrentThread();
            seen = shared->getImages();
            calls.fetch_add (1);
        };
    }

    std::atomic<int> calls{0};
    juce::String threadName;
    bool messageManagerLocked = false;
    SharedData::Images seen;
};
} // namespace

//==============================================================================
struct ChannelMapping
{
    float brightness;
    float contrast;
    std::vector<int> in;
    std::vector<int> out;
};

void PrintTo (const ChannelMapping& m, std::ostream* os) { *os << "brightness " << m.brightness << ", contrast " << m.contrast; }

class BrightnessContrastMapping : public ::testing::TestWithParam<ChannelMapping>
{
};

TEST_P (BrightnessContrastMapping, MapsChannelValuesAsDefinedInBothPixelFormats)
{
    const auto& m = GetParam();
    const int n = static_cast<int> (m.in.size());

    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        const auto source = rowOf (m.in, format);
        const auto result = SharedData::applyBrightnessContrast (source, m.brightness, m.contrast);
        ASSERT_EQ (result.getFormat(), format);

        for (int i = 0; i < n; ++i)
        {
            const auto pixel = result.getPixelAt (i, 0);
            EXPECT_EQ (pixel.getRed(), m.out[static_cast<size_t> (i)]) << "pixel " << i;
            EXPECT_EQ (pixel.getGreen(), m.out[static_cast<size_t> ((i + 1) % n)]) << "pixel " << i;
            EXPECT_EQ (pixel.getBlue(), m.out[static_cast<size_t> ((i + 2) % n)]) << "pixel " << i;
            EXPECT_EQ (pixel.getAlpha(), 255);
        }

        // The argument keeps its pixels.
        EXPECT_EQ (countDifferentPixels (source, rowOf (m.in, format)), 0);
    }
}

// Values worked out by hand from the definition: brightness shifts by b x 128,
// contrast stretches about 128 by 259 (C + 255) / (255 (259 - C)) with C = c x 100.
INSTANTIATE_TEST_SUITE_P (HandWorkedValues, BrightnessContrastMapping,
                          ::testing::Values (ChannelMapping{0.5f, 0.0f, {0, 100, 128, 200}, {64, 164, 192, 255}},
                                             ChannelMapping{-0.5f, 0.0f, {100, 200, 255}, {36, 136, 191}},
                                             ChannelMapping{0.0f, 0.5f, {0, 64, 128, 200, 255}, {0, 33, 128, 234, 255}},
                                             ChannelMapping{0.0f, -0.5f, {0, 64, 128, 200, 255}, {41, 84, 128, 176, 213}},
                                             ChannelMapping{0.0f, 0.0f, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}}));

TEST (BrightnessContrast, TranslucentPixelsMatchTheColourRoute)
{
    // Every alpha with a spread of colours: the result must equal reading each
    // pixel as an unpremultiplied colour and writing the adjusted colour back.
    juce::Image image (juce::Image::ARGB, 256, 64, true);
    juce::Random random (11);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (random.nextInt (256)),
                                            static_cast<juce::uint8> (random.nextInt (256)),
                                            static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (x)));

    for (const auto& [b, c] : std::vector<std::pair<float, float>>{{0.3f, 0.0f}, {-0.2f, 0.45f}, {0.1f, -0.5f}})
        EXPECT_EQ (countDifferentPixels (SharedData::applyBrightnessContrast (image, b, c), adjustThroughColours (image, b, c)),
                   0)
            << "brightness " << b << ", contrast " << c;
}

TEST (BrightnessContrast, ExtremeValuesStayWithinRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    juce::Image image (juce::Image::ARGB, 256, 4, true);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (x), static_cast<juce::uint8> (255 - x),
                                            static_cast<juce::uint8> (x / 2), static_cast<juce::uint8> (y == 0 ? 255 : 60 * y)));

    const std::vector<std::pair<float, float>> extremes{{10.0f, 0.0f},  {-10.0f, 0.0f},  {0.0f, 2.59f}, {0.0f, 2.6f},
                                                        {0.0f, -10.0f}, {1e30f, -1e30f}, {inf, 0.0f},   {0.0f, -inf},
                                                        {nan, 0.0f},    {0.0f, nan}};

    for (const auto& [b, c] : extremes)
    {
        const auto result = SharedData::applyBrightnessContrast (image, b, c);
        const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
                const auto source = image.getPixelAt (x, y);

                // Alpha unchanged and a valid premultiplied pixel: no channel above alpha.
                ASSERT_EQ (p->getAlpha(), source.getAlpha()) << b << ", " << c;
                ASSERT_LE (p->getRed(), p->getAlpha());
                ASSERT_LE (p->getGreen(), p->getAlpha());
                ASSERT_LE (p->getBlue(), p->getAlpha());

                // Opaque pixels: the definition clamped, never wrapped around.
                if (y == 0)
                {
                    ASSERT_EQ (p->getRed(), expectedChannel (x, b, c)) << b << ", " << c << " at " << x;
                    ASSERT_EQ (p->getGreen(), expectedChannel (255 - x, b, c)) << b << ", " << c << " at " << x;
                }
            }
    }

    // Far beyond the range everything saturates; not-a-number reads as "not above 0".
    EXPECT_EQ (SharedData::applyBrightnessContrast (image, 10.0f, 0.0f).getPixelAt (0, 0), juce::Colour (0xffffffff));
    EXPECT_EQ (SharedData::applyBrightnessContrast (image, -10.0f, 0.0f).getPixelAt (200, 0), juce::Colour (0xff000000));
    EXPECT_EQ (SharedData::applyBrightnessContrast (image, nan, 0.0f).getPixelAt (200, 0), juce::Colour (0xff000000));
}

TEST (BrightnessContrast, NullImageGivesNullImage)
{
    EXPECT_TRUE (SharedData::applyBrightnessContrast (juce::Image(), 0.3f, 0.3f).isNull());
}

//==============================================================================
TEST (SharedImages, OneInstanceWhileHeldAndAFreshOneAfterTheLastOwnerGoes)
{
    std::weak_ptr<SharedData> first;
    {
        const auto a = getSharedData();
        const auto b = getSharedData();
        EXPECT_EQ (a, b);
        first = a;

        a->render (0.3f, -0.2f, {});
        EXPECT_FLOAT_EQ (b->getBrightness(), 0.3f);
    }

    EXPECT_TRUE (first.expired());

    const auto fresh = getSharedData();
    EXPECT_EQ (fresh->getBrightness(), 0.0f);
    EXPECT_EQ (fresh->getContrast(), 0.0f);

    const auto images = asArray (fresh->getImages());
    const auto decoded = decodedResources();
    for (size_t i = 0; i < images.size(); ++i)
    {
        ASSERT_TRUE (images[i].isValid()) << i;
        EXPECT_EQ (countDifferentPixels (images[i], decoded[i]), 0) << i;
    }
}

TEST (SharedImages, RenderWithoutCompletionIsDoneWhenItReturns)
{
    const auto shared = getSharedData();
    const auto before = shared->getImages();
    const auto decoded = decodedResources();

    shared->render (0.25f, -0.2f, {});

    const auto after = asArray (shared->getImages());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE (sampledPixelsAdjusted (after[i], decoded[i], 0.25f, -0.2f)) << "image " << i;

    // Images handed out before keep their pixels.
    const auto kept = asArray (before);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ (countDifferentPixels (kept[i], decoded[i]), 0) << i;

    // Back to 0: the decoded images as they are.
    shared->render (0.0f, 0.0f, {});
    const auto plain = asArray (shared->getImages());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ (countDifferentPixels (plain[i], decoded[i]), 0) << i;
}

TEST (SharedImages, RenderWithCompletionRunsOnTheRenderThreadUnderTheMessageLock)
{
    const auto shared = getSharedData();
    CompletionProbe completion;

    shared->render (0.3f, 0.1f, completion.make (shared));

    // The message manager is this thread's, and it is busy here: nothing can have been called yet.
    // The render thread may already have published its images (it only waits for the lock to tell),
    // so a reader sees either the old set or the new one, never anything between.
    EXPECT_EQ (completion.calls.load(), 0);
    const auto seenMeanwhile = probe (shared->getImages());
    EXPECT_TRUE (seenMeanwhile == expectedProbe (0.0f, 0.0f) || seenMeanwhile == expectedProbe (0.3f, 0.1f))
        << seenMeanwhile.toString();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return completion.calls.load() > 0; }));
    pumpMessagesFor (50);

    EXPECT_EQ (completion.calls.load(), 1);
    EXPECT_EQ (completion.threadName, "QuorvelinGraphicUpdate");
    EXPECT_EQ (completion.threadName, SharedData::getRenderThreadName());
    EXPECT_TRUE (completion.messageManagerLocked);
    EXPECT_EQ (probe (completion.seen), expectedProbe (0.3f, 0.1f));
}

TEST (SharedImages, TheRenderThreadShowsItsNameToTheSystem)
{
    // Linux keeps 15 characters of a thread's name (what top, a debugger or a host looking
    // at its process's threads see), so the render thread shows there as "QuorvelinGraphi".
    const auto shared = getSharedData();
    std::atomic<bool> called{false};
    std::string systemName;

    shared->render (0.1f, 0.0f,
                    [&]
                    {
                        char name[16] = {};
                        pthread_getname_np (pthread_self(), name, sizeof (name));
                        systemName = name;
                        called = true;
                    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return called.load(); }));
    EXPECT_EQ (systemName, "QuorvelinGraphi");
}

TEST (SharedImages, EveryRequesterGetsItsOwnCompletion)
{
    // Two windows ask one after the other, then a new processor renders its
    // stored values without a completion: neither window loses its call.
    const auto shared = getSharedData();
    SharedData::Requester first (shared), second (shared);
    CompletionProbe firstDone, secondDone;

    first.render (0.2f, 0.0f, firstDone.make (shared));
    second.render (-0.2f, 0.1f, secondDone.make (shared));
    EXPECT_TRUE (first.isWaiting());
    EXPECT_TRUE (second.isWaiting());

    shared->render (0.1f, 0.0f, {});
    EXPECT_EQ (probe (shared->getImages()), expectedProbe (0.1f, 0.0f));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstDone.calls.load() > 0 && secondDone.calls.load() > 0; }));
    pumpMessagesFor (100);

    EXPECT_EQ (firstDone.calls.load(), 1);
    EXPECT_EQ (secondDone.calls.load(), 1);
    EXPECT_FALSE (first.isWaiting());
    EXPECT_FALSE (second.isWaiting());

    // The newest request's values are what everyone ends up with.
    EXPECT_EQ (probe (shared->getImages()), expectedProbe (0.1f, 0.0f));
    EXPECT_FLOAT_EQ (shared->getBrightness(), 0.1f);
}

TEST (SharedImages, AskingAgainWithTheSameValuesJoinsTheRenderInProgress)
{
    const auto shared = getSharedData();
    SharedData::Requester first (shared), second (shared), third (shared);
    CompletionProbe firstDone, secondDone, thirdDone;

    first.render (0.3f, 0.0f, firstDone.make (shared));
    second.render (0.3f, 0.0f, secondDone.make (shared));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstDone.calls.load() > 0 && secondDone.calls.load() > 0; }));

    // One render answered both: they saw the very same pixels.
    EXPECT_EQ (firstDone.seen.knobImage.getPixelData(), secondDone.seen.knobImage.getPixelData());
    EXPECT_EQ (probe (secondDone.seen), expectedProbe (0.3f, 0.0f));

    // Different values while a render runs: its requester sees its own values.
    first.render (-0.1f, 0.2f, firstDone.make (shared));
    third.render (0.4f, -0.3f, thirdDone.make (shared));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return firstDone.calls.load() > 1 && thirdDone.calls.load() > 0; }));

    EXPECT_EQ (probe (thirdDone.seen), expectedProbe (0.4f, -0.3f));
    EXPECT_EQ (probe (shared->getImages()), expectedProbe (0.4f, -0.3f));
}

TEST (SharedImages, WithdrawnCompletionIsNeverCalled)
{
    const auto shared = getSharedData();
    CompletionProbe withdrawnDone, otherDone;
    SharedData::Requester other (shared);

    {
        SharedData::Requester closingWindow (shared);
        closingWindow.render (0.2f, 0.0f, withdrawnDone.make (shared));
        other.render (0.2f, 0.0f, otherDone.make (shared));
    } // the window goes before its render ends

    ASSERT_TRUE (pumpMessagesUntil ([&] { return otherDone.calls.load() > 0; }));
    pumpMessagesFor (100);
    EXPECT_EQ (withdrawnDone.calls.load(), 0);

    // A withdrawn requester may ask again, and is answered again.
    SharedData::Requester window (shared);
    window.render (0.1f, 0.0f, withdrawnDone.make (shared));
    window.withdraw();
    window.render (0.15f, 0.0f, withdrawnDone.make (shared));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return withdrawnDone.calls.load() > 0; }));
    pumpMessagesFor (100);
    EXPECT_EQ (withdrawnDone.calls.load(), 1);
}

TEST (SharedImages, WithdrawingOnTheMessageThreadDoesNotWaitForACompletionWaitingForIt)
{
    const auto shared = getSharedData();
    auto window = std::make_unique<SharedData::Requester> (shared);
    std::atomic<bool> called{false};

    // This thread is the message thread and does not dispatch: once the
    // images are published, the render thread waits for the message-manager
    // lock to call the completion.
    window->render (0.35f, 0.0f, [&called] { called = true; });
    waitUntilPublishedWithoutDispatching (*shared, 0.35f, 0.0f);

    {
        const Watchdog watchdog ("withdrawing a completion that waits for the message thread", 10000);
        window.reset();
    }

    pumpMessagesFor (200);
    EXPECT_FALSE (called.load());
}

TEST (SharedImages, WithdrawingFromAnotherThreadWaitsForARunningCompletion)
{
    const auto shared = getSharedData();
    SharedData::Requester window (shared);
    std::atomic<bool> inside{false}, finished{false}, finishedWhenWithdrawn{false}, withdrawn{false};

    window.render (0.2f, 0.2f,
                   [&]
                   {
                       inside = true;
                       juce::Thread::sleep (200);
                       finished = true;
                   });

    std::thread closer (
        [&]
        {
            while (!inside.load())
                juce::Thread::sleep (1);
            window.withdraw();
            finishedWhenWithdrawn = finished.load();
            withdrawn = true;
        });

    const bool done = pumpMessagesUntil ([&] { return withdrawn.load(); });
    closer.join();
    ASSERT_TRUE (done);
    EXPECT_TRUE (finishedWhenWithdrawn.load());
}

TEST (SharedImages, ReadersAlwaysGetOneConsistentSet)
{
    // Renders from the thread and from callers on other threads, with
    // different values, while a reader keeps copying: every set it gets has
    // all five images from one render with one pair of values.
    const auto shared = getSharedData();
    const auto decoded = decodedResources();
    const std::vector<std::pair<float, float>> values{{0.0f, 0.0f}, {0.3f, 0.0f}, {-0.3f, 0.2f}, {0.1f, -0.4f}};

    std::atomic<bool> stop{false};
    std::atomic<int> setsChecked{0}, inconsistent{0};

    std::thread reader (
        [&]
        {
            while (!stop.load())
            {
                const auto images = asArray (shared->getImages());
                int matched = 0;
                for (const auto& [b, c] : values)
                {
                    bool all = true;
                    for (size_t i = 0; i < images.size() && all; ++i)
                        all = static_cast<bool> (sampledPixelsAdjusted (images[i], decoded[i], b, c));
                    matched += all ? 1 : 0;
                }
                if (matched == 0)
                    ++inconsistent;
                ++setsChecked;
            }
        });

    SharedData::Requester window (shared);
    std::atomic<int> completions{0};
    std::vector<std::thread> callers;
    for (size_t i = 1; i < values.size(); ++i)
    {
        window.render (values[i].first, values[i].second, [&] { ++completions; });
        callers.emplace_back ([&shared, v = values[(i + 1) % values.size()]] { shared->render (v.first, v.second, {}); });
    }

    for (auto& caller : callers)
        caller.join();
    const bool answered = pumpMessagesUntil ([&] { return completions.load() > 0 && !window.isWaiting(); });
    while (setsChecked.load() < 3)
        juce::Thread::sleep (1);
    stop = true;
    reader.join();

    ASSERT_TRUE (answered);
    EXPECT_EQ (inconsistent.load(), 0) << "of " << setsChecked.load();
}

TEST (SharedImages, LastOwnerGoingStopsARenderInProgress)
{
    std::weak_ptr<SharedData> watch;
    std::atomic<bool> called{false};

    {
        auto shared = getSharedData();
        watch = shared;
        shared->render (0.4f, 0.0f, [&called] { called = true; });

        const Watchdog watchdog ("destroying the images during a render", 10000);
        shared.reset();
    }

    EXPECT_TRUE (watch.expired());

    // Also when the render already waits for the message thread to call its completion.
    {
        auto shared = getSharedData();
        shared->render (-0.4f, 0.0f, [&called] { called = true; });
        waitUntilPublishedWithoutDispatching (*shared, -0.4f, 0.0f);

        const Watchdog watchdog ("destroying the images while a completion waits for the message thread", 10000);
        shared.reset();
    }

    pumpMessagesFor (100);
    EXPECT_FALSE (called.load());
}
