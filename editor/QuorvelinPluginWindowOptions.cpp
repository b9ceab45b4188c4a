/*
 * Builds and acts on the options menu that the options button opens. showOptionsMenu rebuilds the
 * whole menu before each showing, so the ticks read the current processor values and stored maker
 * settings. Each item's action runs later through a guard and calls one of the window's handlers
 * below. Those handlers change a processor field or a stored maker setting, save it, and refresh
 * what depends on it: the knobs and switches for left-handed mouse, the images for brightness and
 * contrast, or the editor's size for window scale.
 */
#include "editor/QuorvelinAudioProcessorEditor.h"
#include "editor/QuorvelinPluginWindow.h"
#include "editor/WebAddresses.h"
#include "gui/DesktopServices.h"
#include "processor/ProductInfo.h"
#include "processor/QuorvelinAudioProcessor.h"

#include <array>
#include <functional>

namespace
{
// One entry of the brightness or contrast submenu: the text the menu shows and the adjustment it
// stores in the processor.
struct Step
{
    const char* text;
    float value;
};

// The brightness and contrast steps, as the display submenus offer them.
constexpr std::array<Step, 13> adjustmentSteps{{{"-30%", -0.3f},
                                                {"-25%", -0.25f},
                                                {"-20%", -0.2f},
                                                {"-15%", -0.15f},
                                                {"-10%", -0.1f},
                                                {"-5%", -0.05f},
                                                {"0%", 0.0f},
                                                {"+5%", 0.05f},
                                                {"+10%", 0.1f},
                                                {"+15%", 0.15f},
                                                {"+20%", 0.2f},
                                                {"+25%", 0.25f},
                                                {"+30%", 0.3f}}};

/** A step is ticked only when the stored value is exactly that step. */
bool sameValue (float a, float b) { return std::equal_to<float>() (a, b); }
} // namespace

// Refills optionsMenu from the current state. Ticks come from processor fields and, for
// notifications and accelerateGui, from the maker settings read here.
void QuorvelinPluginWindow::initMorePopupMenu()
{
    // The framework posts a chosen item's action to the message queue, so the
    // window may be gone when it arrives: every action holds the window
    // guarded, and one that finds it gone is dropped.
    const auto act = [safe = juce::Component::SafePointer<QuorvelinPluginWindow> (this)] (
                         std::function<void (QuorvelinPluginWindow&)> action) -> std::function<void()>
    {
        // The returned function holds its own copies of the guard and the action, so it outlives
        // this call and works from the menu that stores it.
        return [safe, action = std::move (action)]
        {
            if (auto* window = safe.getComponent())
                action (*window);
        };
    };

    optionsMenu.clear();

    optionsMenu.addItem (MenuTexts::monoSum, true, processor.monoSum.load(),
                         act ([] (QuorvelinPluginWindow& w) { w.toggleMonoSum(); }));
    optionsMenu.addSeparator();

    juce::PopupMenu clipboard;
    clipboard.addItem (MenuTexts::copy, true, false, act ([] (QuorvelinPluginWindow& w) { w.copySettings(); }));
    clipboard.addItem (MenuTexts::paste, true, false, act ([] (QuorvelinPluginWindow& w) { w.pasteSettings(); }));
    optionsMenu.addSubMenu (MenuTexts::clipboard, clipboard, true);
    optionsMenu.addSeparator();

    // The stored settings are read again so the tick shows the current value. That value is
    // captured in the action, so a click writes the opposite of what this menu showed.
    settings.loadMakerSettings (true);
    const bool notificationsOn = settings.getMakerBool (SettingsKeys::notificationsEnabled, true);
    optionsMenu.addItem (MenuTexts::notifications, true, notificationsOn,
                         act ([notificationsOn] (QuorvelinPluginWindow& w) { w.toggleNotificationsSetting (notificationsOn); }));
    optionsMenu.addItem (MenuTexts::leftHandedMouse, true, processor.leftHandedMouse,
                         act ([] (QuorvelinPluginWindow& w) { w.toggleLeftHandedMouse(); }));
    optionsMenu.addSeparator();

    // The processor's flag is refreshed from the stored setting on every build, false when none is
    // stored, so the tick follows what is stored.
    processor.accelerateGui = settings.getMakerBool (SettingsKeys::accelerateGui, false);
    optionsMenu.addItem (MenuTexts::accelerateGui, true, processor.accelerateGui,
                         act ([] (QuorvelinPluginWindow& w) { w.toggleAccelerateGui(); }));

    juce::PopupMenu brightness, contrast;

    for (const auto& step : adjustmentSteps)
    {
        // The step's value is copied into each action, so choosing +10% stores exactly 0.1f, which
        // sameValue matches and ticks on the next build. A stored value that is none of the 13
        // steps ticks no item.
        const float value = step.value;
        brightness.addItem (step.text, true, sameValue (value, processor.brightness),
                            act ([value] (QuorvelinPluginWindow& w) { w.setBrightness (value); }));
        contrast.addItem (step.text, true, sameValue (value, processor.contrast),
                          act ([value] (QuorvelinPluginWindow& w) { w.setContrast (value); }));
    }

    juce::PopupMenu display;
    display.addSubMenu (MenuTexts::brightness, brightness, true);
    display.addSubMenu (MenuTexts::contrast, contrast, true);
    display.addSeparator();
    display.addItem (MenuTexts::reset, true, false, act ([] (QuorvelinPluginWindow& w) { w.resetImageAdjustments(); }));
    optionsMenu.addSubMenu (MenuTexts::display, display, true);

    // Ranges, not exact values, decide the tick: a scale of 0.8 ticks 75%, 1.0 ticks 100% and 1.5
    // ticks 125%. A scale below 0.5 or above 2.0 ticks none.
    const double scale = processor.guiScale;
    juce::PopupMenu windowSize;
    windowSize.addItem (MenuTexts::size75, true, scale >= 0.5 && scale < 0.99,
                        act ([] (QuorvelinPluginWindow& w) { w.setWindowScale (0.75); }));
    windowSize.addItem (MenuTexts::size100, true, scale >= 0.99 && scale <= 1.01,
                        act ([] (QuorvelinPluginWindow& w) { w.setWindowScale (1.0); }));
    windowSize.addItem (MenuTexts::size125, true, scale > 1.01 && scale <= 2.0,
                        act ([] (QuorvelinPluginWindow& w) { w.setWindowScale (1.25); }));
    optionsMenu.addSubMenu (MenuTexts::windowSize, windowSize, true);
    optionsMenu.addSeparator();

    optionsMenu.addItem (MenuTexts::manual, true, false, act ([] (QuorvelinPluginWindow& w) { w.openManual(); }));
    optionsMenu.addItem (MenuTexts::about, true, false, act ([] (QuorvelinPluginWindow& w) { w.showAbout(); }));
}

void QuorvelinPluginWindow::showOptionsMenu()
{
    // The menu is rebuilt before every showing so that its ticks match values that may have
    // changed since the last time.
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

//==============================================================================
void QuorvelinPluginWindow::toggleMonoSum() { processor.monoSum = !processor.monoSum.load(); }

void QuorvelinPluginWindow::copySettings() { processor.copySettingsToClipboard(); }

void QuorvelinPluginWindow::pasteSettings() { processor.pasteSettingsFromClipboard(); }

// wasOn is the value the menu showed when it was built; the stored key becomes its opposite,
// written as 0 or 1.
void QuorvelinPluginWindow::toggleNotificationsSetting (bool wasOn)
{
    // The settings are loaded again before the one key is set and saved.
    settings.loadMakerSettings (true);
    settings.setMakerInt (SettingsKeys::notificationsEnabled, wasOn ? 0 : 1, false);
    settings.saveMakerSettings();
}

void QuorvelinPluginWindow::toggleLeftHandedMouse()
{
    settings.loadMakerSettings (true);
    processor.leftHandedMouse = !processor.leftHandedMouse;
    settings.setMakerInt (SettingsKeys::leftHandedMouse, processor.leftHandedMouse ? 1 : 0, false);
    settings.saveMakerSettings();

    // Every listed knob and switch gets the new handedness at once, including the bypass switch,
    // which initTopBar adds to the switches.
    for (auto* knob : knobs)
        knob->setLeftHandedMouse (processor.leftHandedMouse);

    for (auto* button : switches)
        button->setLeftHandedMouse (processor.leftHandedMouse);
}

void QuorvelinPluginWindow::toggleAccelerateGui()
{
    // Only the flag and its stored key change here; nothing on screen is rebuilt.
    processor.accelerateGui = !processor.accelerateGui;
    settings.loadMakerSettings (true);
    settings.setMakerInt (SettingsKeys::accelerateGui, processor.accelerateGui ? 1 : 0, false);
    settings.saveMakerSettings();
}

void QuorvelinPluginWindow::setBrightness (float value)
{
    processor.brightness = value;
    afterImageAdjustment();
}

void QuorvelinPluginWindow::setContrast (float value)
{
    processor.contrast = value;
    afterImageAdjustment();
}

void QuorvelinPluginWindow::resetImageAdjustments()
{
    processor.brightness = 0.0f;
    processor.contrast = 0.0f;
    afterImageAdjustment();
}

// Shared by the brightness, contrast and reset handlers: the values are saved first, then
// updateGraphics starts rendering the images with them.
void QuorvelinPluginWindow::afterImageAdjustment()
{
    processor.saveGlobalSettings();
    updateGraphics();
}

void QuorvelinPluginWindow::setWindowScale (double scale)
{
    // The editor's size is the design size times the scale, truncated to whole pixels: at 0.75 a
    // design width W becomes 0.75 × W, rounded down.
    processor.guiScale = scale;
    editor.setSize (static_cast<int> (scale * QuorvelinAudioProcessorEditor::designWidth),
                    static_cast<int> (scale * QuorvelinAudioProcessorEditor::designHeight));
    processor.saveGlobalSettings();
}

void QuorvelinPluginWindow::openManual() { korvex::DesktopServices::openUrl (juce::URL (WebAddresses::manual)); }

void QuorvelinPluginWindow::showAbout() { aboutBox.show (1); }
