#pragma once

#include "gui/ControlContextMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvex
{
/** The randomizer-lock messages that the list-choice boxes add to the controls' set. */
namespace ControlMessages
{
inline constexpr const char* lockRandomUpdate = "LockRandomUpdate";
inline constexpr const char* lockRandomAll = "LockRandomAll";
inline constexpr const char* unlockRandomAll = "unLockRandomAll";
} // namespace ControlMessages

/**
    The item numbering of the boxes' context menus: 1 to 4 for the randomizer
    lock (offered by no menu of the kit, but handled), 5 to 8 for the
    parameter lock, 9 to 11 for MIDI learn.
*/
namespace BoxMenu
{
inline constexpr int lockRandom = 1;
inline constexpr int unlockRandom = 2;
inline constexpr int lockRandomAll = 3;
inline constexpr int unlockRandomAll = 4;

inline const ControlMenuIds ids{5, 6, 7, 8, 9, 10, 11, 0};

/**
    Applies a randomizer-lock result (1 to 4) and returns its message, or
    nullptr for any other result. `randomLocked` follows only while linked.
*/
const char* applyRandomLock (int result, bool randomLockLinked, bool& randomLocked) noexcept;
} // namespace BoxMenu

/**
    A combo box bound to a choice parameter, with optional arrows that step
    through its items, an optional picture per item, a padlock and the lock
    and MIDI-learn context menus of the kit.

    Timers: 0 restores the arrows after a step's flash; 1 watches the box's
    own list while it is open; 2 keeps the parameter from overwriting a fresh
    choice (1000 ms after a step, 50 ms after the list closed); 10 and 11 pace
    deferred selections 100 ms apart.
*/
class KorvexBox : public juce::ComboBox, public juce::ActionBroadcaster, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        arrowFlashTimer = 0,
        listOpenTimer = 1,
        choiceGuardTimer = 2,
        selectionGuardTimer = 10,
        deferredSelectionTimer = 11
    };

    KorvexBox();
    ~KorvexBox() override;

    /** Binds the parameter (may be null) and places the box; the lock features follow the parameter. */
    void setup (juce::RangedAudioParameter* parameterToUse, int x, int y, int width, int height);

    /** Shows the parameter's value, unless forced not while the user is choosing. */
    void updateFromParameter (bool force);

    void setLocked (bool shouldBeLocked);
    void setLockEnabled (bool shouldBeEnabled);
    void setRandomLockLinked (bool shouldBeLinked);
    void setRandomLocked (bool shouldBeLocked);
    void setMidiLearning (bool shouldLearn);
    void setLearnedController (int controllerNumber);

    void setLockIconPosition (int x, int y);
    void attachLockIcon();
    void setLockImageStyle (int style);

    /** Arrows that step through the items: two press zones (left half back), or three (the middle opens the list). */
    void setHoverArrows (bool on, bool threeZones, int size);
    void setArrowMargin (int margin);
    void setArrowsAlpha (float alpha);

    void nextItem();
    void previousItem();
    void selectItemIndexDeferred (int index);

    /** A combo-box item with an optional picture; the flag keeps arrow steps off the last item. */
    void addItem (const juce::String& text, int itemId, const juce::Image& picture, bool lastItemIsExcluded);
    using juce::ComboBox::addItem;

    void clear (juce::NotificationType notification);

    void addListeners (juce::ComboBox::Listener* comboListener, juce::ActionListener* actionListener);

    void setFontHeight (float height);
    float getFontHeight() const noexcept { return fontHeight; }

    /** The selected item as the bound parameter's normalised value; 0 without a parameter. */
    float getNormalisedValue() const;

    void updateImage();
    void refreshLookAndFeel();

    void createPopupMenu();
    void showPopupMenu();
    void addParameterLockItems (juce::PopupMenu& menu, bool asSubmenu);
    void addMidiLearnItems (juce::PopupMenu& menu, bool asSubmenu);
    static void menuCallback (int result, KorvexBox* box);
    void handleMenuResult (int result);

    // State read by the window and by tests
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool isLockEnabled() const noexcept { return lockEnabled; }
    bool isLocked() const noexcept { return locked; }
    bool isRandomLockLinked() const noexcept { return randomLockLinked; }
    bool isRandomLocked() const noexcept { return randomLocked; }
    const MidiLearnState& getMidiLearnState() const noexcept { return midiLearn; }
    const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }
    const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }
    const juce::ImageComponent& getImageComponent() const noexcept { return imageComponent; }
    bool isImageMode() const noexcept { return imageMode; }
    juce::Drawable* getPreviousArrow() const noexcept { return previousArrow.get(); }
    juce::Drawable* getNextArrow() const noexcept { return nextArrow.get(); }
    int getLastShownId() const noexcept { return lastShownId; }
    const juce::ComponentAnimator& getAnimator() const noexcept { return animator; }

    bool midiLearnMenuEnabled = false;
    bool leftHandedMouse = false;

    /** Where presses read the modifier keys; tests replace it. */
    ModifierSource modifierSource = ControlContextMenu::realtimeModifiers();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;
    void timerCallback (int timerId) override;

private:
    void stepItem (int direction);
    void showArrowsOnHover();
    void updateLockIconVisibility();

    bool lockEnabled = false;
    bool locked = false;
    bool randomLockLinked = false;
    bool randomLocked = false;
    MidiLearnState midiLearn;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    juce::PopupMenu contextMenu;
    float fontHeight = 14.0f;
    bool lastItemExcluded = false;
    int pendingIndex = 1;
    juce::Array<juce::Image> itemImages;
    juce::ImageComponent imageComponent;
    bool imageMode = false;
    std::unique_ptr<juce::Drawable> previousArrow, nextArrow;
    bool hoverArrows = false;
    bool threeZones = false;
    int arrowSize = 20;
    int arrowMargin = 0;
    juce::ComponentAnimator animator;
    int lastShownId = -1;
    juce::RangedAudioParameter* parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexBox)
};
} // namespace korvex
