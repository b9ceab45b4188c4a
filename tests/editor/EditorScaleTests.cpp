// The editor's size and scale: opening at the stored scale, the transform that
// shows the window at any host size, the delayed settings write and the
// double click on the corner that returns to the design size.

#include "support/GoldenImage.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"

#include <cmath>

using namespace editor_testing;

namespace
{
/** The scale the window is drawn at: its transform applied to a unit step. */
float drawnScale (const QuorvelinPluginWindow& window)
{
    float x = 1.0f, y = 0.0f;
    window.getTransform().transformPoint (x, y);
    float ox = 0.0f, oy = 0.0f;
    window.getTransform().transformPoint (ox, oy);
    return x - ox;
}

class EditorScaleTest : public EditorTest
{
protected:
    /** Puts the editor on the desktop, so that presses reach it through the framework's own dispatch. */
    juce::ComponentPeer& showOnDesktop()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (
            gui_testing::pumpMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }, 10000));
        return *editor->getPeer();
    }

    /** Two presses and releases at a point of the editor in quick succession. */
    static void doubleClick (juce::ComponentPeer& peer, juce::Point<float> position)
    {
        auto time = juce::Time::currentTimeMillis();
        for (int i = 0; i < 2; ++i)
        {
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                   juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time += 20);
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time += 20);
        }
    }
};

struct StoredScale
{
    const char* stored;
    int width, height;
    double scale;
};
} // namespace

TEST_F (EditorScaleTest, OpensAtTheStoredScale)
{
    // Size = stored scale x (880, 399), truncated; out-of-range values were clamped on reading.
    const StoredScale cases[] = {{"0.75", 660, 299, 0.75}, {"1.25", 1100, 498, 1.25}, {"1", 880, 399, 1.0},
                                 {"0.2", 440, 199, 0.5},   {"7", 1760, 798, 2.0},     {"1.3", 1144, 518, 1.3}};

    for (const auto& c : cases)
    {
        juce::StringPairArray attributes;
        attributes.set ("WindowSize", c.stored);
        reopenWithProductSettings (attributes);

        SCOPED_TRACE (c.stored);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 880, 399)) << "the window keeps its design size";
        EXPECT_NEAR (drawnScale (window()), c.width / 880.0, 1e-6);
        EXPECT_NEAR (processor->guiScale, c.width / 880.0, 1e-12);
        EXPECT_TRUE (editor->isResizable());
        ASSERT_NE (editor->getCornerResizer(), nullptr);
        EXPECT_TRUE (editor->getCornerResizer()->isVisible());
    }
}

TEST_F (EditorScaleTest, HostSizesGiveTheWidthsRatioWithinHalfAndDouble)
{
    const std::pair<int, double> cases[] = {{1000, 1000.0 / 880.0}, {880, 1.0}, {440, 0.5}, {1760, 2.0}, {300, 0.5}, {2000, 2.0},
                                            {661, 661.0 / 880.0}};

    for (const auto& [width, scale] : cases)
    {
        editor->setSize (width, juce::roundToInt (width / (880.0 / 399.0)));
        EXPECT_NEAR (processor->guiScale, scale, 1e-12) << width;
        EXPECT_NEAR (drawnScale (window()), scale, 1e-6) << width;
        EXPECT_EQ (window().getPosition(), juce::Point<int>()) << width;
    }
}

TEST_F (EditorScaleTest, ConstrainerKeepsTheAspectRatioAndLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 880.0 / 399.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 440);
    EXPECT_EQ (constrainer->getMinimumHeight(), 199);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1760);
    EXPECT_EQ (constrainer->getMaximumHeight(), 798);

    // A host asking for a size beyond the limits gets the nearest allowed one at the fixed ratio.
    editor->setBoundsConstrained ({0, 0, 4000, 600});
    EXPECT_EQ (editor->getWidth(), 1760);
    EXPECT_EQ (editor->getHeight(), 798);
}

TEST_F (EditorScaleTest, SettingsAreWrittenDuringALongDragWithTheScaleOfThatMoment)
{
    EXPECT_TRUE (storedProductSetting ("WindowSize").isEmpty());

    // A corner drag of 2.5 s: the write comes 1.5 s after the opening, while the
    // drag goes on, and holds the scale of that moment, not the last one.
    const auto start = juce::Time::getMillisecondCounter();
    int width = 880;
    juce::String writtenDuringDrag;

    while (juce::Time::getMillisecondCounter() - start < 2500)
    {
        width += 4;
        editor->setSize (width, juce::roundToInt (width * 399.0 / 880.0));
        gui_testing::pumpMessagesFor (50);

        if (writtenDuringDrag.isEmpty())
            writtenDuringDrag = storedProductSetting ("WindowSize");
    }

    ASSERT_TRUE (writtenDuringDrag.isNotEmpty()) << "a drag that never stops must not keep the settings from being written";
    EXPECT_GT (writtenDuringDrag.getDoubleValue(), 1.0);
    EXPECT_LT (writtenDuringDrag.getDoubleValue(), width / 880.0);
    EXPECT_EQ (storedProductSetting ("Brightness").getDoubleValue(), 0.0);
    EXPECT_EQ (storedProductSetting ("Contrast").getDoubleValue(), 0.0);

    // The last size is written at most 1.5 s after the last change.
    EXPECT_TRUE (gui_testing::pumpMessagesUntil (
        [&] { return std::abs (storedProductSetting ("WindowSize").getDoubleValue() - width / 880.0) < 1e-9; }, 3000));
    EXPECT_FALSE (editor->isTimerRunning());
}

TEST_F (EditorScaleTest, OpeningAndClosingWithoutAChangeWritesNothing)
{
    const auto before = productSettingsFile().loadFileAsString();
    closeEditor();
    gui_testing::pumpMessagesFor (100);
    EXPECT_EQ (productSettingsFile().loadFileAsString(), before);
}

TEST_F (EditorScaleTest, SizeChosenJustBeforeClosingIsNotLost)
{
    editor->setSize (1100, 498);
    EXPECT_TRUE (editor->isTimerRunning());
    closeEditor();

    EXPECT_NEAR (storedProductSetting ("WindowSize").getDoubleValue(), 1.25, 1e-12);

    // The next instance opens at that size.
    processor = std::make_unique<QuorvelinAudioProcessor>();
    openEditor();
    EXPECT_EQ (editor->getWidth(), 1100);
}

TEST_F (EditorScaleTest, DoubleClickOnTheCornerReturnsToTheDesignSizeAndWritesIt)
{
    editor->setSize (1100, 498);
    auto& peer = showOnDesktop();
    gui_testing::pumpMessagesFor (50);

    doubleClick (peer, {1100.0f - 4.0f, 498.0f - 4.0f});
    EXPECT_EQ (editor->getTimerInterval(), QuorvelinAudioProcessorEditor::resetDelayMs);

    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([this] { return !editor->isTimerRunning(); }, 2000));
    EXPECT_EQ (editor->getWidth(), 880);
    EXPECT_EQ (editor->getHeight(), 399);
    EXPECT_EQ (processor->guiScale, 1.0);
    EXPECT_NEAR (drawnScale (window()), 1.0f, 1e-6);
    EXPECT_EQ (storedProductSetting ("WindowSize").getDoubleValue(), 1.0);
}

TEST_F (EditorScaleTest, DoubleClickElsewhereOrOneClickOnTheCornerDoesNotReset)
{
    editor->setSize (1100, 498);
    auto& peer = showOnDesktop();
    gui_testing::pumpMessagesUntil ([this] { return !editor->isTimerRunning(); }, 3000);

    doubleClick (peer, {600.0f, 480.0f}); // on the panel, beside the corner
    gui_testing::pumpMessagesFor (300);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_FALSE (editor->isTimerRunning());

    // One click on the corner is the start of a resize, not a reset.
    const juce::Point<float> corner{1100.0f - 4.0f, 498.0f - 4.0f};
    const auto time = juce::Time::currentTimeMillis() + 1000;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, corner, juce::ModifierKeys::leftButtonModifier,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, corner, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
    gui_testing::pumpMessagesFor (300);
    EXPECT_EQ (editor->getWidth(), 1100);
}

TEST_F (EditorScaleTest, SettingsWriteReadsTheMakerFlagsAgain)
{
    // Another instance switched the left-handed mouse on in the shared file.
    GlobalSettings other;
    other.loadMakerSettings (true);
    other.setMakerInt ("ZB-LHMouse", 1, false);
    other.setMakerInt ("ZB-AccelerateGUI", 1, true);

    EXPECT_FALSE (processor->leftHandedMouse);
    processor->saveGlobalSettings();
    EXPECT_TRUE (processor->leftHandedMouse);
    EXPECT_TRUE (processor->accelerateGui);

    // The open window's controls keep what they had.
    EXPECT_FALSE (window().getKnob (0).isLeftHandedMouse());
}

TEST_F (EditorScaleTest, PaintsTheEditorBackgroundWhereTheWindowLeavesItUncovered)
{
    // A width the ratio does not quite fit leaves a strip below the window.
    editor->setSize (1000, 460);
    const auto image = testing_support::snapshot (*editor);
    const int windowBottom = static_cast<int> (std::ceil (399.0 * 1000.0 / 880.0));
    EXPECT_EQ (image.getPixelAt (500, windowBottom + 2), juce::Colour (0xff2c2c2d));
}

TEST_F (EditorScaleTest, SettingsWriteKeepsTheScaleWithinHalfAndDouble)
{
    const std::pair<double, double> cases[] = {{0.2, 0.5}, {0.5, 0.5}, {1.37, 1.37}, {2.0, 2.0}, {5.0, 2.0}};

    for (const auto& [scale, written] : cases)
    {
        processor->guiScale = scale;
        processor->brightness = -0.15f;
        processor->contrast = 0.3f;
        processor->saveGlobalSettings();
        EXPECT_EQ (storedProductSetting ("WindowSize").getDoubleValue(), written) << scale;
        EXPECT_NEAR (storedProductSetting ("Brightness").getDoubleValue(), -0.15, 1e-7);
        EXPECT_NEAR (storedProductSetting ("Contrast").getDoubleValue(), 0.3, 1e-7);
    }
}
