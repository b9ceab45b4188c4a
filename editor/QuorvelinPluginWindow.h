#pragma once

#include "editor/AboutWindow.h"
#include "editor/NotificationWindow.h"
#include "editor/QuorvelinWindowDialogs.h"
#include "gui/ComboboxSubmenu.h"
#include "gui/KorvexButton.h"
#include "gui/KorvexKnob.h"
#include "gui/KorvexTopBox.h"
#include "gui/KorvexTopNotificationAmount.h"
#include "gui/LoadingOverlay.h"
#include "gui/SharedData.h"
#include "processor/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QuorvelinAudioProcessor;
class QuorvelinAudioProcessorEditor;

/**
    The whole user interface of the plug-in, laid out at 880 x 399 logical
    pixels (the editor scales it): the top bar with the preset controls, the
    randomizer, the notifications bell, the options menu and the bypass switch,
    and the control panel with its nine knobs and five switches.

    The window is the listener of every control. Knob drags and switch clicks
    reach the parameters inside change gestures; nothing is pushed back from
    the processor: a timer pulls every control from its parameter every 55 ms.

    The code is split by concern: construction and the control panel
    (QuorvelinPluginWindow.cpp), binding, refresh, locks and the randomizer
    (QuorvelinPluginWindowBinding.cpp), the top bar (QuorvelinPluginWindowTopBar.cpp)
    and the options menu (QuorvelinPluginWindowOptions.cpp).

    Message thread only, except the rebuild after a brightness or contrast
    change, which runs on the image render thread under the message-manager
    lock; the window withdraws that request before it goes.
*/
class QuorvelinPluginWindow : public juce::Component,
                              public juce::MultiTimer,
                              public juce::Slider::Listener,
                              public juce::Button::Listener,
                              public juce::ChangeListener,
                              public juce::ActionListener
{
public:
    /** Timer ids. */
    static constexpr int refreshTimer = 0;
    static constexpr int lockedListTimer = 1;
    static constexpr int lockedListDelayMs = 1000;

    /** The loading overlay's animation step while the images are rendered again. */
    static constexpr int overlayStepMs = 350;

    QuorvelinPluginWindow (QuorvelinAudioProcessor& processorToUse, QuorvelinAudioProcessorEditor& editorToUse);
    ~QuorvelinPluginWindow() override;

    //==============================================================================
    // Building (QuorvelinPluginWindow.cpp, QuorvelinPluginWindowTopBar.cpp)
    void loadButtonImages();
    void initTopBar();
    void initControls();

    //==============================================================================
    // Binding, locks and the randomizer (QuorvelinPluginWindowBinding.cpp)

    /** Rebuilds the processor's locked-parameter list from the lock states of the controls. */
    void updateLockedParameters();

    /** Gives every unlocked knob and switch a random value. */
    void randomizeParameters();

    /** Where the randomizer draws its values; tests seed it. */
    juce::Random& getRandomSource() noexcept { return random; }

    //==============================================================================
    // Top bar (QuorvelinPluginWindowTopBar.cpp)
    void showLinksMenu();
    void savePresetWithDialog();
    void deleteCurrentPreset();
    void showNotifications();

    /** Renders the images again with the processor's brightness and contrast, then rebuilds the window. */
    void updateGraphics();

    /** The texts the user reads in the top bar's dialogs and notification placeholders. */
    struct Texts
    {
        static constexpr const char* saveTitle = "Save Preset";
        static constexpr const char* saveErrorTitle = "Save Preset";
        static constexpr const char* deleteTitle = "Delete Preset";
        static constexpr const char* deleteQuestion = "Do you really want to delete the preset ";
        static constexpr const char* noNotificationsTitle = "No notifications";
        static constexpr const char* noNotificationsText = "You are up to date. News about this plug-in appears here.";
        static constexpr const char* notificationsOffTitle = "Notifications are switched off";
        static constexpr const char* notificationsOffText = "Switch them on in the options menu to hear about new versions.";
    };

    /** Saved presets start in this folder below the presets folder, unless the current preset is the user's own. */
    static constexpr const char* userPresetsSubFolder = "User";

    /** A current preset whose path holds this (in lower case) is not the user's own, so a save starts elsewhere. */
    static constexpr const char* factoryPresetMarker = "/factory/";

    /** Puts other dialogs in place of the desktop's (tests answer them). */
    void setDialogs (std::unique_ptr<QuorvelinWindowDialogs> newDialogs);

    //==============================================================================
    // Options menu (QuorvelinPluginWindowOptions.cpp)
    void initMorePopupMenu();
    void showOptionsMenu();
    void toggleMonoSum();
    void copySettings();
    void pasteSettings();
    void toggleNotificationsSetting (bool wasOn);
    void toggleLeftHandedMouse();
    void toggleAccelerateGui();
    void setBrightness (float value);
    void setContrast (float value);
    void resetImageAdjustments();
    void setWindowScale (double scale);
    void openManual();
    void showAbout();

    /** Item and submenu texts of the options menu. */
    struct MenuTexts
    {
        static constexpr const char* monoSum = "Mono Sum";
        static constexpr const char* clipboard = "Settings Clipboard";
        static constexpr const char* copy = "Copy Settings";
        static constexpr const char* paste = "Paste Settings";
        static constexpr const char* notifications = "Notifications";
        static constexpr const char* leftHandedMouse = "Left-Handed Mouse";
        static constexpr const char* accelerateGui = "Accelerated GUI";
        static constexpr const char* display = "GUI Display";
        static constexpr const char* brightness = "Brightness";
        static constexpr const char* contrast = "Contrast";
        static constexpr const char* reset = "Reset";
        static constexpr const char* windowSize = "Window Size";
        static constexpr const char* size75 = "75%";
        static constexpr const char* size100 = "100%";
        static constexpr const char* size125 = "125%";
        static constexpr const char* manual = "User Manual";
        static constexpr const char* about = "About";
    };

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    // What the editor and tests read.
    const juce::Array<korvex::KorvexKnob*>& getKnobs() const noexcept { return knobs; }
    const juce::Array<korvex::KorvexButton*>& getSwitches() const noexcept { return switches; }
    korvex::KorvexKnob& getKnob (int panelIndex) noexcept { return knobMembers[static_cast<size_t> (panelIndex)]; }
    korvex::KorvexButton& getPanelSwitch (int panelIndex) noexcept { return switchMembers[static_cast<size_t> (panelIndex)]; }

    /** The top bar's buttons, by their index in quorvelin::layout::topButtons. */
    korvex::KorvexButton& getTopButton (int layoutIndex) noexcept;
    korvex::KorvexButton& getLinksButton() noexcept { return linksButton; }
    korvex::KorvexTopNotificationAmount& getBadge() noexcept { return badge; }
    korvex::ComboboxSubmenu& getPresetBox() noexcept { return presetBox; }
    AboutWindow& getAboutBox() noexcept { return aboutBox; }
    korvex::NotificationWindow& getNotificationWindow() noexcept { return notificationWindow; }
    korvex::LoadingOverlay& getLoadingOverlay() noexcept { return loadingOverlay; }
    juce::ImageComponent& getBackground() noexcept { return background; }
    juce::Label& getProductNameLabel() noexcept { return productName; }
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }
    const juce::PopupMenu& getOptionsMenu() const noexcept { return optionsMenu; }
    const juce::PopupMenu& getLinksMenu() const noexcept { return linksMenu; }
    const juce::OwnedArray<juce::Label>& getSectionTitles() const noexcept { return sectionTitles; }
    const juce::OwnedArray<juce::Label>& getCaptions() const noexcept { return captions; }
    const juce::OwnedArray<juce::Label>& getEndCaptions() const noexcept { return endCaptions; }
    const juce::Image& getIcon (int slot) const noexcept { return icons[static_cast<size_t> (slot)]; }

    /** True while a brightness or contrast render for this window has not finished. */
    bool isWaitingForImages() const { return imageRequests.isWaiting(); }

private:
    /** The parameter of that name, or nullptr (an empty name has none). */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** The lock rule of a switch: see korvex::KorvexButton::setLocked. */
    static void setSwitchLocked (korvex::KorvexButton& button, bool shouldBeLocked);

    void refreshControls();
    void applyLockedList();
    void writeMode (float value);
    void updateBadge();
    void buildLinksMenu();
    void setupTopButton (korvex::KorvexButton& button, int layoutIndex, int pressedSlot, const juce::String& title);
    void layoutBox (korvex::KorvexTopBox& box, juce::Rectangle<float> bounds);
    void presetSaveChosen (const juce::File& chosen);
    void afterImageAdjustment();
    juce::File shownPresetFile() const;

    //==============================================================================
    korvex::LoadingOverlay loadingOverlay;
    AboutWindow aboutBox;
    korvex::NotificationWindow notificationWindow{300};
    juce::ImageComponent background;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, 17> icons; // slot 0 stays empty; pairs of (pressed, normal) from slot 1
    juce::Label productName;
    std::unique_ptr<juce::Drawable> logo;
    korvex::KorvexTopBox presetFrame;
    korvex::KorvexTopBox rightFrame;
    korvex::KorvexTopNotificationAmount badge;
    korvex::ComboboxSubmenu presetBox;
    korvex::KorvexButton linksButton, prevButton, nextButton, saveButton, deleteButton, randomButton, bellButton, optionsButton,
        bypassButton;
    juce::Array<korvex::KorvexKnob*> knobs;
    std::array<korvex::KorvexKnob, 9> knobMembers;     // in panel order (quorvelin::layout::knobs)
    juce::Array<korvex::KorvexButton*> switches;       // the Bypass switch first, then the panel's
    std::array<korvex::KorvexButton, 5> switchMembers; // in panel order (quorvelin::layout::switches)
    juce::OwnedArray<juce::Label> endCaptions;
    juce::OwnedArray<juce::Label> captions;
    juce::OwnedArray<juce::Label> sectionTitles;
    juce::Random random;
    GlobalSettings settings;
    std::unique_ptr<QuorvelinWindowDialogs> dialogs = QuorvelinWindowDialogs::createDesktopDialogs();

    QuorvelinAudioProcessor& processor;
    QuorvelinAudioProcessorEditor& editor;

    // Last: withdrawn first, before anything that its completion touches goes.
    SharedData::Requester imageRequests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelinPluginWindow)
};
