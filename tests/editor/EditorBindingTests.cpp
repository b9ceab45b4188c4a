// Controls and parameters in step: knob drags and switch clicks reach the host
// inside gestures, the refresh pulls every control from its parameter, and
// MODE I / MODE II act as one choice on "Mode".

#include "editor/PanelLayout.h"
#include "gui/KorvexKnobBubbles.h"
#include "support/RealtimeGuard.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"

#include <thread>

using namespace editor_testing;
using gui_testing::HostRecorder;
using gui_testing::MouseDriver;

namespace layout = quorvelin::layout;

namespace
{
// Adds mouse helpers, a forced refresh and a per-parameter event filter to the editor fixture;
// `held` is the one modifier state that every helper points a control at before pressing it.
class EditorBindingTest : public EditorTest
{
protected:
    /** Drags a knob up by `pixels` with the left button, as a user does. */
    void dragKnob (korvex::KorvexKnob& knob, float pixels)
    {
        // The control reads its buttons through `held`, so the left button is set before the press
        // and cleared before the release, as a real mouse-up reports no button held.
        held.mods = juce::ModifierKeys (gui_testing::leftButton);
        knob.setModifierSource (held.source());
        MouseDriver mouse (knob);
        const juce::Point<float> centre (45.0f, 45.0f);
        mouse.press (centre);
        // The drag moves in two steps, half then full: for pixels = 50 it goes from y = 45 to 20
        // and then to -5, so the host sees at least one value change inside the gesture.
        mouse.drag (centre + juce::Point<float> (0.0f, -pixels * 0.5f));
        mouse.drag (centre + juce::Point<float> (0.0f, -pixels));
        held.mods = {};
        mouse.release (centre + juce::Point<float> (0.0f, -pixels));
    }

    /** A left click (press and release) on a switch or button. */
    void click (korvex::KorvexButton& button)
    {
        held.mods = juce::ModifierKeys (gui_testing::leftButton);
        button.setModifierSource (held.source());
        MouseDriver mouse (button);
        mouse.press ({10.0f, 10.0f});
        held.mods = {};
        mouse.release ({10.0f, 10.0f});
    }

    // Calls the refresh timer's callback directly, so a test sees the panel pulled from its
    // parameters without waiting for the interval.
    void refresh() { window().timerCallback (QuorvelinPluginWindow::refreshTimer); }

    int indexOf (const juce::String& name) { return parameter (name).getParameterIndex(); }

    /** The host's events for one parameter, as letters (B, V, E). */
    static juce::String patternFor (const HostRecorder& recorder, int index)
    {
        // Keeps only the events whose index matches, so comparing this with `host.pattern()`,
        // which covers every parameter, shows whether any other parameter received events.
        juce::String result;
        for (const auto& e : recorder.events)
            if (e.index == index)
                result << (e.kind == HostRecorder::Event::gestureBegin ? "B"
                           : e.kind == HostRecorder::Event::gestureEnd ? "E"
                                                                       : "V");
        return result;
    }

    gui_testing::HeldModifiers held;
};
} // namespace

TEST_F (EditorBindingTest, EveryKnobDragIsOneGestureOnItsOwnParameter)
{
    // Knob i in the window is expected to be bound to `layout::knobs[i]`, so layout order and
    // window order must match.
    for (size_t i = 0; i < layout::knobs.size(); ++i)
    {
        const juce::String name (layout::knobs[i].parameter);
        SCOPED_TRACE (name);
        auto& p = parameter (name);
        // Starting at 0.2 and refreshing makes the knob show 0.2 before the drag, so the later
        // check that the value exceeds 0.3 measures the drag alone.
        p.setValueNotifyingHost (0.2f);
        refresh();

        HostRecorder host (*processor);
        dragKnob (window().getKnob (static_cast<int> (i)), 50.0f);

        // "BV*E" needs a begin, at least one value and an end; the two checks below add that there
        // is exactly one B and one E.
        EXPECT_TRUE (host.pattern().matchesWildcard ("BV*E", false)) << host.pattern();
        EXPECT_EQ (patternFor (host, indexOf (name)), host.pattern()) << "only its own parameter moves";
        EXPECT_EQ (host.pattern().indexOfChar ('B'), host.pattern().lastIndexOfChar ('B'));
        EXPECT_EQ (host.pattern().indexOfChar ('E'), host.pattern().lastIndexOfChar ('E'));

        // Upward drags raise the value, and the parameter ends where the knob shows.
        EXPECT_GT (p.getValue(), 0.2f + 0.1f);
        EXPECT_NEAR (p.getValue(), window().getKnob (static_cast<int> (i)).getValue(), 1e-6);
    }
}

TEST_F (EditorBindingTest, SwitchClickIsOneGestureWithTheNewState)
{
    for (const int i : {2, 3, 4})
    {
        const juce::String name (layout::switches[static_cast<size_t> (i)].parameter);
        SCOPED_TRACE (name);
        auto& p = parameter (name);
        const bool before = p.getValue() > 0.5f;

        // Two clicks per switch, the first to the opposite state and the second back, so each
        // switch ends as the test found it.
        for (const bool expected : {!before, before})
        {
            HostRecorder host (*processor);
            click (window().getPanelSwitch (i));
            EXPECT_EQ (host.pattern(), "BVE");
            EXPECT_EQ (patternFor (host, indexOf (name)), "BVE");
            ASSERT_EQ (host.events.size(), 3u);
            // Index 1 is the value event between begin and end, and it must already carry the new
            // state.
            EXPECT_EQ (host.events[1].value, expected ? 1.0f : 0.0f);
            EXPECT_EQ (p.getValue(), expected ? 1.0f : 0.0f);
        }
    }
}

TEST_F (EditorBindingTest, BypassSwitchDrivesBypass)
{
    auto& bypass = window().getTopButton (layout::bypassButton);
    HostRecorder host (*processor);

    click (bypass);
    EXPECT_EQ (processor->bypassParameter->getValue(), 1.0f);
    click (bypass);
    EXPECT_EQ (processor->bypassParameter->getValue(), 0.0f);
    // Each click is its own gesture, so two clicks give two complete BVE runs on Bypass.
    EXPECT_EQ (patternFor (host, indexOf ("Bypass")), "BVEBVE");

    // The host's bypass reaches the switch at the next refresh.
    processor->bypassParameter->setValueNotifyingHost (1.0f);
    refresh();
    EXPECT_TRUE (bypass.getToggleState());
}

TEST_F (EditorBindingTest, HostChangesReachEveryControlAtTheNextRefresh)
{
    // The refresh timer must run every 55 ms.
    EXPECT_EQ (window().getTimerInterval (QuorvelinPluginWindow::refreshTimer), 55);

    // Nine values, one per knob in layout order; the loops index this array by knob, so there must
    // be no more than nine knobs.
    const float values[] = {0.13f, 0.27f, 0.39f, 0.41f, 0.58f, 0.66f, 0.72f, 0.85f, 0.94f};
    for (size_t i = 0; i < layout::knobs.size(); ++i)
        parameter (layout::knobs[i].parameter).setValueNotifyingHost (values[i]);

    for (const int i : {2, 3, 4})
        parameter (layout::switches[static_cast<size_t> (i)].parameter).setValueNotifyingHost (1.0f);

    refresh();

    for (size_t i = 0; i < layout::knobs.size(); ++i)
        EXPECT_NEAR (window().getKnob (static_cast<int> (i)).getValue(), values[i], 1e-6) << layout::knobs[i].parameter;

    for (const int i : {2, 3, 4})
        EXPECT_TRUE (window().getPanelSwitch (i).getToggleState()) << i;
}

TEST_F (EditorBindingTest, RefreshTimerRunsOnItsOwn)
{
    parameter ("Output").setValueNotifyingHost (0.77f);
    // There is no explicit refresh here: only the running timer can move knob 7 (Output) to 0.77
    // within the 2000 ms of message pumping.
    EXPECT_TRUE (
        gui_testing::pumpMessagesUntil ([this] { return std::abs (window().getKnob (7).getValue() - 0.77) < 1e-6; }, 2000));
}

TEST_F (EditorBindingTest, HostChangeWhileTheUserDragsDoesNotMoveTheKnob)
{
    auto& knob = window().getKnob (1); // Drive
    held.mods = juce::ModifierKeys (gui_testing::leftButton);
    knob.setModifierSource (held.source());
    MouseDriver mouse (knob);
    mouse.press ({45.0f, 45.0f});
    // The knob is pressed but not yet released, so the refresh below must leave it at this value
    // even though the host has set 0.93.
    const double pressed = knob.getValue();

    parameter ("Drive").setValueNotifyingHost (0.93f);
    refresh();
    EXPECT_DOUBLE_EQ (knob.getValue(), pressed);

    held.mods = {};
    mouse.release ({45.0f, 45.0f});
    // The value is set again after the release, and this time the refresh must apply it.
    parameter ("Drive").setValueNotifyingHost (0.93f);
    refresh();
    EXPECT_NEAR (knob.getValue(), 0.93, 1e-6);
}

TEST_F (EditorBindingTest, ModeSwitchesAreOneChoiceOnMode)
{
    auto& one = window().getPanelSwitch (layout::modeOneSwitch);
    auto& two = window().getPanelSwitch (layout::modeTwoSwitch);
    const int mode = indexOf ("Mode");
    EXPECT_TRUE (one.getToggleState());
    EXPECT_FALSE (two.getToggleState());

    // One click: which switch of the pair is clicked and the value "Mode" must then hold (1 for
    // MODE II, 0 for MODE I).
    struct Step
    {
        bool clickSecond;
        float mode;
    };

    // Clicking the switch that is on keeps it on and writes its value again.
    for (const auto& step : {Step{true, 1.0f}, Step{true, 1.0f}, Step{false, 0.0f}, Step{false, 0.0f}, Step{true, 1.0f}})
    {
        // The sequence clicks MODE II, MODE II, MODE I, MODE I, MODE II; each repeated click must
        // still produce one full BVE gesture.
        HostRecorder host (*processor);
        click (step.clickSecond ? two : one);

        EXPECT_EQ (two.getToggleState(), step.clickSecond);
        EXPECT_EQ (one.getToggleState(), !step.clickSecond);
        EXPECT_EQ (patternFor (host, mode), "BVE");
        EXPECT_EQ (host.pattern(), "BVE") << "MODE I and MODE II have no parameter of their own";
        EXPECT_EQ (processor->modeParameter->getValue(), step.mode);

        refresh();
        EXPECT_EQ (two.getToggleState(), step.clickSecond) << "the refresh agrees";
    }
}

TEST_F (EditorBindingTest, ModeFromTheHostShowsOnThePairAsTheProcessorReadsIt)
{
    auto& one = window().getPanelSwitch (layout::modeOneSwitch);
    auto& two = window().getPanelSwitch (layout::modeTwoSwitch);

    for (const float value : {0.3f, 0.5f, 0.49f, 0.51f, 0.0f, 1.0f})
    {
        // `setValue` writes without notifying the host, so the value is seen only through the
        // refresh and the processor's own read.
        processor->modeParameter->setValue (value); // as a host's automation writes it
        refresh();
        // The processor chooses its engine from the same value the refresh just showed; 0.49 must
        // select MODE I, while 0.5 and 0.51 must select MODE II, on both the switch pair and
        // `wantedEngine`.
        processor->updateModeCrossfade();

        const bool secondResponse = processor->wantedEngine == 1;
        EXPECT_EQ (two.getToggleState(), secondResponse) << value;
        EXPECT_EQ (one.getToggleState(), !secondResponse) << value;
        EXPECT_EQ (secondResponse, value >= 0.5f) << value;
    }
}

TEST_F (EditorBindingTest, RefreshReadsValuesOnly)
{
    // This test is skipped when the build has no allocation counting.
    if (!testing_support::RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation counting is not available in this build";

    // A first refresh outside the guard brings every control into line, so the twenty guarded
    // refreshes measure only steady-state work: no allocations, locks or file opens.
    refresh(); // everything shows its parameter

    const testing_support::RealtimeGuard guard;
    for (int i = 0; i < 20; ++i)
        refresh();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_EQ (guard.fileOpens(), 0u);
}

TEST_F (EditorBindingTest, RefreshNeverWaitsForTheAudioThread)
{
    // The audio thread holds the callback lock for a whole block; the refresh
    // must not need it.
    std::atomic<bool> holding{false}, release{false};
    // This thread stands in for an audio callback: it holds the callback lock until `release` is
    // set.
    std::thread audio (
        [&]
        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            holding = true;
            while (!release)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    // The refresh must start only after the lock is held, or the test would prove nothing.
    while (!holding)
        std::this_thread::yield();

    {
        // If the refresh blocked on the held lock, this 5000 ms watchdog would report it.
        const gui_testing::Watchdog watchdog ("a refresh while the audio thread holds its lock", 5000);
        parameter ("Mix").setValueNotifyingHost (0.61f);
        processor->modeParameter->setValue (1.0f);
        refresh();
    }

    release = true;
    audio.join();
    // After the lock is released, the refresh done while it was held must already show on Mix
    // (knob 8) and on MODE II.
    EXPECT_NEAR (window().getKnob (8).getValue(), 0.61, 1e-6);
    EXPECT_TRUE (window().getPanelSwitch (layout::modeTwoSwitch).getToggleState());
}

TEST_F (EditorBindingTest, PressOnThePanelClosesAnOpenValueEditor)
{
    auto& knob = window().getKnob (6);
    knob.showEditValue();
    auto* bubble = knob.findEditValueBubble();
    ASSERT_NE (bubble, nullptr);
    ASSERT_TRUE (bubble->isVisible());

    MouseDriver panel (window());
    // The press lands on the panel itself rather than on a control.
    panel.press ({450.0f, 380.0f}); // between the plates, on no control
    panel.release ({450.0f, 380.0f});
    // Closing the bubble is timed rather than immediate, so the test checks that its timer started
    // and then pumps messages for up to 3000 ms until it hides.
    EXPECT_TRUE (bubble->isTimerRunning());
    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([bubble] { return !bubble->isVisible(); }, 3000));
}

TEST_F (EditorBindingTest, PresetChosenInTheBoxShowsOnEverySwitchAtOnce)
{
    // Every switch's parameter off, the switches showing it.
    for (const int i : {2, 3, 4})
        parameter (layout::switches[static_cast<size_t> (i)].parameter).setValueNotifyingHost (0.0f);
    // Baseline: all three switches and Bypass are off and the panel shows it.
    processor->bypassParameter->setValueNotifyingHost (0.0f);
    refresh();

    // A preset with every switch on; presets leave Bypass alone, the host has just turned it on.
    const auto file = presetsFolder().getChildFile ("Switches On.zbp");
    auto element = processor->createStateXml();
    for (const int i : {2, 3, 4})
        element->setAttribute (juce::String (layout::switches[static_cast<size_t> (i)].parameter).removeCharacters (" "), 1.0);
    ASSERT_TRUE (element->writeTo (file));
    // The preset was written while Bypass was off, so the check at the end shows that loading it
    // does not turn Bypass back off.
    processor->bypassParameter->setValueNotifyingHost (1.0f);

    auto& presetBox = window().getPresetBox();
    presetBox.setPresetName (file.getFullPathName(), false, true);
    ASSERT_EQ (presetBox.getCurrentPresetPath(), file.getFullPathName());
    // The change message is delivered synchronously, so the checks below run with no message
    // pumping and no refresh.
    presetBox.sendSynchronousChangeMessage(); // as a choice in its menu reports it

    // Without waiting for the refresh.
    for (const int i : {2, 3, 4})
    {
        EXPECT_EQ (parameter (layout::switches[static_cast<size_t> (i)].parameter).getValue(), 1.0f) << i;
        EXPECT_TRUE (window().getPanelSwitch (i).getToggleState()) << i;
    }
    EXPECT_TRUE (window().getSwitches()[0]->getToggleState()) << "Bypass";
}
