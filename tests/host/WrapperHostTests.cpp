// The framework's VST3 wrapper in the built module, as hosts drive it: several
// open views on one host run loop.

#include "EditorTestSupport.h"

#include <limits>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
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
