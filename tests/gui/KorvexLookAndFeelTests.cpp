// The look-and-feel's palette, typefaces and fonts, and the answers that depend on a component's
// name or size.

#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using korvex::KorvexLookAndFeel;
using namespace lnf_testing;

namespace
{
// Gives the shared regular face as a raw pointer, so tests can check a font's face by identity
// with a plain pointer comparison.
const juce::Typeface* regular() { return KorvexLookAndFeel::getRegularTypeface().get(); }
const juce::Typeface* bold() { return KorvexLookAndFeel::getBoldTypeface().get(); }

// Looks up every colour id in the table on one fresh instance and compares ARGB values, then
// checks that a few ids outside the table match a plain LookAndFeel_V4.
TEST (KorvexLookAndFeelPalette, EveryColourTheEditorReliesOnHasItsValue)
{
    // Written out as ARGB numbers: dark 0xff202020, light 0xffd2d2d2 and the values derived from them.
    struct Case
    {
        // The colour id passed to findColour.
        int id;
        // The expected colour as a 32-bit ARGB number; an alpha byte of 00 means fully
        // transparent, so whatever lies beneath shows through.
        juce::uint32 colour;
        // A label streamed into the failure message, so a mismatch names the entry rather than
        // only a number.
        const char* what;
    };
    // Derived values are blends of the two base colours. For example, the bubble background
    // 0xf2d2d2d2 is the light grey at alpha 0xf2, and the button colour 0x80d2d2d2 is the same
    // grey at about half opacity.
    const Case cases[] = {
        {juce::PopupMenu::backgroundColourId, 0x00000000, "menu background"},
        {juce::PopupMenu::textColourId, 0xff202020, "menu text"},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2, "menu highlight"},
        {juce::PopupMenu::highlightedTextColourId, 0xff151515, "menu highlighted text"},
        {juce::PopupMenu::headerTextColourId, 0xff202020, "menu header"},
        {juce::Label::textColourId, 0xff202020, "label text"},
        {juce::Label::textWhenEditingColourId, 0xff202020, "label editing text"},
        {juce::ComboBox::textColourId, 0xffd2d2d2, "combo text"},
        {juce::ComboBox::arrowColourId, 0xffd2d2d2, "combo arrow"},
        {juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2, "bubble background"},
        {juce::BubbleComponent::outlineColourId, 0x73969696, "bubble outline"},
        {juce::TooltipWindow::backgroundColourId, 0xffd2d2d2, "tooltip background"},
        {juce::TooltipWindow::textColourId, 0xff202020, "tooltip text"},
        {juce::TextButton::buttonColourId, 0x80d2d2d2, "button"},
        {juce::TextButton::buttonOnColourId, 0xff3b3b3b, "button on"},
        {juce::TextButton::textColourOffId, 0xff000000, "button text off"},
        {juce::TextButton::textColourOnId, 0xff202020, "button text on"},
        {juce::ToggleButton::textColourId, 0xff202020, "toggle text"},
        {juce::ToggleButton::tickColourId, 0xff202020, "toggle tick"},
        {juce::TextEditor::backgroundColourId, 0x00000000, "editor background"},
        {juce::TextEditor::textColourId, 0xff202020, "editor text"},
        {juce::TextEditor::outlineColourId, 0x00000000, "editor outline"},
        {juce::TextEditor::focusedOutlineColourId, 0x00000000, "editor focused outline"},
        {juce::TextEditor::highlightColourId, 0xffa1a1a1, "editor highlight"},
        {juce::TextEditor::highlightedTextColourId, 0xff181818, "editor highlighted text"},
        {juce::CaretComponent::caretColourId, 0xff535353, "caret"},
        {juce::ScrollBar::thumbColourId, 0xffa1a1a1, "scrollbar thumb"},
        {juce::ListBox::backgroundColourId, 0x00000000, "list background"},
        {juce::ListBox::textColourId, 0xff202020, "list text"},
        {juce::Slider::thumbColourId, 0xff788593, "slider thumb"},
        {juce::Slider::trackColourId, 0xff35495e, "slider track"},
        {juce::Slider::backgroundColourId, 0xff18191a, "slider background"},
    };

    // Every expectation below reads from this one instance, so the palette must be in place right
    // after construction.
    KorvexLookAndFeel lnf;

    for (const auto& c : cases)
        EXPECT_EQ (argb (lnf.findColour (c.id)), argb (juce::Colour (c.colour))) << c.what;

    // Ids it does not name keep the base class's values.
    juce::LookAndFeel_V4 base;
    // The ids come from different enum types, so each is cast to int to give the braced list one
    // element type.
    for (const int id : {(int) juce::TooltipWindow::outlineColourId, (int) juce::ToggleButton::tickDisabledColourId,
                         (int) juce::ComboBox::backgroundColourId})
        EXPECT_EQ (argb (lnf.findColour (id)), argb (base.findColour (id))) << juce::String::toHexString (id);
}

// Checks that each face has the expected name and style, that repeated calls return the same
// pointer, and that fonts from separate instances resolve to those same faces.
TEST (KorvexLookAndFeelTypefaces, TheEmbeddedFacesAreMadeOnceAndShared)
{
    const auto r = KorvexLookAndFeel::getRegularTypeface();
    const auto b = KorvexLookAndFeel::getBoldTypeface();

    // ASSERT stops the test here, so the name and style lines below never dereference a null face.
    ASSERT_NE (r, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (r->getName(), "Open Sans");
    EXPECT_EQ (r->getStyle(), "Regular");
    EXPECT_EQ (b->getName(), "Open Sans");
    EXPECT_EQ (b->getStyle(), "Bold");

    // Comparing the smart pointers checks object identity, so a second call building a new face
    // would fail even with the same name.
    EXPECT_EQ (KorvexLookAndFeel::getRegularTypeface(), r);
    EXPECT_EQ (KorvexLookAndFeel::getBoldTypeface(), b);

    // Instances come and go; the faces outlive them and every instance hands out the same ones.
    {
        // The inner scope destroys this instance before the next one is built, so the later check
        // shows the faces survive an instance's destruction.
        KorvexLookAndFeel first;
        EXPECT_EQ (first.getTypefaceForFont (juce::Font (12.0f)), r);
    }
    KorvexLookAndFeel second;
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), b);

    // The bold face really is the heavier one: the same text is wider.
    const juce::String text ("Quorvelin");
    // Both fonts use height 16. The bold width must exceed the regular width by more than 2
    // pixels, so two faces with the same metrics would fail.
    EXPECT_GT (juce::Font (b).withHeight (16.0f).getStringWidthFloat (text),
               juce::Font (r).withHeight (16.0f).getStringWidthFloat (text) + 2.0f);
}

// Starts eight threads that all request a face at about the same moment; even-numbered threads ask
// for regular and odd-numbered ones for bold. Then it checks that every thread got the pointer the
// accessors return afterwards.
TEST (KorvexLookAndFeelTypefaces, FirstUsesFromSeveralThreadsAtOnceGetOneFaceEach)
{
    // Each test runs in a process of its own under the test command, so this is the faces' first use.
    constexpr int threads = 8;
    // Each thread writes only its own slot, so the array needs no lock; it is read only after
    // every join.
    std::array<const juce::Typeface*, threads> seen{};
    // A start barrier: each thread counts down and then spins until all eight have arrived. This
    // makes the first calls overlap as much as possible.
    std::atomic<int> waiting{threads};
    std::vector<std::thread> pool;

    for (int i = 0; i < threads; ++i)
        pool.emplace_back (
            [&, i]
            {
                // The decrement comes before the spin, so the eighth thread to arrive releases all
                // of them, itself included.
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();

                seen[(size_t) i] =
                    (i % 2 == 0 ? KorvexLookAndFeel::getRegularTypeface() : KorvexLookAndFeel::getBoldTypeface()).get();
            });

    // Joining each thread makes its write to seen visible to the checks below.
    for (auto& t : pool)
        t.join();

    for (int i = 0; i < threads; ++i)
        EXPECT_EQ (seen[(size_t) i], i % 2 == 0 ? regular() : bold()) << i;

    EXPECT_NE (regular(), nullptr);
    // This guards against both accessors returning one shared face, which would let the per-thread
    // checks pass trivially.
    EXPECT_NE (regular(), bold());
}

// A font gets the bold face only when its style flags are exactly bold. Any italic or underline
// flag falls back to regular, and the requested family name plays no part.
TEST (KorvexLookAndFeelTypefaces, OnlyPlainBoldGetsTheBoldFace)
{
    struct Case
    {
        int flags;
        bool wantsBold;
    };
    const Case cases[] = {
        {juce::Font::plain, false},
        {juce::Font::bold, true},
        {juce::Font::italic, false},
        {juce::Font::underlined, false},
        {juce::Font::bold | juce::Font::italic, false},
        {juce::Font::bold | juce::Font::underlined, false},
        {juce::Font::bold | juce::Font::italic | juce::Font::underlined, false},
    };

    KorvexLookAndFeel lnf;

    // Each flag set is tried with two family names. The expected face never depends on the name,
    // so the family is ignored.
    for (const auto& c : cases)
        for (const auto& name : {juce::Font::getDefaultSansSerifFontName(), juce::String ("DejaVu Serif")})
            EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (name, 15.0f, c.flags)).get(), c.wantsBold ? bold() : regular())
                << "flags " << c.flags << " on " << name;
}

// The face, height and extra kerning that expectFont requires of a font.
struct FontExpectation
{
    const juce::Typeface* typeface;
    float height;
    float kerning;
};

// Checks the face by pointer identity, plus height and kerning, and always requires a horizontal
// scale of 1.
void expectFont (const juce::Font& font, const FontExpectation& e, const juce::String& what)
{
    EXPECT_EQ (font.getTypefacePtr().get(), e.typeface) << what;
    EXPECT_FLOAT_EQ (font.getHeight(), e.height) << what;
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), e.kerning) << what;
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f) << what;
}

// The text button font is regular at height 16 whatever the button's height: 8, 20 and 60 all give
// the same result. The menu font differs from it only in kerning of 0.01.
TEST (KorvexLookAndFeelFonts, FixedFontsOfButtonsMenusAndSliderPopups)
{
    KorvexLookAndFeel lnf;

    for (const int h : {8, 20, 60})
    {
        juce::TextButton button;
        button.setSize (100, h);
        expectFont (lnf.getTextButtonFont (button, h), {regular(), 16.0f, 0.0f}, "text button of height " + juce::String (h));
    }

    expectFont (lnf.getPopupMenuFont(), {regular(), 16.0f, 0.01f}, "menu");

    // The slider popup names no typeface: the framework's default look-and-feel picks it.
    juce::Slider slider;
    // Only the family name is checked here, not the face pointer, because this font is not built
    // on the embedded face.
    const auto popup = lnf.getSliderPopupFont (slider);
    EXPECT_EQ (popup.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (popup.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (popup.getExtraKerningFactor(), 0.01f);
}

// The match is exact and case-sensitive. "Type" gets 16, while "type", "Type " with a trailing
// space, and the empty name get 14.
TEST (KorvexLookAndFeelFonts, ComboBoxFontHeightDependsOnTheExactName)
{
    struct Case
    {
        const char* name;
        float height;
    };
    const Case cases[] = {
        {"SpringType", 16.0f}, {"NoiseType", 16.0f}, {"Type", 16.0f}, {"MaterialSwitch", 16.0f},
        {"type", 14.0f},       {"Type ", 14.0f},     {"", 14.0f},     {"presetBox", 14.0f},
    };

    KorvexLookAndFeel lnf;

    for (const auto& c : cases)
    {
        juce::ComboBox box (c.name);
        box.setSize (120, 40); // the box's own height plays no part
        expectFont (lnf.getComboBoxFont (box), {regular(), c.height, 0.01f}, juce::String ("combo box \"") + c.name + "\"");
    }
}

// Laying out the combo box text replaces the label's own italic 40-point serif font with the box's
// font. For a 130 x 30 box the label sits at (1, 1) and is 130 wide and 28 high, one pixel in from
// the top and bottom.
TEST (KorvexLookAndFeelFonts, ComboBoxTextFillsTheBoxWidthInTheBoxFont)
{
    KorvexLookAndFeel lnf;

    for (const auto& [name, height] : {std::pair<const char*, float>{"Type", 16.0f}, {"other", 14.0f}})
    {
        juce::ComboBox box (name);
        box.setSize (130, 30);
        juce::Label label;
        label.setFont (juce::Font ("DejaVu Serif", 40.0f, juce::Font::italic));

        lnf.positionComboBoxText (box, label);

        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 130, 28)) << name;
        expectFont (label.getFont(), {regular(), height, 0.01f}, name);
    }
}

// Font choice hangs on the label's exact name: "pluginName" gets bold at 27 and "ignoreFont" keeps
// its own font. Every other name gets an embedded face chosen from the label's own style flags.
TEST (KorvexLookAndFeelFonts, LabelFontsFollowTheLabelsName)
{
    KorvexLookAndFeel lnf;

    const juce::Font italicSerif = juce::Font ("DejaVu Serif", 13.0f, juce::Font::italic).withExtraKerningFactor (0.2f);
    const juce::Font scaledBold = juce::Font (20.0f, juce::Font::bold).withHorizontalScale (0.8f).withExtraKerningFactor (0.1f);

    {
        juce::Label title ("pluginName");
        title.setFont (italicSerif);
        expectFont (lnf.getLabelFont (title), {bold(), 27.0f, 0.01f}, "pluginName");
    }
    {
        juce::Label own ("ignoreFont");
        own.setFont (italicSerif);
        // The font is returned unchanged, including its italic style, serif family and 0.2
        // kerning.
        EXPECT_TRUE (lnf.getLabelFont (own) == italicSerif);
    }

    // Any other name, the case-changed special names among them: the embedded face at the
    // label's point height, without the label's style, scale or kerning.
    struct Case
    {
        const char* name;
        juce::Font own;
        const juce::Typeface* face;
    };
    // scaledBold carries only the bold flag, so it maps to the bold face, while bold plus italic
    // maps to regular, following the rule tested above.
    const Case cases[] = {
        {"value", juce::Font (20.0f), regular()},
        {"value", scaledBold, bold()},
        {"value", juce::Font (11.0f, juce::Font::bold | juce::Font::italic), regular()},
        {"value", italicSerif, regular()},
        {"PluginName", juce::Font (18.0f), regular()},
        {"ignorefont", scaledBold, bold()},
    };

    for (const auto& c : cases)
    {
        juce::Label label (c.name);
        label.setFont (c.own);
        const auto font = lnf.getLabelFont (label);
        const juce::String what = juce::String (c.name) + " with " + c.own.toString();

        EXPECT_EQ (font.getTypefacePtr().get(), c.face) << what;
        // Heights are compared in points with a 0.01 tolerance rather than exactly.
        EXPECT_NEAR (font.getHeightInPoints(), c.own.getHeightInPoints(), 0.01f) << what;
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f) << what;
        // The label's kerning is always reset to 0 here, unlike the 0.01 used for the menu and
        // combo box fonts.
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f) << what;
        EXPECT_FALSE (font.isItalic()) << what;
    }
}

TEST (KorvexLookAndFeelFonts, FontsAreTakenThroughTheVirtualOperations)
{
    // A further subclass that enlarges the menu font enlarges the tooltips, which are laid out in it.
    struct LargeMenuFont : KorvexLookAndFeel
    {
        // This override is the only change from the base look-and-feel, so any difference in
        // tooltip size or item ink below must come through calls to this virtual function.
        juce::Font getPopupMenuFont() override { return juce::Font (getRegularTypeface()).withHeight (30.0f); }
    };

    KorvexLookAndFeel plain;
    LargeMenuFont large;
    const juce::Rectangle<int> screen (0, 0, 1000, 1000);

    // One line of text: the layout is one font height high, plus 9.
    EXPECT_EQ (plain.getTooltipBounds ("Lock", {10, 10}, screen).getHeight(), 16 + 9);
    // One line of text gives 16 + 9 = 25 for the plain look-and-feel and 30 + 9 = 39 for the
    // enlarged one.
    EXPECT_EQ (large.getTooltipBounds ("Lock", {10, 10}, screen).getHeight(), 30 + 9);

    // Draws one active, unhighlighted item showing "H" on a 200 x 40 canvas and measures how tall
    // its ink is at alpha 128 and above.
    const auto itemInk = [] (KorvexLookAndFeel& lnf)
    {
        return inkBounds (drawn (200, 40,
                                 [&] (juce::Graphics& g) {
                                     lnf.drawPopupMenuItem (g, {0, 0, 200, 40}, false, true, false, false, false, "H", {},
                                                            nullptr, nullptr);
                                 }),
                          128)
            .getHeight();
    };
    // Going from height 16 to 30 must make the capital H more than 6 pixels taller.
    EXPECT_GT (itemInk (large), itemInk (plain) + 6);
}

TEST (KorvexLookAndFeelGeometry, FixedSizes)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        int w, h, thumb;
    };
    // The expected minimum thumb size is twice the bar's smaller side: 10 wide gives 20, 8 high
    // gives 16, 12 gives 24, and 0 wide gives 0.
    for (const auto& c : {Case{10, 200, 20}, Case{300, 8, 16}, Case{12, 12, 24}, Case{0, 50, 0}})
    {
        // The bar is vertical only when it is taller than wide, so the 12 x 12 case is a
        // horizontal bar.
        juce::ScrollBar bar (c.h > c.w);
        bar.setSize (c.w, c.h);
        EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (bar), c.thumb) << c.w << " x " << c.h;
    }

    EXPECT_EQ (lnf.getDefaultMenuBarHeight(), 24);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 2);
}

TEST (KorvexLookAndFeelGeometry, OperationsThatDrawNothing)
{
    KorvexLookAndFeel lnf;
    juce::ComboBox box ("Type");
    box.setSize (100, 24);

    // Each case paints onto its own 100 x 24 canvas. The test expects none of these calls to put
    // down a single pixel.
    const std::pair<const char*, std::function<void (juce::Graphics&)>> cases[] = {
        {"combo box", [&] (juce::Graphics& g) { lnf.drawComboBox (g, 100, 24, true, 70, 0, 30, 24, box); }},
        {"resizable frame", [&] (juce::Graphics& g) { lnf.drawResizableFrame (g, 100, 24, juce::BorderSize<int> (4)); }},
        {"menu arrow up", [&] (juce::Graphics& g) { lnf.drawPopupMenuUpDownArrow (g, 100, 24, true); }},
        {"menu arrow down", [&] (juce::Graphics& g) { lnf.drawPopupMenuUpDownArrow (g, 100, 24, false); }},
    };

    for (const auto& [what, paint] : cases)
        EXPECT_TRUE (isBlank (drawn (100, 24, paint))) << what;
}
} // namespace
