/*
 * Implements a box that picks one item from a list, through a popup menu on a click or through the
 * mouse wheel, plus a lock menu on a menu click. A slider holds the position, from 1.0 for index 0
 * down to 0.0 for the last, so the wheel can step through the items. Each change goes through
 * applyIndex, which stores the index, lets the subclass show it, rebuilds the item menu with the
 * new tick, calls choiceApplied and sends a change message. After a menu answer a short timer
 * keeps the wheel from changing the choice. ValueBox shows the item as text, and ImageBox shows it
 * as a picture.
 */
#include "gui/ChoiceBox.h"

#include "gui/ControlLockIcon.h"
#include "gui/KorvexBox.h"
#include "resources/EmbeddedResources.h"

#include <cmath>

namespace korvex
{
namespace
{
// Loads an embedded picture and scales it to the lock icon's square size. A picture that fails to
// load comes back invalid and unscaled.
juce::Image smallPicture (const char* data, int size)
{
    const auto picture = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));

    if (!picture.isValid())
        return picture;

    return picture.rescaled (ControlLockIcon::size, ControlLockIcon::size, juce::Graphics::mediumResamplingQuality);
}

/** A menu result arrives only while the box exists; a guard of 50 ms then keeps the wheel off. */
constexpr int choiceGuardHz = 20;
} // namespace

ChoiceBox::ChoiceBox (double sliderInterval, bool lockEnabledAtStart) : lockEnabled (lockEnabledAtStart)
{
    slider.setRange (0.0, 1.0, sliderInterval);
    slider.setMouseDragSensitivity (4);

    lockImage = smallPicture (EmbeddedResources::lock_png, EmbeddedResources::lock_pngSize);
    unlockImage = smallPicture (EmbeddedResources::unlock_png, EmbeddedResources::unlock_pngSize);
    lockIcon.setImage (lockImage);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setAlwaysOnTop (true);
    // The lock icon starts hidden; setLockedFromMenu shows it.
    addChildComponent (lockIcon);
    lockIcon.setBounds (ControlLockIcon::inset, ControlLockIcon::inset, ControlLockIcon::size, ControlLockIcon::size);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ChoiceBox::~ChoiceBox()
{
    stopTimer();
    itemMenu.setLookAndFeel (nullptr);
    lockMenu.setLookAndFeel (nullptr);
}

// The inverse of the wheel's mapping. With 5 positions, index 0 gives 1.0, index 1 gives 1 − 1/4 =
// 0.75, and index 4 gives 0.0. Out-of-range indexes are clamped into 0..1.
double ChoiceBox::sliderValueFor (int index, int numPositions) noexcept
{
    // With a single position there is nothing to divide: it sits at the top.
    if (numPositions <= 1)
        return 1.0;

    return juce::jlimit (0.0, 1.0, 1.0 - static_cast<double> (index) / static_cast<double> (numPositions - 1));
}

// Without an id list the id is taken as the index, clamped to the last position. With a list, the
// result is the id's place in it, or -1 when the id is not listed.
int ChoiceBox::indexForId (int id) const noexcept
{
    if (!usesIdList())
        return juce::jmin (id, itemPositions.size() - 1);

    return itemIds.indexOf (id);
}

//==============================================================================
void ChoiceBox::rebuildItemMenu()
{
    itemMenu.clear();
    itemMenu.setLookAndFeel (&getLookAndFeel());

    const bool listed = usesIdList();

    for (int index = 0; index < itemTexts.size(); ++index)
    {
        if (showsSeparators() && separatorPositions.contains (index))
            itemMenu.addSeparator();

        // Menu ids are one above the index or listed id, because a menu result of 0 means nothing
        // was chosen; itemChosen subtracts the one again.
        const int id = (listed ? itemIds[index] : index) + 1;
        itemMenu.addItem (id, itemTexts[index], true, index == currentIndex);
    }
}

void ChoiceBox::rebuildLockMenu()
{
    lockMenu.clear();
    lockMenu.setLookAndFeel (&getLookAndFeel());

    // With locks disabled the menu stays empty.
    if (!lockEnabled)
        return;

    juce::PopupMenu lockItems;
    ControlContextMenu::addLockItems (lockItems, locked, findColour (juce::Label::textColourId), BoxMenu::ids);
    lockMenu.addSubMenu ("Parameter Lock", lockItems);
}

void ChoiceBox::setLockImageStyle (int style)
{
    if (style == 4)
        lockImage = smallPicture (EmbeddedResources::lock_png, EmbeddedResources::lock_pngSize);

    lockIcon.setImage (lockImage);
}

//==============================================================================
void ChoiceBox::applyIndex (int index)
{
    currentIndex = index;
    showIndex (index);
    rebuildItemMenu();
    choiceApplied (index);
    sendChangeMessage();
}

void ChoiceBox::itemChosen (int result)
{
    // The guard starts on every answer, a dismissal (0) included.
    startTimerHz (choiceGuardHz);

    if (result == 0)
        return;

    applyIndex (indexForId (result - 1));
}

// forComponent passes a null box when the box was deleted while its menu was open, so the answer
// is dropped.
void ChoiceBox::itemMenuCallback (int result, ChoiceBox* box)
{
    if (box != nullptr)
        box->itemChosen (result);
}

void ChoiceBox::setLockedFromMenu (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    // The icon shows only when locks are enabled and the box itself is visible. A linked random
    // lock follows the same state.
    if (lockEnabled)
        lockIcon.setVisible (shouldBeLocked && isVisible());

    if (randomLockLinked)
        randomLocked = shouldBeLocked;
}

void ChoiceBox::lockItemChosen (int result)
{
    // Random-lock items are handled first and end with their own message; all other results are
    // mapped to lock actions.
    if (handlesRandomLockItems())
        if (const char* message = BoxMenu::applyRandomLock (result, randomLockLinked, randomLocked))
        {
            sendActionMessage (message);
            return;
        }

    const auto action = BoxMenu::ids.actionFor (result);

    switch (action)
    {
        case ControlMenuAction::lock:
        case ControlMenuAction::unlock:
            setLockedFromMenu (action == ControlMenuAction::lock);
            break;
        // Lock all and unlock all change nothing locally; the message below passes them on.
        case ControlMenuAction::lockAll:
        case ControlMenuAction::unlockAll:
            break;
        case ControlMenuAction::none:
        case ControlMenuAction::learn:
        case ControlMenuAction::stopLearning:
        case ControlMenuAction::removeLearned:
        case ControlMenuAction::editValue:
            return; // not an item of these boxes
    }

    if (const char* message = ControlContextMenu::messageFor (action))
        sendActionMessage (message);
}

void ChoiceBox::lockMenuCallback (int result, ChoiceBox* box)
{
    if (box != nullptr)
        box->lockItemChosen (result);
}

//==============================================================================
void ChoiceBox::mouseDown (const juce::MouseEvent&)
{
    // With the left-handed setting the modifiers are swapped first, so the menu click comes from
    // the other mouse button.
    const auto mods = ControlContextMenu::swapForLeftHand (modifierSource(), leftHandedMouse);

    if (ControlContextMenu::isMenuClick (mods))
    {
        // A box with neither locks nor a linked random lock has no menu to show.
        if (!lockEnabled && !randomLockLinked)
            return;

        rebuildLockMenu();
        lockMenu.showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&menuTargetOrSelf()).withMousePosition().withStandardItemHeight (24),
            juce::ModalCallbackFunction::forComponent (lockMenuCallback, this));
        return;
    }

    itemMenu.showMenuAsync (itemMenuOptions(), juce::ModalCallbackFunction::forComponent (itemMenuCallback, this));
}

void ChoiceBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    slider.mouseWheelMove (event, wheel);

    const int numPositions = itemPositions.size();
    // The slider's value is turned back into a position. With 5 positions, a value of 0.6 gives (1
    // − 0.6) × 4 = 1.6, which is truncated to 1.
    const int position = juce::jmin (static_cast<int> ((1.0 - slider.getValue()) * (numPositions - 1)), numPositions - 1);
    const int index = usesIdList() ? itemIds.indexOf (position) : position;

    // Nothing changes while the guard timer runs or when the position leads to the current index.
    // Otherwise the slider is snapped to the index's exact value before the index is applied.
    if (index == currentIndex || isTimerRunning())
        return;

    slider.setValue (sliderValueFor (index, numPositions), juce::dontSendNotification);
    applyIndex (index);
}

// The guard ends at its first tick.
void ChoiceBox::timerCallback() { stopTimer(); }

//==============================================================================
ValueBox::ValueBox() : ChoiceBox (0.001, true)
{
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (juce::Font (16.0f, juce::Font::plain));
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);
}

ValueBox::~ValueBox() { valueLabel.setLookAndFeel (nullptr); }

void ValueBox::showIndex (int index)
{
    const int numPositions = getNumPositions();
    slider.setValue (sliderValueFor (index, numPositions), juce::dontSendNotification);
    // With no positions the label shows x.
    valueLabel.setText (numPositions == 0 ? juce::String ("x") : itemTexts[index], juce::dontSendNotification);
}

juce::PopupMenu::Options ValueBox::itemMenuOptions()
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&menuTargetOrSelf())
        .withMousePosition()
        .withMinimumWidth (getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (24);
}

void ValueBox::resized() { valueLabel.setBounds (getLocalBounds()); }

//==============================================================================
ImageBox::ImageBox() : ChoiceBox (0.01, false)
{
    slider.setVelocityBasedMode (true);
    imageComponent.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageComponent);
}

void ImageBox::showIndex (int index)
{
    // Pictures are skipped when they are hidden or when the index has no picture, which leaves the
    // last picture in place.
    if (!hidePictures && juce::isPositiveAndBelow (index, itemPictures.size()))
        imageComponent.setImage (itemPictures.getReference (index));
}

void ImageBox::choiceApplied (int index)
{
    // Unlike ValueBox, this box announces the slider change asynchronously to the slider's
    // listeners.
    slider.setValue (sliderValueFor (index, getNumPositions()), juce::sendNotificationAsync);
}

juce::PopupMenu::Options ImageBox::itemMenuOptions()
{
    return juce::PopupMenu::Options().withTargetComponent (&menuTargetOrSelf()).withMousePosition().withStandardItemHeight (24);
}

void ImageBox::resized() { imageComponent.setBounds (getLocalBounds()); }
} // namespace korvex
