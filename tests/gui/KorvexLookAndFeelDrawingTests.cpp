// The look-and-feel's drawing of buttons, toggles, tooltips, labels, combo boxes and the resize
// corner, measured in pixels drawn headless, and compared with reference pictures.

#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using korvex::KorvexLookAndFeel;
using namespace lnf_testing;

namespace
{
//==============================================================================
// Text buttons

juce::Image buttonBackground (KorvexLookAndFeel& lnf, juce::TextButton& button, bool highlighted = false, bool down = false)
{
    // Draws into an image the size of the button, with the palette's button colour, neither
    // highlighted nor down unless asked.
    return drawn (button.getWidth(), button.getHeight(),
                  [&] (juce::Graphics& g) {
                      lnf.drawButtonBackground (g, button, lnf.findColour (juce::TextButton::buttonColourId), highlighted, down);
                  });
}

TEST (KorvexButtonLook, AButtonOnePixelWideOrHighDrawsNothing)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        int w, h;
        bool drawsSomething;
    };
    // A side of 1 pixel or less draws nothing, while 2 pixels on each side already draws.
    for (const auto& c :
         {Case{1, 20, false}, Case{20, 1, false}, Case{1, 1, false}, Case{0, 30, false}, Case{2, 2, true}, Case{2, 20, true}})
    {
        juce::TextButton button ("b");
        button.setLookAndFeel (&lnf);
        button.setSize (c.w, c.h);
        EXPECT_EQ (!isBlank (buttonBackground (lnf, button)), c.drawsSomething) << c.w << " x " << c.h;
        // Detach the look before the next button is made.
        button.setLookAndFeel (nullptr);
    }
}

TEST (KorvexButtonLook, FillFadesWhenDisabledAndDarkensWhenHighlighted)
{
    // The palette's button colour is light grey at alpha 0x80. Enabled buttons keep 0.9 of that
    // alpha, disabled ones 0.5; highlighting divides each channel by 1.15.
    const int light = 0xd2, highlightedShade = (int) (0xd2 / 1.15);

    struct Case
    {
        const char* what;
        bool enabled, parentEnabled, highlighted, down;
        int alpha, shade;
    };
    // 128 x 0.9 = 115.2, rounded to 115; disabled is 128 x 0.5 = 64. A disabled parent counts as
    // disabled, and pressing alone leaves the shade alone.
    const Case cases[] = {
        {"normal", true, true, false, false, juce::roundToInt (128 * 0.9), light},
        {"down", true, true, false, true, juce::roundToInt (128 * 0.9), light},
        {"highlighted", true, true, true, false, juce::roundToInt (128 * 0.9), highlightedShade},
        {"disabled", false, true, false, false, 64, light},
        {"inside a disabled parent", true, false, false, false, 64, light},
        {"disabled and highlighted", false, true, true, false, 64, highlightedShade},
    };

    KorvexLookAndFeel lnf;

    for (const auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton button ("b");
        parent.addAndMakeVisible (button);
        // The parent's state is set before the button's, so the "inside a disabled parent" case
        // only tests the inheritance.
        parent.setEnabled (c.parentEnabled);
        button.setEnabled (c.enabled);
        button.setSize (60, 24);

        const auto image = buttonBackground (lnf, button, c.highlighted, c.down);
        // The middle of the 60 x 24 button, away from the rim.
        const auto fill = image.getPixelAt (30, 12);
        EXPECT_NEAR (fill.getAlpha(), c.alpha, 1) << c.what;
        // Channels come back through premultiplied storage: a few steps off at low alpha.
        EXPECT_NEAR (fill.getRed(), c.shade, 4) << c.what;
        EXPECT_NEAR (fill.getBlue(), c.shade, 4) << c.what;

        // The rim is the opaque black of the palette, in every state.
        EXPECT_TRUE (near (image.getPixelAt (0, 12), 0xff000000, 2)) << c.what << ": " << argb (image.getPixelAt (0, 12));
        // The bottom row, the rim's other side.
        EXPECT_TRUE (near (image.getPixelAt (30, 23), 0xff000000, 2)) << c.what;
    }
}

TEST (KorvexButtonLook, OnlyCornersWithBothEdgesFreeAreRounded)
{
    using Flags = juce::Button::ConnectedEdgeFlags;

    struct Case
    {
        int flags;
        bool topLeft, topRight, bottomLeft, bottomRight; // rounded?
    };
    // A corner is square as soon as either of its two edges is connected: connected on the left
    // squares the top-left and bottom-left corners.
    const Case cases[] = {
        {0, true, true, true, true},
        {Flags::ConnectedOnLeft, false, true, false, true},
        {Flags::ConnectedOnRight, true, false, true, false},
        {Flags::ConnectedOnTop, false, false, true, true},
        {Flags::ConnectedOnBottom, true, true, false, false},
        {Flags::ConnectedOnLeft | Flags::ConnectedOnTop, false, false, false, true},
        {Flags::ConnectedOnLeft | Flags::ConnectedOnRight | Flags::ConnectedOnTop | Flags::ConnectedOnBottom, false, false, false,
         false},
    };

    KorvexLookAndFeel lnf;

    for (const auto& c : cases)
    {
        juce::TextButton button ("b");
        button.setSize (50, 30);
        button.setConnectedEdges (c.flags);
        const auto image = buttonBackground (lnf, button);

        // A rounded corner (radius 6) leaves the corner pixel empty; a square one puts the rim on it.
        const auto rounded = [&] (int x, int y) { return alphaAt (image, x, y) == 0; };
        // Above 250 counts as the rim covering the whole corner pixel.
        const auto squared = [&] (int x, int y) { return alphaAt (image, x, y) > 250; };
        const auto check = [&] (int x, int y, bool wantRounded)
        { EXPECT_TRUE (wantRounded ? rounded (x, y) : squared (x, y)) << "flags " << c.flags << " at " << x << "," << y; };

        // The four corner pixels of the 50 x 30 button.
        check (0, 0, c.topLeft);
        check (49, 0, c.topRight);
        check (0, 29, c.bottomLeft);
        check (49, 29, c.bottomRight);
    }
}

TEST (KorvexButtonLook, TextUsesTheButtonsOnColourWhateverItsState)
{
    KorvexLookAndFeel lnf;
    const juce::Colour red (0xffc03030);

    struct Case
    {
        const char* what;
        bool toggled, enabled, ownColour, parentColour;
        juce::Colour ink;
        float alpha;
    };
    const Case cases[] = {
        {"off", false, true, false, false, juce::Colour (0xff202020), 1.0f},
        {"on", true, true, false, false, juce::Colour (0xff202020), 1.0f},
        {"disabled", false, false, false, false, juce::Colour (0xff202020), 0.5f},
        {"own colour", false, true, true, false, red, 1.0f},
        // The colour is the button's own, never its parent's.
        {"parent colour only", true, true, false, true, juce::Colour (0xff202020), 1.0f},
    };

    // Each case builds a fresh button inside a parent and returns its densest ink.
    const auto inkOf = [&] (const Case& c)
    {
        juce::Component parent;
        juce::TextButton button ("MMMM");
        parent.addAndMakeVisible (button);
        button.setLookAndFeel (&lnf);
        button.setBounds (0, 0, 100, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        if (c.ownColour)
            button.setColour (juce::TextButton::textColourOnId, red);
        // Set on the parent only, to show the text ignores it.
        if (c.parentColour)
            parent.setColour (juce::TextButton::textColourOnId, red);

        const auto ink = mostOpaque (drawn (100, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); }));
        button.setLookAndFeel (nullptr);
        return ink;
    };

    // Glyph edges never cover a whole pixel: the densest ink of the plain button is the reference.
    const int fullAlpha = inkOf (cases[0]).getAlpha();
    // Require solid ink so that the half-alpha checks have room to differ.
    ASSERT_GT (fullAlpha, 200);

    for (const auto& c : cases)
    {
        const auto ink = inkOf (c);
        // Glyph coverage varies a little with the colour drawn.
        EXPECT_NEAR (ink.getAlpha(), c.alpha * (float) fullAlpha, 8.0f) << c.what;
        // Compare the colour with full alpha, leaving the coverage out.
        EXPECT_TRUE (near (ink.withAlpha ((juce::uint8) 255), c.ink.getARGB(), 3)) << c.what << ": " << argb (ink);
    }
}

TEST (KorvexButtonLook, TextIsCentredInsideItsIndents)
{
    KorvexLookAndFeel lnf;
    juce::TextButton button;
    button.setBounds (0, 0, 100, 30);

    // indent = min(min(100, 30) / 8 + 2, 16) = 5; yIndent = min(4, 15) = 4.
    const juce::Rectangle<int> textArea (5, 4, 90, 22);

    button.setButtonText ("OK");
    auto ink = inkBounds (drawn (100, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); }));
    EXPECT_NEAR (ink.toFloat().getCentreX(), 50.0f, 1.5f);
    EXPECT_NEAR (ink.toFloat().getCentreY(), 15.0f, 1.5f);

    // Too long a text is cut with an ellipsis, never drawn over the indents.
    button.setButtonText ("A button text far too long for its button");
    ink = inkBounds (drawn (100, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); }));
    // The ellipsis keeps the ink inside the area, yet more than 80 of its 90 pixels are used.
    EXPECT_TRUE (textArea.contains (ink)) << ink.toString();
    EXPECT_GT (ink.getWidth(), 80);
}

// Paints a button at its place in the picture as a button paints itself: the on colour when
// toggled, then background and text.
void paintButtonAt (juce::Graphics& g, KorvexLookAndFeel& lnf, juce::TextButton& button, bool highlighted, bool down)
{
    // setOrigin moves relative to the current origin; restoring the state stops each button's
    // offset from adding to the next.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (button.getPosition());
    const auto colour =
        button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    lnf.drawButtonBackground (g, button, colour, highlighted, down);
    lnf.drawButtonText (g, button, highlighted, down);
}

TEST (KorvexButtonLook, Pictures)
{
    KorvexLookAndFeel lnf;
    juce::Component parent;
    juce::TextButton normal ("Save"), highlighted ("Cancel"), down ("Delete"), disabled ("Paste"), on ("Mono"), left ("Prev"),
        right ("Next");

    for (auto* b : {&normal, &highlighted, &down, &disabled, &on, &left, &right})
    {
        parent.addAndMakeVisible (b);
        b->setLookAndFeel (&lnf);
    }

    normal.setBounds (10, 10, 100, 28);
    highlighted.setBounds (120, 10, 100, 28);
    down.setBounds (230, 10, 100, 28);
    disabled.setBounds (10, 48, 100, 28);
    disabled.setEnabled (false);
    on.setBounds (120, 48, 100, 28);
    on.setToggleState (true, juce::dontSendNotification);
    left.setBounds (230, 48, 50, 28);
    left.setConnectedEdges (juce::Button::ConnectedOnRight);
    right.setBounds (280, 48, 50, 28);
    right.setConnectedEdges (juce::Button::ConnectedOnLeft);

    // Each scale has its own reference picture, buttons_1x and buttons_2x.
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            340, 86,
            [&] (juce::Graphics& g)
            {
                paintButtonAt (g, lnf, normal, false, false);
                paintButtonAt (g, lnf, highlighted, true, false);
                paintButtonAt (g, lnf, down, true, true);
                paintButtonAt (g, lnf, disabled, false, false);
                paintButtonAt (g, lnf, on, false, false);
                paintButtonAt (g, lnf, left, false, false);
                paintButtonAt (g, lnf, right, false, false);
            },
            scale, backdrop);
        EXPECT_MATCHES_GOLDEN (image, "buttons_" + juce::String ((int) scale) + "x");
    }

    // Detach the look from every button before the look is destroyed.
    for (auto* b : {&normal, &highlighted, &down, &disabled, &on, &left, &right})
        b->setLookAndFeel (nullptr);
}

//==============================================================================
// Toggle buttons

/** Weighted mean x (pixel centres) of the ink of one row between two columns. */
float inkCentreX (const juce::Image& image, int row, int fromX, int toX)
{
    // The alpha-weighted mean of the pixel centres; full ink in columns 1 and 2 gives (1.5 + 2.5)
    // / 2 = 2.0, and no ink at all gives -1.
    float sum = 0, weight = 0;

    for (int x = fromX; x < toX; ++x)
    {
        const auto a = (float) alphaAt (image, x, row);
        sum += a * ((float) x + 0.5f);
        weight += a;
    }

    return weight > 0 ? sum / weight : -1.0f;
}

TEST (KorvexToggleLook, CircleAtTwoAndDotAtFive)
{
    KorvexLookAndFeel lnf;

    // The tick box is 1.1 x min(14, 0.75 h) wide at x = 4; the circle is 0.7 of that, 2 to the left,
    // centred at h / 2 + 0.5; the dot starts 3 inside the circle's left edge.
    for (const int h : {24, 30, 40})
    {
        juce::ToggleButton button;
        button.setSize (160, h);
        // The middle row crosses both the circle and the dot.
        const int row = h / 2;

        for (const bool ticked : {false, true})
        {
            button.setToggleState (ticked, juce::dontSendNotification);
            const auto image = drawn (160, h, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, false, false); });
            const juce::String what = "height " + juce::String (h) + (ticked ? " ticked" : "");

            // The circle's ink left of x = 4 is centred near x = 2.
            EXPECT_NEAR (inkCentreX (image, row, 0, 4), 2.0f, 0.25f) << what;
            EXPECT_EQ (alphaAt (image, 3, row), 0) << what;
            // Columns 3 and 4 stay empty between the circle and the dot.
            EXPECT_EQ (alphaAt (image, 4, row), 0) << what;

            // The dot fills column 5 only when ticked.
            if (ticked)
                EXPECT_GT (alphaAt (image, 5, row), 160) << what;
            else
                EXPECT_EQ (alphaAt (image, 5, row), 0) << what;

            // Ink of the circle and dot in the palette's dark.
            EXPECT_TRUE (near (mostOpaque (image).withAlpha ((juce::uint8) 255), 0xff202020, 2)) << what;
        }
    }
}

TEST (KorvexToggleLook, TextStartsFivePixelsAfterTheTickBox)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        int h, textX; // textX = trunc(1.1 x min(14, 0.75 h)) + 5
    };
    // For height 24: min(14, 18) = 14, 1.1 x 14 = 15.4, truncated to 15, plus 5 is 20; for height
    // 16: min(14, 12) = 12 gives 13.2, so 13 + 5 = 18.
    for (const auto& c : {Case{24, 20}, Case{40, 20}, Case{16, 18}})
    {
        juce::ToggleButton button ("Hello");
        button.setLookAndFeel (&lnf);
        button.setSize (160, c.h);
        const auto image = drawn (160, c.h, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, false, false); });
        // The search starts 4 pixels before the expected start, so text that starts too early is
        // still caught.
        const auto text = inkBounds (image, 0, {c.textX - 4, 0, 160 - (c.textX - 4), c.h});

        // "H" has a little more than one pixel of side bearing at these sizes.
        EXPECT_GE (text.getX(), c.textX) << "height " << c.h;
        EXPECT_LE (text.getX(), c.textX + 2) << "height " << c.h;
        button.setLookAndFeel (nullptr);
    }
}

TEST (KorvexToggleLook, DisabledTextIsHalfTransparent)
{
    KorvexLookAndFeel lnf;
    juce::ToggleButton button ("MMMM");
    button.setLookAndFeel (&lnf);
    button.setSize (160, 24);
    // From x 20, where the text starts at height 24, so only text ink is measured.
    const juce::Rectangle<int> textArea (20, 0, 140, 24);

    const auto ink = [&] {
        return mostOpaque (drawn (160, 24, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, button, false, false); }),
                           textArea);
    };

    const auto enabled = ink();
    button.setEnabled (false);
    const auto disabled = ink();
    button.setLookAndFeel (nullptr);

    EXPECT_GT (enabled.getAlpha(), 200);
    // Disabled text keeps half the enabled alpha, with the same dark ink.
    EXPECT_NEAR (disabled.getAlpha(), 0.5f * (float) enabled.getAlpha(), 3.0f);
    EXPECT_TRUE (near (disabled.withAlpha ((juce::uint8) 255), 0xff202020, 3)) << argb (disabled);
}

TEST (KorvexToggleLook, Pictures)
{
    KorvexLookAndFeel lnf;
    juce::ToggleButton off ("Left-handed mouse"), on ("Notifications"), disabled ("Accelerated drawing");
    for (auto* b : {&off, &on, &disabled})
        b->setLookAndFeel (&lnf);
    on.setToggleState (true, juce::dontSendNotification);
    disabled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);

    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            200, 84,
            [&] (juce::Graphics& g)
            {
                // Rows of 24 pixels, 26 apart from y 6: 6 + 3 x 26 = 84, the picture's height.
                int y = 6;
                for (auto* b : {&off, &on, &disabled})
                {
                    b->setBounds (8, y, 184, 24);
                    // Restores the origin after each row, since setOrigin adds to the current
                    // origin.
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (b->getPosition());
                    lnf.drawToggleButton (g, *b, false, false);
                    y += 26;
                }
            },
            scale, juce::Colour (0xffd2d2d2));
        EXPECT_MATCHES_GOLDEN (image, "toggles_" + juce::String ((int) scale) + "x");
    }

    for (auto* b : {&off, &on, &disabled})
        b->setLookAndFeel (nullptr);
}

//==============================================================================
// Tooltips

TEST (KorvexTooltipLook, PlacedAwayFromThePointerTowardsTheMiddle)
{
    KorvexLookAndFeel lnf;
    const juce::String tip ("Lock this control");

    // Size: the text's width plus 18 and its height plus 9, the text in the menu font.
    const auto font = lnf.getPopupMenuFont();
    // Truncated to whole pixels as the bounds are.
    const int w = (int) (font.getStringWidthFloat (tip) + 18.0f);
    // One line of text, 16 high, plus 9.
    const int h = (int) (16.0f + 9.0f);

    const juce::Rectangle<int> screen (0, 0, 1000, 800); // centre (500, 400)

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        juce::Point<int> topLeft;
    };
    // A pointer right of the centre puts the box to its left at x - w - 12, otherwise to its right
    // at x + 24; below the centre puts it above at y - h - 6, otherwise below at y + 6. The centre
    // itself counts as left and above: (500, 400) gives (524, 406), and one pixel off flips only
    // that axis.
    const Case cases[] = {
        {"right of and below the centre", {600, 500}, {600 - w - 12, 500 - h - 6}},
        {"at the exact centre", {500, 400}, {524, 406}},
        {"left of and above the centre", {100, 100}, {124, 106}},
        {"one right of the centre", {501, 400}, {501 - w - 12, 406}},
        {"one below the centre", {500, 401}, {524, 401 - h - 6}},
    };

    for (const auto& c : cases)
    {
        const auto bounds = lnf.getTooltipBounds (tip, c.at, screen);
        EXPECT_EQ (bounds.getPosition(), c.topLeft) << c.what;
        // The width may differ by one from the float text width.
        EXPECT_NEAR (bounds.getWidth(), w, 1) << c.what;
        EXPECT_EQ (bounds.getHeight(), h) << c.what;
    }
}

TEST (KorvexTooltipLook, KeptInsideTheParentArea)
{
    KorvexLookAndFeel lnf;

    // Would start at 60 + 24 = 84, left of the area: moved to its edge.
    const juce::Rectangle<int> area (100, 50, 600, 400);
    // 60 + 24 = 84 lies left of the area's edge at 100, so x becomes 100; y is 60 + 6 = 66.
    auto bounds = lnf.getTooltipBounds ("Lock", {60, 60}, area);
    EXPECT_EQ (bounds.getX(), 100);
    EXPECT_EQ (bounds.getY(), 66);

    // Wider than the area: cut to its width, starting at its left edge.
    const juce::Rectangle<int> narrow (50, 0, 150, 600);
    // Too wide for 150 pixels: the width becomes 150 and x the area's left edge, 50.
    bounds = lnf.getTooltipBounds ("A tooltip far wider than the narrow area", {60, 10}, narrow);
    EXPECT_EQ (bounds.getX(), 50);
    EXPECT_EQ (bounds.getWidth(), 150);
    EXPECT_TRUE (narrow.contains (bounds));
}

TEST (KorvexTooltipLook, LongTextWrapsWithinFourHundredPixels)
{
    KorvexLookAndFeel lnf;
    const juce::String tip ("Drag up or down to change the value, double-click to type a new one, "
                            "and right-click for the lock menu of this control");
    const auto bounds = lnf.getTooltipBounds (tip, {10, 10}, {0, 0, 2000, 2000});

    // Lines break at 400 pixels, plus the 18 of padding.
    EXPECT_LE (bounds.getWidth(), 400 + 18);
    // At least two lines of 16, plus 9.
    EXPECT_GE (bounds.getHeight(), 2 * 16 + 9);
}

TEST (KorvexTooltipLook, RoundedLightBoxWithDarkCentredText)
{
    KorvexLookAndFeel lnf;
    const auto tooltip = [&] { return drawn (120, 30, [&] (juce::Graphics& g) { lnf.drawTooltip (g, "Lock", 120, 30); }); };
    auto image = tooltip();

    // The light fill inside the box.
    EXPECT_TRUE (near (image.getPixelAt (6, 15), 0xffd2d2d2, 1)) << argb (image.getPixelAt (6, 15));
    // The top-left corner is rounded, so partly transparent.
    EXPECT_LT (alphaAt (image, 0, 0), 200); // corner of radius 3

    // Dark text, centred.
    const auto darkText = boundsWhere (image, [] (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() < 0x60; });
    EXPECT_NEAR (darkText.toFloat().getCentreX(), 60.0f, 2.0f);
    EXPECT_NEAR (darkText.toFloat().getCentreY(), 15.0f, 2.5f);

    // The rim takes the base's outline colour, which is transparent: no rim shows...
    EXPECT_TRUE (near (image.getPixelAt (60, 0), 0xffd2d2d2, 1)) << argb (image.getPixelAt (60, 0));

    // ...until the look's outline colour is set.
    lnf.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xffc03030));
    image = tooltip();
    // The rim now shows in the reddish outline colour at the middle of the top edge.
    EXPECT_GT (image.getPixelAt (60, 0).getRed(), image.getPixelAt (60, 0).getGreen() + 60) << argb (image.getPixelAt (60, 0));
}

TEST (KorvexTooltipLook, Pictures)
{
    KorvexLookAndFeel lnf;
    const juce::String tip ("Right-click to lock this control");
    // The box's size alone; its place is not used.
    const auto size = lnf.getTooltipBounds (tip, {0, 0}, {0, 0, 1000, 1000});

    for (const float scale : {1.0f, 2.0f})
    {
        // 4 pixels of margin on each side.
        const auto image = drawn (
            size.getWidth() + 8, size.getHeight() + 8,
            [&] (juce::Graphics& g)
            {
                g.setOrigin (4, 4);
                lnf.drawTooltip (g, tip, size.getWidth(), size.getHeight());
            },
            scale, backdrop);
        EXPECT_MATCHES_GOLDEN (image, "tooltip_" + juce::String ((int) scale) + "x");
    }
}

//==============================================================================
// Resize corner

TEST (KorvexCornerLook, FaintUntilTheMouseIsOver)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        bool over, dragging;
        juce::uint32 brightest;
    };
    // Only the mouse being over changes the mark; dragging changes nothing: faint at alpha 0x4c,
    // full at 0xff.
    for (const auto& c : {Case{false, false, 0x4cd3d3d3}, Case{false, true, 0x4cd3d3d3}, Case{true, false, 0xffd3d3d3},
                          Case{true, true, 0xffd3d3d3}})
    {
        // Large enough that the mark's strokes cover whole pixels.
        const auto image = drawn (40, 40, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 40, 40, c.over, c.dragging); });
        const auto ink = mostOpaque (image);
        const juce::String what = juce::String (c.over ? "over" : "not over") + (c.dragging ? ", dragging" : "");

        EXPECT_EQ (ink.getAlpha(), juce::Colour (c.brightest).getAlpha()) << what;
        // Colour channels of a faint pixel come back through premultiplied storage: a few steps off.
        EXPECT_NEAR (ink.getRed(), 0xd3, c.over ? 1 : 4) << what;

        // Only inside the corner's area less 2 pixels on every side.
        EXPECT_TRUE (juce::Rectangle<int> (2, 2, 36, 36).contains (inkBounds (image))) << what;
        // The mark spans more than 24 of the 36 pixels allowed.
        EXPECT_GT (inkBounds (image).getWidth(), 24) << what;
    }
}

TEST (KorvexCornerLook, TooSmallACornerDrawsNothing)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        int w, h;
        bool drawsSomething;
    };
    // A side of 4 or less draws nothing, whatever the other side, while 8 x 8 already draws.
    for (const auto& c : {Case{4, 4, false}, Case{4, 30, false}, Case{30, 3, false}, Case{0, 0, false}, Case{8, 8, true}})
    {
        // A wide canvas: a mark drawn at its own size would show beyond the corner.
        const auto image = drawn (40, 40, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, c.w, c.h, true, false); });
        EXPECT_EQ (!isBlank (image), c.drawsSomething) << c.w << " x " << c.h;
    }
}

TEST (KorvexCornerLook, Pictures)
{
    KorvexLookAndFeel lnf;

    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            44, 20,
            [&] (juce::Graphics& g)
            {
                g.setOrigin (2, 2);
                lnf.drawCornerResizer (g, 16, 16, false, false);
                // Added to the earlier (2, 2), the origin moves to (26, 2), so the second mark
                // spans x 26 to 42 and y 2 to 18 of the 44 x 20 picture.
                g.setOrigin (24, 0);
                lnf.drawCornerResizer (g, 16, 16, true, false);
            },
            scale, juce::Colour (0xff202020));
        EXPECT_MATCHES_GOLDEN (image, "corner_" + juce::String ((int) scale) + "x");
    }
}

//==============================================================================
// Labels and combo boxes, drawn as the framework draws them with this look installed

TEST (KorvexLabelLook, Pictures)
{
    KorvexLookAndFeel lnf;
    juce::Component panel;
    panel.setSize (260, 130);
    // The labels and combo box take the panel's look, since they have none of their own.
    panel.setLookAndFeel (&lnf);

    juce::Label name ("pluginName", "Quorvelin"), plain ("value", "Feedback Time"), own ("ignoreFont", "Own font");
    name.setFont (juce::Font (12.0f, juce::Font::italic));
    plain.setFont (juce::Font (15.0f));
    own.setFont (juce::Font ("DejaVu Serif", 15.0f, juce::Font::italic));
    name.setBounds (8, 4, 244, 36);
    plain.setBounds (8, 42, 244, 22);
    own.setBounds (8, 66, 244, 22);

    juce::ComboBox box ("Type");
    box.addItem ("Mode I", 1);
    box.addItem ("Mode II", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setBounds (8, 96, 120, 26);

    // An explicit list is needed, since labels and a combo box are different types.
    for (auto* c : std::initializer_list<juce::Component*>{&name, &plain, &own, &box})
        panel.addAndMakeVisible (c);

    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            260, 130, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, true); }, scale, backdrop);
        EXPECT_MATCHES_GOLDEN (image, "labels_" + juce::String ((int) scale) + "x");
    }

    // Detach the look before it is destroyed.
    panel.setLookAndFeel (nullptr);
}
} // namespace
