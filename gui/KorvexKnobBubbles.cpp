/*
 * Shows a knob's transient displays: a value bubble that fades in under the knob, an edit bubble
 * with a text field for typing a parameter value, and an arrow-pointing popup. Each display is
 * created lazily on first use, owned by the knob, and placed in the knob's bubble parent when one
 * is set. Showing fades the display in from alpha 0. Hiding goes through a per-bubble timer whose
 * callback fades it out, so an earlier hide request can be postponed or cancelled by restarting or
 * stopping that timer. Typed text only reaches the parameter after textNamesParameterValue accepts
 * it.
 */
#include "gui/KorvexKnobBubbles.h"

namespace korvex
{
namespace
{
// Fades a bubble out and leaves it hidden. Off screen nothing can animate, so
// the alpha drops to 0 at once: the next showing starts from there.
void fadeOutAndHide (juce::Component& bubble, juce::ComponentAnimator& animator, int milliseconds)
{
    if (bubble.isShowing())
    {
        // The fade to alpha 0 is asked for with a proxy snapshot, so hiding the real bubble right
        // after does not cut the visible fade short.
        animator.animateComponent (&bubble, bubble.getBounds(), 0.0f, milliseconds, true, 1.0, 1.0);
    }
    else
    {
        animator.cancelAnimation (&bubble, false);
        bubble.setAlpha (0.0f);
    }

    bubble.setVisible (false);
}

void paintBubbleBox (juce::Graphics& g, const juce::Component& bubble, const KorvexKnob& owner)
{
    // Inset by one pixel so the one-pixel outline stroke is not clipped at the component edges.
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (owner.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (box, 9.0f, 1.0f);
}
} // namespace

// A bubble still at alpha 0 may be visible at the very start of its fade-in;
// it must be faded out too, or the fade-in would finish and leave it on screen.
bool isOnDisplay (const juce::Component& bubble) { return bubble.getAlpha() > 0.0f || bubble.isVisible(); }

// A leading sign and then a leading point are skipped before the digit test, so "-.5" and "+3"
// pass at once. Any other text must survive a round trip: "Center" is parsed and then turned back
// into text, and only a case-insensitive match with the trimmed input counts.
bool textNamesParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    auto p = trimmed.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    if (juce::CharacterFunctions::isDigit (*p))
        return true;

    return parameter.getText (parameter.getValueForText (trimmed), 12).trim().equalsIgnoreCase (trimmed);
}

//==============================================================================
KorvexKnob::KorvexBubbleKnob::KorvexBubbleKnob (KorvexKnob& ownerKnob, const juce::Font& textFont, float alphaWhenShown) :
    owner (ownerKnob), font (textFont), targetAlpha (alphaWhenShown)
{
}

KorvexKnob::KorvexBubbleKnob::~KorvexBubbleKnob()
{
    // Cancelling without moving to the final state stops the animator from touching this bubble
    // once it is destroyed; the timer is stopped for the same reason.
    animator.cancelAllAnimations (false);
    stopTimer();
}

void KorvexKnob::KorvexBubbleKnob::paint (juce::Graphics& g)
{
    // While the knob suppresses bubble painting, the whole bubble, box included, stays blank.
    if (owner.bubblePaintSuppressed)
        return;

    paintBubbleBox (g, *this, owner);
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void KorvexKnob::KorvexBubbleKnob::timerCallback()
{
    // One-shot: the bubble's timer only ever schedules a single hide.
    stopTimer();
    if (isOnDisplay (*this))
        fadeOutAndHide (*this, animator, 300);
}

//==============================================================================
KorvexKnob::KorvexBubbleEditValueKnob::KorvexBubbleEditValueKnob (KorvexKnob& ownerKnob, float alphaWhenShown) :
    owner (ownerKnob), editor ({}, 0), targetAlpha (alphaWhenShown)
{
}

KorvexKnob::KorvexBubbleEditValueKnob::~KorvexBubbleEditValueKnob()
{
    animator.cancelAllAnimations (false);
    stopTimer();
    // The editor is a member and is destroyed after this body runs, so the listener is detached
    // here first.
    editor.removeListener (this);
}

void KorvexKnob::KorvexBubbleEditValueKnob::paint (juce::Graphics& g) { paintBubbleBox (g, *this, owner); }

void KorvexKnob::KorvexBubbleEditValueKnob::timerCallback()
{
    stopTimer();
    if (isOnDisplay (*this))
        fadeOut();
}

void KorvexKnob::KorvexBubbleEditValueKnob::fadeOut() { fadeOutAndHide (*this, animator, 300); }

void KorvexKnob::KorvexBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto* bound = owner.parameter;
    if (bound == nullptr)
        return;

    // A text that names no value changes nothing (the parser would read it as
    // 0); a value is one gesture, so the host records it as automation.
    const auto typed = editor.getText();
    if (textNamesParameterValue (*bound, typed))
    {
        const float value = bound->getValueForText (typed);
        bound->beginChangeGesture();
        bound->setValueNotifyingHost (value);
        bound->endChangeGesture();
    }

    // Runs whether or not the text was accepted, so the field always ends up showing the
    // parameter's own text for its current value. Keeping focus with the text selected lets the
    // next value be typed straight over it.
    editor.setText (bound->getText (bound->getValue(), 12), false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

// Escape does not hide at once: the timer fades the bubble out after 250 ms, and losing focus
// after 500 ms.
void KorvexKnob::KorvexBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&) { startTimer (250); }

void KorvexKnob::KorvexBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&) { startTimer (500); }

//==============================================================================
KorvexKnob::PopupDisplayComponent::PopupDisplayComponent (KorvexKnob& ownerKnob, const juce::Font& textFont,
                                                          float alphaWhenShown) :
    owner (ownerKnob), font (textFont), alpha (alphaWhenShown)
{
}

void KorvexKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // 18 pixels of padding around the text width; the height is 1.6 times the font height, e.g. 25
    // for a 16-pixel font.
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void KorvexKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (0, 0, width, height), juce::Justification::centred, 1);
}

void KorvexKnob::PopupDisplayComponent::timerCallback()
{
    // The knob's next press makes a new one.
    owner.popupDisplay.reset();
}

//==============================================================================
juce::Rectangle<int> KorvexKnob::getBoundsInBubbleParent() const
{
    // When the bubble parent is not the knob's own parent, the knob's area is converted into that
    // parent's coordinates; otherwise getBounds is already in the right space.
    if (auto* parent = bubbleParent.getComponent(); parent != nullptr && parent != getParentComponent())
        return parent->getLocalArea (this, getLocalBounds());
    return getBounds();
}

KorvexKnob::KorvexBubbleKnob& KorvexKnob::getValueBubble()
{
    if (valueBubble == nullptr)
    {
        // Created hidden at alpha 0 and never taking mouse clicks, so it cannot steal hover or
        // drags from the knob beneath it.
        auto bubble = std::make_unique<KorvexBubbleKnob> (*this, getLookAndFeel().getSliderPopupFont (*this), bubbleAlpha);
        bubble->setAlwaysOnTop (true);
        bubble->setLookAndFeel (&getLookAndFeel());
        bubble->setAlpha (0.0f);
        bubble->setVisible (false);
        bubble->setInterceptsMouseClicks (false, false);
        valueBubble = std::move (bubble);

        // Only added to the bubble parent when displays are attached to it; addChildComponent
        // keeps it hidden until showValueBubble fades it in.
        if (displayAttachedToParent && bubbleParent != nullptr)
            bubbleParent->addChildComponent (*valueBubble, -1);
    }
    return *valueBubble;
}

void KorvexKnob::placeValueBubble (KorvexBubbleKnob& bubble, const juce::String& text)
{
    bubble.text = text;
    const int textWidth = bubble.font.getStringWidth (text);
    const auto knob = getBoundsInBubbleParent();
    const int ox = (int) bubbleOffsetX, oy = (int) bubbleOffsetY;

    // Centres a box 20 pixels wider than the text under the knob, 5 pixels below it. Example: knob
    // x 100, width 60, text width 30: x = 100 + (60 - 50) / 2 = 105, width 51.
    bubble.setBounds (ox + knob.getX() + (knob.getWidth() - (textWidth + 20)) / 2, oy + knob.getY() + knob.getHeight() + 5,
                      textWidth + 21, (int) (bubble.font.getHeight() * 1.6f) + 3);
    bubble.repaint();
}

void KorvexKnob::showValueBubble (bool fromHover)
{
    auto& bubble = getValueBubble();
    const auto text = getTextFromValue (getValue());

    // A fade-out still running ends at once, hidden at alpha 0.
    bubble.animator.cancelAnimation (&bubble, true);
    placeValueBubble (bubble, text);

    // Below the target alpha the pending hide timer is stopped. A new fade-in only starts from
    // exactly 0; a bubble part-way through a fade-in keeps that animation. A hover fades in over
    // 10 ms, anything else over 300 ms.
    if (bubbleAlpha > bubble.getAlpha())
    {
        bubble.stopTimer();
        if (bubble.getAlpha() == 0.0f)
        {
            bubble.setVisible (true);
            bubble.animator.animateComponent (&bubble, bubble.getBounds(), bubble.targetAlpha, fromHover ? 10 : 300, false, 1.0,
                                              1.0);
        }
    }
}

void KorvexKnob::refreshBubbleForDoubleClick()
{
    auto& bubble = *valueBubble;
    placeValueBubble (bubble, getTextFromValue (getValue()));

    if (bubbleAlpha > bubble.getAlpha())
    {
        bubble.stopTimer();
        if (bubble.getAlpha() == 0.0f)
        {
            bubble.setVisible (true);
            bubble.animator.animateComponent (&bubble, bubble.getBounds(), bubble.targetAlpha, 300, false, 1.0, 1.0);
        }
    }
    // After a double-click the refreshed value is shown for 600 ms before the timer starts the 300
    // ms fade-out.
    bubble.startTimer (600);
}

void KorvexKnob::hideValueBubbleNow (int milliseconds)
{
    // Does nothing when the value bubble was never created.
    if (valueBubble != nullptr)
        fadeOutAndHide (*valueBubble, valueBubble->animator, milliseconds);
}

KorvexKnob::KorvexBubbleEditValueKnob& KorvexKnob::getEditValueBubble()
{
    if (editValueBubble == nullptr)
    {
        auto bubble = std::make_unique<KorvexBubbleEditValueKnob> (*this, bubbleAlpha);
        bubble->setAlwaysOnTop (true);
        bubble->setLookAndFeel (&getLookAndFeel());
        bubble->setAlpha (0.0f);
        bubble->setVisible (false);
        // The bubble and its editor both want keyboard focus, since showEditValue sends focus to
        // the editor for typing.
        bubble->setWantsKeyboardFocus (true);

        auto& editor = bubble->editor;
        bubble->addAndMakeVisible (editor);
        editor.toFront (false);
        editor.setJustification (juce::Justification::centred);
        editor.setText ("0", false);
        editor.addListener (bubble.get());
        editor.setWantsKeyboardFocus (true);
        editor.setFont (juce::Font (14.0f, juce::Font::plain));
        editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff202020));
        editValueBubble = std::move (bubble);

        // Unlike the value bubble, the edit bubble is added to any set bubble parent, whatever
        // displayAttachedToParent says.
        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (*editValueBubble, -1);
    }
    return *editValueBubble;
}

void KorvexKnob::showEditValue()
{
    if (parameter == nullptr)
        return;

    auto& bubble = getEditValueBubble();
    const auto text = parameter->getText (parameter->getValue(), 12);
    // Width is editValueWidth when set, otherwise the knob width but at least 50; e.g. a 40-pixel
    // knob gives 50, and x is shifted left by (50 - 40) / 2 = 5 to stay centred.
    const int width = editValueWidth > 0 ? editValueWidth : juce::jmax (50, getWidth());
    const auto knob = getBoundsInBubbleParent();
    const int ox = (int) bubbleOffsetX, oy = (int) bubbleOffsetY;

    bubble.setBounds (ox + knob.getX() - (width - knob.getWidth()) / 2, oy + knob.getY() + knob.getHeight() + 5, width, 28);
    bubble.editor.setBounds (0, -2, width, 28);
    bubble.editor.setText (text, false);
    bubble.repaint();

    if (bubble.getAlpha() <= bubbleAlpha)
    {
        bubble.stopTimer();
        if (bubble.getAlpha() == 0.0f)
        {
            bubble.setVisible (true);
            bubble.animator.animateComponent (&bubble, bubble.getBounds(), bubble.targetAlpha, 300, false, 1.0, 1.0);
        }
    }

    // Selecting all before taking focus lets the first keystroke replace the shown value.
    bubble.editor.selectAll();
    bubble.editor.grabKeyboardFocus();
}

void KorvexKnob::startEditValueTimer (int milliseconds)
{
    // Only schedules a hide when editing by value is enabled and the bubble exists.
    if (editValueEnabled && editValueBubble != nullptr)
        editValueBubble->startTimer (milliseconds);
}

void KorvexKnob::fadeOutEditValueNow()
{
    editValueBubble->stopTimer();
    if (isOnDisplay (*editValueBubble))
        editValueBubble->fadeOut();
}

KorvexKnob::PopupDisplayComponent& KorvexKnob::getPopupDisplay()
{
    if (popupDisplay == nullptr)
    {
        auto display = std::make_unique<PopupDisplayComponent> (*this, getLookAndFeel().getSliderPopupFont (*this), bubbleAlpha);
        display->setAlwaysOnTop (true);
        display->setAllowedPlacement (getLookAndFeel().getSliderPopupPlacement (*this));
        display->setAllowedPlacement (popupPlacement);
        display->setLookAndFeel (&getLookAndFeel());
        // The popup starts at its stored alpha rather than fading in like the other bubbles.
        display->setAlpha (display->alpha);
        popupDisplay = std::move (display);

        if (displayAttachedToParent && bubbleParent != nullptr)
            bubbleParent->addChildComponent (*popupDisplay, -1);
    }
    return *popupDisplay;
}

void KorvexKnob::showPopupDisplay (bool repaintAgain)
{
    auto& display = getPopupDisplay();
    display.setVisible (true);
    display.text = getTextFromValue (getValue());
    // Positions the bubble next to the knob, popupDistance away, with an arrow popupArrowLength
    // long.
    display.setPosition (this, popupDistance, popupArrowLength);
    display.repaint();
    if (repaintAgain)
        display.repaint();
}

void KorvexKnob::hideValueBubble()
{
    // A hover over the knob or any of its children keeps the value bubble up.
    if (isMouseOver (true) || valueBubble == nullptr)
        return;

    valueBubble->stopTimer();
    if (isOnDisplay (*valueBubble))
        hideValueBubbleNow (20);
}

void KorvexKnob::hideEditValue (int milliseconds, bool now)
{
    if (editValueBubble == nullptr)
        return;

    // now fades over 300 ms straight away; otherwise the fade waits for the bubble's timer.
    if (now)
        editValueBubble->fadeOut();
    else
        editValueBubble->startTimer (milliseconds);
}

void KorvexKnob::deleteBubbles()
{
    editValueBubble.reset();
    valueBubble.reset();
}
} // namespace korvex
