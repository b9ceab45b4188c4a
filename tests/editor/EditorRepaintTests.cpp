// What a knob drag makes the host window draw again: only the knob and its
// value bubble, at every scale, never the whole window.

#include "gui/KorvexKnobBubbles.h"
#include "support/RepaintRecorder.h"
#include "tests/editor/EditorFixture.h"

#include <numeric>

using namespace editor_testing;

namespace
{
// Fixture whose only addition to EditorTest is the scale parameter.
class EditorRepaintTest : public EditorTest, public ::testing::WithParamInterface<double>
{
};

// Maps a rectangle in window coordinates to the editor's scaled coordinates, rounding outward to
// whole pixels: (10, 10, 5, 5) at 0.5 becomes 5 to 7.5 on each axis, so (5, 5, 3, 3).
juce::Rectangle<int> scaled (juce::Rectangle<int> r, double scale)
{
    return r.toDouble().transformedBy (juce::AffineTransform::scale (static_cast<float> (scale))).getSmallestIntegerContainer();
}
} // namespace

TEST_P (EditorRepaintTest, KnobDragRepaintsTheKnobAndItsBubbleOnly)
{
    const double scale = GetParam();
    editor->setSize (static_cast<int> (880 * scale), static_cast<int> (399 * scale));
    testing_support::RepaintHarness harness (*editor);
    // The refresh timer is stopped so its repaints cannot mix with those the drag causes.
    window().stopTimer (QuorvelinPluginWindow::refreshTimer);

    auto& knob = window().getKnob (1); // Drive
    // The knob reads the held mouse buttons from this source, so it sees the left button down for
    // the whole drag.
    gui_testing::HeldModifiers held;
    held.mods = juce::ModifierKeys (gui_testing::leftButton);
    knob.setModifierSource (held.source());
    gui_testing::MouseDriver mouse (knob);
    mouse.press ({45.0f, 45.0f});
    // Repaints from the press itself are discarded, so each later step counts only what that drag
    // move caused.
    harness.takeRepaints();

    auto* bubble = knob.findValueBubble();
    ASSERT_NE (bubble, nullptr) << "a pressed knob shows its value in a bubble";

    // Grown by one pixel because the outward rounding of a scaled, antialiased edge can reach one
    // pixel past the rounded bounds.
    const auto knobArea = scaled (knob.getBoundsInParent(), scale).expanded (1);
    // Kept in 64 bits because the test later multiplies a repainted area by ten before comparing
    // it with this.
    const juce::int64 windowArea = static_cast<juce::int64> (editor->getWidth()) * editor->getHeight();

    juce::int64 largestStep = 0;
    for (int step = 1; step <= 30; ++step)
    {
        // Each step moves the pointer 2 px further up from the press point, so after 30 steps it
        // is 60 px above it.
        mouse.drag ({45.0f, 45.0f - 2.0f * static_cast<float> (step)});
        // Read after each move, so the repaints are checked against the bubble's current place.
        const auto bubbleArea = scaled (bubble->getBoundsInParent(), scale).expanded (1);
        const auto rects = harness.takeRepaints();
        ASSERT_FALSE (rects.empty()) << "the knob moved, so something is drawn again";

        juce::int64 area = 0;
        for (const auto& r : rects)
        {
            // A rectangle passes if it lies in the knob, in the bubble, or in the single rectangle
            // that spans both, for a repaint that joins the two areas.
            EXPECT_TRUE (knobArea.contains (r) || bubbleArea.contains (r) || bubbleArea.getUnion (knobArea).contains (r))
                << "step " << step << " repaints " << r.toString() << " outside the knob " << knobArea.toString()
                << " and its bubble " << bubbleArea.toString();
            // Overlapping rectangles are counted twice, so this sum can only overstate what was
            // drawn.
            area += static_cast<juce::int64> (r.getWidth()) * r.getHeight();
        }

        largestStep = std::max (largestStep, area);
    }

    // The buttons are cleared before the release, so the knob sees them up when the release
    // arrives.
    held.mods = {};
    mouse.release ({45.0f, -15.0f});

    // Well under a tenth of the window per step.
    EXPECT_LT (largestStep * 10, windowArea);
    std::cout << "[ figures  ] knob drag at " << scale << "x: at most " << largestStep << " px repainted per step of "
              << windowArea << " px (" << juce::String (100.0 * largestStep / windowArea, 2) << " %)\n";
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorRepaintTest, ::testing::Values (0.5, 1.0, 2.0));

TEST_F (EditorTest, RefreshWithNothingChangedDrawsNothing)
{
    testing_support::RepaintHarness harness (*editor);
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    // The first refresh after the harness starts may draw. Its repaints are discarded, so only the
    // idle refreshes after it are judged.
    harness.takeRepaints();

    for (int i = 0; i < 20; ++i)
        window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    EXPECT_TRUE (harness.takeRepaints().empty());

    // A host change draws its knob again, and only that.
    parameter ("Mix").setValueNotifyingHost (0.31f);
    // A host-side change only reaches the window through the refresh callback, so one call is
    // needed before any repaint can appear.
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    const auto rects = harness.takeRepaints();
    ASSERT_FALSE (rects.empty());
    for (const auto& r : rects)
        EXPECT_TRUE (window().getKnob (8).getBoundsInParent().expanded (1).contains (r)) << r.toString();
}
