#pragma once

#include "gui/KorvexKnob.h"

namespace korvex
{
/** A rounded box with the knob's value text that fades in while the knob is touched. */
class KorvexKnob::KorvexBubbleKnob : public juce::Component, public juce::Timer
{
public:
    KorvexBubbleKnob (KorvexKnob& ownerKnob, const juce::Font& textFont, float alphaWhenShown);
    ~KorvexBubbleKnob() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    const juce::String& getText() const noexcept { return text; }
    float getTargetAlpha() const noexcept { return targetAlpha; }
    const juce::Font& getFont() const noexcept { return font; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

private:
    friend class KorvexKnob;

    juce::ComponentAnimator animator;
    KorvexKnob& owner;
    juce::Font font;
    juce::String text;
    float targetAlpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexBubbleKnob)
};

/** A rounded box with a one-line field that takes a typed value for the knob's parameter. */
class KorvexKnob::KorvexBubbleEditValueKnob : public juce::Component, public juce::Timer, public juce::TextEditor::Listener
{
public:
    KorvexBubbleEditValueKnob (KorvexKnob& ownerKnob, float alphaWhenShown);
    ~KorvexBubbleEditValueKnob() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::TextEditor& getEditor() noexcept { return editor; }
    float getTargetAlpha() const noexcept { return targetAlpha; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    /** Fades out over 300 ms and ends hidden (at once when it is not on screen). */
    void fadeOut();

private:
    friend class KorvexKnob;

    KorvexKnob& owner;
    juce::TextEditor editor;
    float targetAlpha;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexBubbleEditValueKnob)
};

/** A speech bubble with the value text and an arrow pointing at the knob. */
class KorvexKnob::PopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
{
public:
    PopupDisplayComponent (KorvexKnob& ownerKnob, const juce::Font& textFont, float alphaWhenShown);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    const juce::String& getText() const noexcept { return text; }

private:
    friend class KorvexKnob;

    KorvexKnob& owner;
    juce::Font font;
    juce::String text;
    float alpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

/**
    Whether a typed text names a value of the parameter: it starts with a
    number, or it is one of the parameter's own value texts ("-inf",
    "Center"). The parameter's parser reads anything else as 0, so such a text
    would silently send the parameter to an arbitrary value.
*/
/** Whether a bubble is on screen or on its way there (visible, or not yet faded to alpha 0). */
bool isOnDisplay (const juce::Component& bubble);

bool textNamesParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& text);
} // namespace korvex
