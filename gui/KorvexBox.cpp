/*
 * A combo box bound to a choice parameter, showing text or one picture per item, with optional
 * hover arrows that step through items, a padlock overlay and a context menu for parameter lock
 * and MIDI learn. A set of timers paces selections made by stepping. choiceGuardTimer and
 * listOpenTimer make updateFromParameter leave the shown choice alone while the user is choosing.
 * selectionGuardTimer and deferredSelectionTimer space notifications 100 ms apart. Menu results
 * come back through the static menuCallback to handleMenuResult, which updates lock and MIDI-learn
 * state and broadcasts a ControlMessages string.
 */
#include "gui/KorvexBox.h"

#include "gui/ControlLockIcon.h"
#include "resources/EmbeddedResources.h"

namespace korvex
{
// Handles only the four random-lock ids and returns nullptr for any other result, so the caller
// goes on to the regular actions. The single-control pair also updates randomLocked when linked;
// the All pair only broadcasts.
const char* BoxMenu::applyRandomLock (int result, bool randomLockLinked, bool& randomLocked) noexcept
{
    switch (result)
    {
        case lockRandom:
        case unlockRandom:
            if (randomLockLinked)
                randomLocked = result == lockRandom;
            return ControlMessages::lockRandomUpdate;
        case lockRandomAll:
            return ControlMessages::lockRandomAll;
        case unlockRandomAll:
            return ControlMessages::unlockRandomAll;
        default:
            return nullptr;
    }
}

namespace
{
/** The event as the control means it: its modifiers read from the control's source, with the left-hand swap. */
juce::MouseEvent withModifiers (const juce::MouseEvent& e, juce::ModifierKeys mods)
{
    // Copies every field of the event except the modifiers, so base-class handling sees the
    // swapped buttons.
    return juce::MouseEvent (e.source, e.position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}

std::unique_ptr<juce::Drawable> makeArrow (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

// Arrow opacities: resting while hovered, raised briefly after a step; each fade takes
// arrowFadeMilliseconds.
constexpr float arrowRestingAlpha = 0.42f;
constexpr float arrowFlashAlpha = 0.9f;
constexpr int arrowFadeMilliseconds = 70;
} // namespace

// The padlock is a child of the box itself and kept on top, and the context menu follows the box's
// look-and-feel.
KorvexBox::KorvexBox() : juce::ComboBox (juce::String())
{
    lockImage = ControlLockIcon::loadLockImage();
    attachLockIcon();
    contextMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

KorvexBox::~KorvexBox()
{
    // All five timers and any running fades are stopped, and the menu's look-and-feel pointer is
    // cleared, so no timer callback or fade reaches the box while it is being destroyed.
    stopTimer (arrowFlashTimer);
    stopTimer (listOpenTimer);
    stopTimer (choiceGuardTimer);
    stopTimer (selectionGuardTimer);
    stopTimer (deferredSelectionTimer);
    animator.cancelAllAnimations (false);
    contextMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void KorvexBox::setup (juce::RangedAudioParameter* parameterToUse, int x, int y, int width, int height)
{
    // Lock state is reset, and both lock features are on only when there is a parameter to lock.
    parameter = parameterToUse;
    locked = false;
    randomLocked = false;
    setBounds (x, y, width, height);
    setJustificationType (juce::Justification::centred);
    setScrollWheelEnabled (true);
    lockEnabled = parameter != nullptr;
    randomLockLinked = parameter != nullptr;
    // -1 matches no id, so the next update cannot be skipped as already shown.
    lastShownId = -1;
    // force ignores the guard timers and an open list, so setup always shows the parameter's
    // value.
    updateFromParameter (true);

    // Image mode is decided here from the pictures already added, so items must be added before
    // setup.
    imageMode = !itemImages.isEmpty();

    if (imageMode)
    {
        addAndMakeVisible (imageComponent);
        imageComponent.setBounds (getLocalBounds());
        // The picture takes no clicks, leaving them to the box underneath.
        imageComponent.setInterceptsMouseClicks (false, false);
        imageComponent.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        updateImage();
    }

    lockIcon.setVisible (false);
}

void KorvexBox::updateFromParameter (bool force)
{
    if (parameter == nullptr)
        return;

    // While the user is stepping, has just chosen, or has the list open, the parameter's possibly
    // older value does not overwrite the shown choice.
    if (!force && (isTimerRunning (arrowFlashTimer) || isTimerRunning (listOpenTimer) || isTimerRunning (choiceGuardTimer) ||
                   isPopupActive()))
        return;

    const float realValue = parameter->convertFrom0to1 (parameter->getValue());
    // Item ids are the choice value plus 1: value 2.0 selects id 3.
    const int id = juce::roundToInt (realValue) + 1;

    // The update is skipped only when both the box and the last update already show this id.
    if (id == getSelectedId() && id == lastShownId)
        return;

    lastShownId = id;
    pendingIndex = id;
    // dontSendNotification: showing the parameter's value is not reported to listeners as a user
    // change.
    setSelectedId (id, juce::dontSendNotification);
    updateImage();
    repaint();
}

//==============================================================================
void KorvexBox::updateLockIconVisibility() { ControlLockIcon::updateVisibility (lockIcon, *this, lockEnabled, locked); }

void KorvexBox::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    // Without the lock feature the padlock stays hidden whatever the state. With it, visibility
    // also depends on the box being visible.
    if (lockEnabled)
    {
        lockIcon.setVisible (shouldBeLocked);
        updateLockIconVisibility();
    }
    else
        lockIcon.setVisible (false);

    // When linked, the random lock follows the parameter lock.
    if (randomLockLinked)
        randomLocked = shouldBeLocked;
}

void KorvexBox::setLockEnabled (bool shouldBeEnabled)
{
    lockEnabled = shouldBeEnabled;

    if (!shouldBeEnabled)
        lockIcon.setVisible (false);

    updateLockIconVisibility();
}

void KorvexBox::setRandomLockLinked (bool shouldBeLinked)
{
    randomLockLinked = shouldBeLinked;

    // Linking copies the current lock into the random lock at once.
    if (randomLockLinked)
        randomLocked = locked;
}

void KorvexBox::setRandomLocked (bool shouldBeLocked) { randomLocked = shouldBeLocked; }

void KorvexBox::setMidiLearning (bool shouldLearn)
{
    midiLearn.setMidiLearning (shouldLearn);
    // The menu is rebuilt so its MIDI-learn items show the new state.
    createPopupMenu();
}

void KorvexBox::setLearnedController (int controllerNumber)
{
    midiLearn.setLearnedController (controllerNumber);
    createPopupMenu();
}

void KorvexBox::setLockIconPosition (int x, int y) { lockIcon.setBounds (x, y, ControlLockIcon::size, ControlLockIcon::size); }

void KorvexBox::attachLockIcon()
{
    lockIcon.setImage (lockImage);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    addChildComponent (lockIcon);
    lockIcon.setBounds (ControlLockIcon::inset, ControlLockIcon::inset, ControlLockIcon::size, ControlLockIcon::size);
}

void KorvexBox::setLockImageStyle (int style)
{
    if (style == 4)
        lockImage = ControlLockIcon::loadLockImage();

    lockIcon.setImage (lockImage);
}

void KorvexBox::visibilityChanged() { updateLockIconVisibility(); }

//==============================================================================
void KorvexBox::setHoverArrows (bool on, bool useThreeZones, int size)
{
    hoverArrows = on;
    threeZones = useThreeZones;
    arrowSize = size;

    if (!on)
    {
        previousArrow.reset();
        nextArrow.reset();
        repaint();
        return;
    }

    // size -1 fits the arrows to the height with 4 pixels above and below: height 30 gives
    // 22-pixel arrows at top 4. A size of 16 in height 30 gives top 7.
    const int drawnSize = size == -1 ? getHeight() - 8 : size;
    const int top = size == -1 ? 4 : (getHeight() - size) / 2;
    const auto colour = findColour (juce::ComboBox::arrowColourId);

    // Each arrow is recreated, recoloured from black to the box's arrow colour, and left hidden at
    // alpha 0. If its picture fails to load it stays null, and the hover handlers then do nothing.
    const auto place = [&] (std::unique_ptr<juce::Drawable>& arrow, const char* data, int dataSize, int x)
    {
        arrow = makeArrow (data, dataSize);

        if (arrow == nullptr)
            return;

        addChildComponent (*arrow);
        arrow->setTransformToFit (juce::Rectangle<int> (x, top, drawnSize, drawnSize).toFloat(),
                                  juce::RectanglePlacement::centred);
        arrow->replaceColour (juce::Colours::black, colour);
        arrow->setInterceptsMouseClicks (false, false);
        arrow->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        arrow->setAlpha (0.0f);
        arrow->setVisible (false);
    };

    place (previousArrow, EmbeddedResources::chevronleft_svg, EmbeddedResources::chevronleft_svgSize, arrowMargin);
    // The next arrow sits against the right edge, the margin inside it.
    place (nextArrow, EmbeddedResources::chevronright_svg, EmbeddedResources::chevronright_svgSize,
           getWidth() - drawnSize - arrowMargin);
}

void KorvexBox::setArrowMargin (int margin)
{
    arrowMargin = margin;
    // Rebuilds the arrows with the stored settings so the new margin takes effect.
    setHoverArrows (hoverArrows, threeZones, arrowSize);
}

void KorvexBox::setArrowsAlpha (float alpha)
{
    for (auto* arrow : {previousArrow.get(), nextArrow.get()})
        if (arrow != nullptr)
        {
            // Alpha 0 also hides the arrow.
            arrow->setVisible (alpha > 0.0f);
            arrow->setAlpha (alpha);
        }
}

void KorvexBox::showArrowsOnHover()
{
    // A fade to the resting alpha starts only when the arrows are hidden and nothing is animating,
    // so repeated mouse moves do not restart it.
    if (!hoverArrows || previousArrow == nullptr || nextArrow == nullptr || previousArrow->isVisible() || animator.isAnimating())
        return;

    for (auto* arrow : {previousArrow.get(), nextArrow.get()})
        animator.animateComponent (arrow, arrow->getBounds(), arrowRestingAlpha, arrowFadeMilliseconds, true, 1.0, 1.0);
}

void KorvexBox::mouseEnter (const juce::MouseEvent&) { showArrowsOnHover(); }

void KorvexBox::mouseMove (const juce::MouseEvent&) { showArrowsOnHover(); }

void KorvexBox::mouseExit (const juce::MouseEvent&)
{
    if (!hoverArrows || previousArrow == nullptr || nextArrow == nullptr)
        return;

    for (auto* arrow : {previousArrow.get(), nextArrow.get()})
        animator.animateComponent (arrow, arrow->getBounds(), 0.0f, arrowFadeMilliseconds, true, 1.0, 1.0);
}

//==============================================================================
void KorvexBox::nextItem() { stepItem (1); }

void KorvexBox::previousItem() { stepItem (-1); }

void KorvexBox::stepItem (int direction)
{
    const int numItems = getNumItems();
    // With lastItemExcluded the final item is outside the stepping range. Example: 5 items give
    // limit 4, and stepping forward from index 3 wraps to 0.
    const int limit = lastItemExcluded ? numItems - 1 : numItems; // arrows never land at or past it

    if (limit <= 0)
        return;

    // Wraps one step past either end. With nothing selected (index -1), a step back lands on limit
    // - 1 and a step forward on 0.
    const auto wrap = [limit] (int index) { return index >= limit ? 0 : (index < 0 ? limit - 1 : index); };

    const int start = wrap (getSelectedItemIndex() + direction);
    int found = -1;

    // Searches in the step direction for an enabled item, trying at most twice the item count.
    for (int index = start, tries = 0; tries < 2 * numItems; ++tries, index = wrap (index + direction))
        if (isItemEnabled (getItemId (index)))
        {
            found = index;
            break;
        }

    // If no enabled item is found, the first candidate is used anyway.
    const int index = found >= 0 ? found : start;

    if (index < 0)
        return;

    selectItemIndexDeferred (index);

    // A step raises the arrow on that side to the flash alpha, and arrowFlashTimer drops both
    // arrows back to resting after 250 ms.
    if (hoverArrows)
    {
        if (auto* arrow = direction > 0 ? nextArrow.get() : previousArrow.get())
            arrow->setAlpha (arrowFlashAlpha);
        repaint();
        startTimer (arrowFlashTimer, 250);
    }
}

void KorvexBox::selectItemIndexDeferred (int index)
{
    if (index < 0)
        return;

    // Blocks parameter updates for a second so the user's choice is not replaced before the
    // parameter catches up.
    startTimer (choiceGuardTimer, 1000);
    pendingIndex = index;

    // A selection was just applied: this one follows 100 ms later, so a burst
    // of steps reaches the listener at a pace it can follow.
    if (isTimerRunning (selectionGuardTimer))
    {
        startTimer (deferredSelectionTimer, 100);
        return;
    }

    // Async notification: listeners hear of the change after this call returns.
    setSelectedItemIndex (index, juce::sendNotificationAsync);
    updateImage();
    // Opens the 100 ms window during which further steps are deferred.
    startTimer (selectionGuardTimer, 100);
}

void KorvexBox::timerCallback (int timerId)
{
    switch (timerId)
    {
        case arrowFlashTimer:
            setArrowsAlpha (arrowRestingAlpha);
            stopTimer (arrowFlashTimer);
            break;
        // Polls every 100 ms while the list is open. Once the list closes, a 50 ms guard keeps the
        // parameter from overwriting the choice just made.
        case listOpenTimer:
            if (!isPopupActive())
            {
                startTimer (choiceGuardTimer, 50);
                stopTimer (listOpenTimer);
            }
            break;
        // Applies only the latest pendingIndex from a burst of steps, then reopens the guard
        // window.
        case deferredSelectionTimer:
            setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
            updateImage();
            startTimer (selectionGuardTimer, 100);
            stopTimer (deferredSelectionTimer);
            break;
        // Guard timers only mark a span of time, so they stop on their first tick.
        case choiceGuardTimer:
        case selectionGuardTimer:
        default:
            stopTimer (timerId);
            break;
    }
}

//==============================================================================
void KorvexBox::addItem (const juce::String& text, int itemId, const juce::Image& picture, bool lastItemIsExcluded)
{
    juce::ComboBox::addItem (text, itemId);

    // Only valid pictures are stored, and picture i is shown for item index i. Pictures therefore
    // line up with items only when every item is given one.
    if (picture.isValid())
        itemImages.add (picture);

    // Each call overwrites the flag, so the value from the last addItem counts.
    lastItemExcluded = lastItemIsExcluded;
}

void KorvexBox::clear (juce::NotificationType notification)
{
    // Leaves image mode; setup must run again to re-enter it.
    itemImages.clear();
    imageMode = false;
    imageComponent.setVisible (false);
    juce::ComboBox::clear (notification);
}

void KorvexBox::addListeners (juce::ComboBox::Listener* comboListener, juce::ActionListener* actionListener)
{
    if (comboListener != nullptr)
        addListener (comboListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void KorvexBox::setFontHeight (float height)
{
    fontHeight = height;
    repaint();
}

float KorvexBox::getNormalisedValue() const
{
    if (parameter == nullptr)
        return 0.0f;

    const auto& range = parameter->getNormalisableRange();
    // Id 3 gives value 2, which is then normalised in the parameter's range. Snapping keeps an id
    // outside the range, such as 0 for no selection, inside it.
    return range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (getSelectedId() - 1)));
}

void KorvexBox::updateImage()
{
    if (!imageMode || itemImages.isEmpty())
        return;

    const int index = getSelectedItemIndex();

    // An index outside the stored pictures leaves the current picture shown.
    if (juce::isPositiveAndBelow (index, itemImages.size()))
        imageComponent.setImage (itemImages.getReference (index));
}

void KorvexBox::refreshLookAndFeel()
{
    // getLookAndFeel may resolve to a parent's look-and-feel or the default, so this pins that one
    // on the box and its menu.
    auto& current = getLookAndFeel();
    setLookAndFeel (&current);
    contextMenu.setLookAndFeel (&current);
}

void KorvexBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    // Keeps the context menu on the box's look-and-feel after any change.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

juce::MouseCursor KorvexBox::getMouseCursor() { return juce::MouseCursor::PointingHandCursor; }

void KorvexBox::resized()
{
    // In image mode the base layout is skipped and the picture covers the whole box.
    if (imageMode)
        imageComponent.setBounds (getLocalBounds());
    else
        juce::ComboBox::resized();
}

//==============================================================================
void KorvexBox::mouseDown (const juce::MouseEvent& event)
{
    // Modifiers are read from modifierSource rather than the event, so tests can supply them, and
    // then pass through the left-hand swap.
    const auto mods = ControlContextMenu::swapForLeftHand (modifierSource(), leftHandedMouse);
    const auto e = withModifiers (event, mods);

    // A menu click on a box with neither lock nor MIDI learn falls through to ordinary click
    // handling.
    if (ControlContextMenu::isMenuClick (mods) && (lockEnabled || midiLearnMenuEnabled))
    {
        createPopupMenu();
        showPopupMenu();
        return;
    }

    if (hoverArrows)
    {
        const int x = e.getPosition().x;
        const int width = getWidth();

        // Three zones split the width in fifths: at width 100, x of 80 or more steps forward, x
        // above 20 opens the list, and x up to 20 steps back. Two zones split at the middle.
        if (threeZones)
        {
            if (x >= 4 * (width / 5))
                nextItem();
            else if (x > width / 5)
            {
                // The timer starts before the base class opens the list, so the guard covers the
                // whole time the list is open.
                startTimer (listOpenTimer, 100);
                juce::ComboBox::mouseDown (e);
            }
            else
                previousItem();
        }
        else if (x >= width / 2)
            nextItem();
        else
            previousItem();

        return;
    }

    // Without arrows, every other click opens the list under the same guard.
    startTimer (listOpenTimer, 100);
    juce::ComboBox::mouseDown (e);
}

void KorvexBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The base class may change the selection, so the picture is updated to follow it.
    juce::ComboBox::mouseWheelMove (event, wheel);
    updateImage();
}

//==============================================================================
void KorvexBox::addParameterLockItems (juce::PopupMenu& menu, bool asSubmenu)
{
    // The padlock icons take the label text colour.
    const auto iconColour = findColour (juce::Label::textColourId);

    if (!asSubmenu)
    {
        ControlContextMenu::addLockItems (menu, locked, iconColour, BoxMenu::ids);
        return;
    }

    juce::PopupMenu submenu;
    ControlContextMenu::addLockItems (submenu, locked, iconColour, BoxMenu::ids);
    menu.addSubMenu ("Parameter Lock", submenu);
}

void KorvexBox::addMidiLearnItems (juce::PopupMenu& menu, bool asSubmenu)
{
    if (!asSubmenu)
    {
        ControlContextMenu::addMidiLearnItems (menu, midiLearn, BoxMenu::ids);
        return;
    }

    juce::PopupMenu submenu;
    ControlContextMenu::addMidiLearnItems (submenu, midiLearn, BoxMenu::ids);
    menu.addSubMenu ("MIDI Learn", submenu);
}

void KorvexBox::createPopupMenu()
{
    contextMenu.clear();

    // With MIDI learn, the lock and learn items go into submenus. With only the lock feature, the
    // lock items sit at the top level. With neither, the menu stays empty.
    if (midiLearnMenuEnabled)
    {
        if (lockEnabled)
        {
            addParameterLockItems (contextMenu, true);
            contextMenu.addSeparator();
        }

        addMidiLearnItems (contextMenu, true);
        contextMenu.addSeparator();
    }
    else if (lockEnabled)
        addParameterLockItems (contextMenu, false);
}

void KorvexBox::showPopupMenu() { ControlContextMenu::show (*this, contextMenu, false); }

// Static so it can be handed to ModalCallbackFunction::forComponent; box is null once the box has
// been deleted.
void KorvexBox::menuCallback (int result, KorvexBox* box)
{
    if (box != nullptr)
        box->handleMenuResult (result);
}

void KorvexBox::handleMenuResult (int result)
{
    // Random-lock ids are handled first and end the handling.
    if (const char* message = BoxMenu::applyRandomLock (result, randomLockLinked, randomLocked))
    {
        sendActionMessage (message);
        return;
    }

    const auto action = BoxMenu::ids.actionFor (result);

    // Lock and unlock change this box's own state before the shared message goes out, so listeners
    // reading lock states see the new one.
    if (action == ControlMenuAction::lock || action == ControlMenuAction::unlock)
        setLocked (action == ControlMenuAction::lock);

    // apply is tried first because it also moves the MIDI-learn state. Other actions get their
    // message from messageFor, and editValue or an unknown id sends nothing.
    const char* message = midiLearn.apply (action);

    if (message == nullptr)
        message = ControlContextMenu::messageFor (action);

    if (message != nullptr)
        sendActionMessage (message);
}
} // namespace korvex
