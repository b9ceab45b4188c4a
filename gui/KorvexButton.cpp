/*
 * Runs an image button in one of two ways: as a momentary action button that fires on press, or as
 * a switch that toggles and can mirror a two-state parameter. Each context menu is rebuilt before
 * it shows. A chosen item comes back through menuCallback and handleMenuResult, which set the lock
 * or MIDI-learn state and broadcast a matching action message. A single timer turns a momentary
 * button's picture off after release. In reset mode, presses write 1 and then 0 to the parameter.
 */
#include "gui/KorvexButton.h"

#include "gui/ControlLockIcon.h"

namespace korvex
{
KorvexButton::KorvexButton() : juce::ImageButton (juce::String())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    menu.setLookAndFeel (&getLookAndFeel());
    lockImage = ControlLockIcon::loadLockImage();
}

// Drops the look-and-feel pointer that the menu was given, before the button goes.
KorvexButton::~KorvexButton() { menu.setLookAndFeel (nullptr); }

//==============================================================================
void KorvexButton::setup (const juce::Image& normal, const juce::Image& pressed, int x, int y, juce::Button::Listener* listener)
{
    setBounds (x, y, 50, 50);
    setImages (normal, pressed, false, 1.0f);
    if (listener != nullptr)
        addListener (listener);
    // The click fires on the press, not the release.
    setTriggeredOnMouseDown (true);
}

void KorvexButton::setupWithParameter (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal,
                                       const juce::Image& pressed, int x, int y)
{
    setBounds (x, y, 50, 50);
    setImages (normal, pressed, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = parameterToUse;
    if (parameter != nullptr)
    {
        lockEnabled = true;
        // A normalised value above one half counts as on: 1.0 shows on, 0.0 and 0.5 show off.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }

    // Replaces the provisional 50x50 bounds with the picture size divided by the scale, and puts
    // the padlock over the new corner.
    applyScaleAndPlaceLockIcon (x, y);
    menu.setLookAndFeel (&getLookAndFeel());
}

void KorvexButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);
    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void KorvexButton::setFrames()
{
    // With a scale of 2, a 200x100 picture gives a 100x50 button.
    imageScale = 2;
    applyScaleAndPlaceLockIcon (getX(), getY());
}

void KorvexButton::updateFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void KorvexButton::setLocked (bool shouldBeLocked)
{
    // Without the lock feature the button counts as locked whatever is asked, and the padlock is
    // left alone.
    if (!lockEnabled)
    {
        locked = true;
        return;
    }

    locked = shouldBeLocked;
    lockIcon.setVisible (shouldBeLocked);
    // Raises the padlock above its siblings without taking keyboard focus.
    lockIcon.toFront (false);
    updateLockIconVisibility();
}

void KorvexButton::setImages (const juce::Image& normal, const juce::Image& pressed, bool relayoutNow, float opacity)
{
    const auto none = juce::Colours::transparentBlack;
    // Only normal and pressed pictures are given, with no overlay colour. A hit-test alpha of zero
    // lets a click anywhere inside the bounds count, including transparent pixels.
    juce::ImageButton::setImages (true, true, true, normal, opacity, none, juce::Image(), opacity, none, pressed, opacity, none,
                                  0.0f);
    imageOpacity = opacity;
    // Kept so that a later scale change can size the button from the picture.
    storePictureSize (normal.getWidth(), normal.getHeight());

    if (relayoutNow)
        applyScaleAndPlaceLockIcon (getX(), getY());
}

// 2 stays 2, while 0 or 4 become 1. This also keeps the division in the bounds from ever being by
// zero.
int KorvexButton::effectiveScale() const noexcept { return imageScale >= 1 && imageScale <= 3 ? imageScale : 1; }

void KorvexButton::storePictureSize (int width, int height) noexcept
{
    imageWidth = width;
    imageHeight = height;
}

void KorvexButton::applyScaleAndPlaceLockIcon (int x, int y)
{
    const int scale = effectiveScale();
    setBounds (x, y, imageWidth / scale, imageHeight / scale);
    ControlLockIcon::attach (lockIcon, *this, lockImage, false);
    updateLockIconVisibility();
}

juce::Image KorvexButton::getCurrentImage() const { return getToggleState() ? getDownImage() : getNormalImage(); }

void KorvexButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The picture follows the toggle state alone: there is no hover picture,
    // and a held switch shows the state it will have, not a pressed look.
    auto image = getCurrentImage();
    if (!image.isValid())
        return;

    const int w = getWidth(), h = getHeight();
    // Letterboxes the picture to keep its proportions. Take a 100x50 picture in a 60x60 button:
    // the ratios are 0.5 and 1.0, so drawH becomes 30 and it is drawn 15 pixels down. jmax guards
    // against a zero width.
    const float imageRatio = (float) image.getHeight() / (float) image.getWidth();
    const float destinationRatio = (float) h / (float) juce::jmax (1, w);
    int drawW = w, drawH = h;
    if (imageRatio > destinationRatio)
        drawW = juce::roundToInt ((float) h / imageRatio);
    else
        drawH = juce::roundToInt ((float) w * imageRatio);

    getLookAndFeel().drawImageButton (g, &image, (w - drawW) / 2, (h - drawH) / 2, drawW, drawH, juce::Colours::transparentBlack,
                                      imageOpacity, *this);
}

//==============================================================================
const juce::PopupMenu& KorvexButton::createPopupMenu()
{
    // Rebuilt on each call so the lock item shows the current locked state. With MIDI learn, both
    // groups become submenus; without it, the lock items sit at the top level. With neither
    // feature the menu is empty.
    menu.clear();
    const auto iconColour = findColour (juce::Label::textColourId);

    if (midiLearnEnabled)
    {
        if (lockEnabled)
        {
            juce::PopupMenu lockMenu;
            ControlContextMenu::addLockItems (lockMenu, locked, iconColour);
            menu.addSubMenu ("Parameter Lock", lockMenu);
            menu.addSeparator();
        }
        juce::PopupMenu learnMenu;
        ControlContextMenu::addMidiLearnItems (learnMenu, midiLearn);
        menu.addSubMenu ("MIDI Learn", learnMenu);
        menu.addSeparator();
    }
    else if (lockEnabled)
    {
        ControlContextMenu::addLockItems (menu, locked, iconColour);
    }
    return menu;
}

void KorvexButton::showPopupMenu()
{
    createPopupMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    ControlContextMenu::show (*this, menu, menuOnGrandparent != 0);
}

void KorvexButton::menuCallback (int result, KorvexButton* button)
{
    if (button != nullptr)
        button->handleMenuResult (result);
}

void KorvexButton::handleMenuResult (int result)
{
    // The default numbering is used. A result of none or editValue returns before the message
    // step, so it sends nothing.
    const auto action = ControlMenuIds{}.actionFor (result);
    switch (action)
    {
        case ControlMenuAction::none:
        case ControlMenuAction::editValue:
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
        // These change no state on this button; only their message, if there is one, goes out
        // below.
        case ControlMenuAction::lockAll:
        case ControlMenuAction::unlockAll:
            break;
    }

    if (const auto* message = ControlContextMenu::messageFor (action))
        sendActionMessage (message);
}

void KorvexButton::setModifierSource (ModifierSource source)
{
    // An empty source falls back to the real modifier keys, so a press always has something to
    // read.
    modifierSource = source ? std::move (source) : ControlContextMenu::realtimeModifiers();
}

//==============================================================================
void KorvexButton::mouseDown (const juce::MouseEvent& e)
{
    // The left-handed swap is applied before the menu test, so a swapped mouse opens the menu with
    // its other button.
    const auto mods = ControlContextMenu::swapForLeftHand (modifierSource(), leftHandedMouse);
    if (ControlContextMenu::isMenuClick (mods))
    {
        // No click either way: the menu keys never press the button.
        if (lockEnabled || midiLearnEnabled)
            showPopupMenu();
        return;
    }

    if (!getClickingTogglesState())
    {
        // A release moments ago must not turn the picture off while this press holds it.
        stopTimer();
        // For a momentary button, stopping the timer keeps a pending release from turning off the
        // picture that this press just turned on.
        setToggleState (true, juce::dontSendNotification);
    }

    if (resetMode)
    {
        setToggleState (true, juce::dontSendNotification);
        if (parameter != nullptr)
        {
            // Wrapping the write in a gesture lets the host record it as one change.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (1.0f);
            parameter->endChangeGesture();
        }
    }

    juce::Button::mouseDown (e);
}

void KorvexButton::mouseUp (const juce::MouseEvent& e)
{
    if (!ControlContextMenu::isMenuClick (modifierSource()))
    {
        if (!getClickingTogglesState())
            startTimer (80);

        if (resetMode)
        {
            // The button may be deleted within the 100 ms delay. The safe pointer then reads null
            // and the lambda does nothing. Otherwise it turns the button off with a notification,
            // so listeners hear it, and writes 0.
            juce::Component::SafePointer<KorvexButton> self (this);
            juce::Timer::callAfterDelay (100,
                                         [self]
                                         {
                                             if (self == nullptr)
                                                 return;
                                             self->setToggleState (false, juce::sendNotification);
                                             if (auto* p = self->parameter)
                                             {
                                                 p->beginChangeGesture();
                                                 p->setValueNotifyingHost (0.0f);
                                                 p->endChangeGesture();
                                             }
                                         });
        }
    }

    juce::Button::mouseUp (e);
}

void KorvexButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    // Stopping the timer here makes each release a one-shot.
    stopTimer();
}

void KorvexButton::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An action button (preset step, save, delete, randomize...) acts on a
    // press only: a scroll over it must not fire it. The wheel goes on to the
    // parent, as over any other component.
    if (!getClickingTogglesState())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // On a switch, wheel up or left turns it on, and down or right turns it off. Deltas within
    // 0.01 of zero change nothing; for example deltaY 0.005 with deltaX 0 does nothing.
    if (wheel.deltaY > 0.01f || wheel.deltaX < -0.01f)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -0.01f || wheel.deltaX > 0.01f)
        setToggleState (false, juce::sendNotification);
}

void KorvexButton::visibilityChanged()
{
    // The padlock's visibility follows the button's own.
    juce::ImageButton::visibilityChanged();
    updateLockIconVisibility();
}

void KorvexButton::lookAndFeelChanged() { menu.setLookAndFeel (&getLookAndFeel()); }

// Returning false passes every key on to other components: the button does not respond to the
// keyboard.
bool KorvexButton::keyPressed (const juce::KeyPress&) { return false; }

void KorvexButton::updateLockIconVisibility() { ControlLockIcon::updateVisibility (lockIcon, *this, lockEnabled, locked); }
} // namespace korvex
