// The two buttons that draw themselves: the sliding switch and the round push button.

#include "gui/KorvexCircularButton.h"
#include "gui/KorvexSwitch.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace gui_testing;

namespace
{
// Renders the component, children included, into a transparent ARGB image of its own size, so
// unpainted pixels keep alpha zero; true tells it to ignore the component's own alpha level.
juce::Image draw (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** How close a drawn pixel is to a colour: the largest channel difference. */
int distance (juce::Colour a, juce::Colour b)
{
    // Alpha is left out, so only colour is compared. For example, 0xffff0000 against 0xffe01010
    // gives max(31, 16, 16) = 31.
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

TEST (KorvexSwitch, SizeIsThePictureSizeOverTheScale)
{
    korvex::KorvexSwitch sw;
    sw.setupWithParameter (nullptr, 10, 20);
    EXPECT_EQ (sw.getBounds(), juce::Rectangle<int> (10, 20, 76, 42));
    EXPECT_TRUE (sw.getClickingTogglesState());

    // After setFrames both sides are expected to be halved: 76 / 2 = 38 and 42 / 2 = 21.
    sw.setFrames();
    EXPECT_EQ (sw.getBounds(), juce::Rectangle<int> (10, 20, 38, 21));

    sw.setSwitchSize (5, 30, true); // each side at least 12
    EXPECT_EQ (sw.getSwitchWidth(), 12);
    // Width 5 is raised to 12 and height 30 is kept; the bounds are then 12 / 2 = 6 by 30 / 2 =
    // 15, so the halving from setFrames still applies.
    EXPECT_EQ (sw.getBounds(), juce::Rectangle<int> (10, 20, 6, 15));
}

TEST (KorvexSwitch, BoundSwitchHasTheLockFeatureAndToggles)
{
    ParameterHost host;
    auto& trigger = host.addBool ("Noise Trigger", true);
    TestWindow window;
    korvex::KorvexSwitch sw;
    window.addAndMakeVisible (sw);
    sw.setupWithParameter (&trigger, 100, 100, 60, 30);
    EXPECT_TRUE (sw.isLockEnabled());
    EXPECT_TRUE (sw.getToggleState());

    // A left-button modifier state is supplied through setModifierSource, so the press counts as a
    // plain left click; that one press is expected to turn the bound switch from on to off.
    HeldModifiers held;
    held.mods = juce::ModifierKeys (leftButton);
    sw.setModifierSource (held.source());
    MouseDriver (sw).press ({5.0f, 5.0f});
    EXPECT_FALSE (sw.getToggleState());
}

TEST (KorvexSwitch, ThumbSitsLeftWhenOffAndRightWhenOn)
{
    korvex::KorvexSwitch sw;
    sw.setup (0, 0, nullptr, 76, 42);
    const juce::Colour off (0xffff0000), on (0xff0000ff);
    sw.setColours (off, on, juce::Colour (0xff181914));

    // The thumb's centre lies half a track height in from either end.
    const int y = 21, leftX = 21, rightX = 76 - 21;
    auto image = draw (sw);
    // Within 20 of the off colour at the thumb's spot but over 100 away at the other end, so the
    // off colour sits only where the thumb is.
    EXPECT_LE (distance (image.getPixelAt (leftX, y), off), 20);
    EXPECT_GT (distance (image.getPixelAt (rightX, y), off), 100);

    sw.setToggleState (true, juce::dontSendNotification);
    image = draw (sw);
    EXPECT_LE (distance (image.getPixelAt (rightX, y), on), 20);
    EXPECT_GT (distance (image.getPixelAt (leftX, y), on), 100);

    sw.setEnabled (false); // half opacity: the outer track, one layer deep at its top edge
    image = draw (sw);
    // Pixel (38, 1) is mid-width on the second row; 128 is about half of full alpha 255, with 4 of
    // slack for antialiasing.
    EXPECT_NEAR (image.getPixelAt (38, 1).getAlpha(), 128, 4);
}

//==============================================================================
TEST (KorvexCircularButton, DiameterIsOddAndAtLeastEighteen)
{
    const struct
    {
        int asked, diameter;
    } cases[] = {{40, 41}, {41, 41}, {18, 19}, {10, 19}, {-5, 19}, {51, 51}};
    for (const auto& c : cases)
    {
        korvex::KorvexCircularButton button;
        button.setup (3, 4, korvex::KorvexCircularButton::powerGlyph, nullptr, c.asked);
        EXPECT_EQ (button.getDiameter(), c.diameter) << c.asked;
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (3, 4, c.diameter, c.diameter)) << c.asked;
    }

    korvex::KorvexCircularButton scaled;
    scaled.setupWithParameter (nullptr, 0, 0, 2, 40);
    scaled.setFrames();
    // With setFrames applied the width is expected as 41 / 2 = 20 by integer division, and after
    // setDiameter (60, true) as 61 / 2 = 30, the odd-rounded diameter halved.
    EXPECT_EQ (scaled.getBounds().getWidth(), 41 / 2);
    scaled.setDiameter (60, true);
    EXPECT_EQ (scaled.getBounds().getWidth(), 61 / 2);
}

TEST (KorvexCircularButton, EachGlyphMarksTheFaceDifferently)
{
    korvex::KorvexCircularButton button;
    button.setup (0, 0, korvex::KorvexCircularButton::powerGlyph, nullptr, 81);

    button.setGlyph (99); // no glyph: the bare face
    const auto bare = draw (button);
    std::vector<juce::Image> glyphs;
    // Glyphs 0 to 4 must each differ from the bare face and from every other glyph by more than
    // 60, as maxPixelDifference measures it.
    for (int glyph = 0; glyph <= 4; ++glyph)
    {
        button.setGlyph (glyph);
        glyphs.push_back (draw (button));
        EXPECT_GT (maxPixelDifference (glyphs.back(), bare), 60) << glyph;
    }
    for (size_t a = 0; a < glyphs.size(); ++a)
        for (size_t b = a + 1; b < glyphs.size(); ++b)
            EXPECT_GT (maxPixelDifference (glyphs[a], glyphs[b]), 60) << a << " and " << b;

    // The power symbol's stroke crosses the top of the face; the centre stays clear.
    button.setGlyph (korvex::KorvexCircularButton::powerGlyph);
    const auto power = draw (button);
    // The 81-wide face is centred at (40, 40); row 24, 16 above centre, must be darker than the
    // bare face by over 0.2 brightness, while row 44 must match it exactly.
    EXPECT_LT (power.getPixelAt (40, 40 - 16).getBrightness(), bare.getPixelAt (40, 40 - 16).getBrightness() - 0.2f);
    EXPECT_EQ (power.getPixelAt (40, 40 + 4), bare.getPixelAt (40, 40 + 4));

    // Glyph 4 is a play triangle while off and a square while on.
    button.setGlyph (korvex::KorvexCircularButton::playStopGlyph);
    const auto play = draw (button);
    // Turning the button on changes the face itself, so the stop square is compared with a bare
    // face drawn in the on state.
    button.setToggleState (true, juce::dontSendNotification);
    button.setGlyph (99);
    const auto bareOn = draw (button);
    button.setGlyph (korvex::KorvexCircularButton::playStopGlyph);
    const auto stop = draw (button);
    EXPECT_GT (maxPixelDifference (play, bare), 60);
    EXPECT_GT (maxPixelDifference (stop, bareOn), 60);
}

TEST (KorvexCircularButton, OnFaceIsWarmAndOffFaceIsGrey)
{
    korvex::KorvexCircularButton button;
    button.setup (0, 0, 99, nullptr, 41);
    // Glyph 99 leaves the face bare, so pixel (20, 12), eight rows above the centre of the 41-wide
    // face, shows the face colour alone.
    auto face = draw (button).getPixelAt (20, 12);
    EXPECT_LE (std::abs (face.getRed() - face.getBlue()), 30);

    button.setToggleState (true, juce::dontSendNotification);
    face = draw (button).getPixelAt (20, 12);
    // Grey means red and blue within 30 of each other; warm means red above blue by more than 60.
    EXPECT_GT (face.getRed() - face.getBlue(), 60);
}
