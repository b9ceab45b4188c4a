// The popup-menu look: background, items, separators and headers measured in pixels drawn
// headless, where menus open, the options of a combo box's menu, and a real menu opened inside
// a component and compared with reference pictures.

#include "tests/gui/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of the Linux message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using korvex::KorvexLookAndFeel;
using namespace lnf_testing;

namespace
{
struct Item
{
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text, shortcut;
    const juce::Drawable* icon = nullptr;
    const juce::Colour* colour = nullptr;
};

juce::Image drawnItem (KorvexLookAndFeel& lnf, const Item& item, juce::Rectangle<int> area, int canvasW, int canvasH)
{
    return drawn (canvasW, canvasH,
                  [&] (juce::Graphics& g)
                  {
                      lnf.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked, item.subMenu,
                                             item.text, item.shortcut, item.icon, item.colour);
                  });
}

juce::Image drawnItem (KorvexLookAndFeel& lnf, const Item& item, int w = 200, int h = 24)
{
    return drawnItem (lnf, item, {0, 0, w, h}, w, h);
}

bool isDark (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() < 0x60 && c.getGreen() < 0x60; }

/** A square icon of one colour, so its pixels are told apart from text and dot. */
std::unique_ptr<juce::Drawable> squareIcon (juce::Colour colour, float size = 40.0f)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, size, size);
    icon->setPath (square);
    icon->setFill (colour);
    return icon;
}

//==============================================================================
TEST (KorvexMenuLook, BackgroundIsALightRoundedPanelWithAFaintRim)
{
    KorvexLookAndFeel lnf;
    const auto image = drawn (120, 80, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 120, 80); });

    EXPECT_TRUE (near (image.getPixelAt (60, 40), 0xffd2d2d2, 1)) << argb (image.getPixelAt (60, 40));

    // The rim (0x73969696) covers half of each edge pixel over the opaque panel.
    const int rim = juce::roundToInt (0xd2 + (0x96 - 0xd2) * (0x73 / 255.0) * 0.5);
    for (const auto& p : {juce::Point<int> (60, 0), {0, 40}, {119, 40}, {60, 79}})
    {
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_GE (c.getAlpha(), 250) << p.toString();
        EXPECT_NEAR (c.getRed(), rim, 2) << p.toString();
    }

    // Corners of radius 2 are not filled to the tip.
    EXPECT_LT (alphaAt (image, 0, 0), 255);
}

TEST (KorvexMenuLook, HighlightIsARoundedBarInsetFromTheItem)
{
    KorvexLookAndFeel lnf;
    Item item;
    item.highlighted = true;
    const auto image = drawnItem (lnf, item); // 200 x 24: bar (5, 3, 190, 18)

    // Light grey darkened by 0.06: 210 / 1.06.
    const auto bar = juce::uint32 (0xff000000) | juce::uint32 (0x010101 * (int) (0xd2 / 1.06));
    EXPECT_TRUE (near (image.getPixelAt (100, 12), bar, 1)) << argb (image.getPixelAt (100, 12));
    EXPECT_EQ (inkBounds (image, 128), juce::Rectangle<int> (5, 3, 190, 18));

    item.highlighted = false;
    EXPECT_TRUE (isBlank (drawnItem (lnf, item)));
}

TEST (KorvexMenuLook, TextColourFollowsHighlightAndActivity)
{
    KorvexLookAndFeel lnf;
    const juce::Colour red (0xffc03030);
    const juce::Rectangle<int> textArea (24, 2, 100, 20);

    struct Case
    {
        const char* what;
        bool highlighted, active;
        const juce::Colour* colour;
        juce::uint32 ink;
    };
    const Case cases[] = {
        {"plain", false, true, nullptr, 0xff202020},     {"highlighted", true, true, nullptr, 0xff151515},
        {"own colour", false, true, &red, 0xffc03030},   {"own colour, highlighted", true, true, &red, 0xff151515},
        {"disabled", false, false, nullptr, 0x4c202020}, {"disabled, own colour", false, false, &red, 0x4cc03030},
    };

    for (const auto& c : cases)
    {
        Item item;
        item.text = "MMMM";
        item.highlighted = c.highlighted;
        item.active = c.active;
        item.colour = c.colour;
        const auto image = drawnItem (lnf, item);

        if (c.highlighted)
        {
            // Over the opaque bar: the darkest pixel is the text colour.
            const auto darkest = boundsWhere (
                image, [&] (juce::Colour p) { return near (p, c.ink, 3); }, textArea);
            EXPECT_FALSE (darkest.isEmpty()) << c.what;
        }
        else
        {
            EXPECT_TRUE (near (mostOpaque (image, textArea), c.ink, 3)) << c.what << ": " << argb (mostOpaque (image, textArea));
        }
    }
}

TEST (KorvexMenuLook, ADisabledItemUnderTheMouseKeepsItsHighlightButFades)
{
    KorvexLookAndFeel lnf;
    Item item;
    item.text = "MMMM";
    item.highlighted = true;
    item.active = false;
    const auto image = drawnItem (lnf, item);

    EXPECT_TRUE (near (image.getPixelAt (150, 12), 0xffc6c6c6, 1));

    // The text (0xff151515) at opacity 0.3 over the bar: no pixel darker than that blend.
    const int faded = juce::roundToInt (0xc6 + (0x15 - 0xc6) * 0.3);
    int darkest = 255;
    for (int y = 3; y < 21; ++y)
        for (int x = 24; x < 120; ++x)
            darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getRed());

    EXPECT_NEAR (darkest, faded, 3);
}

TEST (KorvexMenuLook, ATickedItemShowsASixPixelDot)
{
    KorvexLookAndFeel lnf;

    // m = min(w - 2, h - 2); the dot's corner at ((m - 2) / 2 + 4, (h - 4) / 2 - 2), diameter 6.
    struct Case
    {
        int w, h;
        juce::Point<int> corner;
    };
    for (const auto& c : {Case{200, 24, {14, 8}}, Case{200, 30, {17, 11}}, Case{20, 24, {12, 8}}})
    {
        Item item;
        item.ticked = true;
        const auto image = drawnItem (lnf, item, c.w, c.h);
        const auto dot = inkBounds (image, 0);

        EXPECT_EQ (dot, juce::Rectangle<int> (c.corner.x, c.corner.y, 6, 6)) << c.w << " x " << c.h;
        EXPECT_TRUE (near (mostOpaque (image), 0xff202020, 1)) << c.w << " x " << c.h;
    }
}

TEST (KorvexMenuLook, AnIconTakesThePlaceOfTheTick)
{
    KorvexLookAndFeel lnf;
    const auto icon = squareIcon (juce::Colour (0xff3060c0));

    const auto smallIcon = squareIcon (juce::Colour (0xff3060c0), 10.0f);

    // The icon area is (9, 5, 14, 14) for a 24-high item: a large icon shrinks into it, a small
    // one keeps its size, centred.
    struct Case
    {
        const juce::Drawable* icon;
        bool ticked;
        juce::Rectangle<int> bounds;
    };
    for (const auto& c : {Case{icon.get(), false, {9, 5, 14, 14}}, Case{icon.get(), true, {9, 5, 14, 14}},
                          Case{smallIcon.get(), true, {11, 7, 10, 10}}})
    {
        Item item;
        item.icon = c.icon;
        item.ticked = c.ticked;
        const auto image = drawnItem (lnf, item);

        EXPECT_EQ (inkBounds (image, 128), c.bounds) << c.bounds.toString();
        EXPECT_TRUE (boundsWhere (image, isDark).isEmpty()) << "no dot beside the icon, ticked " << c.ticked;
    }

    // A disabled item's icon fades with its text.
    Item disabled;
    disabled.icon = icon.get();
    disabled.active = false;
    EXPECT_NEAR (mostOpaque (drawnItem (lnf, disabled)).getAlpha(), juce::roundToInt (0.3 * 255), 2);
}

TEST (KorvexMenuLook, SeparatorIsOneFaintLineAcrossTheMiddle)
{
    KorvexLookAndFeel lnf;

    // Row = round(h / 2 - 0.5), halves to even; nothing for an item of no height.
    struct Case
    {
        int h, row;
    };
    for (const auto& c : {Case{0, -1}, Case{1, 0}, Case{3, 1}, Case{9, 4}, Case{10, 4}, Case{24, 12}, Case{25, 12}})
    {
        Item item;
        item.separator = true;
        item.text = "ignored";
        item.ticked = true;
        item.highlighted = true;
        const auto image = drawnItem (lnf, item, {0, 0, 100, c.h}, 100, 30);

        if (c.row < 0)
        {
            EXPECT_TRUE (isBlank (image)) << "height " << c.h;
            continue;
        }

        EXPECT_EQ (inkBounds (image), juce::Rectangle<int> (5, c.row, 90, 1)) << "height " << c.h;
        // Dark at alpha 0.3 (76.5, rounded to even); colour channels come back through premultiplied storage.
        EXPECT_TRUE (near (image.getPixelAt (50, c.row), 0x4c202020, 3)) << argb (image.getPixelAt (50, c.row));
    }
}

TEST (KorvexMenuLook, SubmenuArrowTakesRoomFromTheText)
{
    KorvexLookAndFeel lnf;

    // The arrow: a = 0.65 x the menu font's ascent; it stands trunc(a) + 5 left of the item's
    // inner right edge (199 for a 200-wide item), a high and 0.6 a wide, centred on y = 12.
    const float a = 0.65f * juce::Font (KorvexLookAndFeel::getRegularTypeface()).withHeight (16.0f).getAscent();
    const int cut = (int) a;
    const float left = (float) (199 - cut - 5);

    Item arrowOnly;
    arrowOnly.subMenu = true;
    const auto arrow = inkBounds (drawnItem (lnf, arrowOnly), 64);
    EXPECT_NEAR ((float) arrow.getX(), left, 1.0f);
    EXPECT_NEAR ((float) arrow.getRight(), left + 0.6f * a, 1.0f);
    EXPECT_NEAR (arrow.toFloat().getCentreY(), 12.0f, 1.0f);
    EXPECT_NEAR ((float) arrow.getHeight(), a, 1.5f);

    // The text area runs from 30 to 197 without an arrow, to 197 - cut with one. A text a little
    // too wide for either is squeezed to fit, so its ink reaches the area's right edge.
    const juce::String text ("Factory presets for speech and vocals");
    const float natural = lnf.getPopupMenuFont().getStringWidthFloat (text);
    ASSERT_GT (natural, 167.0f);
    ASSERT_LT (natural, 0.95f * (float) (167 - cut) / 0.7f);

    Item plain;
    plain.text = text;
    const auto plainInk = inkBounds (drawnItem (lnf, plain));
    EXPECT_GE (plainInk.getX(), 30);
    EXPECT_LE (plainInk.getX(), 32);
    EXPECT_LE (plainInk.getRight(), 197);
    EXPECT_GE (plainInk.getRight(), 195);

    // With the arrow, the text's own pixels are those that differ from the arrow drawn alone.
    Item withArrow = plain;
    withArrow.subMenu = true;
    const auto both = drawnItem (lnf, withArrow);
    const auto arrowAlone = drawnItem (lnf, arrowOnly);

    int rightmost = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            if (both.getPixelAt (x, y) != arrowAlone.getPixelAt (x, y) && alphaAt (arrowAlone, x, y) == 0)
                rightmost = juce::jmax (rightmost, x);

    EXPECT_LE (rightmost + 1, 197 - cut);
    EXPECT_GE (rightmost + 1, 197 - cut - 2);
}

TEST (KorvexMenuLook, ShortcutTextStandsRightInASmallerFont)
{
    KorvexLookAndFeel lnf;
    Item item;
    item.shortcut = "Ctrl+C";
    const auto shortcut = inkBounds (drawnItem (lnf, item));

    Item full;
    full.text = "Ctrl+C";
    const auto text = inkBounds (drawnItem (lnf, full));

    EXPECT_LE (shortcut.getRight(), 197);
    EXPECT_GE (shortcut.getRight(), 194);
    // Three quarters of the height: capitals about 0.75 as tall.
    EXPECT_NEAR ((float) shortcut.getHeight(), 0.75f * (float) text.getHeight(), 2.0f);
    EXPECT_LT (shortcut.getWidth(), text.getWidth());
}

TEST (KorvexMenuLook, ItemsAreDrawnInTheirOwnArea)
{
    // Menus paint every item at its own origin; drawn at an offset, the whole item moves with
    // it, highlight and tick dot included.
    KorvexLookAndFeel lnf;
    const auto icon = squareIcon (juce::Colour (0xff3060c0));

    Item highlightedTicked;
    highlightedTicked.highlighted = highlightedTicked.ticked = highlightedTicked.subMenu = true;
    highlightedTicked.text = "Vocal";
    highlightedTicked.shortcut = "V";
    Item separator;
    separator.separator = true;
    Item withIcon;
    withIcon.icon = icon.get();
    withIcon.text = "Discord";

    for (const auto* item : {&highlightedTicked, &separator, &withIcon})
    {
        const auto atOrigin = drawnItem (lnf, *item, {0, 0, 200, 24}, 260, 80);
        const auto moved = drawnItem (lnf, *item, {30, 40, 200, 24}, 260, 80);

        int differing = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 260; ++x)
            {
                const auto expected = (x >= 30 && y >= 40) ? atOrigin.getPixelAt (x - 30, y - 40) : juce::Colour();
                // Edges of curves may come out a few steps apart at another position.
                differing += near (moved.getPixelAt (x, y), expected.getARGB(), 6) ? 0 : 1;
            }

        EXPECT_EQ (differing, 0) << item->text;
    }
}

TEST (KorvexMenuLook, SectionHeaderInBoldAtTheBottomLeft)
{
    KorvexLookAndFeel lnf;
    const auto header = [&] (juce::Rectangle<int> area)
    { return drawn (220, 80, [&] (juce::Graphics& g) { lnf.drawPopupMenuSectionHeader (g, area, "Hello"); }); };

    const auto ink = inkBounds (header ({0, 0, 200, 30}));
    EXPECT_GE (ink.getX(), 12);
    EXPECT_LE (ink.getX(), 14);
    EXPECT_LE (ink.getBottom(), 24);
    EXPECT_TRUE (near (mostOpaque (header ({0, 0, 200, 30})), 0xff202020, 1));

    // The text sits on the bottom of the top 0.8 of the area, cut to whole pixels: 24 for a
    // height of 30 or 31, 40 for 50; and it moves with the area.
    struct Case
    {
        juce::Rectangle<int> area;
        juce::Point<int> shift;
    };
    for (const auto& c : {Case{{0, 0, 200, 31}, {0, 0}}, Case{{0, 0, 200, 50}, {0, 16}}, Case{{5, 20, 200, 30}, {5, 20}}})
        EXPECT_EQ (inkBounds (header (c.area)), ink + c.shift) << c.area.toString();

    // In the bold face: the same word is wider than in the regular menu font.
    const auto regular = inkBounds (drawn (200, 30,
                                           [&] (juce::Graphics& g)
                                           {
                                               g.setFont (lnf.getPopupMenuFont());
                                               g.drawText ("Hello", 12, 0, 184, 24, juce::Justification::bottomLeft);
                                           }));
    EXPECT_GT (ink.getWidth(), regular.getWidth());
}

TEST (KorvexMenuLook, DirectDrawingPictures)
{
    KorvexLookAndFeel lnf;
    const auto icon = squareIcon (juce::Colour (0xff3060c0));

    std::vector<Item> items (8);
    items[0].text = "Init";
    items[0].ticked = true;
    items[1].text = "Vocal";
    items[1].highlighted = true;
    items[2].text = "Paste settings";
    items[2].active = false;
    items[3].separator = true;
    items[4].text = "Factory";
    items[4].subMenu = true;
    items[5].text = "Copy settings";
    items[5].shortcut = "Ctrl+C";
    items[6].text = "Discord";
    items[6].icon = icon.get();
    items[7].text = "Highlighted, disabled";
    items[7].highlighted = true;
    items[7].active = false;

    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            200, 4 + 24 + 8 * 24 + 4,
            [&] (juce::Graphics& g)
            {
                lnf.drawPopupMenuBackground (g, 200, 4 + 24 + 8 * 24 + 4);
                lnf.drawPopupMenuSectionHeader (g, {0, 2, 200, 24}, "Presets");
                int y = 26;
                for (const auto& item : items)
                {
                    const int h = item.separator ? 9 : 24;
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (0, y);
                    lnf.drawPopupMenuItem (g, {0, 0, 200, h}, item.separator, item.active, item.highlighted, item.ticked,
                                           item.subMenu, item.text, item.shortcut, item.icon, item.colour);
                    y += h;
                }
            },
            scale, backdrop);
        EXPECT_MATCHES_GOLDEN (image, "menu_items_" + juce::String ((int) scale) + "x");
    }
}

//==============================================================================
TEST (KorvexMenuPlacement, MenusOpenInsideTheirTargetsParent)
{
    KorvexLookAndFeel lnf;

    // A chain root <- a1 <- a2 <- a3 <- a4 <- a5; the target hangs below a chosen level.
    juce::Component a[6];
    for (int i = 1; i < 6; ++i)
        a[i - 1].addChildComponent (a[i]);
    juce::Component optionsParent;

    constexpr int none = -1, fromOptions = -2;
    struct Case
    {
        const char* name;
        int ancestors; // how many levels above the target (0: no parent)
        bool withOptionsParent;
        int expected; // the index of a in the chain, or none / fromOptions
    };
    // With n ancestors the target hangs below a[n - 1], and its k-th ancestor is a[n - k].
    const Case cases[] = {
        {"knob", 0, false, none},
        {"knob", 0, true, fromOptions},
        {"knob", 1, true, 0},
        {"knob", 4, false, 3},
        {"MaterialSwitch", 0, true, fromOptions},
        {"MaterialSwitch", 0, false, none},
        {"MaterialSwitch", 1, true, 0}, // the parent
        {"MaterialSwitch", 2, true, 0}, // only two levels: the highest there is
        {"MaterialSwitch", 3, true, none},
        {"MaterialSwitch", 4, true, 0}, // the fourth ancestor
        {"MaterialSwitch", 6, true, 2},
        {"materialswitch", 4, true, 3},
    };

    for (const auto& c : cases)
    {
        juce::Component target (c.name);
        if (c.ancestors > 0)
            a[c.ancestors - 1].addChildComponent (target);

        auto options = juce::PopupMenu::Options().withTargetComponent (&target);
        if (c.withOptionsParent)
            options = options.withParentComponent (&optionsParent);

        const auto* expected = c.expected == none ? nullptr : c.expected == fromOptions ? &optionsParent : &a[c.expected];
        EXPECT_EQ (lnf.getParentComponentForMenuOptions (options), expected) << c.name << " with " << c.ancestors << " ancestors";

        if (auto* parent = target.getParentComponent())
            parent->removeChildComponent (&target);
    }

    // No target at all: the options' parent, or the desktop.
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&optionsParent)),
               &optionsParent);
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}

TEST (KorvexMenuPlacement, ComboBoxMenusStartAtTheTopInOneColumnOrTwo)
{
    KorvexLookAndFeel lnf;

    struct Case
    {
        const char* name;
        int columns;
    };
    for (const auto& c : {Case{"NoiseType", 2}, Case{"noisetype", 1}, Case{"Type", 1}, Case{"", 1}})
    {
        juce::ComboBox box (c.name);
        box.addItem ("One", 1);
        box.addItem ("Two", 2);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setSize (140, 26);
        juce::Label label;
        label.setSize (140, 21);

        const auto options = lnf.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getTargetComponent(), &box) << c.name;
        EXPECT_EQ (options.getMinimumWidth(), 140) << c.name;
        EXPECT_EQ (options.getMaximumNumColumns(), c.columns) << c.name;
        EXPECT_EQ (options.getStandardItemHeight(), 21) << c.name;
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0) << c.name;
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0) << c.name;
    }
}

//==============================================================================
/** Runs the message loop until a condition holds or two seconds pass. */
bool pumpUntil (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    while (!done() && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }

    return done();
}

TEST (KorvexMenuWindow, ARealMenuOpensInsideTheEditorsComponent)
{
    KorvexLookAndFeel lnf;

    juce::Component panel;
    panel.setSize (280, 300);
    juce::Component target;
    panel.addAndMakeVisible (target);
    target.setBounds (10, 10, 100, 24);

    const auto icon = squareIcon (juce::Colour (0xff3060c0));

    juce::PopupMenu factory;
    factory.addItem (20, "Bright");
    factory.addItem (21, "Dark");

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lnf);
    menu.addSectionHeader ("Presets");
    menu.addItem (1, "Init", true, true);
    menu.addItem (2, "Vocal");
    menu.addItem (3, "Paste settings", false);
    menu.addSeparator();
    menu.addSubMenu ("Factory", factory);
    juce::PopupMenu::Item copy ("Copy settings");
    copy.itemID = 4;
    copy.shortcutKeyDescription = "Ctrl+C";
    menu.addItem (copy);
    menu.addItem (5, "Discord", true, false, icon->createCopy());

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&target)
                            .withInitiallySelectedItem (2)
                            .withStandardItemHeight (24)
                            .withMinimumWidth (180));

    // Opened in the target's parent, as a child component rather than a desktop window.
    ASSERT_EQ (panel.getNumChildComponents(), 2);
    juce::Component::SafePointer<juce::Component> window (panel.getChildComponent (1));
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_TRUE (panel.getLocalBounds().contains (window->getBounds()));

    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = drawn (
            280, 300, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, true); }, scale, backdrop);
        EXPECT_MATCHES_GOLDEN (image, "menu_window_" + juce::String ((int) scale) + "x");
    }

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }));
    menu.setLookAndFeel (nullptr);
}
} // namespace
