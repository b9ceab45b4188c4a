// The popup-menu side of the look-and-feel: where a menu opens, its background, items,
// separators and section headers, and the options of a combo box's menu.

#include "gui/KorvexLookAndFeel.h"

namespace korvex
{
namespace
{
// The menu's rim: the palette's light grey darkened, half transparent. Fixed, so a component
// that recolours its menu keeps the same rim.
const juce::Colour menuOutline = juce::Colour (0xffd2d2d2).darker (0.4f).withAlpha (0.45f);
} // namespace

void KorvexLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::transparentBlack);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuAlpha));
    g.fillRoundedRectangle (area, 2.0f);

    g.setColour (menuOutline);
    g.drawRoundedRectangle (area, 2.0f, 1.0f);
}

void KorvexLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);

    const int x = area.getX(), y = area.getY();

    if (isSeparator)
    {
        // A faint 1-pixel line across the middle, clear of the menu's rounded rim.
        juce::Rectangle<int> line (x + 5, y, juce::jmax (area.getWidth() - 10, 0), area.getHeight());
        line.removeFromTop (juce::roundToInt ((float) juce::jmax (area.getHeight(), 0) * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    const int wr = juce::jmax (area.getWidth() - 2, 0);
    const int hr = juce::jmax (area.getHeight() - 2, 0);

    // Drawn relative to the item's own area, so an item painted anywhere but at the origin of
    // its graphics keeps its highlight and tick on itself.
    if (isHighlighted)
    {
        g.setColour (
            findColour (juce::PopupMenu::highlightedBackgroundColourId).darker (menuHighlightDarkening).withAlpha (menuAlpha));
        g.fillRoundedRectangle ((float) (x + 5), (float) (y + 3), (float) juce::jmax (wr - 8, 0), (float) juce::jmax (hr - 4, 0),
                                3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    // A disabled item fades as a whole, its icon included.
    const float opacity = isActive ? 1.0f : 0.3f;

    if (!isActive)
        g.setOpacity (opacity);

    const int m = juce::jmin (wr, hr);
    juce::Rectangle<int> rest (x + 1 + m, y + 1, wr - m, hr);

    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea ((float) (x + 9), (float) (y + 5),
                                               (float) juce::jmax (juce::jmax (m - 2, 0) - 6, 0),
                                               (float) juce::jmax (juce::jmax (hr - 2, 0) - 6, 0));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
    }
    else if (isTicked)
    {
        // A dot rather than a tick mark.
        g.fillEllipse ((float) x + (float) juce::jmax (m - 2, 0) * 0.5f + 4.0f,
                       (float) y + (float) juce::jmax (hr - 2, 0) * 0.5f - 2.0f + menuTickOffsetY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        const float arrow = 0.65f * font.getAscent();
        const int right = rest.getRight();
        const int cut = juce::jmin (rest.getWidth(), (int) arrow);
        rest.removeFromRight (cut);

        const float left = (float) (right - cut - 5);
        const float centre = (float) (y + 1) + 0.5f * (float) hr;

        juce::Path triangle;
        triangle.addTriangle (left, centre - arrow * 0.5f, left, centre + arrow * 0.5f, left + 0.6f * arrow, centre);
        g.fillPath (triangle);
    }

    const juce::Rectangle<int> textArea (rest.getX() + 7, rest.getY() - 1, rest.getWidth() - juce::jmin (rest.getWidth(), 9), hr);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (menuAlpha));
        g.drawText (shortcutKeyText, textArea.toFloat(), juce::Justification::centredRight, true);
    }
}

void KorvexLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (juce::Font (getBoldTypeface()).withHeight (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font KorvexLookAndFeel::getPopupMenuFont()
{
    return juce::Font (getRegularTypeface()).withHeight (16.0f).withExtraKerningFactor (0.01f);
}

void KorvexLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool)
{
    // No scroll arrows: the editor's menus fit on the screen.
}

int KorvexLookAndFeel::getDefaultMenuBarHeight() { return 24; }

juce::Component* KorvexLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Menus open inside the editor rather than on the desktop, so they scale and clip with it.
    if (auto* target = options.getTargetComponent())
    {
        if (auto* parent = target->getParentComponent())
        {
            if (target->getName() != "MaterialSwitch")
                return parent;

            // This switch sits deep inside a panel; its menu opens four levels up, where there is
            // room. With fewer levels it opens in the highest one there is, or on the desktop
            // when the chain ends exactly one short of the fourth.
            auto* grandparent = parent->getParentComponent();

            if (grandparent == nullptr)
                return parent;

            if (auto* third = grandparent->getParentComponent())
                return third->getParentComponent();

            return grandparent;
        }
    }

    return options.getParentComponent();
}

int KorvexLookAndFeel::getPopupMenuBorderSize() { return 2; }

juce::PopupMenu::Options KorvexLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Nothing pre-selected or scrolled to: the menu opens at its top.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1)
        .withStandardItemHeight (label.getHeight());
}
} // namespace korvex
