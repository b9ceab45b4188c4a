/*
 * Tests the product's small GUI components: the loading overlay's dot cycle, layout and dashed
 * frame; the top box's body and hit testing; the notification badge; the bubble's fade on click;
 * and the tape's self-sizing and dragging. Pixel checks go through colourNear, which compares each
 * channel within a tolerance, and inkBounds, which finds the area drawn in something other than a
 * background colour. The reference-picture tests build a Stage, which installs the look-and-feel
 * before children are added and removes it in its destructor, then draw it at 1x and 2x against
 * golden files named by atScale.
 */
#include "gui/DesktopWindows.h"
#include "gui/KorvexBubble.h"
#include "gui/KorvexLookAndFeel.h"
#include "gui/KorvexTape.h"
#include "gui/KorvexTopBox.h"
#include "gui/KorvexTopNotificationAmount.h"
#include "gui/LoadingOverlay.h"
#include "gui/LookAndFeelTestSupport.h"
#include "gui/MessageLoop.h"
#include "resources/EmbeddedResources.h"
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
    // d is the largest absolute difference over all four channels, alpha included; for example
    // 0xff1f2021 against 0xff1f2020 gives d = 1, which passes the default tolerance of 1.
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
    // Stays empty when no pixel of the area differs, including for an empty area, so callers must
    // check it before dereferencing.
    std::optional<juce::Rectangle<int>> bounds;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!colourNear (image.getPixelAt (x, y), background.getARGB(), tolerance))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first differing pixel seeds the rectangle; every later one widens it by
                // union.
                bounds = bounds ? bounds->getUnion (pixel) : pixel;
            }
    return bounds;
}

// Returns true on an image with no pixels, since the loops never run.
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
    // The component is both the event component and the originator, so both positions are read in
    // its own coordinates; one click, left button held, not dragged since the press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), downPosition,
                             juce::Time::getCurrentTime(), 1, false);
}

/**
    Components laid on a stage with the product's look-and-feel installed, as
    the window holds them, drawn over a backdrop: the window's own background
    picture, or a plain grey.
*/
struct Stage
{
    Stage (int width, int height, bool overWindowBackground)
    {
        // Set before any child is added, so children such as the background and the components
        // under test draw with the product's look-and-feel.
        stage.setLookAndFeel (&lookAndFeel);
        stage.setSize (width, height);
        if (overWindowBackground)
        {
            // stretchToFit fills the whole stage whatever the picture's own size.
            background.setImage (juce::ImageFileFormat::loadFrom (EmbeddedResources::background_2x_png,
                                                                  static_cast<size_t> (EmbeddedResources::background_2x_pngSize)),
                                 juce::RectanglePlacement::stretchToFit);
            stage.addAndMakeVisible (background);
            // Added first, so components added afterwards sit above it and paint over it.
            background.setBounds (stage.getLocalBounds());
        }
    }

    // Runs before the members are destroyed, so no component still refers to lookAndFeel when it
    // goes; lookAndFeel is declared first and so is destroyed last.
    ~Stage() { stage.setLookAndFeel (nullptr); }

    juce::Image draw (float scale)
    {
        // paintEntireComponent paints the stage with all its children, so one image holds the
        // whole scene at the given scale over lnf_testing::backdrop.
        return lnf_testing::drawn (
            stage.getWidth(), stage.getHeight(), [this] (juce::Graphics& g) { stage.paintEntireComponent (g, true); }, scale,
            lnf_testing::backdrop);
    }

    korvex::KorvexLookAndFeel lookAndFeel;
    juce::Component stage;
    juce::ImageComponent background;
};

// The scale is truncated: "tape" at 2.0 gives "tape_2x", and 1.5 would give "tape_1x".
juce::String atScale (const char* name, float scale) { return juce::String (name) + "_" + juce::String ((int) scale) + "x"; }

struct ChangeCounter : public juce::ChangeListener
{
    // Counts every change message delivered, whichever broadcaster sent it.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

//==============================================================================
TEST (LoadingOverlay, DotsRunOneTwoThreeNoneAndAgain)
{
    korvex::LoadingOverlay overlay;
    // Two full cycles, so the test also checks that the empty state wraps back to one dot.
    const char* expected[] = {".", "..", "...", "", ".", "..", "...", ""};
    for (const char* dots : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, dots);
    }

    // The overlay was never shown, and the test expects no timer running yet; timerCallback is
    // called by hand instead.
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (LoadingOverlay, CaptionAndDotsMeetRightOfTheCentre)
{
    // For 880 x 399 both areas share the 50-pixel band from y = 174, about the vertical centre
    // 199.5, and meet at x = 490.
    EXPECT_EQ (korvex::LoadingOverlay::getCaptionArea (880, 399), juce::Rectangle<int> (0, 174, 490, 50));
    EXPECT_EQ (korvex::LoadingOverlay::getDotsArea (880, 399), juce::Rectangle<int> (490, 174, 440, 50));

    korvex::LoadingOverlay overlay;
    overlay.setSize (880, 399);
    overlay.dots = "...";
    const auto image = testing_support::snapshot (overlay);

    // The cover: light grey at alpha 0.55 where nothing else is drawn.
    const juce::uint32 cover = 0x8cc9c9c9;
    // Alpha 0x8c is 140, 0.55 x 255 rounded.
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 100), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (700, 300), cover));

    // The caption's ink ends just left of x = 490, the dots' begins just right of it, both in the 50-pixel band.
    // (The bands searched stop short of the dashed frame.)
    const auto captionInk = inkBounds (image, {20, 150, 470, 100}, juce::Colour (cover));
    // Both bands are taller than the 50-pixel text band, so ink outside it would widen the bounds
    // and fail the checks below.
    const auto dotsInk = inkBounds (image, {490, 150, 370, 100}, juce::Colour (cover));
    // Without ink in either band the dereferences below would be invalid, so the test stops here.
    ASSERT_TRUE (captionInk && dotsInk);
    // Ten pixels of slack on each side of 490 allow for glyph side bearings.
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
    // Dashes start at x = 7 and run 12 on, 12 off: 13 lies in the dash 7 to 19, 25 in the gap 19
    // to 31, 37 in the next dash 31 to 43.
    EXPECT_TRUE (colourNear (image.getPixelAt (25, 7), cover));
    EXPECT_TRUE (colourNear (image.getPixelAt (37, 7), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 5), ink));
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 8), ink));
    // With a 5-pixel line about y = 7, rows 5 to 9 are inked and row 10 shows the cover.
    EXPECT_TRUE (colourNear (image.getPixelAt (13, 10), cover));

    // The right edge runs down from its top, the bottom edge leftwards from its right end.
    EXPECT_TRUE (colourNear (image.getPixelAt (873, 13), ink));
    // x = 873 is 880 - 7; its dashes start at y = 7, so 13 is ink and 25 gap. On the bottom edge,
    // y = 392 is 399 - 7, and from the right end 873, x = 867 is 6 pixels in (ink) and 855 is 18
    // pixels in (gap).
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
    // getComponentAt finds nothing in an invisible component, so the parent must be visible for
    // the hit test at the end.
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
    // 128 is half of 255; three steps of slack allow for antialiasing.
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
    const auto topImage = testing_support::snapshot (top); // kept alive: the bitmap data points into its pixels
    const juce::Image::BitmapData a (topImage, juce::Image::BitmapData::readOnly);
    const auto roundedImage = testing_support::snapshot (rounded);
    int different = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x)
            different += colourNear (roundedImage.getPixelAt (x, y), a.getPixelColour (x, y).getARGB(), 2) ? 0 : 1;
    // Every one of the 2700 pixels must agree within 2 per channel.
    EXPECT_EQ (different, 0);
}

//==============================================================================
TEST (KorvexTopNotificationAmount, NothingWhileNoneAreUnread)
{
    // A negative count draws nothing either, like zero.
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
    // Two points near opposite corners of the red box, each two pixels inside the 20 x 16 bounds.
    EXPECT_TRUE (colourNear (image.getPixelAt (2, 2), 0xffe74f47));
    EXPECT_TRUE (colourNear (image.getPixelAt (17, 13), 0xffe74f47));
    EXPECT_EQ (image.getPixelAt (0, 8).getAlpha(), 0); // one pixel of margin

    // The digit: light pixels, centred within a pixel and a half.
    std::optional<juce::Rectangle<int>> digit;
    // Light text is told from the box by green: the box's green is 0x4f, far below 0xa0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            if (image.getPixelAt (x, y).getGreen() > 0xa0)
                digit = digit ? digit->getUnion ({x, y, 1, 1}) : juce::Rectangle<int> (x, y, 1, 1);

    ASSERT_TRUE (digit.has_value());
    // (10, 8) is the centre of the 20 x 16 badge.
    EXPECT_NEAR (digit->toFloat().getCentreX(), 10.0f, 1.5f);
    EXPECT_NEAR (digit->toFloat().getCentreY(), 8.0f, 1.5f);
    EXPECT_LE (digit->getHeight(), 12);

    // The badge lets clicks through to its parent; the parent is visible so the hit test can
    // answer.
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
    // press and release go through a shown desktop window, so the test waits until it is showing
    // before clicking.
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

    // The bubble hides at once while its animator keeps running the fade.
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (bubble.animator.isAnimating());
    // Waits up to 5000 ms for the fade to end, then 50 ms more so a queued change message arrives
    // before the count is checked.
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

    // listener is destroyed before bubble, so it must be removed or the bubble would keep a
    // dangling pointer.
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
    // Each case is the font height the tape picks for an asked height; asking 100 gives font 50,
    // so the final height is 50 + 20 = 70.
    for (const auto& c : {Case{100, 50.0f}, Case{25, 10.0f}, Case{55, 35.0f}})
    {
        tape.setSize (300, c.askedHeight);
        EXPECT_EQ (tape.font.getHeight(), c.fontHeight) << c.askedHeight;

        const int textWidth = juce::Font (tape.font).getStringWidth (tape.text);
        // The width follows the text, not the 300 asked: 10 pixels of margin on each side.
        EXPECT_EQ (tape.getWidth(), textWidth + 20) << c.askedHeight;
        EXPECT_EQ (tape.getHeight(), static_cast<int> (c.fontHeight) + 20) << c.askedHeight;
        EXPECT_EQ (tape.textArea, juce::Rectangle<float> (10.0f, 10.0f, static_cast<float> (textWidth), c.fontHeight));
        // The resizer covers the whole tape, margins included.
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
    // The press started in the margin, so the later drag moves nothing.
    EXPECT_EQ (tape.getPosition(), juce::Point<int> (50, 40));

    // From the inner area the tape follows the mouse.
    tape.mouseDown (mouseEventOn (tape, {20.0f, 15.0f}, {20.0f, 15.0f}));
    tape.mouseDrag (mouseEventOn (tape, {50.0f, 18.0f}, {20.0f, 15.0f}));
    // The drag moves (30, 3) from the press point (20, 15) to (50, 18), taking the tape from (50,
    // 40) to (80, 43).
    EXPECT_EQ (tape.getPosition(), juce::Point<int> (80, 43));
}

//==============================================================================
// Reference pictures, drawn with the product's look-and-feel installed.

TEST (SmallComponentPictures, LoadingOverlayOverTheWindow)
{
    Stage stage (880, 399, true);
    korvex::LoadingOverlay overlay;
    overlay.dots = "..";
    stage.stage.addAndMakeVisible (overlay);
    overlay.setBounds (stage.stage.getLocalBounds());

    // Each scale is compared with its own reference, for example "loading_overlay_1x" and
    // "loading_overlay_2x".
    for (const float scale : {1.0f, 2.0f})
        EXPECT_MATCHES_GOLDEN (stage.draw (scale), atScale ("loading_overlay", scale));
}

TEST (SmallComponentPictures, TopBoxes)
{
    Stage stage (220, 48, false);
    korvex::KorvexTopBox wide, narrow;
    for (auto* box : {&wide, &narrow})
        stage.stage.addAndMakeVisible (box);
    wide.setBounds (8, 8, 130, 32);
    narrow.setBounds (150, 8, 62, 32);

    for (const float scale : {1.0f, 2.0f})
        EXPECT_MATCHES_GOLDEN (stage.draw (scale), atScale ("top_boxes", scale));
}

TEST (SmallComponentPictures, NotificationBadges)
{
    Stage stage (96, 28, false);
    korvex::KorvexTopNotificationAmount none, seven, twelve;
    seven.count = 7;
    twelve.count = 12;
    const std::pair<korvex::KorvexTopNotificationAmount*, juce::Rectangle<int>> placed[] = {
        {&none, {6, 6, 20, 16}}, {&seven, {36, 6, 20, 16}}, {&twelve, {66, 6, 24, 16}}};
    for (const auto& [badge, bounds] : placed)
    {
        stage.stage.addAndMakeVisible (badge);
        badge->setBounds (bounds);
    }

    const auto image = stage.draw (1.0f);
    // (16, 14) lies inside the zero badge's bounds (6, 6, 20, 16), so the backdrop must show
    // through there.
    EXPECT_TRUE (colourNear (image.getPixelAt (16, 14), lnf_testing::backdrop.getARGB())); // count 0: nothing
    // Two pixels in from the top left of the badge at (36, 6), the same spot checked in the badge
    // test.
    EXPECT_TRUE (colourNear (image.getPixelAt (38, 8), 0xffe74f47));

    for (const float scale : {1.0f, 2.0f})
        EXPECT_MATCHES_GOLDEN (stage.draw (scale), atScale ("notification_badges", scale));
}

TEST (SmallComponentPictures, BubblesInTheLookAndFeelColours)
{
    Stage stage (260, 56, false);
    korvex::KorvexBubble plain, speech;
    plain.setText ("Thank you!");
    speech.setText ("Thank you!");
    speech.speechShape = true;
    speech.bodyArea = {0.5f, 10.5f, 110.0f, 24.0f}; // arrow above the body, as arrow side 1 places it
    speech.arrowTip = {20.0f, 0.0f};
    for (auto* bubble : {&plain, &speech})
    {
        // A bubble starts hidden at alpha 0, so it is added hidden and then shown at full alpha
        // explicitly.
        stage.stage.addChildComponent (bubble);
        bubble->setVisible (true);
        bubble->setAlpha (1.0f);
    }
    plain.setBounds (8, 14, 110, 26);
    speech.setBounds (136, 8, 112, 36);

    // Drawn on nothing, the plain bubble's body is the palette's bubble colour and its text the tooltip text colour.
    const auto alone = testing_support::snapshot (plain);
    EXPECT_TRUE (colourNear (alone.getPixelAt (5, 13), 0xf2d2d2d2));
    // Text pixels are picked as almost opaque and dark in red, which the light bubble body is not.
    const auto text = lnf_testing::boundsWhere (alone, [] (juce::Colour c) { return c.getAlpha() > 0xf0 && c.getRed() < 0x90; });
    ASSERT_FALSE (text.isEmpty());
    // (55, 13) is the centre of the 110 x 26 bubble.
    EXPECT_NEAR (text.toFloat().getCentreX(), 55.0f, 2.0f);
    EXPECT_NEAR (text.toFloat().getCentreY(), 13.0f, 2.0f);
    // The most opaque pixel of the text area stands for the text colour, within 24 per channel to
    // allow for antialiased glyph edges.
    EXPECT_TRUE (colourNear (lnf_testing::mostOpaque (alone, text), 0xff202020, 24));

    for (const float scale : {1.0f, 2.0f})
        EXPECT_MATCHES_GOLDEN (stage.draw (scale), atScale ("bubbles", scale));
}

TEST (SmallComponentPictures, Tape)
{
    Stage stage (200, 50, false);
    korvex::KorvexTape tape;
    stage.stage.addAndMakeVisible (tape);
    // The asked width of 10 is not kept: as the sizing test shows, the tape resizes itself to its
    // text.
    tape.setBounds (10, 10, 10, 32);

    for (const float scale : {1.0f, 2.0f})
        EXPECT_MATCHES_GOLDEN (stage.draw (scale), atScale ("tape", scale));
}
