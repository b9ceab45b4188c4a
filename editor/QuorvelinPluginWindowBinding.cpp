#include "editor/PanelLayout.h"
#include "editor/QuorvelinPluginWindow.h"
#include "gui/ControlContextMenu.h"
#include "processor/QuorvelinAudioProcessor.h"

#include <cmath>

namespace layout = quorvelin::layout;

namespace
{
juce::String lockName (const juce::AudioProcessorParameter& parameter) { return parameter.getName (50); }
} // namespace

//==============================================================================
// Knob movements and switch clicks reach the parameters inside gestures.

void QuorvelinPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<korvex::KorvexKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->beginChangeGesture();
}

void QuorvelinPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<korvex::KorvexKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->setValueNotifyingHost (static_cast<float> (knob->getValue()));
}

void QuorvelinPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<korvex::KorvexKnob*> (slider))
        if (auto* parameter = knob->getParameter())
            parameter->endChangeGesture();
}

void QuorvelinPluginWindow::buttonClicked (juce::Button* button)
{
    auto* korvexButton = dynamic_cast<korvex::KorvexButton*> (button);
    if (korvexButton == nullptr)
        return;

    if (auto* parameter = korvexButton->getParameter())
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (korvexButton->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    }

    // MODE I and MODE II are one choice: the pair never has both off.
    auto& modeOne = switchMembers[layout::modeOneSwitch];
    auto& modeTwo = switchMembers[layout::modeTwoSwitch];

    if (korvexButton == &modeOne || korvexButton == &modeTwo)
    {
        const bool second = korvexButton == &modeTwo;
        modeOne.setToggleState (!second, juce::dontSendNotification);
        modeTwo.setToggleState (second, juce::dontSendNotification);
        writeMode (second ? 1.0f : 0.0f);
    }
}

void QuorvelinPluginWindow::writeMode (float value)
{
    if (auto* mode = processor.modeParameter)
    {
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (value);
        mode->endChangeGesture();
    }
}

void QuorvelinPluginWindow::mouseDown (const juce::MouseEvent&)
{
    // A press on the panel itself closes an open value editor.
    for (auto* knob : knobs)
        knob->closeEditValue();
}

//==============================================================================
// Presets chosen in the preset box are loaded, then every control follows.

void QuorvelinPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &presetBox)
        return;

    processor.loadPreset (presetBox.getCurrentPresetPath());

    for (auto* knob : knobs)
        knob->updateFromParameter();

    for (auto* button : switches)
        button->updateFromParameter();
}

//==============================================================================
// Timers: the refresh and the delayed application of the locked list.

void QuorvelinPluginWindow::timerCallback (int timerID)
{
    if (timerID == refreshTimer)
        refreshControls();
    else if (timerID == lockedListTimer)
        applyLockedList();
}

void QuorvelinPluginWindow::refreshControls()
{
    // Reads the parameters' atomic values only: no lock that the audio thread
    // takes and nothing allocated while nothing changed.
    for (auto* knob : knobs)
        knob->updateFromParameter();

    for (auto* button : switches)
        button->updateFromParameter();

    if (auto* mode = processor.modeParameter)
    {
        const float value = mode->getValue();
        switchMembers[layout::modeOneSwitch].setToggleState (value < 0.5f, juce::dontSendNotification);
        switchMembers[layout::modeTwoSwitch].setToggleState (value >= 0.5f, juce::dontSendNotification);
    }

    bellButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
    updateBadge();
}

void QuorvelinPluginWindow::applyLockedList()
{
    const auto locked = processor.getLockedParameterNames();

    for (auto* knob : knobs)
        if (auto* parameter = knob->getParameter())
            if (locked.contains (lockName (*parameter)))
                knob->setLocked (true);

    for (auto* button : switches)
        if (auto* parameter = button->getParameter())
            if (locked.contains (lockName (*parameter)))
                setSwitchLocked (*button, true);

    stopTimer (lockedListTimer);
}

//==============================================================================
// Locks

void QuorvelinPluginWindow::setSwitchLocked (korvex::KorvexButton& button, bool shouldBeLocked)
{
    button.setLocked (shouldBeLocked);
}

void QuorvelinPluginWindow::actionListenerCallback (const juce::String& message)
{
    namespace messages = korvex::ControlMessages;

    if (message == messages::lockParameterUpdate)
    {
        updateLockedParameters();
    }
    else if (message == messages::lockParameterAll || message == messages::unlockParameterAll)
    {
        const bool lock = message == messages::lockParameterAll;

        for (auto* knob : knobs)
            knob->setLocked (lock);

        for (auto* button : switches)
            setSwitchLocked (*button, lock);

        updateLockedParameters();
    }
}

void QuorvelinPluginWindow::updateLockedParameters()
{
    juce::StringArray names;

    for (auto* knob : knobs)
        if (auto* parameter = knob->getParameter())
            if (knob->isLockEnabled() && knob->isLocked())
                names.add (lockName (*parameter));

    // Switches count by their locked flag alone, so the Bypass switch (locked
    // for good, without the lock feature) is always listed.
    for (auto* button : switches)
        if (auto* parameter = button->getParameter())
            if (button->isLocked())
                names.add (lockName (*parameter));

    processor.setLockedParameterNames (names);
}

//==============================================================================
// Randomizer

void QuorvelinPluginWindow::randomizeParameters()
{
    processor.suspendProcessing (true);

    for (auto* knob : knobs)
    {
        if (knob->isRandomLockLinked() && knob->isRandomLocked())
            continue;

        // The knob reports only a value that differs from the one it shows, and
        // it may still show one its parameter has left since the last refresh:
        // a draw equal to that would never reach the parameter.
        knob->updateFromParameter();

        // One of 0.00, 0.01 ... 0.99: never the very end of the range.
        const float value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
        // Delivered at once: an asynchronous notification could arrive after the
        // window's refresh has already put the parameter's old value back on the knob,
        // and the new value would be lost.
        knob->setValueAndText (static_cast<double> (value), juce::sendNotificationSync);
    }

    for (auto* button : switches)
    {
        if (button->isLocked())
            continue;

        button->setToggleState (random.nextBool(), juce::sendNotification);
    }

    processor.suspendProcessing (false);
}
