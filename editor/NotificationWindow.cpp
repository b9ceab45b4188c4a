/*
 * A dimming overlay with a rounded box anchored to a point. The box holds a scrolling list of
 * entries, each with an icon, a bold title and text. The caller clears and adds entries, places
 * the box with setAnchor, then calls show, which sizes the box by entry count, lays it out and
 * fades it in. Presses that reach the overlay count toward dismissing it. An entry highlights on
 * hover and opens its link when pressed, and updateLayout keeps the list as tall as its entries.
 */
#include "editor/NotificationWindow.h"

#include "editor/PluginNotifications.h"
#include "gui/DesktopServices.h"
#include "resources/EmbeddedResources.h"

namespace korvex
{
namespace
{
const juce::Colour dark{0xff202020};
const juce::Colour boxColour{0xffd2d2d2};
// Used for both fading in and fading out.
constexpr int fadeMs = 35;
} // namespace

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry() = default;

NotificationList::NotificationEntry::~NotificationEntry() = default;

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text,
                                                      const juce::String& newLink, const juce::String& type)
{
    // Rebuilt from scratch on each call: a bold title line, then a plain text line.
    content.clear();
    content.append (title + "\n", juce::Font (14.0f, juce::Font::bold), dark);
    content.append (text + "\n", juce::Font (14.0f, juce::Font::plain), dark);
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
    content.setColour (dark);

    link = newLink;
    // The hand cursor shows only when hasLink accepts the link.
    setMouseCursor (hasLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    const char* data = EmbeddedResources::newspaper_svg;
    int size = EmbeddedResources::newspaper_svgSize;
    // Types are matched case-insensitively by substring. The download marker is tested first, so a
    // type containing both markers gets the download icon; a type matching neither keeps the
    // newspaper icon.
    if (type.containsIgnoreCase (PluginNotifications::downloadMarker))
    {
        data = EmbeddedResources::download_svg;
        size = EmbeddedResources::download_svgSize;
    }
    else if (type.containsIgnoreCase (PluginNotifications::placeholderMarker))
    {
        data = EmbeddedResources::mehblank_svg;
        size = EmbeddedResources::mehblank_svgSize;
    }

    // Recreated on each call, replacing the previous icon.
    icon = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        // A 15-pixel square at 5, 5, to the left of the text, which starts at x = 26.
        icon->setTransformToFit ({5.0f, 5.0f, 15.0f, 15.0f}, juce::RectanglePlacement::centred);
        icon->replaceColour (juce::Colours::black, dark);
    }

    repaint();
}

// An empty link and "#" both count as no link.
bool NotificationList::NotificationEntry::hasLink() const { return link.isNotEmpty() && !link.equalsIgnoreCase ("#"); }

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    if (hasLink())
        DesktopServices::openUrl (juce::URL (link));
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (hovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f));
        // The highlight stops 6 pixels short of the bottom, leaving room for the divider at height
        // - 3.
        g.fillRoundedRectangle (0.0f, 0.0f, width, height - 6.0f, 9.0f);
    }

    content.draw (g, {26.0f, 4.0f, width - 30.0f, height - 6.0f});

    // addEntry clears this flag on the previous entry, so a divider is drawn under every entry
    // except the newest.
    if (!isLast)
    {
        g.setColour (dark);
        g.drawLine (0.0f, height - 3.0f, width, height - 3.0f);
    }
}

//==============================================================================
NotificationList::NotificationList() = default;

NotificationList::~NotificationList() = default;

// Paints nothing, so the box shows through the list.
void NotificationList::paint (juce::Graphics&) {}

//==============================================================================
NotificationWindow::NotificationWindow (int width) : boxWidth (width)
{
    setAlwaysOnTop (true);
    addAndMakeVisible (viewport);
    viewport.setScrollBarThickness (12);
    // false: the viewport does not own the list, which is a member.
    viewport.setViewedComponent (&list, false);
}

NotificationWindow::~NotificationWindow()
{
    animator.cancelAllAnimations (false);
    // Detaches the list so the viewport no longer refers to it.
    viewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    // Recomputes the box position from the new anchor.
    resized();
}

void NotificationWindow::clearEntries() { list.entries.clear(); }

void NotificationWindow::addEntry (const juce::String& title, const juce::String& text, const juce::String& link,
                                   const juce::String& type)
{
    auto* entry = list.entries.add (std::make_unique<NotificationList::NotificationEntry>());
    list.addAndMakeVisible (entry);

    const int index = list.entries.size() - 1;
    // Entries stack at multiples of entryHeight: index 2 sits at y = 2 * entryHeight.
    entry->setBounds (0, entryHeight * index, list.getWidth(), entryHeight);
    entry->setContent (title, text, link, type);

    list.setBounds (0, 0, list.getWidth(), entryHeight * list.entries.size());

    // Clearing the flag gives the previous entry a divider.
    if (list.entries.size() >= 2)
        list.entries[index - 1]->isLast = false;
}

void NotificationWindow::show (int clicksToClose)
{
    const int n = list.entries.size();

    // Two entries fit the box; more scroll, and the scroll bar takes the box's full width.
    if (n > 2)
    {
        // With 1 entry the box is 66 tall and 10 narrower. With 2 entries it is 130 tall and 10
        // narrower. With 3 or more it is 130 tall at full width, with a vertical scroll bar.
        boxHeight = 130;
        narrowing = 0;
        viewport.setScrollBarsShown (true, false, false, false);
    }
    else
    {
        narrowing = -10;
        boxHeight = n == 2 ? 130 : 66;
        viewport.setScrollBarsShown (false, false, false, false);
    }

    // Laid out before the fade so that the box appears at its final size.
    updateLayout();
    repaint();
    animator.fadeIn (this, fadeMs);

    closeClickLimit = clicksToClose;
    // The press count restarts for each showing.
    clickCount = 0;
}

void NotificationWindow::dismiss()
{
    // Fades out only when the box is visible and not already transparent.
    if (isVisible() && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clickCount;
    // With a limit of 2, the second press dismisses.
    if (clickCount >= closeClickLimit)
        dismiss();
}

void NotificationWindow::paint (juce::Graphics& g)
{
    // The window covers the plug-in window: everything but the box is dimmed.
    g.fillAll (juce::Colours::black.withAlpha (0.45f));

    // The half-pixel offset puts the 1-pixel outline on pixel centres. narrowing shrinks only the
    // drawn box: with boxWidth 300 and narrowing -10, the box is 289 wide, while the viewport
    // keeps the full width.
    const juce::Rectangle<float> box (static_cast<float> (boxX) + 0.5f, static_cast<float> (boxY) + 0.5f,
                                      static_cast<float> (boxWidth + narrowing - 1), static_cast<float> (boxHeight - 1));

    g.setColour (boxColour.withAlpha (0.95f));
    g.fillRoundedRectangle (box, 9.0f);

    g.setColour (boxColour.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
}

void NotificationWindow::resized() { updateLayout(); }

void NotificationWindow::updateLayout()
{
    // The box's right edge sits at the anchor's x, and its top 24 pixels below the anchor's y.
    boxX = anchorX - boxWidth;
    boxY = anchorY + 24;

    // Inset 4 pixels at the left, top and bottom, and 2 at the right.
    viewport.setBounds (boxX + 4, boxY + 4, boxWidth - 6, boxHeight - 8);
    viewport.setScrollBarThickness (12);

    // boxWidth - 18 is the viewport's width of boxWidth - 6 less the 12-pixel scroll bar.
    list.setSize (boxWidth - 18, entryHeight * list.entries.size());
    // Re-set after resizing so that the viewport takes the list's new size.
    viewport.setViewedComponent (&list, false);
}
} // namespace korvex
