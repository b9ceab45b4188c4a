/*
 * Implements a slider-based knob bound to a normalised host parameter. setup maps the parameter
 * onto a 0 to 1 range (stepped for discrete parameters), stores the filmstrip and places the knob;
 * setValueDisplayMode then chooses a label, popup, bubble or no value display. The mouse handlers
 * decide, for each press, whether it resets the value, opens the editor or menu, or becomes a
 * slider drag. The dragging and sliderPressActive flags carry that decision to mouseDrag, mouseUp
 * and updateFromParameter. Painting picks a filmstrip frame or a vector knob from the value or an
 * external frame source, and menu choices become lock or learn changes plus action messages.
 */
#include "gui/KorvexKnob.h"

#include "gui/ControlLockIcon.h"
#include "gui/KorvexKnobBubbles.h"

#include <cmath>

namespace korvex
{
KorvexKnob::KorvexKnob()
{
    // The menu gets the knob's look and feel here; showPopupMenu and lookAndFeelChanged set it
    // again later.
    menu.setLookAndFeel (&getLookAndFeel());
    lockImage = ControlLockIcon::loadLockImage();
}

KorvexKnob::~KorvexKnob()
{
    // Clears the look-and-feel and effect pointers held by the menu and label, and destroys the
    // three pop-ups explicitly, before the remaining members go.
    menu.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
    valueLabel.setComponentEffect (nullptr);
    editValueBubble.reset();
    valueBubble.reset();
    popupDisplay.reset();
}

//==============================================================================
void KorvexKnob::setup (juce::AudioProcessorParameter* parameterToUse, const juce::Image& filmstripImage, int frames, int x,
                        int y, juce::Slider::SliderStyle sliderStyle)
{
    parameter = parameterToUse;
    // The name is cut to 50 characters, and is empty without a parameter.
    parameterName = parameter != nullptr ? parameter->getName (50) : juce::String();
    showNameIfIdle();

    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (sliderStyle);

    // Every flag is cleared on each setup call; only a parameter together with a display mode
    // other than disabled turns them back on below.
    locked = lockEnabled = randomLocked = randomLockLinked = editValueEnabled = false;
    lockIcon.setVisible (false);

    if (parameter != nullptr)
    {
        const int steps = parameter->getNumSteps();
        // A discrete parameter snaps the range to its steps: 5 steps give an interval of 1/4, so
        // the values are 0, 0.25, 0.5, 0.75 and 1. A continuous or one-step parameter gets 0,
        // meaning no snapping.
        const double interval = parameter->isDiscrete() && steps > 1 ? 1.0 / (double) (steps - 1) : 0.0;
        setRange (0.0, 1.0, interval);
        valueSpan = getMaximum() - getMinimum();
        // Set without notification, so listeners see no change from setup.
        setValue ((double) parameter->getValue(), juce::dontSendNotification);
        if (!labelShowsName)
            valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
        // Alt plus double-click returns the knob to the parameter's default.
        setDoubleClickReturnValue (true, (double) parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        // Reads the display mode as set so far; before any setValueDisplayMode call it is the
        // default popup mode, which enables the lock, editor and random-lock link.
        if (valueDisplayMode != disabledDisplay)
        {
            lockEnabled = true;
            updateLockIconVisibility();
            editValueEnabled = true;
            randomLockLinked = true;
        }
        setTitle (parameter->getName (50));
    }
    else
    {
        // Without a parameter the knob moves in steps of 0.001 and starts at 0.5.
        setRange (0.0, 1.0, 0.001);
        valueSpan = getMaximum() - getMinimum();
        setValue (0.5, juce::dontSendNotification);
        if (!labelShowsName)
            valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
        setTitle ({});
    }

    lockIcon.setVisible (false);

    drawStyle = filmstripStyle;
    updateFrameSize();
    repaint();

    filmstrip = filmstripImage;
    numFrames = frames;
    horizontalStrip = false;
    // 64 frames give a last frame of 63; zero frames give 0.
    lastFrame = juce::jmax (0, numFrames - 1);
    updateFrameSize();
    configureOrHideLabel();
    relayout();
    repaint();

    // Label mode leaves 10 units below the knob for the label.
    labelYOffset = valueDisplayMode == labelDisplay ? 10.0f : 0.0f;
    setKnobBounds (x, y, 0, 0.0f, labelYOffset);

    // Linear sliders cover their full range over half their length, with at least 8 px: a 100-wide
    // horizontal slider needs 50 px of drag.
    if (sliderStyle == juce::Slider::LinearHorizontal)
        setMouseDragSensitivity (getWidth() < 16 ? 8 : getWidth() / 2);
    else if (sliderStyle == juce::Slider::LinearVertical)
        setMouseDragSensitivity (getHeight() < 16 ? 8 : getHeight() / 2);
}

void KorvexKnob::setValueDisplayMode (int mode, juce::Component* parent)
{
    valueDisplayMode = mode;
    // Popup and bubble modes hide the label and attach to parent, with an arrow length of −1 for
    // the bubble and 15 for the popup. Disabled mode also disables the component, and no display
    // turns off the editor.
    switch (mode)
    {
        case labelDisplay:
            configureLabel();
            placeLabel();
            break;
        case popupDisplayMode:
        case bubbleDisplay:
            valueLabel.setVisible (false);
            bubbleParent = parent;
            displayAttachedToParent = true;
            popupDistance = 10;
            popupArrowLength = mode == bubbleDisplay ? -1 : 15;
            break;
        case disabledDisplay:
            valueLabel.setVisible (false);
            bubbleParent = nullptr;
            setEnabled (false);
            break;
        case noDisplay:
            bubbleParent = nullptr;
            displayAttachedToParent = false;
            editValueEnabled = false;
            break;
        default:
            break;
    }
}

void KorvexKnob::addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    // Null listeners are skipped.
    if (sliderListener != nullptr)
        addListener (sliderListener);
    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void KorvexKnob::setBubbleOffset (int x, int y) noexcept
{
    bubbleOffsetX = (float) x;
    bubbleOffsetY = (float) y;
}

void KorvexKnob::setFrames (int scale)
{
    // The scale clamps to 1 to 3, so 4 becomes 3. Frame size and layout are recomputed before the
    // padlock is attached at the new scale.
    imageScale = juce::jlimit (1, 3, scale);
    updateFrameSize();
    relayout();
    ControlLockIcon::attach (lockIcon, *this, lockImage, true);
    updateLockIconVisibility();
}

void KorvexKnob::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;
    // The padlock shows only while the lock is enabled, but the locked state is kept either way.
    if (lockEnabled)
        updateLockIconVisibility();
    else
        lockIcon.setVisible (false);

    // The random lock mirrors this lock only while the two are linked.
    if (randomLockLinked)
        randomLocked = shouldBeLocked;
}

void KorvexKnob::setValueAndText (double newValue, juce::NotificationType notification)
{
    setValue (newValue, notification);
    // The text comes from getValue() after setValue, so it shows the value as the range's interval
    // snapped it.
    if (!labelShowsName)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void KorvexKnob::updateFromParameter()
{
    // Skipped during a drag, so the window's refresh does not pull the knob back under the mouse.
    if (parameter == nullptr || dragging)
        return;

    const auto parameterValue = (double) parameter->getValue();
    // An unchanged value leaves the label alone.
    if (parameterValue != getValue())
    {
        setValue (parameterValue, juce::dontSendNotification);
        if (!labelShowsName)
            valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    }
}

void KorvexKnob::closeEditValue()
{
    // The editor closes on its own timer, 100 ms later.
    if (editValueBubble != nullptr)
        editValueBubble->startTimer (100);
}

//==============================================================================
const juce::PopupMenu& KorvexKnob::createPopupMenu()
{
    // Rebuilt on each call, so the items follow the current lock and learn state.
    menu.clear();
    const ControlMenuIds ids;

    if (editValueEnabled)
    {
        menu.addItem (ids.editValue, "Edit Value");
        // With neither learn nor lock enabled, the menu holds only Edit Value, with no separator
        // after it.
        if (!(midiLearnMenuEnabled || lockEnabled))
            return menu;
        menu.addSeparator();
    }

    if (midiLearnMenuEnabled)
    {
        juce::PopupMenu learnMenu;
        ControlContextMenu::addMidiLearnItems (learnMenu, midiLearn, ids);
        menu.addSubMenu ("MIDI Learn", learnMenu);
        menu.addSeparator();
    }

    if (lockEnabled)
    {
        juce::PopupMenu lockMenu;
        // The lock items take the label's text colour.
        ControlContextMenu::addLockItems (lockMenu, locked, findColour (juce::Label::textColourId), ids);
        menu.addSubMenu ("Parameter Lock", lockMenu);
    }

    return menu;
}

void KorvexKnob::showPopupMenu()
{
    createPopupMenu();
    // The knob may have been given its look after construction without being told.
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu opens on the grandparent when menuOnGrandparent is nonzero.
    ControlContextMenu::show (*this, menu, menuOnGrandparent != 0);
}

void KorvexKnob::menuCallback (int result, KorvexKnob* knob)
{
    if (knob != nullptr)
        knob->handleMenuResult (result);
}

void KorvexKnob::handleMenuResult (int result)
{
    // Edit Value and unknown ids return without a message. Other actions, including lock all and
    // unlock all, which change nothing on this knob, are announced whenever messageFor yields a
    // message.
    const auto action = ControlMenuIds{}.actionFor (result);
    switch (action)
    {
        case ControlMenuAction::none:
            return;
        case ControlMenuAction::editValue:
            showEditValue();
            return;
        case ControlMenuAction::lock:
        case ControlMenuAction::unlock:
            setLocked (action == ControlMenuAction::lock);
            break;
        case ControlMenuAction::learn:
        case ControlMenuAction::stopLearning:
        case ControlMenuAction::removeLearned:
            midiLearn.apply (action);
            break;
        case ControlMenuAction::lockAll:
        case ControlMenuAction::unlockAll:
            break;
    }

    if (const auto* message = ControlContextMenu::messageFor (action))
        sendActionMessage (message);
}

//==============================================================================
int KorvexKnob::getFrameIndex()
{
    // An external source wins: its value is rounded and clamped, so 2.6 picks frame 3, and 70 with
    // 64 frames picks 63.
    if (frameSourceEnabled && frameSource)
        return juce::jlimit (0, lastFrame, juce::roundToInt (frameSource()));

    // A zero span or a single frame shows frame 0.
    if (valueSpan != 0.0 && lastFrame > 0)
    {
        const double p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()));
        // The tiny addend stops a product that should be whole from flooring one frame short: with
        // a last frame of 63 and a third of the range, 63 × 0.333… may land just below 21.
        return juce::jmin (lastFrame, (int) std::floor ((double) lastFrame * p + 0.000001));
    }
    return 0;
}

double KorvexKnob::getDrawProportion()
{
    // An empty range draws at 0.
    double proportion = getMaximum() > getMinimum() ? juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue())) : 0.0;

    if (frameSourceEnabled && frameSource)
    {
        // The proportion follows the source's rounded index over n − 1 positions, where n is the
        // parameter's step count or, without a parameter, the frame count. With 5 steps, 2.4
        // rounds to 2 and draws at 0.5.
        const int n = parameter != nullptr ? parameter->getNumSteps() : lastFrame + 1;
        if (n > 1)
            proportion = juce::jlimit (0.0, 1.0, (double) juce::roundToInt (frameSource()) / (double) (n - 1));
    }
    return proportion;
}

void KorvexKnob::paint (juce::Graphics& g)
{
    const double proportion = getDrawProportion();
    if (drawStyle == filmstripStyle)
    {
        // Frames are stored at imageScale times the logical size, so a 120-pixel frame at scale 2
        // is drawn 60 wide.
        drawKnob (g, halfExtraWidth, 0.0f, (float) frameWidth / (float) imageScale, (float) frameHeight / (float) imageScale,
                  proportion);
        return;
    }

    // Vector knobs take the width minus a margin of halfExtraWidth on each side.
    const float w = juce::jmax (0.0f, (float) getWidth() - 2.0f * halfExtraWidth);
    float h = (float) getHeight();
    // Label mode reserves 16 units plus the label offset divided by the scale, for example 16 +
    // 10/2 = 21 at scale 2.
    if (valueDisplayMode == labelDisplay)
        h -= 16.0f + labelYOffset / (float) imageScale;
    drawKnob (g, halfExtraWidth, 0.0f, w, juce::jmax (0.0f, h), proportion);
}

void KorvexKnob::drawKnob (juce::Graphics& g, float x, float y, float w, float h, double proportion)
{
    if (drawStyle == vectorStyleDrawing)
    {
        // Passes whether the mouse is down on the knob or any of its children.
        drawVectorKnob (g, vectorStyle, isEnabled(), isMouseButtonDown (true), x, y, w, h, (float) proportion);
        return;
    }

    // An invalid image or zero frames draws nothing.
    if (!filmstrip.isValid() || numFrames <= 0)
        return;

    const int frame = getFrameIndex();
    // The frame offset runs along x for a horizontal strip and along y for a vertical one; setup
    // makes strips vertical.
    const int sourceX = horizontalStrip ? frame * frameWidth : 0;
    const int sourceY = horizontalStrip ? 0 : frame * frameHeight;
    g.drawImage (filmstrip, (int) x, (int) y, (int) w, (int) h, sourceX, sourceY, frameWidth, frameHeight);
}

//==============================================================================
juce::String KorvexKnob::getTextFromValue (double value)
{
    // Without a parameter, every value reads "na".
    if (parameter == nullptr)
        return "na";

    // The parameter formats the value in up to 4 characters, optionally prefixed with "Name: ".
    const auto text = parameter->getText ((float) value, 4);
    return showNameInValueText ? parameter->getName (50) + ": " + text : text;
}

void KorvexKnob::setModifierSource (ModifierSource source)
{
    // An empty function falls back to the real-time modifier keys, so currentModifiers always has
    // a source.
    modifierSource = source ? std::move (source) : ControlContextMenu::realtimeModifiers();
}

juce::ModifierKeys KorvexKnob::currentModifiers() const { return modifierSource(); }

void KorvexKnob::mouseEnter (const juce::MouseEvent&)
{
    // In label mode, timer 0 fires 200 ms after the mouse enters.
    if (valueDisplayMode == labelDisplay)
        startTimer (0, 200);

    if (bubbleOnHover)
    {
        startEditValueTimer (250);
        showValueBubble (true);
    }
}

void KorvexKnob::mouseExit (const juce::MouseEvent&)
{
    // Leaving restarts timer 0 with 450 ms, unless the label's editor is open.
    if (valueDisplayMode == labelDisplay && !valueLabel.isBeingEdited())
        startTimer (0, 450);

    if (valueDisplayMode == popupDisplayMode && popupDisplay != nullptr)
        popupDisplay->startTimer (500);

    if (valueDisplayMode == bubbleDisplay && valueBubble != nullptr)
    {
        // With hover bubbles, leaving hides the bubble at once (20 ms) instead of after the 500 ms
        // timer used otherwise.
        if (bubbleOnHover)
        {
            valueBubble->stopTimer();
            if (isOnDisplay (*valueBubble))
                hideValueBubbleNow (20);
        }
        else
        {
            valueBubble->startTimer (500);
        }
    }
}

void KorvexKnob::mouseDown (const juce::MouseEvent& e)
{
    // Only a press that starts a slider drag holds the knob against the
    // window's refresh: a press that opens the menu never sees its mouse-up,
    // which lands on the menu, and must not leave the knob deaf to the host.
    dragging = false;
    sliderPressActive = false;
    // Left-handed mode swaps the buttons before any test.
    const auto mods = ControlContextMenu::swapForLeftHand (currentModifiers(), leftHandedMouse);

    // Alt resets through the double-click path and returns before dragging is set, so the drag
    // that follows is ignored.
    if (mods.isAltDown())
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    // With the editor on, Shift opens it and the right button opens the menu; any other press arms
    // the editor timer for 150 ms and goes on to drag.
    if (editValueEnabled)
    {
        if (mods.isShiftDown())
        {
            showEditValue();
            return;
        }
        if (mods.isRightButtonDown())
        {
            showPopupMenu();
            return;
        }
        startEditValueTimer (150);
    }
    else if (mods.isRightButtonDown() && (lockEnabled || randomLockLinked || midiLearnMenuEnabled))
    {
        // Without the editor, the right button opens the menu only when lock, the random-lock link
        // or MIDI learn is enabled.
        showPopupMenu();
        return;
    }

    if (valueDisplayMode == popupDisplayMode)
    {
        // The popup display is created on the first press and kept.
        if (popupDisplay == nullptr)
            showPopupDisplay (false);
    }
    else if (valueDisplayMode == bubbleDisplay)
    {
        if (editValueEnabled)
            startEditValueTimer (250);
        showValueBubble (false);
    }

    // Only a press that reaches this point counts as a slider press.
    dragging = true;
    sliderPressActive = true;
    juce::Slider::mouseDown (e);
}

void KorvexKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A press that opened the menu or the editor, or reset the value, is not a drag.
    if (!sliderPressActive)
        return;

    dragging = true;
    const auto mods = currentModifiers();
    juce::Slider::mouseDrag (e);

    // Each drag step rewrites the label, repaints the popup, or moves the bubble unless Shift is
    // held.
    if (valueDisplayMode == labelDisplay)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    else if (valueDisplayMode == popupDisplayMode)
        showPopupDisplay (true);
    else if (valueDisplayMode == bubbleDisplay && !mods.isShiftDown())
    {
        startEditValueTimer (150);
        showValueBubble (false);
    }

    // Dragging fades out an open editor at once.
    if (editValueEnabled && editValueBubble != nullptr)
        fadeOutEditValueNow();
}

void KorvexKnob::mouseUp (const juce::MouseEvent& e)
{
    // Both flags clear on release, which lets updateFromParameter follow the host again.
    dragging = false;
    sliderPressActive = false;

    // Popup and bubble close 500 ms after release.
    if (valueDisplayMode == popupDisplayMode && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    if (valueDisplayMode == bubbleDisplay && valueBubble != nullptr)
        valueBubble->startTimer (500);

    juce::Slider::mouseUp (e);
}

void KorvexKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicks delivered for another component, such as a child, do not reset the value.
    if (e.eventComponent == this)
        juce::Slider::mouseDoubleClick (e);

    if (valueDisplayMode == bubbleDisplay && valueBubble != nullptr)
        refreshBubbleForDoubleClick();
}

void KorvexKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (valueDisplayMode == labelDisplay)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);

    // Discrete parameters with more than one step move one step per wheel event; everything else
    // uses the slider's own wheel handling.
    if (parameter != nullptr && parameter->isDiscrete() && parameter->getNumSteps() > 1)
        stepDiscreteValue (wheel);
    else
        juce::Slider::mouseWheelMove (e, wheel);

    if (valueDisplayMode == popupDisplayMode)
    {
        showPopupDisplay (false);
        // The display closes after 500 ms for the popup and 600 ms for the bubble.
        getPopupDisplay().startTimer (500);
    }
    else if (valueDisplayMode == bubbleDisplay)
    {
        startEditValueTimer (150);
        showValueBubble (false);
        getValueBubble().startTimer (600);
    }
}

void KorvexKnob::stepDiscreteValue (const juce::MouseWheelDetails& wheel)
{
    // A wheel event without any movement is no step.
    if (wheel.deltaY == 0.0f && wheel.deltaX == 0.0f)
        return;

    const double step = 1.0 / (double) (parameter->getNumSteps() - 1);
    // The direction comes from deltaY alone, so a purely horizontal movement takes the negative
    // step; isReversed flips it.
    double delta = wheel.deltaY > 0.0f ? step : -step;
    if (wheel.isReversed)
        delta = -delta;

    // Rounding to the step grid stops repeated steps from drifting, and past either end the value
    // wraps: with 5 steps, 1 + 0.25 becomes 0 and 0 − 0.25 becomes 1.
    double newValue = std::round ((getValue() + delta) / step) * step;
    if (newValue > getMaximum())
        newValue = getMinimum();
    else if (newValue < getMinimum())
        newValue = getMaximum();

    {
        // One gesture per step, as the framework's own wheel step, so hosts record it.
        const juce::Slider::ScopedDragNotification gesture (*this);
        // Set synchronously, so listeners see the value inside the gesture.
        setValue (newValue, juce::sendNotificationSync);
    }

    if (!labelShowsName)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

// The padlock follows the knob's visibility.
void KorvexKnob::visibilityChanged() { updateLockIconVisibility(); }

void KorvexKnob::lookAndFeelChanged()
{
    // The slider's own handler makes or removes its text box as the text-box
    // style says (setTextBoxStyle runs through here): without it the knob would
    // keep the framework's default box, hidden at 0 x 0 but still formatting
    // every value and offered to accessibility clients.
    juce::Slider::lookAndFeelChanged();
    // The menu follows each new look and feel.
    menu.setLookAndFeel (&getLookAndFeel());
}

void KorvexKnob::updateLockIconVisibility() { ControlLockIcon::updateVisibility (lockIcon, *this, lockEnabled, locked); }
} // namespace korvex
