/*
 * Implements the editor's look-and-feel on top of LookAndFeel_V4. The constructor sets the palette
 * once; two static getters build the embedded typefaces on first use, serialised by a mutex. The
 * overrides draw text and toggle buttons, combo-box text, labels, tooltips and the resize corner.
 * Fonts are resolved through getTypefaceForFont, so framework fonts map onto one of the two
 * embedded faces. Some methods pick faces or sizes by a component's name, and two drawing choices
 * are fixed at compile time from the product name.
 */
#include "gui/KorvexLookAndFeel.h"

#include "processor/ProductInfo.h"
#include "resources/EmbeddedResources.h"

#include <initializer_list>
#include <mutex>

namespace korvex
{
namespace
{
// The two base colours; most palette entries below are derived from them by brightness or alpha.
const juce::Colour dark (0xff202020);
const juce::Colour light (0xffd2d2d2);

// Extra kerning for combo-box text, the plugin-name label and slider popups.
constexpr float kerning = 0.01f;

// Compares two strings at compile time, character by character: the loop stops at the first
// difference or at the end of a, e.g. "ab" against "abc" ends comparing the terminator with 'c',
// giving false.
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    return *a == *b;
}

// The framework is shared by the maker's products; two of its drawings differ by product.
constexpr bool darkResizeCorner = sameText (ProductInfo::productName, "Brisko");
// True for either of two product names; drawToggleButton then shrinks its text from 16 to 14.
constexpr bool smallToggleText = sameText (ProductInfo::productName, "Dorvik") || sameText (ProductInfo::productName, "Pellux");

// The framework's font list and its FreeType library must not be used by two threads at once,
// so the two faces are made one after the other even when their first uses meet.
std::mutex typefaceCreation;

// The lock covers only creation, not later use of the returned face.
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    const std::lock_guard<std::mutex> lock (typefaceCreation);
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height) { return juce::Font (typeface).withHeight (height); }

// Exact, case-sensitive match of the component's name; an empty list yields false.
bool namedOneOf (const juce::Component& component, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (component.getName() == name)
            return true;

    return false;
}
} // namespace

KorvexLookAndFeel::KorvexLookAndFeel()
{
    setUsingNativeAlertWindows (true);

    // Colours are set only here; every later findColour on this object reads these values unless a
    // component overrides them.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::textColourId, dark);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, light);
    setColour (juce::PopupMenu::highlightedTextColourId, dark.darker (0.5f));
    setColour (juce::PopupMenu::headerTextColourId, dark);
    setColour (juce::Label::textColourId, dark);
    setColour (juce::Label::textWhenEditingColourId, dark);
    setColour (juce::ComboBox::textColourId, light);
    setColour (juce::ComboBox::arrowColourId, light);
    setColour (juce::BubbleComponent::backgroundColourId, light.withAlpha (0.95f));
    setColour (juce::BubbleComponent::outlineColourId, light.darker (0.4f).withAlpha (0.45f));
    setColour (juce::TooltipWindow::backgroundColourId, light);
    setColour (juce::TooltipWindow::textColourId, dark);
    setColour (juce::TextButton::buttonColourId, light.withAlpha (0.5f));
    setColour (juce::TextButton::buttonOnColourId, dark.brighter (0.14f));
    // Also the outline colour of drawButtonBackground.
    setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    setColour (juce::TextButton::textColourOnId, dark);
    setColour (juce::ToggleButton::textColourId, dark);
    setColour (juce::ToggleButton::tickColourId, dark);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, dark);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // drawToggleButton draws its focus rectangle in this colour, so with transparent black it
    // shows nothing unless a component sets its own.
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, light.darker (0.3f));
    setColour (juce::TextEditor::highlightedTextColourId, dark.darker (0.3f));
    setColour (juce::CaretComponent::caretColourId, dark.brighter (0.3f));
    setColour (juce::ScrollBar::thumbColourId, light.darker (0.3f));
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::textColourId, dark);
    // The slider colours all derive from one base colour.
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff35495e).brighter (0.5f));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff35495e));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff18191a));
}

KorvexLookAndFeel::~KorvexLookAndFeel() = default;

juce::Typeface::Ptr KorvexLookAndFeel::getRegularTypeface()
{
    // Made once, even when two threads ask first at the same time, and kept until the process ends.
    static const juce::Typeface::Ptr typeface =
        makeTypeface (EmbeddedResources::OpenSansRegular_ttf, EmbeddedResources::OpenSansRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr KorvexLookAndFeel::getBoldTypeface()
{
    static const juce::Typeface::Ptr typeface =
        makeTypeface (EmbeddedResources::OpenSansBold_ttf, EmbeddedResources::OpenSansBold_ttfSize);
    return typeface;
}

int KorvexLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    // The thumb is never shorter than twice the bar's thickness, e.g. 16 pixels for an
    // 8-pixel-wide bar.
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

juce::Typeface::Ptr KorvexLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only plain bold has a face of its own; italic and underlined variants fall back to the regular one.
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
void KorvexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Disabled buttons draw at half alpha, enabled ones at 90%.
    auto fill = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if (shouldDrawButtonAsHighlighted)
        fill = fill.darker (0.15f);

    const auto outline = findColour (juce::TextButton::textColourOffId);

    // One pixel smaller, with the path at 0.5, so the one-pixel outline stays inside the bounds.
    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;

    // A button one pixel or less across draws nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path path;
    // Corners on a side joined to a neighbour are square, e.g. a button connected on the left gets
    // square top-left and bottom-left corners.
    path.addRoundedRectangle (0.5f, 0.5f, w, h, 6.0f, 6.0f, !(left || top), !(right || top), !(left || bottom),
                              !(right || bottom));

    g.setColour (fill);
    g.fillPath (path);

    g.setColour (shouldDrawButtonAsDown ? outline.darker (0.2f) : outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

// A fixed 16-high font, whatever the button's height.
juce::Font KorvexLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return fontOn (getRegularTypeface(), 16.0f); }

void KorvexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // The same colour whatever the toggle state: these buttons show their state by their background.
    g.setColour (
        button.findColour (juce::TextButton::textColourOnId, false).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth(), h = button.getHeight();
    // At most 4 pixels, or half a very short button, e.g. 3 for a 6-pixel height.
    const int yIndent = juce::jmin (4, juce::roundToInt (0.5f * (float) h));
    // E.g. a 100 by 30 button: 30 / 8 + 2 = 5 against a font height of 16, so the side indent is
    // 5.
    const int indent = juce::jmin (juce::jmin (w, h) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawText (button.getButtonText(), indent, yIndent, w - 2 * indent, h - 2 * yIndent, juce::Justification::centred, true);
}

// Both the ring's size and the dot's are taken from w; h only centres them vertically.
void KorvexLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool,
                                     bool, bool)
{
    // A round radio-style mark rather than a tick.
    const float size = 0.7f * w;
    const float left = x - 2.0f;
    const float top = y - 0.5f + (h - size) * 0.5f + 1.0f;

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (left, top, size, size, 1.0f);

    if (ticked)
    {
        // The dot is inset 3 pixels on each side and vanishes once the ring is 6 pixels or
        // smaller.
        const float dot = juce::jmax (size - 6.0f, 0.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (left + 3.0f, top + 3.0f, dot, dot);
    }
}

void KorvexLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth(), h = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, w, h, 1);
    }

    // This size only sets the tick box, e.g. a 16-high button gives 12 and a 13.2-pixel box; the
    // text font is set separately below.
    const float fontSize = juce::jmin (14.0f, 0.75f * (float) h);
    const float tickWidth = 1.1f * fontSize;

    drawTickBox (g, button, 4.0f, ((float) h - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontOn (getRegularTypeface(), 16.0f));

    if (smallToggleText)
        g.setFont (g.getCurrentFont().withHeight (14.0f));

    // setOpacity dims the text colour already set, drawing disabled text at half opacity.
    if (!button.isEnabled())
        g.setOpacity (0.5f);

    // Text starts 5 pixels after the tick box's width and keeps 2 pixels at the right.
    const int textX = (int) tickWidth + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, w - textX - 2, h, juce::Justification::centredLeft, 10);
}

//==============================================================================
void KorvexLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // A combo box shows only its text label.
}

juce::Font KorvexLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // These names get the larger font; every other box uses 14.
    const bool large = namedOneOf (box, {"SpringType", "NoiseType", "Type", "MaterialSwitch"});
    return fontOn (getRegularTypeface(), large ? 16.0f : 14.0f).withExtraKerningFactor (kerning);
}

void KorvexLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // No arrow, so the text may use the whole width.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    // The font is set on each positioning, so the label follows getComboBoxFont.
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::Font KorvexLookAndFeel::getLabelFont (juce::Label& label)
{
    if (label.getName() == "pluginName")
        return fontOn (getBoldTypeface(), 27.0f).withExtraKerningFactor (kerning);

    if (label.getName() == "ignoreFont")
        return label.getFont();

    const auto own = label.getFont();
    // Other labels keep their height in points but take the embedded face chosen by
    // getTypefaceForFont, so a bold label font gets the bold face.
    return juce::Font (getTypefaceForFont (own)).withPointHeight (own.getHeightInPoints());
}

juce::Font KorvexLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // Names no typeface, so the framework's default look-and-feel resolves it.
    return juce::Font (14.0f).withExtraKerningFactor (kerning);
}

//==============================================================================
juce::TextLayout KorvexLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // Lines are balanced so a long tip wraps into even lines no wider than 400 pixels.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> KorvexLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // The colour does not affect size, so any colour serves for measuring.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // Padding of 18 pixels in width and 9 in height around the laid-out text.
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);

    // Away from the pointer, towards the middle of the screen.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    // E.g. a pointer in the lower half puts the tip's bottom 6 pixels above it; in the upper half,
    // 6 pixels below.
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    // Near the screen edges the constraint may push the tip back over the pointer.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void KorvexLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Inset half a pixel so the one-pixel outline lies inside the window; widths never go
    // negative.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);

    // The layout is drawn over the full window, so its centred justification centres the text in
    // it.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, {w, h});
}

//==============================================================================
void KorvexLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // A 2-pixel margin on each side of the corner.
    const juce::Rectangle<float> area (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);

    // Too small a corner has no room for the mark; drawn unscaled it would spill over its neighbours.
    if (area.isEmpty())
        return;

    // The image is parsed from the embedded data on every repaint.
    auto drawable =
        juce::Drawable::createFromImageData (EmbeddedResources::corner_svg, (size_t) EmbeddedResources::corner_svgSize);
    // If the data cannot be parsed, the corner is left blank.
    if (drawable == nullptr)
        return;

    // stretchToFit does not keep the aspect ratio, so a non-square corner distorts the mark.
    drawable->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);

    const juce::Colour mark (darkResizeCorner ? 0xff555555 : 0xffd3d3d3);
    // Black parts of the image take the mark colour, at 30% alpha unless the mouse is over the
    // corner.
    drawable->replaceColour (juce::Colours::black, isMouseOver ? mark : mark.withAlpha (0.3f));
    drawable->draw (g, 1.0f);
}

// Draws nothing, so resizable windows get no frame border.
void KorvexLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}
} // namespace korvex
