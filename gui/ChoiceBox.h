#pragma once

#include "gui/ControlContextMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    What the value box and the image box share: a list of positions chosen
    from a popup menu or stepped by the mouse wheel through a hidden slider,
    the parameter lock with its padlock and menu, and a change message for
    every choice.

    Positions are counted from 0; a position's menu item has the id
    position + 1, or, when `itemIds` is filled and does not start with -1,
    the listed id + 1. The slider runs from 1 at the first position to 0 at
    the last.
*/
class ChoiceBox : public juce::Component, public juce::Timer, public juce::ChangeBroadcaster, public juce::ActionBroadcaster
{
public:
    ~ChoiceBox() override;

    /** Fills the item menu from the items, ticking the current one. Owners call it after changing the items. */
    void rebuildItemMenu();

    /** Style 4 reloads the padlock picture; every style hands it to the icon again. */
    void setLockImageStyle (int style);

    /** The lock menu: the lock items under "Parameter Lock" when the lock feature is on. */
    void rebuildLockMenu();

    /** Where the menus open; none means the box itself. */
    void setMenuTarget (juce::Component* target) noexcept { menuTarget = target; }

    /** A choice from the item menu (a menu result: 0 is a dismissed menu). */
    void itemChosen (int result);
    /** A choice from the lock menu. */
    void lockItemChosen (int result);

    static void itemMenuCallback (int result, ChoiceBox* box);
    static void lockMenuCallback (int result, ChoiceBox* box);

    /** The slider value that stands for a position: 1 at the first, 0 at the last; 1 when there is only one. */
    static double sliderValueFor (int index, int numPositions) noexcept;

    int getCurrentIndex() const noexcept { return currentIndex; }
    int getNumPositions() const noexcept { return itemPositions.size(); }
    const juce::PopupMenu& getItemMenu() const noexcept { return itemMenu; }
    const juce::PopupMenu& getLockMenu() const noexcept { return lockMenu; }
    const juce::Slider& getSlider() const noexcept { return slider; }
    const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }

    // The items, filled by the owner
    juce::StringArray itemTexts;
    /** One entry per selectable position; its size is the number of positions. */
    juce::Array<int> itemPositions;
    /** Empty, or -1 first, for ids counted from the positions. */
    juce::Array<int> itemIds;
    /** Positions before which the menu shows a separator. */
    juce::Array<int> separatorPositions;

    // The parameter lock and the randomizer lock, which follows it while linked
    bool lockEnabled;
    bool locked = false;
    bool randomLockLinked = false;
    bool randomLocked = false;

    bool leftHandedMouse = false;

    /** Where presses read the modifier keys; tests replace it. */
    ModifierSource modifierSource = ControlContextMenu::realtimeModifiers();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

protected:
    ChoiceBox (double sliderInterval, bool lockEnabledAtStart);

    /** Shows the chosen position (its text or its picture). */
    virtual void showIndex (int index) = 0;
    /** Whether the lock menu's result belongs to this box (5 to 8, or also the randomizer's 1 to 4). */
    virtual bool handlesRandomLockItems() const noexcept = 0;
    /** Whether separators appear in the item menu. */
    virtual bool showsSeparators() const noexcept = 0;
    /** Options of the item menu. */
    virtual juce::PopupMenu::Options itemMenuOptions() = 0;
    /** After a choice has been shown, before the change message. */
    virtual void choiceApplied (int index) = 0;

    juce::Component& menuTargetOrSelf() noexcept { return menuTarget != nullptr ? *menuTarget : *this; }
    bool usesIdList() const noexcept { return !itemIds.isEmpty() && itemIds.getFirst() != -1; }
    void applyIndex (int index);

    juce::Slider slider;
    int currentIndex = -1;
    juce::PopupMenu itemMenu;

private:
    int indexForId (int id) const noexcept;

    void setLockedFromMenu (bool shouldBeLocked);

    juce::Component* menuTarget = nullptr;
    juce::ImageComponent lockIcon;
    juce::Image lockImage, unlockImage;
    juce::PopupMenu lockMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBox)
};

/** A label that shows the current item and opens the item list on a click. */
class ValueBox : public ChoiceBox
{
public:
    ValueBox();
    ~ValueBox() override;

    const juce::Label& getLabel() const noexcept { return valueLabel; }
    float fontHeight = 14.0f;

    void resized() override;

private:
    void showIndex (int index) override;
    bool handlesRandomLockItems() const noexcept override { return false; }
    bool showsSeparators() const noexcept override { return true; }
    juce::PopupMenu::Options itemMenuOptions() override;
    void choiceApplied (int) override {}

    juce::Label valueLabel;
};

/** The same with a picture per item in place of the label. */
class ImageBox : public ChoiceBox
{
public:
    ImageBox();

    const juce::ImageComponent& getImageComponent() const noexcept { return imageComponent; }

    bool hidePictures = false;
    juce::Array<juce::Image> itemPictures;

    void resized() override;

private:
    void showIndex (int index) override;
    bool handlesRandomLockItems() const noexcept override { return true; }
    bool showsSeparators() const noexcept override { return false; }
    juce::PopupMenu::Options itemMenuOptions() override;
    void choiceApplied (int index) override;

    juce::ImageComponent imageComponent;
};
} // namespace korvex
