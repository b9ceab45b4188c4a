#pragma once

#include "gui/ControlContextMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    The kit's image button, used two ways:
    - a momentary action button (setup): it fires on press, shows its pressed
      picture while pressed and returns to its normal picture 80 ms after
      release;
    - a switch (setupWithParameter): each press toggles it; bound to a
      two-state parameter it mirrors it (updateFromParameter).
    Like the knob it carries a parameter lock with a padlock over its corner,
    offers the lock context menu and broadcasts the control action messages.
    Clicks reach the window through the button listener calls; the button
    writes its parameter only in the reset mode.
*/
class KorvexButton : public juce::ImageButton, public juce::ActionBroadcaster, public juce::Timer
{
public:
    KorvexButton();
    ~KorvexButton() override;

    //==============================================================================
    /** A momentary action button at (x, y), sized to its normal picture. */
    void setup (const juce::Image& normal, const juce::Image& pressed, int x, int y, juce::Button::Listener* listener);
    /** A switch at (x, y), bound to a two-state parameter (may be null). */
    void setupWithParameter (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal, const juce::Image& pressed,
                             int x, int y);
    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);
    /** Pictures of twice the logical size: the button takes half their size and places its padlock. */
    void setFrames();
    /** Takes the parameter's state without a click (the window's refresh). */
    void updateFromParameter();
    /**
        The lock rule: with the lock feature the button takes the state asked
        for and shows or hides its padlock; without it the button counts as
        locked whatever was asked, and the padlock is left alone.
    */
    void setLocked (bool shouldBeLocked);
    void setImages (const juce::Image& normal, const juce::Image& pressed, bool relayoutNow, float opacity);

    //==============================================================================
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }
    bool isLockEnabled() const noexcept { return lockEnabled; }
    /** Stores the flag only (the window then applies the lock rule itself). */
    void setLockEnabled (bool enabled) noexcept { lockEnabled = enabled; }
    bool isLocked() const noexcept { return locked; }
    bool isLeftHandedMouse() const noexcept { return leftHandedMouse; }
    void setLeftHandedMouse (bool swap) noexcept { leftHandedMouse = swap; }
    void setMidiLearnEnabled (bool enabled) noexcept { midiLearnEnabled = enabled; }
    bool isMidiLearnEnabled() const noexcept { return midiLearnEnabled; }
    /** While pressed the bound parameter is 1, and 0 again shortly after release. */
    void setResetMode (bool enabled) noexcept { resetMode = enabled; }
    bool isResetMode() const noexcept { return resetMode; }
    void setMenuOnGrandparent (bool flag) noexcept { menuOnGrandparent = flag ? 1 : 0; }
    const MidiLearnState& getMidiLearn() const noexcept { return midiLearn; }
    void setMidiLearning (bool flag) noexcept { midiLearn.setMidiLearning (flag); }
    void setLearnedController (int controllerNumber) noexcept { midiLearn.setLearnedController (controllerNumber); }
    int getImageScale() const noexcept { return imageScale; }
    int getImageWidth() const noexcept { return imageWidth; }
    int getImageHeight() const noexcept { return imageHeight; }
    juce::ImageComponent& getLockIcon() noexcept { return lockIcon; }

    /** The picture the button shows: the pressed one while on, else the normal one. */
    juce::Image getCurrentImage() const;

    //==============================================================================
    const juce::PopupMenu& createPopupMenu();
    void showPopupMenu();
    /** Where a chosen item arrives; a null button (gone meanwhile) or an id outside 1-7 does nothing. */
    static void menuCallback (int result, KorvexButton* button);

    /** Replaces where the button reads the modifier keys (tests drive it). */
    void setModifierSource (ModifierSource source);

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

protected:
    /** The scale that sizes the button: 1 to 3, anything else counts as 1. */
    int effectiveScale() const noexcept;
    /** Bounds from the picture size and the scale at the current position, and the padlock placed. */
    void applyScaleAndPlaceLockIcon (int x, int y);
    void storePictureSize (int width, int height) noexcept;

private:
    void handleMenuResult (int result);
    void updateLockIconVisibility();

    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    bool midiLearnEnabled = false;
    MidiLearnState midiLearn;
    bool resetMode = false;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    juce::PopupMenu menu;
    bool lockEnabled = false;
    bool locked = false;
    int menuOnGrandparent = 0;
    bool leftHandedMouse = false;
    juce::AudioProcessorParameter* parameter = nullptr;

    float imageOpacity = 1.0f;
    ModifierSource modifierSource = ControlContextMenu::realtimeModifiers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexButton)
};
} // namespace korvex
