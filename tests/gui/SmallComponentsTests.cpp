#include "gui/DesktopWindows.h"
#include "gui/KorvexBubble.h"
#include "gui/KorvexTape.h"
#include "gui/KorvexTopBox.h"
#include "gui/KorvexTopNotificationAmount.h"
#include "gui/LoadingOverlay.h"
#include "gui/MessageLoop.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <optional>

using gui_testing::pumpMessagesFor;
using gui_testing::pumpMessagesUntil;

namespace
{
::testing::AssertionResult colourNear (juce::Colour actual, juce::uint32 expected, int tolerance = 1)
{
    const juce::Colour want (expected);
    const int d = std::max ({std::abs (actual.getAlpha() - want.getAlpha()), std::abs (actual.getRed() - want.getRed()),
                             std::abs (actual.getGreen() - want.getGreen()), std::abs (actual.getBlue() - want.getBlue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << want.toDisplayString (true);
}

/** The smallest rectangle holding every pixel of `area` whose colour differs from `background`. */
std::optional<juce::Rectangle<int>> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                               int tolerance = 8)
{
    std::optional<juce::Rectangle<int>> bounds;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!colourNear (image.getPixelAt (x, y), background.getARGB(), tolerance))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = bounds ? bounds->getUnion (pixel) : pixel;
            }
    return bounds;
}

bool fullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** A mouse event on a component as the framework builds it (left button down while pressed or dragged). */
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), downPosition,
                             juce::Time::getCurrentTime(), 1, false);
}

struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

//==============================================================================
TEST (LoadingOverlay, DotsRunOneTwoThreeNoneAndAgain)
{
    korvex::LoadingOverlay overlay;
    const char* expected[] = {".", "..", "...", "", ".", "..", "...", ""};
    for (const char* dots : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, dots);
    }

    EXPECT_TRUE (overlay.isAlwaysOnTop());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (LoadingOverlay, CaptionAndDotsMeetRightOfTheCentre)
{
    EXPECT_EQ (korvex::LoadingOverlay::getCaptionArea (880, 399), juce::Rectangle<int> (0, 174, 490, 50));
    EXPECT_EQ (korvex::LoadingOverlay::getDotsArea (880, 399), juce::Rectangle<int> (490, 174, 440, 50));

    korvex::LoadingOverlay overlay;
    overlay.setSize (880, 399);
    overlay.dots = "...";
    const auto image = testing_support::snapshot (overlay);

    // The cover: light grey at alpha 0.55 where nothing else is drawn.
    const juce::uint32 cover = 0x8cc9c9c9;
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 100), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (700, 300), cover));

    // The caption's ink ends just left of x = 490, the dots' begins just right of it, both in the 50-pixel band.
    // (The bands searched stop short of the dashed frame.)
    const auto captionInk = inkBounds (image, {20, 150, 470, 100}, juce::Colour (cover));
    const auto dotsInk = inkBounds (image, {490, 150, 370, 100}, juce::Colour (cover));
    ASSERT_TRUE (captionInk && dotsInk);
    EXPECT_GE (captionInk->getRight(), 480);
    EXPECT_LE (captionInk->getRight(), 490);
    EXPECT_GE (dotsInk->getX(), 490);
    EXPECT_LE (dotsInk->getX(), 500);
    for (const auto& ink : {*captionInk, *dotsInk})
    {
        EXPECT_GE (ink.getY(), 174);
        EXPECT_LE (ink.getBottom(), 224);
    }
}

TEST (LoadingOverlay, DashedFrameSevenPixelsIn)
{
    korvex::LoadingOverlay overlay;
    overlay.setSize (880, 399);
    const auto image = testing_support::snapshot (overlay);
    const juce::uint32 ink = 0xff3d3d3d, cover = 0x8cc9c9c9;

    // Top edge: dashes of 12 drawn from x = 7, then 12 skipped; 5 pixels thick about y = 7.
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 7), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (25, 7), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (37, 7), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 5), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 8), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 10), cover));

    // The right edge runs down from its top, the bottom edge leftwards from its right end.
    EXPECT_TRUE (colourNear (image.getPixelAt (873, 13), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (873, 25), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (867, 392), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (855, 392), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (7, 386), ink));
}

//==============================================================================
TEST (KorvexTopBox, BodyOutlineAndLowerEdge)
{
    juce::Component parent;
    parent.setSize (200, 60);
    parent.setVisible (true);
    korvex::KorvexTopBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 120, 40);

    EXPECT_EQ (box.cornerSize, 3);
    EXPECT_EQ (box.edgeColour, juce::Colour (0xff1f2122));

    const auto image = testing_support::snapshot (box);
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 20), 0xff1f2020));

    // The black outline is centred on x = 1: half of column 1 over the body.
    EXPECT_NEAR (image.getPixelAt (1, 20).getRed(), 0x1f / 2, 2);

    // The lowest row is the edge colour alone, half covered; nothing is drawn beside the box.
    const auto lowest = image.getPixelAt (60, 39);
    EXPECT_TRUE (colourNear (lowest.withAlpha (1.0f), 0xff1f2122, 2));
    EXPECT_NEAR (lowest.getAlpha(), 128, 3);

    // Clicks fall through to what is under the box.
    EXPECT_EQ (parent.getComponentAt (60, 20), &parent);
}

TEST (KorvexTopBox, RoundedBoxDrawsTheSameThroughAnImage)
{
    korvex::KorvexTopBox top;
    korvex::RoundedBox rounded;
    top.setSize (90, 30);
    rounded.setSize (90, 30);

    EXPECT_NE (rounded.getCachedComponentImage(), nullptr);
    EXPECT_TRUE (testing_support::compareWithGolden (testing_support::snapshot (top), "gui/top-box").passed);
    const auto result = testing_support::compareWithGolden (testing_support::snapshot (rounded), "gui/top-box", 2);
    EXPECT_TRUE (result.passed) << result.message;
}

//==============================================================================
TEST (KorvexTopNotificationAmount, NothingWhileNoneAreUnread)
{
    for (const int count : {0, -1})
    {
        korvex::KorvexTopNotificationAmount badge;
        badge.setSize (20, 16);
        badge.count = count;
        EXPECT_TRUE (fullyTransparent (testing_support::snapshot (badge))) << count;
    }
}

TEST (KorvexTopNotificationAmount, CountCentredOnTheRedBox)
{
    juce::Component parent;
    parent.setSize (40, 40);
    parent.setVisible (true);
    korvex::KorvexTopNotificationAmount badge;
    parent.addAndMakeVisible (badge);
    badge.setBounds (0, 0, 20, 16);
    badge.count = 7;

    const auto image = testing_support::snapshot (badge);
    EXPECT_TRUE (colourNear (image.getPixelAt (2, 2), 0xffe74f47));
    EXPECT_TRUE (colourNear (image.getPixelAt (17, 13), 0xffe74f47));
    EXPECT_EQ (image.getPixelAt (0, 8).getAlpha(), 0); // one pixel of margin

    // The digit: light pixels, centred within a pixel and a half.
    std::optional<juce::Rectangle<int>> digit;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            if (image.getPixelAt (x, y).getGreen() > 0xa0)
                digit = digit ? digit->getUnion ({x, y, 1, 1}) : juce::Rectangle<int> (x, y, 1, 1);

    ASSERT_TRUE (digit.has_value());
    EXPECT_NEAR (digit->toFloat().getCentreX(), 10.0f, 1.5f);
    EXPECT_NEAR (digit->toFloat().getCentreY(), 8.0f, 1.5f);
    EXPECT_LE (digit->getHeight(), 12);

    EXPECT_EQ (parent.getComponentAt (10, 8), &parent);
}

//==============================================================================
TEST (KorvexBubble, StartsHiddenWithItsSpeechGeometry)
{
    korvex::KorvexBubble bubble;
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);
    EXPECT_TRUE (bubble.isAlwaysOnTop());
    EXPECT_EQ (bubble.arrowSide, 2);
    EXPECT_EQ (bubble.bodyArea, juce::Rectangle<float> (0.5f, 0.5f, 100.0f, 20.0f));
    EXPECT_EQ (bubble.arrowTip, juce::Point<float> (12.5f, -10.0f)); // built while the bubble has no height yet
}

TEST (KorvexBubble, ClickOnAShownBubbleFadesItOutAndTellsOnce)
{
    gui_testing::DesktopWindow window (240, 120);
    korvex::KorvexBubble bubble;
    ChangeCounter listener;
    bubble.addChangeListener (&listener);
    bubble.setText ("Thanks!");
    window.content().addChildComponent (bubble);
    bubble.setBounds (20, 20, 120, 30);
    bubble.setVisible (true);
    bubble.setAlpha (0.95f);
    ASSERT_TRUE (window.waitUntilShowing());

    window.press ({60.0f, 35.0f});
    window.release ({60.0f, 35.0f});

    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (bubble.animator.isAnimating());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return !bubble.animator.isAnimating(); }, 5000));
    pumpMessagesFor (50);
    EXPECT_EQ (listener.changes, 1);

    // Shown but at alpha 0: a click changes nothing and tells nobody.
    bubble.setVisible (true);
    bubble.setAlpha (0.0f);
    window.press ({60.0f, 35.0f});
    window.release ({60.0f, 35.0f});
    pumpMessagesFor (50);
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_FALSE (bubble.animator.isAnimating());
    EXPECT_EQ (listener.changes, 1);

    bubble.removeChangeListener (&listener);
}

//==============================================================================
TEST (KorvexTape, SizesItselfToItsText)
{
    korvex::KorvexTape tape;
    EXPECT_EQ (tape.text, "This is a test");

    struct Case
    {
        int askedHeight;
        float fontHeight;
    };
    for (const auto& c : {Case{100, 50.0f}, Case{25, 10.0f}, Case{55, 35.0f}})
    {
        tape.setSize (300, c.askedHeight);
        EXPECT_EQ (tape.font.getHeight(), c.fontHeight) << c.askedHeight;

        const int textWidth = juce::Font (tape.font).getStringWidth (tape.text);
        EXPECT_EQ (tape.getWidth(), textWidth + 20) << c.askedHeight;
        EXPECT_EQ (tape.getHeight(), static_cast<int> (c.fontHeight) + 20) << c.askedHeight;
        EXPECT_EQ (tape.textArea, juce::Rectangle<float> (10.0f, 10.0f, static_cast<float> (textWidth), c.fontHeight));
        EXPECT_EQ (tape.resizer->getBounds(), tape.getLocalBounds());
    }
}

TEST (KorvexTape, DragsFromItsInnerAreaOnly)
{
    juce::Component parent;
    parent.setSize (600, 300);
    korvex::KorvexTape tape;
    parent.addAndMakeVisible (tape);
    tape.setTopLeftPosition (50, 40);

    // A press in the 10-pixel margin is ignored, and so is a drag that stays in it.
    tape.mouseDown (mouseEventOn (tape, {5.0f, 5.0f}, {5.0f, 5.0f}));
    tape.mouseDrag (mouseEventOn (tape, {35.0f, 5.0f}, {5.0f, 5.0f}));
    EXPECT_EQ (tape.getPosition(), juce::Point<int> (50, 40));

    // From the inner area the tape follows the mouse.
    tape.mouseDown (mouseEventOn (tape, {20.0f, 15.0f}, {20.0f, 15.0f}));
    tape.mouseDrag (mouseEventOn (tape, {50.0f, 18.0f}, {20.0f, 15.0f}));
    EXPECT_EQ (tape.getPosition(), juce::Point<int> (80, 43));
}
