#pragma once

#include "gui/ControlContextMenu.h"
#include "processor/KorvexParameterBool.h"
#include "processor/KorvexParameterChoice.h"
#include "processor/KorvexParameterFloat.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace gui_testing
{
/** A bare processor that owns parameters, so that gestures and host notifications work as inside a host. */
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost();

    korvex::KorvexParameterFloat& addFloat (const juce::String& name, int unitType, float defaultPosition, float start = 0.0f,
                                            float end = 1.0f);
    korvex::KorvexParameterBool& addBool (const juce::String& name, bool defaultState);
    korvex::KorvexParameterChoice& addChoice (const juce::String& name, const juce::StringArray& choices, int defaultIndex);

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** What a host sees of its parameters: gesture starts, value changes and gesture ends, in order. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind
        {
            gestureBegin,
            valueChange,
            gestureEnd
        };
        Kind kind;
        int index;
        float value;
    };

    explicit HostRecorder (juce::AudioProcessor& processorToWatch);
    ~HostRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    /** The events as letters: B(egin), V(alue), E(nd). */
    juce::String pattern() const;
    std::vector<Event> events;

private:
    juce::AudioProcessor& processor;
};

/** The slider listener calls that the window turns into parameter gestures. */
class SliderRecorder : public juce::Slider::Listener
{
public:
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override { calls += "S"; }
    void sliderDragEnded (juce::Slider*) override { calls += "E"; }

    /** S(tart), V(alue) and E(nd), in order. */
    juce::String calls;
    std::vector<double> values;
};

class ButtonRecorder : public juce::Button::Listener
{
public:
    void buttonClicked (juce::Button* button) override;

    int clicks = 0;
    std::vector<bool> statesAtClick;
};

class ActionRecorder : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** Modifier keys and buttons a test holds down; a control reads them through its modifier source. */
struct HeldModifiers
{
    juce::ModifierKeys mods;
    korvex::ModifierSource source()
    {
        return [this] { return mods; };
    }
};

inline constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
inline constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;
inline constexpr int shiftKey = juce::ModifierKeys::shiftModifier;
inline constexpr int altKey = juce::ModifierKeys::altModifier;
inline constexpr int ctrlKey = juce::ModifierKeys::ctrlModifier;

/**
    Builds mouse events for one component as the framework would deliver them:
    a press, drags relative to it, the release, wheel movements and a second
    click. Positions are in the component's own coordinates.
*/
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target) : component (target) {}

    juce::MouseEvent event (juce::Point<float> position, int modifierFlags, int clicks = 1, bool dragged = false) const;

    void press (juce::Point<float> position, int modifierFlags = leftButton);
    void drag (juce::Point<float> position, int modifierFlags = leftButton);
    void release (juce::Point<float> position, int modifierFlags = 0);
    void doubleClick (juce::Point<float> position);
    void wheel (float deltaY, float deltaX = 0.0f, bool reversed = false);

    juce::Component& component;
    juce::Point<float> downPosition;
    juce::Time downTime;
};

/** Runs the message loop (timers, animations, asynchronous messages) for a while. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

/**
    Closes every open popup menu and waits until they are gone (menus go
    away asynchronously). Returns whether any menu was open.
*/
bool closeOpenMenus();

/** The item texts of a menu in order, separators as "-" and submenus as "name>". */
juce::StringArray describeMenu (const juce::PopupMenu& menu);

/** The submenu with that text, or nullptr. */
const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text);

/** The item with that id, or nullptr. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int itemId);

/** The decoded filmstrips and button pictures, decoded once per test program. */
const juce::Image& knobFilmstrip();
const juce::Image& bipolarKnobFilmstrip();
juce::Image loadEmbeddedImage (const char* data, int size);

/** A window-sized parent for controls, with their bubbles and padlocks. */
class TestWindow : public juce::Component
{
public:
    TestWindow() { setSize (880, 399); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3a3a)); }
};

/** The largest channel difference between two images of the same size (-1 when the sizes differ). */
int maxPixelDifference (const juce::Image& a, const juce::Image& b);
} // namespace gui_testing
