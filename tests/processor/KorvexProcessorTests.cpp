/*
 * Checks the shared processor base through a minimal subclass whose overrides do nothing, so only
 * base behaviour is tested: fixed answers to host queries, which bus layouts it accepts, and the
 * bypass crossfade state. The bypass tests rest on a switch counter. Repeating the same bypass
 * state leaves the count unchanged. markFullyBypassed succeeds with the current count and fails
 * with an older one, so a switch that lands while a block runs cancels the mark. One test switches
 * bypass from a second thread while this thread snapshots and marks, and checks that the end state
 * is never a stale full bypass.
 */
#include "processor/KorvexProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The smallest complete processor on the base.
class BareProcessor : public KorvexProcessor
{
public:
    // Stereo in and out, both enabled. Naming juce::AudioProcessor in this initialiser list is
    // only legal because it is a virtual base of KorvexProcessor, so the most derived class must
    // construct it.
    BareProcessor() :
        juce::AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // The empty overrides add no audio, editor or state, so each test sees only what the base
    // class does.
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Builds a layout with at most one input and one output bus. A negative count leaves that side
// with no bus at all, while 0 adds a bus with no channels; for example layout (-1, 2) has no input
// bus and one stereo output bus.
juce::AudioProcessor::BusesLayout layout (int in, int out)
{
    juce::AudioProcessor::BusesLayout l;
    if (in >= 0)
        l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (in));
    if (out >= 0)
        l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (out));
    return l;
}
} // namespace

// These are constant answers a host reads before processing; the product and maker names come from
// globalSettings.
TEST (KorvexProcessor, AnswersTheFixedHostQueries)
{
    BareProcessor p;
    EXPECT_EQ (p.getName(), "Quorvelin");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.silenceInProducesSilenceOut());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.hasEditor());
    // Hosts and validators refuse a program without a name.
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.guiRefreshIntervalMs, 55);
    EXPECT_EQ (p.globalSettings.productName, "Quorvelin");
    EXPECT_EQ (p.globalSettings.makerName, "Zembrolith");
}

// In these ten cases a layout passes only when both buses exist, each is mono or stereo, and the
// output has at least as many channels as the input: 1 to 2 passes but 2 to 1 fails, and
// zero-channel, missing and 6-channel buses all fail.
TEST (KorvexProcessor, AcceptsMonoAndStereoLayoutsOnly)
{
    struct Case
    {
        int in, out;
        bool supported;
    };

    const Case cases[] = {{1, 1, true},  {1, 2, true},  {2, 2, true},  {2, 1, false},  {0, 2, false},
                          {2, 0, false}, {6, 6, false}, {2, 6, false}, {-1, 2, false}, {2, -1, false}};

    BareProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.supported) << c.in << " in, " << c.out << " out";
}

// After construction all four fade ramps are finished and both flags are off, so the first block
// needs no crossfade.
TEST (KorvexProcessor, NewProcessorRunsNoBypassCrossfade)
{
    BareProcessor p;
    EXPECT_TRUE (p.wetFadeIn.isFinished());
    EXPECT_TRUE (p.dryFadeIn.isFinished());
    EXPECT_TRUE (p.wetFadeOut.isFinished());
    EXPECT_TRUE (p.dryFadeOut.isFinished());
    EXPECT_FALSE (p.bypassActive);
    EXPECT_FALSE (p.fullyBypassed);
}

TEST (KorvexProcessor, SwitchingBypassRestartsTheCrossfade)
{
    BareProcessor p;

    // Turning bypass on starts the wet signal fading out from 1 and the dry signal fading in from
    // 0.
    p.setBypassed (true);
    EXPECT_TRUE (p.bypassActive);
    EXPECT_EQ (p.wetFadeOut.getValue(), 1.0f);
    EXPECT_EQ (p.dryFadeIn.getValue(), 0.0f);
    EXPECT_FALSE (p.wetFadeOut.isFinished());

    // Marking with the current count succeeds. The count is saved to show that repeating the same
    // state does not advance it.
    ASSERT_TRUE (p.markFullyBypassed (p.getBypassSwitchCount()));
    const auto switches = p.getBypassSwitchCount();

    // The same state again: nothing changes, the fully bypassed mark stays.
    p.setBypassed (true);
    EXPECT_TRUE (p.fullyBypassed);
    EXPECT_EQ (p.getBypassSwitchCount(), switches);

    // Off and on again before a crossfade ends: the wet fade-in restarts from silence.
    p.setBypassed (false);
    EXPECT_FALSE (p.fullyBypassed);
    EXPECT_EQ (p.wetFadeIn.getValue(), 0.0f);
    EXPECT_EQ (p.dryFadeOut.getValue(), 1.0f);
    // A quick on-then-off pair still leaves the wet fade-in at 0, not partway along the
    // interrupted ramp.
    p.setBypassed (true);
    p.setBypassed (false);
    EXPECT_EQ (p.wetFadeIn.getValue(), 0.0f);
}

// Models the audio thread reading the count at block start, the host then switching bypass off,
// and the block end trying to mark with the count it saw; that mark must be refused.
TEST (KorvexProcessor, AStaleFinishDoesNotMarkFullyBypassed)
{
    BareProcessor p;
    p.setBypassed (true);
    const auto seenAtBlockStart = p.getBypassSwitchCount();
    p.setBypassed (false); // lands while the audio thread works on its block
    EXPECT_FALSE (p.markFullyBypassed (seenAtBlockStart));
    EXPECT_FALSE (p.fullyBypassed);
}

// 20000 alternating switches race against snapshot-and-mark on this thread. The last index, 19999,
// is odd, so the last call is setBypassed (false).
TEST (KorvexProcessor, BypassSwitchedFromAnotherThreadNeverLeavesAStaleMark)
{
    BareProcessor p;
    std::atomic<bool> done{false};

    std::thread host (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                p.setBypassed ((i & 1) == 0);
            done = true;
        });

    while (!done)
    {
        // The active flag and the count are read together, so a mark is only tried with the count
        // that belongs to the state seen.
        const auto snapshot = p.getBypassSnapshot();
        if (snapshot.active)
            p.markFullyBypassed (snapshot.switchCount);
    }

    host.join();
    // The last switch was "off": the processor may not be fully bypassed.
    EXPECT_FALSE (p.bypassActive);
    EXPECT_FALSE (p.fullyBypassed);
}

// The preset name and the list of locked names are stored and read back whole; joining the list
// checks both items and their order.
TEST (KorvexProcessor, SharedTextsAreSetAndReadWhole)
{
    BareProcessor p;
    p.setCurrentPresetName ("/presets/a.zbp");
    p.setLockedParameterNames ({"Drive", "Feedback Time"});
    EXPECT_EQ (p.getCurrentPresetName(), "/presets/a.zbp");
    EXPECT_EQ (p.getLockedParameterNames().joinIntoString ("|"), "Drive|Feedback Time");
}
