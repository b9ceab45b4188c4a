// The whole editor drawn into images at the three scales a host shows it at,
// compared with committed reference pictures.

#include "support/GoldenImage.h"
#include "tests/editor/EditorFixture.h"

using namespace editor_testing;

namespace
{
// Fixture whose only addition to EditorTest is the scale parameter that each test reads through
// GetParam.
class EditorPictureTest : public EditorTest, public ::testing::WithParamInterface<double>
{
};
} // namespace

TEST_P (EditorPictureTest, WholeWindowMatchesItsReference)
{
    const double scale = GetParam();
    // The editor gets the design size 880 by 399 times the scale, truncated to whole pixels: at
    // 0.5 that is 440 by 199.5, so 440 by 199.
    editor->setSize (static_cast<int> (scale * 880), static_cast<int> (scale * 399));

    const auto image = testing_support::snapshot (*editor);
    // The reference name carries the scale with its point turned into an underscore, so scale 0.5
    // looks up a picture whose name ends in 0_5x.
    const auto name = "editor/editor_" + juce::String (scale).replace (".", "_") + "x";
    const auto result = testing_support::compareWithGolden (image, name, 2, 0);
    // The result's message goes out with the failure, so a mismatch shows which scale failed and
    // why.
    EXPECT_TRUE (result.passed) << result.message;
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorPictureTest, ::testing::Values (0.5, 1.0, 2.0));

//==============================================================================
// The window with what opens over it, at 1x and 2x.

namespace
{
class EditorStatePictureTest : public EditorTest, public ::testing::WithParamInterface<double>
{
protected:
    // Sizes the editor for the current scale and compares it with a reference named after both the
    // state and the scale.
    void compare (const juce::String& state)
    {
        const double scale = GetParam();
        editor->setSize (static_cast<int> (scale * 880), static_cast<int> (scale * 399));
        const auto image = testing_support::snapshot (*editor);
        const auto result = testing_support::compareWithGolden (
            image, "editor/editor_" + state + "_" + juce::String (scale).replace (".", "_") + "x", 2, 0);
        EXPECT_TRUE (result.passed) << result.message;
    }

    // Covers can be visible while still fading in, so the picture waits until the component is
    // visible at full alpha, or gives up at the 3000 limit.
    static bool waitUntilOpaque (juce::Component& c)
    {
        return gui_testing::pumpUntil ([&c] { return c.isVisible() && c.getAlpha() >= 1.0f; }, 3000);
    }
};
} // namespace

TEST_P (EditorStatePictureTest, LockedControlsAndTheNotificationList)
{
    window().getKnob (1).setLocked (true);
    window().getPanelSwitch (4).setLocked (true);
    window().getKnob (3).setLocked (true);

    const auto news = processor->globalSettings.getNotificationsFile();
    ASSERT_TRUE (news.replaceWithText ("<ZembrolithNews version=\"1.6.0\" type=\"update download\"/>"));
    processor->notifications.parseNotificationsFile();
    window().showNotifications();
    ASSERT_TRUE (waitUntilOpaque (window().getNotificationWindow()));
    // The refresh callback is run by hand, so the top bar shows the state after the list opened
    // before the picture is taken.
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);

    compare ("locks_notifications");
}

TEST_P (EditorStatePictureTest, AboutBox)
{
    window().showAbout();
    ASSERT_TRUE (waitUntilOpaque (window().getAboutBox()));
    compare ("about");
}

TEST_P (EditorStatePictureTest, LoadingOverlay)
{
    auto& overlay = window().getLoadingOverlay();
    // The overlay is shown directly, with its dots fixed, so the picture does not depend on
    // timing. It is hidden again afterwards.
    overlay.setVisible (true);
    overlay.dots = "...";
    compare ("loading");
    overlay.setVisible (false);
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorStatePictureTest, ::testing::Values (1.0, 2.0));
