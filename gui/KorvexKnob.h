#pragma once

#include "gui/ControlContextMenu.h"
#include "gui/KorvexKnobStyle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace korvex
{
/**
    The rotary control bound to a continuous host parameter. It draws itself
    from a filmstrip (one picture per position) or as a vector knob, shows its
    value in a bubble, a popup or a label while it is touched, takes typed
    values in a small editor, carries a parameter lock shown as a padlock and
    reports lock and MIDI-learn requests as action messages.

    Value changes and gestures reach the window only through the slider
    listener calls (drag started, value changed, drag ended); the knob never
    writes its parameter itself, except for a value typed into its editor.
*/
class KorvexKnob : public juce::Slider, public juce::ActionBroadcaster, public juce::Label::Listener, public juce::MultiTimer
{
public:
    class KorvexBubbleKnob;
    class KorvexBubbleEditValueKnob;
    class PopupDisplayComponent;

    /** How the knob shows its value (setValueDisplayMode). */
    enum ValueDisplayMode
    {
        labelDisplay = 0,
        popupDisplayMode = 1,
        bubbleDisplay = 2,
        disabledDisplay = 3,
        noDisplay = 4
    };

    enum DrawStyle
    {
        filmstripStyle = 0,
        vectorStyleDrawing = 1
    };

    KorvexKnob();
    ~KorvexKnob() override;

    //==============================================================================
    // What the window calls, in the order it builds its panel.

    /** Binds the parameter (may be null) and the filmstrip and places the knob. */
    void setup (juce::AudioProcessorParameter* parameterToUse, const juce::Image& filmstripImage, int frames, int x, int y,
                juce::Slider::SliderStyle sliderStyle);
    void setValueDisplayMode (int mode, juce::Component* parent);
    void addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);
    void setPopupPlacement (int placement) noexcept { popupPlacement = placement; }
    void setBubbleAlpha (float alpha) noexcept { bubbleAlpha = alpha; }
    void setBubbleOffset (int x, int y) noexcept;
    /** Sets the image scale (device pixels per logical pixel, 1 to 3) and places the padlock. */
    void setFrames (int scale);
    void setEditValueWidth (int width) noexcept { editValueWidth = width; }
    void setLeftHandedMouse (bool swap) noexcept { leftHandedMouse = swap; }
    void setLocked (bool shouldBeLocked);
    void setValueAndText (double newValue, juce::NotificationType notification);
    /** Takes the parameter's value unless the knob is being dragged (the window's refresh). */
    void updateFromParameter();
    /** Closes an open value editor 100 ms from now (a click on the window's background). */
    void closeEditValue();

    //==============================================================================
    // What the window reads.
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }
    bool isLockEnabled() const noexcept { return lockEnabled; }
    bool isLocked() const noexcept { return locked; }
    bool isRandomLockLinked() const noexcept { return randomLockLinked; }
    bool isRandomLocked() const noexcept { return randomLocked; }
    bool isLeftHandedMouse() const noexcept { return leftHandedMouse; }
    bool isDragging() const noexcept { return dragging; }
    bool isEditValueEnabled() const noexcept { return editValueEnabled; }
    int getValueDisplayMode() const noexcept { return valueDisplayMode; }
    const juce::String& getParameterName() const noexcept { return parameterName; }
    juce::Component* getBubbleParent() const noexcept { return bubbleParent.getComponent(); }
    juce::ImageComponent& getLockIcon() noexcept { return lockIcon; }
    int getImageScale() const noexcept { return imageScale; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getNumFrames() const noexcept { return numFrames; }
    float getBubbleAlpha() const noexcept { return bubbleAlpha; }
    int getEditValueWidth() const noexcept { return editValueWidth; }
    int getPopupPlacement() const noexcept { return popupPlacement; }
    juce::Point<float> getBubbleOffset() const noexcept { return {bubbleOffsetX, bubbleOffsetY}; }
    bool isBubblePaintSuppressed() const noexcept { return bubblePaintSuppressed; }
    bool isDisplayAttachedToParent() const noexcept { return displayAttachedToParent; }
    const MidiLearnState& getMidiLearn() const noexcept { return midiLearn; }

    //==============================================================================
    // Context menu and its messages.

    /** Rebuilds the context menu from the knob's current state and returns it. */
    const juce::PopupMenu& createPopupMenu();
    void showPopupMenu();
    /** Where a chosen item arrives; a null knob (gone meanwhile) or an unknown id does nothing. */
    static void menuCallback (int result, KorvexKnob* knob);
    void setMidiLearnMenuEnabled (bool enabled) noexcept { midiLearnMenuEnabled = enabled; }
    bool isMidiLearnMenuEnabled() const noexcept { return midiLearnMenuEnabled; }

    //==============================================================================
    // Value bubble, value editor and popup display (created on first use).
    KorvexBubbleKnob& getValueBubble();
    void showValueBubble (bool fromHover);
    KorvexBubbleEditValueKnob& getEditValueBubble();
    void showEditValue();
    PopupDisplayComponent& getPopupDisplay();
    void showPopupDisplay (bool repaintAgain);
    KorvexBubbleKnob* findValueBubble() const noexcept { return valueBubble.get(); }
    KorvexBubbleEditValueKnob* findEditValueBubble() const noexcept { return editValueBubble.get(); }
    PopupDisplayComponent* findPopupDisplay() const noexcept { return popupDisplay.get(); }

    //==============================================================================
    // Painting.

    /** Draws one knob picture into a rectangle (the filmstrip frame of the value, or the vector knob). */
    virtual void drawKnob (juce::Graphics& g, float x, float y, float w, float h, double proportion);
    /** The filmstrip frame the current value shows. */
    int getFrameIndex();
    /** The value as a proportion of the range, as the picture shows it. */
    double getDrawProportion();

    //==============================================================================
    // Further operations of the kit (value label, vector style, options).
    void setupVector (juce::AudioProcessorParameter* parameterToUse, int x, int y, int size,
                      juce::Slider::SliderStyle sliderStyle, const KorvexKnobStyle& style);
    void setFilmstrip (const juce::Image& image, int frames, bool horizontal);
    void setVectorStyle (const KorvexKnobStyle& style, bool relayoutNow);
    void setVectorSize (int size, bool relayoutNow);
    static KorvexKnobStyle makeVectorStyle (juce::Colour accent);
    bool isVectorStyle() const noexcept { return drawStyle == vectorStyleDrawing; }
    const KorvexKnobStyle& getVectorStyle() const noexcept { return vectorStyle; }
    void useFilmstripStyle (bool relayoutNow);
    /** An external step index (rounded) chooses the frame instead of the value. */
    void setFrameSource (bool enabled, std::function<float()> source);
    void setValueFont (const juce::Font& font);
    void setMenuOnGrandparent (bool flag) noexcept { menuOnGrandparent = flag ? 1 : 0; }
    void setBubblePaintSuppressed (bool flag) noexcept { bubblePaintSuppressed = flag; }
    void setLabelEditorWidth (int width) noexcept { labelEditorWidth = width; }
    void setShowNameInValueText (bool flag) noexcept { showNameInValueText = flag; }
    void setBubbleOnHover (bool flag) noexcept { bubbleOnHover = flag; }
    void setEditValueEnabled (bool flag) noexcept { editValueEnabled = flag; }
    void setLabelEditable (bool onDoubleClick);
    void setLabelTextColour (juce::Colour colour);
    void setLabelGlow (juce::Colour colour, float radius);
    void setLabelShowsName (bool flag);
    void setDisplayName (const juce::String& name);
    void refreshValueText();
    void showNameIfIdle();
    void setValueRange (double minimum, double maximum, double interval);
    void nextFrame();
    void previousFrame();
    void setLockEnabled (bool flag);
    void setLockIconPosition (int x, int y);
    void setRandomLockLinked (bool flag) noexcept;
    void setRandomLocked (bool flag) noexcept;
    void setMidiLearning (bool flag) noexcept { midiLearn.setMidiLearning (flag); }
    void setLearnedController (int controllerNumber);
    void setControlLookAndFeel (juce::LookAndFeel* controlLookAndFeel);
    void hideValueBubble();
    void hideEditValue (int milliseconds, bool now);
    void deleteBubbles();
    /** (x, width, height) of the drawing area. */
    juce::Rectangle<float> getKnobArea() const;
    /** The parameter's reading of a text (0 without a parameter). */
    float getValueForText (const juce::String& text) const;
    juce::Label& getValueLabel() noexcept { return valueLabel; }

    //==============================================================================
    /** Replaces where the knob reads the modifier keys (tests drive it). */
    void setModifierSource (ModifierSource source);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void timerCallback (int timerID) override;

private:
    friend class KorvexBubbleEditValueKnob;

    void updateFrameSize();
    void relayout();
    void setKnobBounds (int x, int y, int extraWidth, float newLabelX, float newLabelYOffset);
    void configureLabel();
    void configureOrHideLabel();
    void placeLabel();
    void updateLockIconVisibility();
    bool isIdle() const;
    void handleMenuResult (int result);
    void startEditValueTimer (int milliseconds);
    void fadeOutEditValueNow();
    void hideValueBubbleNow (int milliseconds);
    void placeValueBubble (KorvexBubbleKnob& bubble, const juce::String& text);
    juce::Rectangle<int> getBoundsInBubbleParent() const;
    void refreshBubbleForDoubleClick();
    void stepDiscreteValue (const juce::MouseWheelDetails& wheel);
    juce::ModifierKeys currentModifiers() const;

    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    int menuOnGrandparent = 0;
    bool displayAttachedToParent = true;
    bool dragging = false;
    bool editValueEnabled = false;
    int editValueWidth = -1;
    bool lockEnabled = false;
    bool locked = false;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    bool randomLockLinked = false, randomLocked = false;
    bool midiLearnMenuEnabled = false;
    MidiLearnState midiLearn;
    std::unique_ptr<juce::GlowEffect> labelEffect;
    bool showNameInValueText = false;
    bool bubbleOnHover = false;
    int frameWidth = 0, frameHeight = 0;
    float halfExtraWidth = 0.0f;
    float labelX = 0.0f;
    float labelYOffset = 10.0f;
    bool leftHandedMouse = false;
    juce::Image filmstrip;
    int numFrames = 0, lastFrame = 0;
    bool horizontalStrip = true;
    double valueSpan = 1.0;
    int labelEditorWidth = 70;
    bool labelShowsName = false;
    juce::PopupMenu menu;
    juce::String parameterName;
    juce::Label valueLabel;
    juce::Font valueFont{"KorvexKnob", 14.0f, juce::Font::plain};
    KorvexKnobStyle vectorStyle;
    juce::AudioProcessorParameter* parameter = nullptr;
    int valueDisplayMode = popupDisplayMode;
    float bubbleAlpha = 0.95f;
    int popupDistance = 10, popupArrowLength = 15;
    int drawStyle = filmstripStyle;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<KorvexBubbleKnob> valueBubble;
    std::unique_ptr<KorvexBubbleEditValueKnob> editValueBubble;
    bool bubblePaintSuppressed = false;
    float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;
    juce::Component::SafePointer<juce::Component> bubbleParent;
    int popupPlacement = 15;
    bool frameSourceEnabled = false;
    std::function<float()> frameSource;

    // True while the current press is a slider press (not a menu, editor or reset click).
    bool sliderPressActive = false;
    bool labelListenerAdded = false;
    ModifierSource modifierSource = ControlContextMenu::realtimeModifiers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexKnob)
};
} // namespace korvex
