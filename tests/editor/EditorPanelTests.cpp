// The control panel as the window builds it: each knob's own options, and the
// covers (About box, notification list, loading overlay) that stay above every
// control and padlock, at opening and after a brightness or contrast rebuild.

#include "support/GoldenImage.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"

#include <algorithm>

using namespace editor_testing;

namespace
{
class EditorPanelTest : public EditorTest
{
protected:
    /** The three covers, in the order they lie (the last one in front). */
    std::vector<juce::Component*> covers()
    {
        return {&window().getAboutBox(), &window().getNotificationWindow(), &window().getLoadingOverlay()};
    }

    /** The window's children from the back to the front, as their z-order stands. */
    std::vector<juce::Component*> childrenBackToFront()
    {
        std::vector<juce::Component*> result;
        for (int i = 0; i < window().getNumChildComponents(); ++i)
            result.push_back (window().getChildComponent (i));
        return result;
    }

    /** The render after a brightness or contrast change, then its rebuild of the window. */
    bool adjustAndWait (float brightness)
    {
        window().setBrightness (brightness);
        return gui_testing::pumpMessagesUntil ([this] { return !window().getLoadingOverlay().isVisible(); }, 20000);
    }

    /** Knobs and switches whose padlocks lie under the About box's panel. */
    void lockControlsUnderTheAboutPanel()
    {
        window().getKnob (4).setLocked (true);        // Noise Source
        window().getKnob (5).setLocked (true);        // Noise Level
        window().getPanelSwitch (2).setLocked (true); // Noise Trigger
        window().getPanelSwitch (3).setLocked (true); // Noise Envelope
    }

    juce::Image windowWithTheAboutBoxOpen()
    {
        auto& about = window().getAboutBox();
        window().showAbout();
        EXPECT_TRUE (gui_testing::pumpMessagesUntil ([&about] { return about.isVisible() && about.getAlpha() >= 1.0f; }, 3000));
        const auto image = testing_support::snapshot (window());
        about.setVisible (false);
        return image;
    }
};
} // namespace

TEST_F (EditorPanelTest, EveryKnobHasTheWindowsBubbleAndEditorOptions)
{
    ASSERT_EQ (window().getKnobs().size(), 9);

    for (auto* knob : window().getKnobs())
    {
        const auto name = knob->getParameterName();
        EXPECT_EQ (knob->getValueDisplayMode(), korvex::KorvexKnob::bubbleDisplay) << name;
        EXPECT_EQ (knob->getBubbleParent(), &window()) << name;
        EXPECT_EQ (knob->getBubbleOffset(), juce::Point<float> (0.0f, -125.0f)) << name;
        EXPECT_EQ (knob->getEditValueWidth(), 58) << name;
        EXPECT_EQ (knob->getBubbleAlpha(), 0.95f) << name;
        EXPECT_EQ (knob->getPopupPlacement(), 2) << name;
        EXPECT_EQ (knob->getImageScale(), 2) << name;
    }
}

TEST_F (EditorPanelTest, KnobsHaveNoTextBoxOfTheirOwn)
{
    const auto textBoxes = [] (korvex::KorvexKnob& knob)
    {
        int count = 0;
        for (int i = 0; i < knob.getNumChildComponents(); ++i)
            count += dynamic_cast<juce::Label*> (knob.getChildComponent (i)) != nullptr ? 1 : 0;
        return count;
    };

    for (auto* knob : window().getKnobs())
        EXPECT_EQ (textBoxes (*knob), 0) << knob->getParameterName();

    // Nor after the look changes, or the panel is built again.
    window().sendLookAndFeelChange();
    window().initTopBar();
    window().initControls();

    for (auto* knob : window().getKnobs())
        EXPECT_EQ (textBoxes (*knob), 0) << knob->getParameterName();
}

TEST_F (EditorPanelTest, CoversLieInFrontOfEverythingAtOpeningAndAfterARebuild)
{
    const auto coversInFront = [this]
    {
        const auto children = childrenBackToFront();
        const auto expected = covers();
        return children.size() >= expected.size() &&
               std::equal (expected.begin(), expected.end(), children.end() - static_cast<std::ptrdiff_t> (expected.size()));
    };

    lockControlsUnderTheAboutPanel();
    EXPECT_TRUE (coversInFront()) << "at opening";

    ASSERT_TRUE (adjustAndWait (0.05f));
    EXPECT_TRUE (coversInFront()) << "after a rebuild";

    lockControlsUnderTheAboutPanel();
    EXPECT_TRUE (coversInFront()) << "after locking again";

    ASSERT_TRUE (adjustAndWait (0.0f));
}

TEST_F (EditorPanelTest, AboutBoxHidesThePadlocksUnderItAfterARebuild)
{
    // The About box at opening, over four locked controls, is the reference:
    // after two rebuilds (a brightness step and back) the images are the same
    // again, so the picture must be the same too.
    lockControlsUnderTheAboutPanel();
    const auto atOpening = windowWithTheAboutBoxOpen();

    ASSERT_TRUE (adjustAndWait (0.05f));
    ASSERT_TRUE (adjustAndWait (0.0f));
    lockControlsUnderTheAboutPanel(); // whatever the rebuild kept, the four are locked again
    for (int i : {4, 5})
        ASSERT_TRUE (window().getKnob (i).getLockIcon().isVisible());

    const auto afterRebuild = windowWithTheAboutBoxOpen();

    // Where a padlock lies under the panel (Noise Source's, at 408, 252), the panel covers it.
    const auto panel = window().getAboutBox().getPanelBounds();
    const juce::Rectangle<int> padlock (408, 252, 13, 13);
    ASSERT_TRUE (panel.contains (padlock));
    EXPECT_EQ (gui_testing::maxPixelDifference (atOpening.getClippedImage (padlock), afterRebuild.getClippedImage (padlock)), 0);
    EXPECT_EQ (gui_testing::maxPixelDifference (atOpening, afterRebuild), 0);
}
