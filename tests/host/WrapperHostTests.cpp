// The framework's VST3 wrapper in the built module, as hosts drive it: several
// open views on one host run loop, and blocks longer than the host announced.

#include "DirectProcessor.h"
#include "EditorTestSupport.h"
#include "support/RealtimeGuard.h"

#include <limits>
#include <vector>

using namespace host_tests;

//==============================================================================
// Views on one run loop. The framework's VST3 hosting hands every plug-in view of
// the process the same run loop, as many hosts do: closing one view must leave
// the others attached to it.

namespace
{
// "Drive" is the host's parameter 2; its knob sits at (137, 109) in the window's design pixels, 90 x 90.
constexpr int driveIndex = 2;
const juce::Rectangle<int> driveKnob{137, 109, 90, 90};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return std::numeric_limits<int>::max();

    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

/** What an open editor still does for its host. */
struct Responses
{
    int automationShown = 0; // of three host automation steps, how many the knob showed within 1.5 s
    int valuesFromDrag = 0;  // values that a real drag on the knob sent to the host
};

Responses responsesOf (hostkit::PluginHost& host, const hostkit::EditorWindow& editor)
{
    Responses responses;
    editor.movePointerAway();

    // Repainting: each value is far from the one before (a round starts at 0.5 or, after a
    // round's drag, at 0.9), so the knob shows another frame (one of 129 across the range:
    // dozens of frames apart).
    for (const float value : {0.1f, 0.9f, 0.5f})
    {
        const auto before = editor.captureSettled (100, 1000).getClippedImage (driveKnob);
        host.setParameter (driveIndex, value);

        if (hostkit::runMessageLoopUntil ([&] { return differingPixels (before, editor.capture (driveKnob)) > 200; }, 1500))
            ++responses.automationShown;
    }

    // Mouse input: up by 100 pixels in ten steps from 0.5.
    const ParameterRecorder recorder (host.getInstance());
    const auto centre = driveKnob.getCentre();
    editor.drag (centre, centre.translated (0, -100), 10);
    hostkit::runMessageLoop (100);

    for (const auto& event : recorder.getEvents())
        if (event.kind == ParameterRecorder::Event::value && event.parameterIndex == driveIndex)
            ++responses.valuesFromDrag;

    return responses;
}
} // namespace

class WrapperEditorHostTest : public EditorHostTest
{
};

TEST_F (WrapperEditorHostTest, ClosingOneOfTwoViewsOnTheSameRunLoopLeavesTheOtherResponsive)
{
    for (const bool destroyInstance : {false, true})
    {
        SCOPED_TRACE (destroyInstance ? "the other instance is destroyed" : "the other editor is closed");

        auto kept = loadPlugin(), other = loadPlugin();
        ASSERT_TRUE (kept != nullptr && other != nullptr);

        // Side by side, one above the other, so that neither covers the other.
        juce::String error;
        auto* editor = kept->openEditor (error, {0, 0});
        ASSERT_NE (editor, nullptr) << error;
        ASSERT_NE (other->openEditor (error, {0, designHeight + 40}), nullptr) << error;
        ASSERT_EQ (editor->getWidth(), designWidth);

        const auto before = responsesOf (*kept, *editor);
        EXPECT_EQ (before.automationShown, 3);
        EXPECT_GE (before.valuesFromDrag, 5);

        if (destroyInstance)
            other.reset();
        else
            other->closeEditor();

        const auto after = responsesOf (*kept, *editor);
        EXPECT_EQ (after.automationShown, 3) << "the remaining editor no longer repaints";
        EXPECT_GE (after.valuesFromDrag, 5) << "the remaining editor no longer takes mouse input";
        EXPECT_NEAR (kept->getInstance().getParameters()[driveIndex]->getValue(), 0.5f + 100.0f / 250.0f, 0.01f);

        std::cout << (destroyInstance ? "instance destroyed" : "editor closed") << ": remaining editor showed "
                  << before.automationShown << " then " << after.automationShown << " of 3 automation steps, sent "
                  << before.valuesFromDrag << " then " << after.valuesFromDrag << " values from a drag\n";
    }
}

//==============================================================================
// Blocks longer than announced. A host promises the longest block in
// setupProcessing; one that sends longer blocks anyway must get what it would
// have had from sending them in pieces of at most that length, and nothing of
// its memory may be touched beyond its buffers.

namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 512;

std::unique_ptr<hostkit::PluginHost> loadStereo()
{
    auto host = loadPlugin (rate, prepared);
    if (host == nullptr || !host->setLayout (2, 2))
        return nullptr;
    host->prepare (rate, prepared);
    return host;
}

/** Different signals left and right: a tone that glides on the left, noise on the right. */
juce::AudioBuffer<float> stereoInput (int length)
{
    juce::AudioBuffer<float> input (2, length);
    const auto noise = testing_support::makeNoise (1, length, 0.3f, 29);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        phase += juce::MathConstants<double>::twoPi * (200.0 + 1800.0 * i / length) / rate;
        input.setSample (0, i, 0.5f * (float) std::sin (phase));
        input.setSample (1, i, noise.getSample (0, i));
    }
    return input;
}

/** The same outputs bit for bit, on both channels, and not two silences. */
void expectSameSound (const juce::AudioBuffer<float>& got, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (got.getNumChannels(), 2);
    ASSERT_EQ (expected.getNumChannels(), 2);
    ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());
    EXPECT_TRUE (testing_support::allFinite (got));

    for (int c = 0; c < 2; ++c)
    {
        int firstDifference = -1;
        for (int i = 0; i < got.getNumSamples() && firstDifference < 0; ++i)
            if (got.getSample (c, i) != expected.getSample (c, i))
                firstDifference = i;
        EXPECT_EQ (firstDifference, -1) << "channel " << c << " first differs at sample " << firstDifference;
        EXPECT_GT (testing_support::rms (expected, c), 0.01) << "channel " << c;
    }

    // The two channels carry their own signals.
    juce::AudioBuffer<float> left (1, got.getNumSamples()), right (1, got.getNumSamples());
    left.copyFrom (0, 0, got, 0, 0, got.getNumSamples());
    right.copyFrom (0, 0, got, 1, 0, got.getNumSamples());
    EXPECT_GT (testing_support::maxAbsDifference (left, right), 0.1f);
}
} // namespace

TEST (WrapperHost, BlocksLongerThanAnnouncedSoundAsTheirPiecesWould)
{
    auto whole = loadStereo(), pieces = loadStereo();
    ASSERT_TRUE (whole != nullptr && pieces != nullptr);

    // The long blocks, round and round, and the pieces of at most 512 samples that each
    // stands for: twice the announced length, one sample more, a piece and a bit, three
    // times, a block that fits, a short one.
    const std::vector<int> longBlocks{1024, 1025, 700, 1536, 512, 100};
    std::vector<int> pieceBlocks;
    std::vector<int> longBlockOfPiece; // the long block that each piece starts, or -1
    for (int block = 0; block < (int) longBlocks.size(); ++block)
        for (int start = 0; start < longBlocks[(size_t) block]; start += prepared)
        {
            pieceBlocks.push_back (juce::jmin (prepared, longBlocks[(size_t) block] - start));
            longBlockOfPiece.push_back (start == 0 ? block : -1);
        }

    // Host automation before some blocks reaches both the same way: before the block, or
    // before its first piece.
    const auto automate = [] (hostkit::PluginHost& host, int cycleBlock, int cycle)
    {
        if ((cycleBlock + cycle) % 3 == 0)
            host.setParameter (driveIndex, (float) ((cycle * 7 + cycleBlock * 5) % 11) / 10.0f);
        if (cycleBlock == 2)
            host.setParameter (9, cycle % 2 == 0 ? 0.8f : 0.4f); // Mix
    };

    // About four seconds: the ends of the input fall inside a cycle, so the last long block is cut short.
    const auto input = stereoInput (4 * 48000 + 333);
    const auto wholeOutput = whole->renderWithBlockSizes (input, longBlocks,
                                                          [&] (int block, int)
                                                          {
                                                              const auto n = (int) longBlocks.size();
                                                              automate (*whole, block % n, block / n);
                                                          });
    const auto piecesOutput =
        pieces->renderWithBlockSizes (input, pieceBlocks,
                                      [&] (int piece, int)
                                      {
                                          const auto n = (int) pieceBlocks.size();
                                          if (const auto block = longBlockOfPiece[(size_t) (piece % n)]; block >= 0)
                                              automate (*pieces, block, piece / n);
                                      });

    expectSameSound (wholeOutput, piecesOutput);

    // The instances go after all that; under AddressSanitizer any write past the wrapper's
    // buffers has been reported by now, and in a plain build a damaged heap aborts here.
    whole.reset();
    pieces.reset();
}

//==============================================================================
// The same through the module's audio processor interface directly, with
// parameter changes inside a long block: each takes effect in the piece it falls
// in, as it would in the host's separate calls.

TEST (WrapperHost, ParameterChangesInsideALongBlockTakeEffectInTheirPiece)
{
    auto whole = loadStereo(), pieces = loadStereo();
    ASSERT_TRUE (whole != nullptr && pieces != nullptr);
    DirectProcessor wholeProcessor (*whole), piecesProcessor (*pieces);
    ASSERT_TRUE (wholeProcessor.isValid() && piecesProcessor.isValid());

    // Drive (2), Mix (9) and Feedback Amount (4) change at points all over each block:
    // before the first piece ends, at a piece's first sample, inside a later piece, and
    // several times in one piece (the last of them counts there).
    struct Block
    {
        int length;
        std::vector<Point> points;
    };
    const std::vector<Block> blocks{
        {1024, {{2, 100, 0.9}, {2, 700, 0.2}, {9, 900, 1.0}}},
        {1024, {{2, 512, 0.7}, {4, 0, 0.1}, {4, 1023, 0.9}}},
        {1300, {{9, 40, 0.3}, {9, 600, 0.6}, {2, 1100, 0.4}, {2, 1200, 0.95}}},
        {512, {{2, 300, 0.5}}},
        {2048, {{4, 5, 0.8}, {2, 511, 0.1}, {2, 513, 0.85}, {9, 1600, 0.9}, {4, 2000, 0.3}}},
    };

    int total = 0;
    for (const auto& b : blocks)
        total += b.length;
    const auto input = stereoInput (total * 4);
    juce::AudioBuffer<float> wholeOutput (2, input.getNumSamples()), piecesOutput (2, input.getNumSamples());
    wholeOutput.clear();
    piecesOutput.clear();

    std::uint64_t wholeAllocations = 0, piecesAllocations = 0;
    for (int start = 0, index = 0; start < input.getNumSamples(); ++index)
    {
        const auto& block = blocks[(size_t) index % blocks.size()];
        std::vector<Point> points;
        for (const auto& p : block.points)
            points.push_back ({p.parameter, start + p.offset, p.value});

        // Counted from the second round on: whatever a thread's first calls make once is made by then.
        const auto counted = index >= (int) blocks.size();
        std::uint64_t allocations = 0;
        EXPECT_EQ (wholeProcessor.process (input, wholeOutput, start, block.length, points, &allocations), Steinberg::kResultOk);
        wholeAllocations += counted ? allocations : 0;

        for (int piece = start; piece < start + block.length; piece += prepared)
        {
            const auto length = juce::jmin (prepared, start + block.length - piece);
            EXPECT_EQ (piecesProcessor.process (input, piecesOutput, piece, length, points, &allocations), Steinberg::kResultOk);
            piecesAllocations += counted ? allocations : 0;
        }

        start += block.length;
    }

    expectSameSound (wholeOutput, piecesOutput);

    // Neither a long block in pieces nor the pieces sent one by one allocate on the host's audio thread.
    if (testing_support::RealtimeGuard::isActive())
    {
        EXPECT_EQ (wholeAllocations, 0u);
        EXPECT_EQ (piecesAllocations, 0u);
    }
}

TEST (WrapperHost, MalformedBlocksLeaveTheHostsMemoryAlone)
{
    auto host = loadStereo();
    ASSERT_NE (host, nullptr);
    DirectProcessor processor (*host);
    ASSERT_TRUE (processor.isValid());

    struct Case
    {
        const char* what;
        int length, inputChannels;
        Steinberg::tresult expectedResult;
        bool silent; // else untouched
    };

    for (const auto& c : {Case{"a negative length", -1, 2, Steinberg::kInvalidArgument, false},
                          Case{"a long block on a bus with a channel too many", 3 * prepared, 3, Steinberg::kResultOk, true}})
    {
        SCOPED_TRACE (c.what);
        const auto input = stereoInput (4 * prepared);
        juce::AudioBuffer<float> output (2, 4 * prepared);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (output.getWritePointer (ch), 0.25f, output.getNumSamples());

        EXPECT_EQ (processor.process (input, output, 0, c.length, {}, nullptr, c.inputChannels), c.expectedResult);

        // A silent block is silent for its length, and nothing of the host's buffers beyond it is touched.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), c.silent && i < c.length ? 0.0f : 0.25f)
                    << "channel " << ch << ", sample " << i;

        // The plug-in processes the next block as usual.
        EXPECT_EQ (processor.process (input, output, 0, prepared, {}), Steinberg::kResultOk);
        EXPECT_GT (testing_support::rms (output, 0, 0, prepared), 0.01);
        EXPECT_GT (testing_support::rms (output, 1, 0, prepared), 0.01);
    }
}
