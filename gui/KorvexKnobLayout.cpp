// The knob's frame sizes, placement, value label and the further operations of
// the kit (vector style, frame stepping, lock and MIDI-learn setters).

#include "gui/ControlLockIcon.h"
#include "gui/KorvexKnob.h"
#include "gui/KorvexKnobBubbles.h"

#include <cmath>

namespace korvex
{
void KorvexKnob::updateFrameSize()
{
    if (drawStyle == vectorStyleDrawing)
    {
        // Vector knobs are square: size times imageScale, at least 1. Example: size 48 at scale 2
        // gives 96 for image and frame alike.
        const int size = juce::jmax (1, juce::roundToInt (vectorStyle.size * (float) imageScale));
        imageWidth = imageHeight = frameWidth = frameHeight = size;
        return;
    }

    imageWidth = filmstrip.getWidth();
    imageHeight = filmstrip.getHeight();

    // Without a valid strip or frame count the frame is 0 by 0, and numFrames is never used as a
    // divisor.
    if (!filmstrip.isValid() || numFrames <= 0)
    {
        frameWidth = frameHeight = 0;
        return;
    }

    // Frames are cut along the strip's direction: a 640 by 64 horizontal strip of 10 frames gives
    // 64 by 64 frames.
    frameWidth = horizontalStrip ? imageWidth / numFrames : imageWidth;
    frameHeight = horizontalStrip ? imageHeight : imageHeight / numFrames;
}

// The label sits 6 frame pixels below the knob image, converted by imageScale; e.g. frameHeight 96
// at scale 2 puts it at y 51, 16 pixels tall.
void KorvexKnob::placeLabel() { valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16); }

void KorvexKnob::setKnobBounds (int x, int y, int extraWidth, float newLabelX, float newLabelYOffset)
{
    if (valueDisplayMode != labelDisplay)
    {
        setBounds (x, y, juce::roundToInt ((float) frameWidth / (float) imageScale),
                   juce::roundToInt ((float) frameHeight / (float) imageScale));
        return;
    }

    halfExtraWidth = (float) extraWidth / 2.0f;
    labelX = newLabelX;
    labelYOffset = newLabelYOffset;
    // With a label, the width adds extraWidth to the frame and the height adds labelYOffset plus a
    // 16-pixel label row. Example: frame 96, scale 2, extra 20, offset 4 gives 58 by 66.
    setBounds (x, y, (extraWidth + frameWidth) / imageScale,
               (int) ((labelYOffset + (float) frameHeight) / (float) imageScale) + 16);
    placeLabel();
}

void KorvexKnob::relayout()
{
    // A knob never sized nor parented has not been placed yet, so its size is left alone.
    if (getWidth() == 0 && getHeight() == 0 && getParentComponent() == nullptr)
        return;

    if (valueDisplayMode != labelDisplay)
    {
        setSize (juce::roundToInt ((float) frameWidth / (float) imageScale),
                 juce::roundToInt ((float) frameHeight / (float) imageScale));
        return;
    }

    // Rebuilds the label-mode size from the stored halfExtraWidth and labelYOffset, so it matches
    // what setKnobBounds set up.
    setSize ((frameWidth + juce::roundToInt (2.0f * halfExtraWidth)) / imageScale,
             (int) (((float) frameHeight + labelYOffset) / (float) imageScale) + 16);
    placeLabel();
}

//==============================================================================
void KorvexKnob::configureLabel()
{
    addAndMakeVisible (valueLabel);
    valueLabel.toFront (false);
    valueLabel.setFont (valueFont);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setText (parameterName, juce::dontSendNotification);
    valueLabel.setEditable (false, true, false);

    // The flag keeps repeated calls from registering the knob as a listener twice; the mouse
    // listener includes the label's children so the knob also hears the label's editor.
    if (!labelListenerAdded)
    {
        valueLabel.addListener (this);
        valueLabel.addMouseListener (this, true);
        labelListenerAdded = true;
    }
}

void KorvexKnob::configureOrHideLabel()
{
    if (valueDisplayMode == labelDisplay)
        configureLabel();
    else
        valueLabel.setVisible (false);
}

bool KorvexKnob::isIdle() const
{
    return !isMouseButtonDown (true) && !valueLabel.isMouseOver (true) && !valueLabel.isBeingEdited();
}

void KorvexKnob::timerCallback (int timerID)
{
    // Only timer 0 drives the label text; other IDs are ignored here.
    if (timerID != 0)
        return;

    if (!valueLabel.isBeingEdited())
    {
        // While the knob is pressed or the label hovered, the timer keeps running and the label
        // keeps tracking the value.
        if (isMouseButtonDown (true) || valueLabel.isMouseOver (true))
        {
            valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
            return;
        }
        if (labelShowsName)
            valueLabel.setText (parameterName, juce::dontSendNotification);
    }
    stopTimer (0);
}

void KorvexKnob::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel)
        return;

    // Same rule as the value editor: a text that names no value changes
    // nothing, and a typed value is one gesture.
    const auto typed = valueLabel.getText();
    if (parameter == nullptr || textNamesParameterValue (*parameter, typed))
    {
        // The scoped drag notification brackets setValue with drag start and end, so the typed
        // value reaches listeners as one gesture.
        const juce::Slider::ScopedDragNotification gesture (*this);
        setValue ((double) getValueForText (typed), juce::sendNotificationSync);
    }

    if (!labelShowsName)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void KorvexKnob::editorShown (juce::Label* label, juce::TextEditor&)
{
    if (label == &valueLabel)
        valueLabel.setBounds (getWidth() / 2 - labelEditorWidth / 2 + (int) labelX, (frameHeight + 6) / imageScale, getWidth(),
                              16);
}

void KorvexKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    placeLabel();
    // After 50 ms timer 0 decides whether the label shows the value or the name again.
    startTimer (0, 50);
}

//==============================================================================
void KorvexKnob::setupVector (juce::AudioProcessorParameter* parameterToUse, int x, int y, int size,
                              juce::Slider::SliderStyle sliderStyle, const KorvexKnobStyle& style)
{
    setup (parameterToUse, {}, 0, x, y, sliderStyle);

    vectorStyle = style;
    // A size of 0 or less keeps the style's own size; smaller positive sizes are raised to 16.
    if (size >= 1)
        vectorStyle.size = (float) juce::jmax (16, size);
    drawStyle = vectorStyleDrawing;
    // The frame size must be recomputed before setKnobBounds, which derives the bounds from it.
    updateFrameSize();
    configureOrHideLabel();
    setKnobBounds (x, y, 0, 0.0f, labelYOffset);
    repaint();
}

void KorvexKnob::setFilmstrip (const juce::Image& image, int frames, bool horizontal)
{
    filmstrip = image;
    numFrames = frames;
    horizontalStrip = horizontal;
    // Index of the last frame, 0 when there are no frames.
    lastFrame = juce::jmax (0, numFrames - 1);
    updateFrameSize();
    configureOrHideLabel();
    relayout();
    repaint();
}

void KorvexKnob::setVectorStyle (const KorvexKnobStyle& style, bool relayoutNow)
{
    vectorStyle = style;
    drawStyle = vectorStyleDrawing;
    updateFrameSize();
    configureOrHideLabel();
    if (relayoutNow)
        relayout();
    repaint();
}

void KorvexKnob::setVectorSize (int size, bool relayoutNow)
{
    if (size <= 0)
        return;

    // Sizes below 16 are raised to 16; e.g. 10 becomes 16.
    vectorStyle.size = (float) juce::jmax (16, size);
    drawStyle = vectorStyleDrawing;
    updateFrameSize();
    if (relayoutNow)
        relayout();
    repaint();
}

KorvexKnobStyle KorvexKnob::makeVectorStyle (juce::Colour accent)
{
    KorvexKnobStyle style;
    style.accentColour = accent;
    // The ring highlight is a much brighter accent at 40% opacity.
    style.ringHighlightColour = accent.brighter (0.8f).withAlpha (0.4f);
    style.pointerColour = accent;
    style.centreDotColour = accent;
    return style;
}

void KorvexKnob::useFilmstripStyle (bool relayoutNow)
{
    drawStyle = filmstripStyle;
    updateFrameSize();
    if (relayoutNow)
        relayout();
    repaint();
}

void KorvexKnob::setFrameSource (bool enabled, std::function<float()> source)
{
    frameSourceEnabled = enabled;
    frameSource = std::move (source);
    repaint();
}

void KorvexKnob::setValueFont (const juce::Font& font)
{
    valueFont = font;
    valueLabel.setFont (font);
    repaint();
}

void KorvexKnob::setLabelEditable (bool onDoubleClick) { valueLabel.setEditable (false, onDoubleClick, false); }

void KorvexKnob::setLabelTextColour (juce::Colour colour) { valueLabel.setColour (juce::Label::textColourId, colour); }

void KorvexKnob::setLabelGlow (juce::Colour colour, float radius)
{
    auto glow = std::make_unique<juce::GlowEffect>();
    glow->setGlowProperties (radius, colour);
    // The label is switched to the new effect before the old one is released by the move, so it
    // never points at a destroyed effect.
    valueLabel.setComponentEffect (glow.get());
    labelEffect = std::move (glow);
}

void KorvexKnob::setLabelShowsName (bool flag)
{
    labelShowsName = flag;
    if (flag)
        showNameIfIdle();
    else
        refreshValueText();
}

void KorvexKnob::setDisplayName (const juce::String& name)
{
    parameterName = name;
    showNameIfIdle();
}

void KorvexKnob::refreshValueText() { valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification); }

void KorvexKnob::showNameIfIdle()
{
    if (labelShowsName && isIdle())
        valueLabel.setText (parameterName, juce::dontSendNotification);
}

void KorvexKnob::setValueRange (double minimum, double maximum, double interval)
{
    setRange (minimum, maximum, interval);
    // valueSpan keeps the width of the range, e.g. 0 to 10 gives 10.
    valueSpan = maximum - minimum;
}

void KorvexKnob::nextFrame()
{
    // With fewer than two frames lastFrame would be 0 and the proportion below would divide by
    // zero.
    if (numFrames < 2)
        return;

    int frame = getFrameIndex() + 1;
    if (frame > lastFrame)
        frame = 0;
    // Frames wrap around: with 10 frames lastFrame is 9; stepping past 9 gives frame 0, and frame
    // 4 maps to proportion 4/9.
    setValue (proportionOfLengthToValue ((double) frame / (double) lastFrame), juce::dontSendNotification);
    refreshValueText();
}

void KorvexKnob::previousFrame()
{
    if (numFrames < 2)
        return;

    int frame = getFrameIndex() - 1;
    if (frame < 0)
        frame = lastFrame;
    setValue (proportionOfLengthToValue ((double) frame / (double) lastFrame), juce::dontSendNotification);
    refreshValueText();
}

void KorvexKnob::setLockEnabled (bool flag)
{
    lockEnabled = flag;
    if (!flag)
        lockIcon.setVisible (false);
    visibilityChanged();
}

void KorvexKnob::setLockIconPosition (int x, int y)
{
    if (getParentComponent() != nullptr)
        lockIcon.setBounds (getX() + x, getY() + y, ControlLockIcon::size, ControlLockIcon::size);
    else
        lockIcon.setBounds (x, y, ControlLockIcon::size, ControlLockIcon::size);
}

void KorvexKnob::setRandomLockLinked (bool flag) noexcept
{
    randomLockLinked = flag;
    // Unlinking always clears the lock; setRandomLocked only works while linked.
    if (!flag)
        randomLocked = false;
}

void KorvexKnob::setRandomLocked (bool flag) noexcept
{
    if (randomLockLinked)
        randomLocked = flag;
}

void KorvexKnob::setLearnedController (int controllerNumber)
{
    // The popup menu is rebuilt only when the learn object reports a change.
    if (midiLearn.setLearnedController (controllerNumber))
        createPopupMenu();
}

void KorvexKnob::setControlLookAndFeel (juce::LookAndFeel* controlLookAndFeel)
{
    menu.setLookAndFeel (controlLookAndFeel);
    valueLabel.setLookAndFeel (controlLookAndFeel);
}

juce::Rectangle<float> KorvexKnob::getKnobArea() const
{
    if (drawStyle == filmstripStyle)
        return {halfExtraWidth, 0.0f, (float) frameWidth / (float) imageScale, (float) frameHeight / (float) imageScale};

    // Vector knobs fill the width left after halfExtraWidth on each side, and the height above the
    // label row; e.g. width 58 with halfExtraWidth 10 leaves 38.
    const float w = juce::jmax (0.0f, (float) getWidth() - 2.0f * halfExtraWidth);
    float h = (float) getHeight();
    if (valueDisplayMode == labelDisplay)
        h -= 16.0f + labelYOffset / (float) imageScale;
    return {halfExtraWidth, 0.0f, w, juce::jmax (0.0f, h)};
}

float KorvexKnob::getValueForText (const juce::String& text) const
{
    // Without a bound parameter every text reads as 0.
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}
} // namespace korvex
