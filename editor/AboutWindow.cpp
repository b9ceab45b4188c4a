/*
 * Lays out the About panel's logo, text rows and bubble, all relative to the panel's corner, which
 * is centred whenever the component is resized. show lays out, fades in and resets the press
 * counters. mouseDown sorts each press into three cases: presses on the logo strip step the
 * bubble's sequence, presses on the bubble fade it out, and any other press counts toward closing
 * the box.
 */
#include "editor/AboutWindow.h"

#include "processor/ProductInfo.h"
#include "resources/EmbeddedResources.h"

namespace
{
// One label row: its top offset from the panel, its height, font height, font style and text.
struct RowLayout
{
    int top;
    int height;
    float fontHeight;
    int fontStyle;
    const char* text; // nullptr: the version line, made from the version and the build
};

// In the order of AboutWindow::Row; tops are from the panel's top.
const RowLayout rowLayouts[] = {
    {73, 20, 16.0f, juce::Font::bold, ProductInfo::productName},
    {93, 20, 12.0f, juce::Font::plain, nullptr},
    {125, 22, 14.0f, juce::Font::bold, "DSP & Code"},
    {170, 22, 14.0f, juce::Font::bold, "Design"},
    {215, 22, 14.0f, juce::Font::bold, "QA"},
    {141, 22, 14.0f, juce::Font::plain, "Ilse Varnholt"},
    {186, 22, 14.0f, juce::Font::plain, "Tomas Arkwey"},
    {231, 22, 14.0f, juce::Font::plain, "Noor Essling"},
    {257, 42, 14.0f, juce::Font::plain, "Copyright 2026 Zembrolith.\nAll rights reserved."},
};

// The logo occupies 11 to 59 below the panel top, which matches the strip that isInLogoStrip
// tests.
constexpr int logoTop = 11, logoHeight = 48;
// With a 15-pixel inset on each side, the bubble is 240 - 30 = 210 wide.
constexpr int bubbleInset = 15, bubbleTop = 78, bubbleHeight = 38;
// The fade-out time is also used to fade the bubble in.
constexpr int fadeInMilliseconds = 35, fadeOutMilliseconds = 300;

const juce::Colour panelColour (0xffd2d2d2);

/** What the bubble says once the logo has been pressed this many times; nullptr for no change. */
const char* bubbleTextForCount (int count)
{
    // Counts not listed keep the current text. For example, presses 11 to 37 keep the text set at
    // 10.
    switch (count)
    {
        case 6:
            return "Look behind you,\na Three-Headed Monkey!";
        case 8:
            return "Banana Hammock.";
        case 10:
            return "What happens if you\nclick it 42 times?";
        case 38:
            return "The answer is...";
        case 42:
            return "42";
        default:
            return nullptr;
    }
}
} // namespace

AboutWindow::AboutWindow() { setAlwaysOnTop (true); }

// false leaves components where the animations stopped, rather than moving them to their final
// positions.
AboutWindow::~AboutWindow() { animator.cancelAllAnimations (false); }

void AboutWindow::show (int newCloseClickLimit)
{
    // Lays out before fading in. This also resets the bubble's text, so each showing restarts the
    // bubble sequence.
    resized();
    animator.fadeIn (this, fadeInMilliseconds);
    closeClickLimit = newCloseClickLimit;
    closeClickCounter = 0;
    logoClickCounter = 0;

    if (bubble.getAlpha() > 0.0f)
    {
        bubble.animator.fadeOut (&bubble, fadeOutMilliseconds);
        // Sends the bubble's change message after starting the fade.
        bubble.sendChangeMessage();
    }
}

void AboutWindow::hide()
{
    // No fade is started when the box is already transparent.
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, fadeOutMilliseconds);
}

void AboutWindow::resized()
{
    // Integer centring: a width of 500 gives (500 - 240) / 2 = 130.
    panelX = (getWidth() - panelWidth) / 2;
    panelY = (getHeight() - panelHeight) / 2;
    layoutContent();
}

void AboutWindow::layoutContent()
{
    const auto textColour = findColour (juce::Label::textColourId);

    // Runs on every resize, so the logo drawable is recreated and replaces the previous one.
    logo = juce::Drawable::createFromImageData (EmbeddedResources::zembrolithlogo_svg,
                                                static_cast<size_t> (EmbeddedResources::zembrolithlogo_svgSize));
    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (panelX, panelY + logoTop, panelWidth, logoHeight).toFloat(),
                                 juce::RectanglePlacement::centred);
        // Black in the logo takes the label text colour.
        logo->replaceColour (juce::Colours::black, textColour);
    }

    const auto versionLine = juce::String ("Version ") + ProductInfo::version + " (build " + buildTag + ")";

    for (int row = 0; row < numRows; ++row)
    {
        const auto& layout = rowLayouts[row];
        auto& label = labels[row];
        addAndMakeVisible (label);
        label.setBounds (panelX, panelY + layout.top, panelWidth, layout.height);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (layout.fontHeight, layout.fontStyle));
        label.setText (layout.text != nullptr ? juce::String (layout.text) : versionLine, juce::dontSendNotification);
        // Clicks pass through the labels, so presses on the rows reach mouseDown.
        label.setInterceptsMouseClicks (false, false);
    }

    // Added hidden; the bubble only appears when logoClicked fades it in.
    addChildComponent (bubble);
    bubble.setBounds (panelX + bubbleInset, panelY + bubbleTop, panelWidth - 2 * bubbleInset, bubbleHeight);
    bubble.setText ("You are uncommonly curious!");
    // The bubble draws its font as it is given: it takes the look-and-feel's typeface here.
    const juce::Font plain14 (14.0f, juce::Font::plain);
    bubble.setFont (juce::Font (getLookAndFeel().getTypefaceForFont (plain14)).withHeight (14.0f));
    // Deep listening sends presses on the bubble and its children to this mouseDown.
    bubble.addMouseListener (this, true);
}

void AboutWindow::paint (juce::Graphics& g)
{
    // Inset by 1 pixel on each side so that the 1-pixel outline stays within the panel.
    const juce::Rectangle<float> panel (static_cast<float> (panelX + 1), static_cast<float> (panelY + 1),
                                        static_cast<float> (panelWidth - 2), static_cast<float> (panelHeight - 2));

    g.setColour (panelColour.withAlpha (0.95f));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (panelColour.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (panel, 9.0f, 1.0f);
}

bool AboutWindow::isInLogoStrip (juce::Point<int> position) const noexcept
{
    // x is inclusive at both ends. y runs from panelY + 11 to panelY + 59.
    return position.x >= panelX && position.x <= panelX + panelWidth && position.y > panelY + 10 && position.y <= panelY + 59;
}

void AboutWindow::logoClicked()
{
    ++logoClickCounter;

    // The fourth press shows the bubble; the counts handled by bubbleTextForCount then change its
    // text. Beyond 42 the count keeps rising with no effect.
    if (logoClickCounter == 4)
    {
        bubble.animator.fadeIn (&bubble, fadeOutMilliseconds);
        bubble.sendChangeMessage();
    }
    else if (const char* text = bubbleTextForCount (logoClickCounter))
    {
        bubble.setText (text);
        bubble.repaint();
    }
}

void AboutWindow::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the bubble arrive here too, in the bubble's own coordinates:
    // the strip is tested in this component's, so that no press on the bubble
    // ever counts as one on the logo.
    if (isInLogoStrip (event.getEventRelativeTo (this).getPosition()))
    {
        logoClicked();
        return;
    }

    // A press on the bubble only hides it and never counts toward closing.
    if (event.eventComponent == &bubble)
    {
        if (bubble.getAlpha() > 0.0f)
        {
            bubble.animator.fadeOut (&bubble, fadeOutMilliseconds);
            bubble.sendChangeMessage();
        }
        return;
    }

    // The limit comes from show, and the counter is never reset here. With a limit of 3, the third
    // press outside the strip and the bubble starts the fade-out; a limit of 0 or less closes on
    // the first press.
    ++closeClickCounter;

    if (closeClickCounter >= closeClickLimit && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeOutMilliseconds);
}
