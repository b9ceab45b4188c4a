#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    The editor's look: the palette, the two embedded Open Sans typefaces and the
    drawing of the framework's stock widgets that the editor uses (text and
    toggle buttons, combo boxes, labels, tooltips, the resize corner and popup
    menus). Knobs and image buttons paint themselves from filmstrips and keep
    the base class's drawing.

    Each processor owns one instance; it is installed per component and per
    menu, never as the process's default look-and-feel. Nothing in it changes
    after construction. Message thread only, except the two typeface getters,
    which any thread may call.

    Component names that change the drawing:
    - a label named "pluginName" is drawn in the bold typeface at height 27;
    - a label named "ignoreFont" keeps its own font;
    - combo boxes named "SpringType", "NoiseType", "Type" or "MaterialSwitch" get
      a 16-high font instead of 14, and "NoiseType" opens a two-column menu;
    - a menu whose target is named "MaterialSwitch" opens in a higher ancestor.
*/
class KorvexLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KorvexLookAndFeel();
    ~KorvexLookAndFeel() override;

    /** The embedded Open Sans Regular, made on first use and shared by the whole process. */
    static juce::Typeface::Ptr getRegularTypeface();

    /** The embedded Open Sans Bold, made on first use and shared by the whole process. */
    static juce::Typeface::Ptr getBoldTypeface();

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    /** Tooltip text laid out in the menu font, centred, lines balanced within 400 pixels. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    /** How much a highlighted menu item's background is darkened. */
    const float menuHighlightDarkening = 0.06f;
    /** Alpha of the menu background and of the highlight; also the shortcut text's horizontal scale. */
    const float menuAlpha = 1.0f;
    /** Moves the dot of a ticked menu item up or down. */
    const float menuTickOffsetY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexLookAndFeel)
};
} // namespace korvex
