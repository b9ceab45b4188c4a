// Parameter locks between the controls, the processor's locked-parameter list
// and the saved state, and the randomizer that passes locked controls by.

#include "editor/PanelLayout.h"
#include "gui/ControlContextMenu.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"
#include "tests/processor/StateTestSupport.h"

#include <cmath>

using namespace editor_testing;

namespace layout = quorvelin::layout;

namespace
{
const juce::StringArray knobParameterNames{
    "Bandwidth", "Drive", "Feedback Time", "Feedback Amount", "Noise Source", "Noise Level", "Input", "Output", "Mix"};

class EditorLockTest : public EditorTest
{
protected:
    /** Chooses an item of a knob's lock menu, as the user does, and waits for its message to reach the window. */
    void chooseFromKnobMenu (int knobIndex, int itemId)
    {
        korvex::KorvexKnob::menuCallback (itemId, &window().getKnob (knobIndex));
        letMessagesArrive();
    }

    void chooseFromSwitchMenu (int switchIndex, int itemId)
    {
        korvex::KorvexButton::menuCallback (itemId, &window().getPanelSwitch (switchIndex));
        letMessagesArrive();
    }

    /** Action messages are delivered asynchronously. */
    static void letMessagesArrive() { gui_testing::pumpMessagesFor (80); }

    juce::StringArray lockedList() const { return processor->getLockedParameterNames(); }

    juce::String savedLockAttribute()
    {
        const auto element = state_testing::elementOf (state_testing::stateOf (*processor));
        return element != nullptr ? element->getStringAttribute ("ParameterLock") : juce::String ("<no state>");
    }

    const korvex::ControlMenuIds ids;
};
} // namespace

TEST_F (EditorLockTest, LockAndUnlockFromAKnobMenuRebuildTheListAndTheSavedState)
{
    chooseFromKnobMenu (1, ids.lock); // Drive
    EXPECT_TRUE (window().getKnob (1).isLocked());
    EXPECT_TRUE (window().getKnob (1).getLockIcon().isVisible());
    EXPECT_EQ (lockedList(), juce::StringArray ({"Drive", "Bypass"})) << "Bypass is always listed";
    EXPECT_EQ (savedLockAttribute(), "Drive|Bypass");

    chooseFromSwitchMenu (4, ids.lock); // Limiter
    EXPECT_EQ (lockedList(), juce::StringArray ({"Drive", "Bypass", "Limiter"}));

    chooseFromKnobMenu (1, ids.unlock);
    EXPECT_FALSE (window().getKnob (1).isLocked());
    EXPECT_EQ (lockedList(), juce::StringArray ({"Bypass", "Limiter"}));
    EXPECT_EQ (savedLockAttribute(), "Bypass|Limiter");
}

TEST_F (EditorLockTest, LockAllAndUnlockAllFromAnyControl)
{
    chooseFromKnobMenu (5, ids.lockAll);

    auto expected = knobParameterNames;
    expected.addArray ({"Bypass", "Noise Trigger", "Noise Envelope", "Limiter"});
    EXPECT_EQ (lockedList(), expected);

    for (auto* knob : window().getKnobs())
        EXPECT_TRUE (knob->isLocked() && knob->getLockIcon().isVisible()) << knob->getParameterName();

    chooseFromSwitchMenu (2, ids.unlockAll);
    EXPECT_EQ (lockedList(), juce::StringArray ({"Bypass"}));

    for (auto* knob : window().getKnobs())
        EXPECT_FALSE (knob->isLocked()) << knob->getParameterName();

    // Switches without the lock feature count as locked from then on.
    EXPECT_TRUE (window().getPanelSwitch (layout::modeOneSwitch).isLocked());
    EXPECT_TRUE (window().getPanelSwitch (layout::modeTwoSwitch).isLocked());
    EXPECT_FALSE (window().getPanelSwitch (4).isLocked());
    EXPECT_FALSE (window().getPanelSwitch (4).getLockIcon().isVisible());
}

TEST_F (EditorLockTest, MidiLearnMessagesChangeNoLock)
{
    chooseFromKnobMenu (0, ids.lock);
    const auto before = lockedList();

    for (const auto* message : {korvex::ControlMessages::midiLearning, korvex::ControlMessages::midiLearnCancel,
                                korvex::ControlMessages::removeMidiLearned, "lockparameterall", "something else"})
    {
        window().actionListenerCallback (message);
        EXPECT_EQ (lockedList(), before) << message;
        EXPECT_TRUE (window().getKnob (0).isLocked()) << message;
        EXPECT_FALSE (window().getKnob (1).isLocked()) << message;
    }
}

TEST_F (EditorLockTest, RestoredListLocksItsControlsOneSecondAfterOpening)
{
    closeEditor();

    auto element = processor->createStateXml();
    element->setAttribute ("ParameterLock", "Output|drive|Noise Envelope|Nothing at all");
    state_testing::restore (*processor, state_testing::binaryOf (*element));
    openEditor();

    EXPECT_FALSE (window().getKnob (7).isLocked()) << "the list is applied a second later, not at once";
    EXPECT_EQ (window().getTimerInterval (QuorvelinPluginWindow::lockedListTimer), 1000);

    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([this] { return window().getKnob (7).isLocked(); }, 3000));
    EXPECT_TRUE (window().getKnob (7).getLockIcon().isVisible());
    EXPECT_TRUE (window().getPanelSwitch (3).isLocked()); // Noise Envelope
    EXPECT_FALSE (window().getPanelSwitch (2).isLocked());

    // Names match exactly: "drive" locks nothing, and the list is not rebuilt.
    for (int i = 0; i < 9; ++i)
    {
        if (i != 7)
        {
            EXPECT_FALSE (window().getKnob (i).isLocked()) << i;
        }
    }

    EXPECT_EQ (lockedList(), juce::StringArray ({"Output", "drive", "Noise Envelope", "Nothing at all"}));
    EXPECT_FALSE (window().isTimerRunning (QuorvelinPluginWindow::lockedListTimer));
}

TEST_F (EditorLockTest, PresetLoadingPassesTheLockedControlsBy)
{
    chooseFromKnobMenu (1, ids.lock);
    parameter ("Drive").setValueNotifyingHost (0.11f);
    parameter ("Output").setValueNotifyingHost (0.11f);

    const auto file = presetsFolder().getChildFile ("Loud.zbp");
    auto element = processor->createStateXml();
    element->setAttribute ("Drive", 0.9);
    element->setAttribute ("Output", 0.9);
    ASSERT_TRUE (element->writeTo (file));

    processor->loadPreset (file.getFullPathName());
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.11f, 1e-6);
    EXPECT_NEAR (parameter ("Output").getValue(), 0.9f, 1e-6);
}

//==============================================================================
TEST_F (EditorLockTest, RandomizerGivesEveryUnlockedControlAValueInRangeAndPassesLockedOnesBy)
{
    chooseFromKnobMenu (1, ids.lock);   // Drive
    chooseFromSwitchMenu (4, ids.lock); // Limiter
    processor->bypassParameter->setValueNotifyingHost (0.0f);

    const float lockedDrive = 0.123f;
    parameter ("Drive").setValueNotifyingHost (lockedDrive);
    parameter ("Limiter").setValueNotifyingHost (1.0f);

    std::vector<std::vector<float>> draws;

    for (int seed = 1; seed <= 150; ++seed)
    {
        window().getRandomSource().setSeed (seed);
        window().randomizeParameters();
        EXPECT_FALSE (processor->isSuspended());
        gui_testing::pumpMessagesFor (8); // the knobs notify their listeners asynchronously

        std::vector<float> values;

        for (size_t i = 0; i < layout::knobs.size(); ++i)
        {
            const juce::String name (layout::knobs[i].parameter);
            const float v = parameter (name).getValue();
            values.push_back (v);

            if (name == "Drive")
            {
                EXPECT_FLOAT_EQ (v, lockedDrive);
                continue;
            }

            // One of 0.00 ... 0.99: a hundredth, never the end of the range.
            const float hundredths = v * 100.0f;
            EXPECT_NEAR (hundredths, std::round (hundredths), 1e-3) << name << " = " << v;
            EXPECT_GE (v, 0.0f) << name;
            EXPECT_LE (v, 0.99f + 1e-6f) << name;
        }

        EXPECT_EQ (parameter ("Limiter").getValue(), 1.0f);
        EXPECT_EQ (processor->bypassParameter->getValue(), 0.0f);

        for (const auto* name : {"Noise Trigger", "Noise Envelope", "Mode"})
        {
            const float v = parameter (name).getValue();
            EXPECT_TRUE (v == 0.0f || v == 1.0f) << name << " = " << v;
        }

        draws.push_back (values);
    }

    // The draws differ from one another: the values are random, not one fixed set.
    int differing = 0;
    for (size_t i = 1; i < draws.size(); ++i)
        differing += draws[i] != draws[i - 1] ? 1 : 0;
    EXPECT_GE (differing, 140);
}

TEST_F (EditorLockTest, AfterUnlockAllTheRandomizerLeavesModeAlone)
{
    int modeChanges = 0;
    for (int seed = 1; seed <= 20; ++seed)
    {
        const float before = processor->modeParameter->getValue();
        window().getRandomSource().setSeed (seed);
        window().randomizeParameters();
        modeChanges += processor->modeParameter->getValue() != before ? 1 : 0;
    }
    EXPECT_GT (modeChanges, 0) << "right after opening the randomizer may change Mode";

    chooseFromKnobMenu (0, ids.unlockAll);

    for (int seed = 1; seed <= 20; ++seed)
    {
        const float before = processor->modeParameter->getValue();
        window().getRandomSource().setSeed (seed);
        window().randomizeParameters();
        EXPECT_EQ (processor->modeParameter->getValue(), before);
    }
}

TEST_F (EditorLockTest, ARefreshBetweenRandomizingAndItsDeliveryKeepsTheNewValues)
{
    // Every knob's parameter at 1.0, a value the randomizer never gives, and the
    // knobs showing it.
    for (auto* knob : window().getKnobs())
        knob->getParameter()->setValueNotifyingHost (1.0f);
    for (auto* knob : window().getKnobs())
        knob->updateFromParameter();

    window().getRandomSource().setSeed (7);
    window().randomizeParameters();

    // The window's refresh may fire before the new values have reached the
    // parameters: it must not put the old values back.
    for (auto* knob : window().getKnobs())
        knob->updateFromParameter();
    letMessagesArrive();

    for (auto* knob : window().getKnobs())
    {
        const auto* bound = knob->getParameter();
        EXPECT_LT (bound->getValue(), 1.0f) << bound->getName (50);
        EXPECT_FLOAT_EQ ((float) knob->getValue(), bound->getValue()) << bound->getName (50);
    }
}

TEST_F (EditorLockTest, RandomizerButtonClickRandomizes)
{
    for (auto* p : processor->getParameters())
        if (p->getName (50) != "Bypass")
            p->setValueNotifyingHost (1.0f); // the randomizer never gives 1.0 to a knob

    auto& button = window().getTopButton (layout::randomButton);
    gui_testing::MouseDriver mouse (button);
    gui_testing::HeldModifiers held;
    held.mods = juce::ModifierKeys (gui_testing::leftButton);
    button.setModifierSource (held.source());
    mouse.press ({10.0f, 10.0f});
    held.mods = {};
    mouse.release ({10.0f, 10.0f});

    // The button fires through the message loop: wait for the new values rather
    // than for a fixed time, which a slow (sanitizer) build can overrun.
    const auto allMoved = [&]
    {
        for (const auto& name : knobParameterNames)
            if (parameter (name).getValue() >= 1.0f)
                return false;
        return true;
    };
    gui_testing::pumpMessagesUntil (allMoved, 5000);

    for (const auto& name : knobParameterNames)
        EXPECT_LT (parameter (name).getValue(), 1.0f) << name;
}

TEST_F (EditorLockTest, RandomizerGivesTheDrawnValueToAKnobThatStillShowsAnOlderOne)
{
    // The host has just moved every knob's parameter to 1.0 and the window's
    // refresh has not run yet: each knob still shows another value, and the
    // randomizer draws exactly that value for it.
    const int seed = 42;
    juce::Random reference (seed);
    std::vector<float> drawn;
    for (int i = 0; i < 9; ++i)
        drawn.push_back (std::floor (reference.nextFloat() * 100.0f) / 100.0f);

    for (int i = 0; i < 9; ++i)
    {
        auto& knob = window().getKnob (i);
        knob.getParameter()->setValueNotifyingHost (1.0f);
        knob.setValue (static_cast<double> (drawn[static_cast<size_t> (i)]), juce::dontSendNotification);
    }

    window().getRandomSource().setSeed (seed);
    window().randomizeParameters();

    for (int i = 0; i < 9; ++i)
    {
        const auto* bound = window().getKnob (i).getParameter();
        EXPECT_FLOAT_EQ (bound->getValue(), drawn[static_cast<size_t> (i)]) << bound->getName (50);
    }
}

namespace
{
/** Notes whether the processor was suspended each time one of its parameters changed. */
class SuspensionWitness : public juce::AudioProcessorParameter::Listener
{
public:
    explicit SuspensionWitness (QuorvelinAudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* p : processor.getParameters())
            p->addListener (this);
    }

    ~SuspensionWitness() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override { suspendedAtChange.push_back (processor.isSuspended()); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<bool> suspendedAtChange;

private:
    QuorvelinAudioProcessor& processor;
};
} // namespace

TEST_F (EditorLockTest, RandomizerSuspendsProcessingWhileItChangesTheParameters)
{
    // Every knob away from what the randomizer can give, every switch off and Mode at I,
    // so that the draw changes every knob and (seeded) some switches.
    for (auto* knob : window().getKnobs())
        knob->getParameter()->setValueNotifyingHost (1.0f);
    for (auto* name : {"Noise Trigger", "Noise Envelope", "Limiter", "Mode"})
        parameter (name).setValueNotifyingHost (0.0f);
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    ASSERT_FALSE (processor->isSuspended());

    SuspensionWitness witness (*processor);
    window().getRandomSource().setSeed (3);
    window().randomizeParameters();

    ASSERT_GE (witness.suspendedAtChange.size(), 9u) << "every knob's parameter changes while the randomizer works";
    for (size_t i = 0; i < witness.suspendedAtChange.size(); ++i)
        EXPECT_TRUE (witness.suspendedAtChange[i]) << "change " << i;

    EXPECT_FALSE (processor->isSuspended()) << "processing resumes when the randomizer is done";
    gui_testing::pumpMessagesFor (80);
    EXPECT_FALSE (processor->isSuspended());
}

TEST_F (EditorLockTest, ControlsKeepTheirLocksWhenABrightnessChangeRebuildsThePanel)
{
    chooseFromKnobMenu (1, ids.lock);   // Drive
    chooseFromSwitchMenu (4, ids.lock); // Limiter
    ASSERT_EQ (lockedList(), juce::StringArray ({"Drive", "Bypass", "Limiter"}));

    window().setBrightness (0.05f);
    ASSERT_TRUE (gui_testing::pumpMessagesUntil ([this] { return !window().getLoadingOverlay().isVisible(); }, 20000));

    // At once, not a second later when the locked list is applied again.
    auto& drive = window().getKnob (1);
    EXPECT_TRUE (drive.isLocked());
    EXPECT_TRUE (drive.isRandomLocked());
    EXPECT_TRUE (drive.getLockIcon().isVisible());
    auto& limiter = window().getPanelSwitch (4);
    EXPECT_TRUE (limiter.isLocked());
    EXPECT_TRUE (limiter.getLockIcon().isVisible());
    for (int i = 0; i < 9; ++i)
    {
        if (i != 1)
        {
            EXPECT_FALSE (window().getKnob (i).isLocked()) << i;
        }
    }

    // A lock chosen now adds to the locks there are; none is lost from the saved state.
    chooseFromKnobMenu (7, ids.lock); // Output
    EXPECT_EQ (lockedList(), juce::StringArray ({"Drive", "Output", "Bypass", "Limiter"}));
    EXPECT_EQ (savedLockAttribute(), "Drive|Output|Bypass|Limiter");

    // The randomizer passes the locked controls by.
    parameter ("Drive").setValueNotifyingHost (1.0f);
    parameter ("Output").setValueNotifyingHost (1.0f);
    parameter ("Limiter").setValueNotifyingHost (1.0f);
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    for (int seed = 1; seed <= 20; ++seed)
    {
        window().getRandomSource().setSeed (seed);
        window().randomizeParameters();
        EXPECT_EQ (parameter ("Drive").getValue(), 1.0f);
        EXPECT_EQ (parameter ("Output").getValue(), 1.0f);
        EXPECT_EQ (parameter ("Limiter").getValue(), 1.0f);
    }

    window().resetImageAdjustments();
    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([this] { return !window().getLoadingOverlay().isVisible(); }, 20000));
}

TEST_F (EditorLockTest, SwitchesWithoutTheLockFeatureStayLockedThroughARebuild)
{
    chooseFromKnobMenu (0, ids.unlockAll); // MODE I and MODE II count as locked from now on

    window().initTopBar();
    window().initControls();

    EXPECT_TRUE (window().getPanelSwitch (layout::modeOneSwitch).isLocked());
    EXPECT_TRUE (window().getPanelSwitch (layout::modeTwoSwitch).isLocked());

    for (int seed = 1; seed <= 20; ++seed)
    {
        const float before = processor->modeParameter->getValue();
        window().getRandomSource().setSeed (seed);
        window().randomizeParameters();
        EXPECT_EQ (processor->modeParameter->getValue(), before);
    }
}
