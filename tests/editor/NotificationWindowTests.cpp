/*
 * Tests for the notification window that hangs from the top bar's bell: the box's size and
 * scrolling by entry count, separators between entries, which links open, closing after a set
 * number of clicks outside, hover highlighting, the icon picked from the type, clearing, and
 * pictures compared with stored references. WindowFixture builds a window sized like the plug-in
 * window and anchored at the bell. clickAt sends a press to whatever component lies under a point,
 * and fadeIn pumps the message loop so the fade-in can finish. Most checks measure pixels in
 * snapshots of the window, the list or a single entry.
 */
#include "editor/NotificationWindow.h"
#include "gui/DesktopServices.h"
#include "gui/KorvexLookAndFeel.h"
#include "gui/LookAndFeelTestSupport.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using korvex::NotificationWindow;
using Entry = korvex::NotificationList::NotificationEntry;

// Where the top bar hangs the window: just right of and below the bell at (777, 17).
constexpr int anchorX = 777 + 19, anchorY = 17 + 3;
// With the anchor at (796, 20) the box starts at (496, 44), so a 300-wide box ends exactly at the
// anchor's x.
constexpr int boxLeft = anchorX - 300, boxTop = anchorY + 24;

// Builds a left-button event at a position in the target's own coordinates, with the target as
// both event and originating component, a click count of 1 and no drag.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position)
{
    // One timestamp serves as both the event time and the mouse-down time, so the event looks like
    // a fresh press.
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &target,
            &target,
            now,
            position,
            now,
            1,
            false};
}

/** Presses the mouse at a point of the window, on whichever component the framework finds there. */
juce::Component* clickAt (juce::Component& window, juce::Point<int> point)
{
    auto* target = window.getComponentAt (point);
    // The point is converted into the target's coordinates. Only mouseDown is sent, so the tests
    // see what a press alone does.
    if (target != nullptr)
        target->mouseDown (mouseEventAt (*target, window.getLocalPoint (target, point).toFloat()));
    // Returns null when nothing lies at the point, so callers can check which component got the
    // click.
    return target;
}

/** The window as the plug-in window holds it: covering the whole 880 x 399 window, hung from the bell. */
struct WindowFixture
{
    WindowFixture()
    {
        // Covering the whole 880 x 399 area lets the dimming and clicks outside the box be tested
        // anywhere in the window.
        window.setBounds (0, 0, 880, 399);
        window.setAnchor (anchorX, anchorY);
    }

    // Types cycle by index, so five entries get update download, news, placeholder, update
    // download, news. Every link is "#", which never opens.
    void addEntries (int count)
    {
        const char* types[] = {"update download", "news", "placeholder"};
        for (int i = 0; i < count; ++i)
            window.addEntry ("Notice " + juce::String (i + 1), "Something to read.", "#", types[i % 3]);
    }

    // Owned by value, so each loop iteration that builds a fixture starts from a new window.
    NotificationWindow window{300};
};

/** Lets the 35 ms fade-in run to its end on the message thread (this test thread). */
void fadeIn()
{
    // Waits a fixed 150 ms rather than for a condition. Dispatching with returnIfNoPendingMessages
    // set never blocks, and the 1 ms sleep keeps the loop from spinning.
    const auto end = juce::Time::getMillisecondCounter() + 150;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
}

// The box is drawn light and the dimmed area dark, so a brightness above 0.6 marks a box pixel.
bool isBox (juce::Colour c) { return c.getBrightness() > 0.6f; }

//==============================================================================
TEST (NotificationWindow, TheBoxFitsTwoEntriesAndScrollsMore)
{
    // Entries are 64 high plus 2 for the box: 0 or 1 entry gives 66, 2 give 130. From 3 on the
    // height stays 130, the scroll bar appears and the width grows from 290 to 300.
    const struct
    {
        int entries, height, width;
        bool scrollBar;
    } cases[] = {{0, 66, 290, false}, {1, 66, 290, false}, {2, 130, 290, false}, {3, 130, 300, true}, {5, 130, 300, true}};

    for (const auto& c : cases)
    {
        WindowFixture f;
        f.addEntries (c.entries);
        // The argument is the number of outside clicks that close the window.
        f.window.show (1);

        EXPECT_EQ (f.window.getBoxBounds(), juce::Rectangle<int> (boxLeft, boxTop, c.width, c.height)) << c.entries;
        EXPECT_EQ (f.window.getViewport().getVerticalScrollBar().isVisible(), c.scrollBar) << c.entries;
        EXPECT_FALSE (f.window.getViewport().getHorizontalScrollBar().isVisible()) << c.entries;

        // Measured in the drawing: where the box, outline included, gives way to the dimmed window.
        const auto image = testing_support::snapshot (f.window);
        // (10, 10) lies far from the box, so its colour serves as the dimmed reference.
        const auto dim = image.getPixelAt (10, 10);
        const int midY = boxTop + 30;
        int right = boxLeft + 2;
        // Walks right along row 74 until the next pixel is dim, so right stops on the box's last
        // column.
        while (image.getPixelAt (right + 1, midY) != dim)
            ++right;
        // Same walk downward along column 646 to find the box's last row.
        int bottom = boxTop + 2;
        while (image.getPixelAt (boxLeft + 150, bottom + 1) != dim)
            ++bottom;

        // For the 300-wide box the last box column is 795, and 795 + 1 - 496 = 300.
        EXPECT_EQ (right + 1 - boxLeft, c.width) << c.entries;
        EXPECT_EQ (bottom + 1 - boxTop, c.height) << c.entries;
        // The pixels just left of and just above the box are dim, so the box starts exactly at
        // boxLeft and boxTop.
        EXPECT_EQ (image.getPixelAt (boxLeft - 1, midY), dim) << c.entries;
        EXPECT_EQ (image.getPixelAt (boxLeft + 150, boxTop - 1), dim) << c.entries;
        EXPECT_TRUE (isBox (image.getPixelAt (boxLeft + 150, boxTop + 2))) << c.entries;
        // The dimming layer is only partly opaque, with alpha near 0.45.
        EXPECT_NEAR (image.getPixelAt (10, 10).getFloatAlpha(), 0.45f, 0.01f) << "the rest of the window is dimmed";
    }
}

TEST (NotificationWindow, EveryEntryButTheLastHasASeparatorUnderIt)
{
    WindowFixture f;
    f.addEntries (3);
    f.window.show (1);

    auto& list = f.window.getList();
    ASSERT_EQ (list.entries.size(), 3);
    // Three 64-high entries stack to 192 with no gaps.
    EXPECT_EQ (list.getHeight(), 3 * 64);

    const auto image = testing_support::snapshot (list);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (list.entries[i]->getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64));

        // The line is one pixel thick, centred 3 pixels above the entry's bottom.
        const int lineY = 64 * i + 61;
        // Row 61 is the boundary the line is centred on, so it may spread over rows 60 and 61.
        // Summing both alphas gives about 1 however it splits.
        const float coverage = image.getPixelAt (200, lineY - 1).getFloatAlpha() + image.getPixelAt (200, lineY).getFloatAlpha();
        const bool last = i == 2;
        EXPECT_EQ (list.entries[i]->isLast, last);
        if (last)
        {
            // The last entry must draw no line at all, so exact zero.
            EXPECT_EQ (coverage, 0.0f) << "entry " << i;
        }
        else
        {
            EXPECT_NEAR (coverage, 1.0f, 0.05f) << "entry " << i;
            EXPECT_LT (image.getPixelAt (200, lineY).getBrightness(), 0.2f) << "entry " << i;
        }
    }
}

TEST (NotificationWindow, OnlyARealLinkShowsAHandAndOpensOnAClick)
{
    const struct
    {
        const char* link;
        bool opens;
    } cases[] = {{"", false}, {"#", false}, {"https://www.zembrolith.invalid/news/1", true}};

    // An empty link and "#" must neither show a hand nor open. Only a full URL does both.
    for (const auto& c : cases)
    {
        // Built inside the loop so each case reads only the URLs opened in that case.
        korvex::DesktopServices::ScopedOverride desktop;
        WindowFixture f;
        f.window.addEntry ("A title", "A text.", c.link, "news");
        f.window.show (1);

        // A click on the entry reaches the entry, not the window behind it.
        auto* target = clickAt (f.window, {boxLeft + 150, boxTop + 30});
        // The cast fails if the click landed on the window or on another component instead of the
        // entry.
        auto* entry = dynamic_cast<Entry*> (target);
        ASSERT_NE (entry, nullptr) << c.link;

        EXPECT_EQ (entry->getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.opens) << c.link;
        // ASSERT stops the case before openedUrls[0] could be read from an empty list.
        ASSERT_EQ (desktop.openedUrls.size(), c.opens ? 1u : 0u) << c.link;
        if (c.opens)
        {
            // Converted without parameters, the opened URL must equal the given link exactly.
            EXPECT_EQ (desktop.openedUrls[0].toString (false), juce::String (c.link));
        }

        // A click on an entry never closes the window.
        EXPECT_TRUE (f.window.isVisible()) << c.link;
    }
}

TEST (NotificationWindow, AClickOutsideTheEntriesClosesItAfterTheGivenNumberOfClicks)
{
    for (const int limit : {1, 2})
    {
        WindowFixture f;
        f.addEntries (1);
        f.window.show (limit);
        fadeIn();
        ASSERT_TRUE (f.window.isVisible());

        for (int click = 1; click <= limit; ++click)
        {
            // (40, 300) lies far left of the box (x from 496), so the window itself gets the
            // click.
            EXPECT_EQ (clickAt (f.window, {40, 300}), &f.window);
            // With a limit of 2, the window stays visible after click 1 and hides after click 2.
            EXPECT_EQ (f.window.isVisible(), click < limit) << "click " << click << " of " << limit;
        }

        // Shown again, the count starts over.
        f.window.show (limit);
        fadeIn();
        EXPECT_TRUE (f.window.isVisible());
        // After a new show and fade-in the alpha is back to full.
        EXPECT_EQ (f.window.getAlpha(), 1.0f);
    }
}

TEST (NotificationWindow, AHoveredEntryIsHighlighted)
{
    WindowFixture f;
    f.addEntries (2);
    f.window.show (1);

    auto& entry = *f.window.getList().entries[0];
    const juce::Point<int> spot (270, 50); // inside the highlight, clear of the text
    // The hover colour is the menu highlight colour brightened by 0.08, with alpha 0.95.
    const auto expected = entry.findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f);

    EXPECT_EQ (testing_support::snapshot (entry).getPixelAt (spot.x, spot.y).getAlpha(), 0);

    entry.mouseEnter (mouseEventAt (entry, spot.toFloat()));
    const auto hovered = testing_support::snapshot (entry).getPixelAt (spot.x, spot.y);
    // A tolerance of 1 per channel allows for rounding when blending.
    EXPECT_NEAR (hovered.getAlpha(), expected.getAlpha(), 1);
    EXPECT_NEAR (hovered.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (hovered.getGreen(), expected.getGreen(), 1);
    EXPECT_NEAR (hovered.getBlue(), expected.getBlue(), 1);
    // 64 - 6 = 58, so row 58 must stay transparent.
    EXPECT_EQ (testing_support::snapshot (entry).getPixelAt (spot.x, 58).getAlpha(), 0)
        << "the highlight stops 6 above the bottom";

    entry.mouseExit (mouseEventAt (entry, spot.toFloat()));
    EXPECT_EQ (testing_support::snapshot (entry).getPixelAt (spot.x, spot.y).getAlpha(), 0);
}

TEST (NotificationWindow, TheTypeChoosesTheIcon)
{
    // The icon of each type, drawn alone in its square at (5, 5, 15, 15).
    auto iconOf = [] (const juce::String& type)
    {
        // A bare entry with only a type, so the icon is the only thing drawn in the crop.
        Entry entry;
        entry.setSize (282, 64);
        entry.setContent ({}, {}, {}, type);
        // The 26 x 26 crop holds the 15-pixel square plus a margin, so stray strokes show up.
        return testing_support::snapshot (entry).getClippedImage ({0, 0, 26, 26});
    };

    // Compares over a's size. Both images here are 26 x 26.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto download = iconOf ("download");
    const auto placeholder = iconOf ("placeholder");
    const auto news = iconOf ("news");

    // The type is matched case-insensitively anywhere in the string, so "Update, DOWNLOAD now"
    // counts as download.
    EXPECT_TRUE (same (download, iconOf ("Update, DOWNLOAD now"))) << "the download marker in any case";
    EXPECT_TRUE (same (placeholder, iconOf ("PlaceHolder"))) << "the placeholder marker in any case";
    EXPECT_TRUE (same (news, iconOf ({}))) << "anything else is news";
    // A type holding both markers draws the download icon.
    EXPECT_TRUE (same (download, iconOf ("download placeholder"))) << "the download marker wins";
    EXPECT_FALSE (same (download, placeholder));
    EXPECT_FALSE (same (download, news));
    EXPECT_FALSE (same (placeholder, news));

    // Each is drawn in the dark colour, inside its square and nowhere else.
    for (const auto* icon : {&download, &placeholder, &news})
    {
        int inside = 0, outside = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 26; ++x)
            {
                const auto pixel = icon->getPixelAt (x, y);
                if (pixel.getAlpha() == 0)
                    continue;
                // The square covers x and y from 5 up to, but not including, 20.
                const bool inSquare = x >= 5 && x < 20 && y >= 5 && y < 20;
                (inSquare ? inside : outside) += 1;
                // Only fully opaque pixels are checked for exact colour. Anti-aliased edges blend
                // to other values.
                if (pixel.getAlpha() == 255)
                {
                    EXPECT_EQ (pixel.getARGB(), 0xff202020u);
                }
            }
        // More than 20 drawn pixels inside shows an icon was drawn at all.
        EXPECT_GT (inside, 20);
        EXPECT_EQ (outside, 0);
    }
}

TEST (NotificationWindow, ClearingRemovesEveryEntry)
{
    WindowFixture f;
    f.addEntries (4);
    f.window.clearEntries();
    EXPECT_EQ (f.window.getList().entries.size(), 0);
    // The list's child components go too, not just the array that holds them.
    EXPECT_EQ (f.window.getList().getNumChildComponents(), 0);

    f.addEntries (1);
    f.window.show (1);
    EXPECT_EQ (f.window.getBoxBounds().getHeight(), 66);
    // After clearing, the one new entry counts as last again and draws no separator.
    EXPECT_TRUE (f.window.getList().entries[0]->isLast);
}

//==============================================================================
namespace pictures
{
// Fields follow the order of addEntry's arguments.
struct EntryText
{
    const char* title;
    const char* text;
    const char* link;
    const char* type;
};

const EntryText update{"New Version Available: v.1.6.0", "Log in to your account to download the new version.",
                       "https://www.zembrolith.invalid/account", "update download"};
const EntryText news{"Three new presets", "Find them in the Factory folder of the preset menu.", "#", "news"};
const EntryText nothing{"No notifications", "There is nothing new for now.", "#", "placeholder"};

/** The window with the product's look installed, over a neutral backdrop, cropped to the box and a margin. */
juce::Image drawWindow (const std::vector<EntryText>& entries, int hoveredEntry, float scale)
{
    korvex::KorvexLookAndFeel lookAndFeel;
    WindowFixture f;
    f.window.setLookAndFeel (&lookAndFeel);

    for (const auto& e : entries)
        f.window.addEntry (e.title, e.text, e.link, e.type);
    f.window.show (1);

    if (hoveredEntry >= 0)
    {
        auto& entry = *f.window.getList().entries[hoveredEntry];
        entry.mouseEnter (mouseEventAt (entry, {100.0f, 20.0f}));
    }

    // With ignoreAlphaLevel set, the window paints at full strength whatever the fade has reached,
    // which is why no fadeIn is needed here.
    const auto whole = lnf_testing::drawn (
        880, 399, [&] (juce::Graphics& g) { f.window.paintEntireComponent (g, true); }, scale, lnf_testing::backdrop);
    // Detached before the locals go out of scope, so the window holds no pointer to lookAndFeel
    // once it is destroyed.
    f.window.setLookAndFeel (nullptr);

    // At 2x with three entries the box (496, 44, 300, 130) expands to (488, 36, 316, 146) and
    // scales to (976, 72, 632, 292).
    const auto area = f.window.getBoxBounds().expanded (8).toFloat() * scale;
    // createCopy gives the result its own pixels instead of sharing those of whole.
    return whole.getClippedImage (area.toNearestInt()).createCopy();
}
} // namespace pictures

TEST (NotificationWindow, PicturesMatchTheReferences)
{
    using namespace pictures;
    const struct
    {
        const char* name;
        std::vector<EntryText> entries;
        int hovered;
        float scale;
    } cases[] = {
        {"notification_window_nothing_1x", {nothing}, -1, 1.0f},
        {"notification_window_update_hovered_1x", {update}, 0, 1.0f},
        {"notification_window_two_1x", {update, news}, -1, 1.0f},
        {"notification_window_three_1x", {update, news, nothing}, 1, 1.0f},
        {"notification_window_three_2x", {update, news, nothing}, 1, 2.0f},
    };

    for (const auto& c : cases)
    {
        // Each reference is stored under editor/ with the case's name.
        const auto result =
            testing_support::compareWithGolden (drawWindow (c.entries, c.hovered, c.scale), juce::String ("editor/") + c.name);
        EXPECT_TRUE (result.passed) << result.message;
    }
}
} // namespace
