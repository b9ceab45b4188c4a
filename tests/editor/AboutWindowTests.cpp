/*
 * Tests the about box as a component: a fixture sizes it to the 880 by 399 window it covers,
 * listens for change messages from its bubble and sends presses to it through a mouse driver. The
 * cases check the layout of the centred 240 by 300 panel and its rows, the logo's placement and
 * colour, how the count of logo presses shows the bubble and changes its text, and which presses
 * close the box. They also check the fade animations, re-centring on resize, the drawn pixels and
 * golden images at two scales. One case puts the box in a real desktop window so presses travel
 * through the framework's own event path, and every pixel check first waits for both animators to
 * stop.
 */
#include "editor/AboutWindow.h"
#include "gui/KorvexLookAndFeel.h"
#include "support/GoldenImage.h"
#include "tests/gui/DesktopWindows.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    // Counts change callbacks from the bubble; the fixture reads and clears the count.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class AboutWindowTest : public ::testing::Test
{
protected:
    AboutWindowTest()
    {
        about.setSize (880, 399); // the plug-in window it covers
        // Listening from construction counts the bubble's messages in every test. The destructor
        // body runs before the members are destroyed, so the listener is removed while the box
        // still exists.
        about.getBubble().addChangeListener (&bubbleChanges);
    }

    ~AboutWindowTest() override { about.getBubble().removeChangeListener (&bubbleChanges); }

    /** The panel's corner in a window of 880 x 399: ((880 - 240) / 2, (399 - 300) / 2). */
    static constexpr int panelX = 320, panelY = 49;

    void pressAt (int x, int y)
    {
        gui_testing::MouseDriver mouse (about);
        // Presses at a point in the box's own coordinates.
        mouse.press ({static_cast<float> (x), static_cast<float> (y)});
    }

    /** A press on the bubble as the framework delivers it: to the bubble, then to its listener, in its own coordinates. */
    void pressOnBubble()
    {
        auto& bubble = about.getBubble();
        gui_testing::MouseDriver mouse (bubble);
        const auto event = mouse.event ({20.0f, 20.0f}, gui_testing::leftButton);
        bubble.mouseDown (event);
        about.mouseDown (event);
    }

    int bubbleMessages()
    {
        // Change messages are delivered asynchronously, so pending ones are dispatched before
        // counting; the count is returned and reset to zero for the next check.
        about.getBubble().dispatchPendingMessages();
        return std::exchange (bubbleChanges.count, 0);
    }

    void finishAnimations()
    {
        // Pumps messages until neither the box's nor the bubble's animator runs; failing to settle
        // fails the test.
        ASSERT_TRUE (gui_testing::pumpUntil (
            [&] { return !about.getAnimator().isAnimating() && !about.getBubble().animator.isAnimating(); }));
    }

    AboutWindow about;
    ChangeCounter bubbleChanges;
};

TEST_F (AboutWindowTest, RowsCarryTheirTextsFontsAndPlacesInThePanel)
{
    about.show (1);
    // In the 880 by 399 window the panel sits at the corner given by the constants above.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (panelX, panelY, 240, 300));

    struct Case
    {
        AboutWindow::Row row;
        int top, height;
        float fontHeight;
        bool bold;
        juce::String text; // empty: checked below
    };
    // Row tops are offsets from the panel's top; rows with empty text here are checked only for
    // being non-blank.
    const Case cases[] = {
        {AboutWindow::productNameRow, 73, 20, 16.0f, true, "Quorvelin"},
        {AboutWindow::versionRow, 93, 20, 12.0f, false, {}},
        {AboutWindow::codeHeadingRow, 125, 22, 14.0f, true, "DSP & Code"},
        {AboutWindow::codeNameRow, 141, 22, 14.0f, false, {}},
        {AboutWindow::designHeadingRow, 170, 22, 14.0f, true, "Design"},
        {AboutWindow::designNameRow, 186, 22, 14.0f, false, {}},
        {AboutWindow::qaHeadingRow, 215, 22, 14.0f, true, "QA"},
        {AboutWindow::qaNameRow, 231, 22, 14.0f, false, {}},
        {AboutWindow::noticeRow, 257, 42, 14.0f, false, {}},
    };

    for (const auto& c : cases)
    {
        const auto& label = about.getRow (c.row);
        // Every row spans the panel's full 240 width, centred and visible.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (panelX, panelY + c.top, 240, c.height)) << c.row;
        EXPECT_EQ (label.getFont().getHeight(), c.fontHeight) << c.row;
        EXPECT_EQ (label.getFont().isBold(), c.bold) << c.row;
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred)) << c.row;
        EXPECT_TRUE (label.isVisible()) << c.row;
        // Preset to true, so the check passes only if the call sets both flags false and clicks
        // pass through to the box.
        bool takesClicks = true, childrenTakeClicks = true;
        label.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks || childrenTakeClicks) << c.row;
        if (c.text.isNotEmpty())
        {
            EXPECT_EQ (label.getText(), c.text) << c.row;
        }
        else
        {
            EXPECT_FALSE (label.getText().trim().isEmpty()) << c.row;
        }
    }

    const auto version = about.getRow (AboutWindow::versionRow).getText();
    // The version row gives the version and then a build in brackets; the length check requires
    // something between the brackets.
    EXPECT_TRUE (version.startsWith ("Version 1.5.5 (build ")) << version;
    EXPECT_TRUE (version.endsWith (")")) << version;
    EXPECT_GT (version.length(), juce::String ("Version 1.5.5 (build )").length());
    // The notice row holds exactly two lines.
    EXPECT_EQ (juce::StringArray::fromLines (about.getRow (AboutWindow::noticeRow).getText()).size(), 2);

    const auto& bubble = about.getBubble();
    // The bubble sits 15 in from each side (15 + 210 + 15 = 240) and 78 below the panel top,
    // hidden until called for, as a child of the box.
    EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (panelX + 15, panelY + 78, 210, 38));
    EXPECT_EQ (bubble.getText(), "You are uncommonly curious!");
    EXPECT_EQ (bubble.getFont().getHeight(), 14.0f);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getParentComponent(), &about);
}

TEST_F (AboutWindowTest, LogoFillsItsStripInTheLabelColour)
{
    // A distinctive text colour set before showing, so the logo's pixels can be counted by colour.
    about.setColour (juce::Label::textColourId, juce::Colour (0xff123456));
    about.show (1);
    ASSERT_NE (about.getLogo(), nullptr);

    // Through its transform, the logo's drawable bounds must fit the strip from 11 to 59 below the
    // panel top, share its centre, and touch it in width or height, so it is scaled to fit.
    const auto area = about.getLogo()->getDrawableBounds().transformedBy (about.getLogo()->getTransform());
    const juce::Rectangle<float> strip (panelX, panelY + 11, 240, 48);
    EXPECT_TRUE (strip.expanded (0.01f).contains (area)) << area.toString();
    EXPECT_NEAR (area.getCentreX(), strip.getCentreX(), 0.01f);
    EXPECT_NEAR (area.getCentreY(), strip.getCentreY(), 0.01f);
    EXPECT_TRUE (std::abs (area.getWidth() - 240.0f) < 0.01f || std::abs (area.getHeight() - 48.0f) < 0.01f);

    finishAnimations();
    const auto image = testing_support::snapshot (about);
    int logoPixels = 0;
    // Counts exactly matching pixels in the strip; more than 50 shows the logo was drawn in the
    // label colour.
    for (int y = panelY + 11; y < panelY + 59; ++y)
        for (int x = panelX; x < panelX + 240; ++x)
            if (image.getPixelAt (x, y) == juce::Colour (0xff123456))
                ++logoPixels;
    EXPECT_GT (logoPixels, 50);
}

TEST_F (AboutWindowTest, LogoPressesBringTheBubbleAndChangeItsText)
{
    about.show (1);
    // The strip's centre point, used for every logo press here.
    const int stripX = panelX + 120, stripY = panelY + 30;

    const std::pair<int, juce::String> textAt[] = {
        {6, "Look behind you,\na Three-Headed Monkey!"},
        {8, "Banana Hammock."},
        {10, "What happens if you\nclick it 42 times?"},
        {38, "The answer is..."},
        {42, "42"},
    };
    juce::String expectedText = "You are uncommonly curious!";

    // Presses 1 to 45: the text changes at 6, 8, 10, 38 and 42 and holds in between, and from 43
    // to 45 it stays on the last one.
    for (int count = 1; count <= 45; ++count)
    {
        pressAt (stripX, stripY);
        EXPECT_EQ (about.getLogoClickCount(), count);

        for (const auto& [at, text] : textAt)
            if (count == at)
                expectedText = text;
        EXPECT_EQ (about.getBubble().getText(), expectedText) << count;

        // The bubble comes at the fourth press, with one change message, and stays.
        EXPECT_EQ (about.getBubble().isVisible(), count >= 4) << count;
        EXPECT_EQ (bubbleMessages(), count == 4 ? 1 : 0) << count;
        if (count == 4)
        {
            // The fourth press also starts the bubble's animation.
            EXPECT_TRUE (about.getBubble().animator.isAnimating());
        }
    }

    // The box stays open through all of it.
    EXPECT_TRUE (about.isVisible());
}

TEST_F (AboutWindowTest, StripEdgesAndClosingPresses)
{
    struct Case
    {
        int x, y;
        bool countsAsLogo;
    };
    // The strip covers rows 11 to 59 below the panel top and columns from the panel's left edge
    // through 240 to the right, both ends included; one row or column beyond either end does not
    // count.
    const Case cases[] = {
        {panelX + 120, panelY + 10, false}, // the strip starts below this line
        {panelX + 120, panelY + 11, true},  {panelX + 120, panelY + 59, true},
        {panelX + 120, panelY + 60, false}, {panelX, panelY + 30, true},
        {panelX + 240, panelY + 30, true},  {panelX - 1, panelY + 30, false},
        {panelX + 241, panelY + 30, false}, {10, 10, false}, // outside the panel altogether
    };

    for (const auto& c : cases)
    {
        // Each case reopens the box with a limit of 1 and lets it settle, so the previous case's
        // press or close does not carry over.
        about.show (1);
        finishAnimations();
        ASSERT_TRUE (about.isVisible());

        pressAt (c.x, c.y);
        EXPECT_EQ (about.getLogoClickCount(), c.countsAsLogo ? 1 : 0) << c.x << ", " << c.y;
        // With a limit of 1, any press off the strip closes the box, even one inside the panel; a
        // logo press keeps it open.
        EXPECT_EQ (about.isVisible(), c.countsAsLogo) << c.x << ", " << c.y;
    }

    // With a limit of 2, the second press outside the strip closes the box.
    about.show (2);
    finishAnimations();
    pressAt (10, 10);
    EXPECT_TRUE (about.isVisible());
    pressAt (10, 10);
    EXPECT_FALSE (about.isVisible());
}

TEST_F (AboutWindowTest, BubblePressHidesTheBubbleAndKeepsTheBox)
{
    about.show (1);
    for (int i = 0; i < 4; ++i)
        pressAt (panelX + 120, panelY + 30);
    finishAnimations();
    ASSERT_TRUE (about.getBubble().isVisible());
    // Drains the message from the bubble's appearing, so the next count sees only the hide.
    bubbleMessages();

    pressOnBubble();
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_EQ (bubbleMessages(), 1);
    EXPECT_TRUE (about.isVisible());
    // The press on the bubble is not also counted as a logo press.
    EXPECT_EQ (about.getLogoClickCount(), 4);
}

TEST_F (AboutWindowTest, BubblePressNeverCountsAsALogoPress)
{
    // In a window no larger than the panel, the bubble's own coordinates of a
    // press on it fall inside the logo strip's rows.
    about.setSize (240, 300);
    // At 240 by 300 the panel starts at (0, 0) and the bubble at (15, 78); the press at (20, 20)
    // in the bubble's coordinates would land inside the strip's rows 11 to 59 if read as the
    // box's.
    about.show (1);
    for (int i = 0; i < 4; ++i)
        pressAt (120, 30);
    finishAnimations();
    ASSERT_TRUE (about.getBubble().isVisible());

    pressOnBubble();
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_EQ (about.getLogoClickCount(), 4);
    EXPECT_TRUE (about.isVisible());
}

TEST (AboutWindowOnScreen, PressesThroughTheFrameworkReachTheLogoTheBubbleAndTheBox)
{
    // A real window the size of the fixture's box, so the same panel coordinates hold.
    gui_testing::DesktopWindow window (880, 399);
    AboutWindow about;
    window.content().addAndMakeVisible (about);
    about.setBounds (0, 0, 880, 399);
    ASSERT_TRUE (window.waitUntilShowing());

    const auto click = [&] (float x, float y)
    {
        window.press ({x, y});
        window.release ({x, y});
    };
    const auto settled = [&]
    {
        return gui_testing::pumpUntil (
            [&] { return !about.getAnimator().isAnimating() && !about.getBubble().animator.isAnimating(); });
    };

    about.show (1);
    ASSERT_TRUE (settled());

    // 440 is the panel's centre, 320 + 120, and y 80 lies in the strip's rows 60 to 108.
    for (int i = 0; i < 4; ++i)
        click (440.0f, 80.0f); // the logo strip
    ASSERT_TRUE (settled());
    ASSERT_TRUE (about.getBubble().isVisible());
    EXPECT_EQ (about.getLogoClickCount(), 4);

    // The bubble spans x 335 to 545 and y 127 to 165, so (440, 145) lands on it.
    click (440.0f, 145.0f); // on the bubble
    ASSERT_TRUE (settled());
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getLogoClickCount(), 4);

    click (20.0f, 20.0f); // outside the panel
    ASSERT_TRUE (settled());
    EXPECT_FALSE (about.isVisible());
}

TEST_F (AboutWindowTest, ShowingAgainHidesTheBubbleAndRestartsTheCount)
{
    about.show (1);
    for (int i = 0; i < 4; ++i)
        pressAt (panelX + 120, panelY + 30);
    finishAnimations();
    bubbleMessages();

    // Showing again while open hides the bubble, with one change message, and sets the count back
    // to 0.
    about.show (1);
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_EQ (bubbleMessages(), 1);
    EXPECT_EQ (about.getLogoClickCount(), 0);
    finishAnimations();

    // Three presses after the restart are not enough; the fourth brings the bubble back.
    for (int i = 0; i < 3; ++i)
        pressAt (panelX + 120, panelY + 30);
    EXPECT_FALSE (about.getBubble().isVisible());
    pressAt (panelX + 120, panelY + 30);
    EXPECT_TRUE (about.getBubble().isVisible());
}

TEST_F (AboutWindowTest, FadesInAndOut)
{
    EXPECT_FALSE (about.isVisible()); // nothing shows until asked

    about.show (1);
    EXPECT_TRUE (about.isVisible());
    // Showing starts a fade; once it has settled the alpha is exactly 1.
    EXPECT_TRUE (about.getAnimator().isAnimating());
    finishAnimations();
    EXPECT_FLOAT_EQ (about.getAlpha(), 1.0f);

    // isVisible is already false right after hide.
    about.hide();
    EXPECT_FALSE (about.isVisible());
    about.hide(); // already gone: nothing more
    EXPECT_FALSE (about.isVisible());
}

TEST_F (AboutWindowTest, ResizingRecentresEveryRow)
{
    about.show (1);
    about.setSize (1000, 500);
    // (1000 - 240) / 2 = 380 and (500 - 300) / 2 = 100.
    const int x = (1000 - 240) / 2, y = (500 - 300) / 2;
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (x, y, 240, 300));
    EXPECT_EQ (about.getRow (AboutWindow::productNameRow).getBounds(), juce::Rectangle<int> (x, y + 73, 240, 20));
    EXPECT_EQ (about.getRow (AboutWindow::noticeRow).getBounds(), juce::Rectangle<int> (x, y + 257, 240, 42));
    EXPECT_EQ (about.getBubble().getBounds(), juce::Rectangle<int> (x + 15, y + 78, 210, 38));

    // An odd size rounds the corner toward zero.
    about.setSize (241, 301);
    // (241 - 240) / 2 and (301 - 300) / 2 both truncate to 0.
    EXPECT_EQ (about.getPanelBounds().getPosition(), juce::Point<int> (0, 0));
}

TEST_F (AboutWindowTest, PanelIsALightRoundedBoxOnATransparentGround)
{
    about.show (1);
    finishAnimations();
    const auto image = testing_support::snapshot (about);

    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);                 // outside the panel
    // Two pixels in from the panel's corner lies outside its rounding, so it stays clear.
    EXPECT_EQ (image.getPixelAt (panelX + 2, panelY + 2).getAlpha(), 0); // the rounded corner
    // Row 65 of the panel falls between the strip's end at 59 and the name row's start at 73.
    const auto inside = image.getPixelAt (panelX + 20, panelY + 65);     // between logo and name
    EXPECT_NEAR (inside.getFloatAlpha(), 0.95f, 0.01f);
    // Each channel is within 2 of 0xd2, at about 95 % opacity.
    for (const auto channel : {inside.getRed(), inside.getGreen(), inside.getBlue()})
        EXPECT_NEAR (channel, 0xd2, 2);
}
TEST_F (AboutWindowTest, Pictures)
{
    korvex::KorvexLookAndFeel lookAndFeel;
    // The look-and-feel is local to the test body while the box lives in the fixture, so it is
    // detached again at the end, before it is destroyed.
    about.setLookAndFeel (&lookAndFeel);
    about.show (1);
    finishAnimations();

    const auto expectGolden = [] (const juce::Image& image, const juce::String& name)
    {
        const auto result = testing_support::compareWithGolden (image, "editor/" + name);
        EXPECT_TRUE (result.passed) << result.message;
    };

    // The panel alone, cut from the window-sized drawing, then with the bubble's longest text.
    const auto panel = about.getPanelBounds().expanded (4);
    // The comparison region is the panel plus 4 pixels around it, scaled along with the drawing at
    // 2x.
    for (const float scale : {1.0f, 2.0f})
        expectGolden (testing_support::snapshot (about, scale).getClippedImage (panel * scale),
                      scale == 1.0f ? "about_box_1x" : "about_box_2x");

    // Ten presses show the bubble with the text set at the tenth press.
    for (int i = 0; i < 10; ++i)
        pressAt (panelX + 120, panelY + 30);
    finishAnimations();
    for (const float scale : {1.0f, 2.0f})
        expectGolden (testing_support::snapshot (about, scale).getClippedImage (panel * scale),
                      scale == 1.0f ? "about_box_bubble_1x" : "about_box_bubble_2x");

    about.setLookAndFeel (nullptr);
}
} // namespace
