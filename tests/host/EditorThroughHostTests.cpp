// The plug-in's editor in the built module, opened by the VST3 host in a real
// window under X: its size from the stored scale, resizing at a fixed aspect
// ratio, the corner's double-click, what the screen shows, and what reaches
// the host from the knobs and back. Everything is seen through the X server's
// pixels and done with real pointer events, as a person at a host would.

#include "EditorTestSupport.h"
#include "support/GoldenImage.h"

#include <cmath>

using namespace host_tests;

namespace
{
/** The size the editor takes for a stored scale: the design size times the scale (kept within 0.5..2), truncated. */
juce::Rectangle<int> sizeForScale (double scale)
{
    scale = juce::jlimit (0.5, 2.0, scale);
    return {(int) (scale * designWidth), (int) (scale * designHeight)};
}

/** True when a size keeps the design's aspect ratio as closely as whole pixels allow. */
bool keepsAspect (int width, int height)
{
    // Either side may be rounded by up to a pixel.
    return std::abs ((double) width - (double) height * designAspect) <= designAspect + 0.5;
}

bool withinLimits (int width, int height)
{
    return width >= smallestWidth && width <= largestWidth && height >= smallestHeight && height <= largestHeight;
}

/** The bottom-right corner of the editor, where its resizer sits. */
juce::Point<int> cornerOf (const hostkit::EditorWindow& editor) { return {editor.getWidth() - 5, editor.getHeight() - 5}; }
} // namespace

//==============================================================================
TEST_F (EditorHostTest, OpensAtTheStoredScale)
{
    for (const double scale : {0.75, 1.25, 1.0, 0.5, 2.0, 0.3, 7.0})
    {
        SCOPED_TRACE ("stored scale " + juce::String (scale).toStdString());
        storeWindowSize (scale);

        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        auto* editor = openEditor (*host);
        ASSERT_NE (editor, nullptr);

        const auto expected = sizeForScale (scale);
        EXPECT_EQ (editor->getWidth(), expected.getWidth());
        EXPECT_EQ (editor->getHeight(), expected.getHeight());

        // What the server shows is that size too, drawn by the plug-in (not the host's black).
        const auto picture = editor->captureSettled();
        EXPECT_EQ (picture.getWidth(), expected.getWidth());
        EXPECT_EQ (picture.getHeight(), expected.getHeight());
    }
}

TEST_F (EditorHostTest, ResizesAtTheFixedAspectRatioWithinItsLimits)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);

    struct Case
    {
        int width, height;
        const char* what;
    };

    for (const auto& c :
         {Case{1000, 453, "inside, about the aspect ratio"}, Case{1320, 598, "one and a half times"},
          Case{1000, 1000, "too tall for its width"}, Case{1600, 500, "too wide for its height"},
          Case{300, 100, "below the smallest size"}, Case{3000, 2000, "above the largest size"},
          Case{440, 199, "the smallest size"}, Case{1760, 798, "the largest size"}, Case{880, 399, "the design size"}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ": " + c.what);
        const auto got = editor->requestSize (c.width, c.height);

        EXPECT_TRUE (withinLimits (got.getWidth(), got.getHeight())) << got.toString();
        EXPECT_TRUE (keepsAspect (got.getWidth(), got.getHeight())) << got.toString();

        // The window follows the plug-in's answer, and the plug-in draws all of it.
        EXPECT_EQ (editor->getWidth(), got.getWidth());
        EXPECT_EQ (editor->getHeight(), got.getHeight());

        if (withinLimits (c.width, c.height))
        {
            // A size inside the limits gives up as little as the aspect ratio needs: one side
            // keeps what was asked, the other at most what was asked (a pixel of rounding aside).
            EXPECT_LE (got.getWidth(), c.width + 1);
            EXPECT_LE (got.getHeight(), c.height + 1);
            EXPECT_TRUE (std::abs (got.getWidth() - c.width) <= 1 || std::abs (got.getHeight() - c.height) <= 1)
                << got.toString();
        }
    }

    // Beyond the limits the nearest limit holds.
    EXPECT_EQ (editor->requestSize (300, 100).getWidth(), smallestWidth);
    EXPECT_EQ (editor->requestSize (3000, 2000), juce::Rectangle<int> (largestWidth, largestHeight));
}

TEST_F (EditorHostTest, ASizeChosenJustBeforeClosingIsTheSizeItReopensAt)
{
    {
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        auto* editor = openEditor (*host);
        ASSERT_NE (editor, nullptr);

        editor->requestSize (1320, 598);
        ASSERT_EQ (editor->getWidth(), 1320);
        host->closeEditor(); // well within the settings' write delay
    }

    EXPECT_NEAR (storedWindowSize(), 1320.0 / designWidth, 1.0e-6);

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1320);
    EXPECT_EQ (editor->getHeight(), 598);
}

TEST_F (EditorHostTest, DoubleClickOnTheCornerReturnsToTheDesignSize)
{
    storeWindowSize (1.25);
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    editor->captureSettled();
    const auto opened = juce::Rectangle<int> (editor->getWidth(), editor->getHeight());
    ASSERT_NE (opened.getWidth(), designWidth);

    // A single click on the corner, and a double click elsewhere, change nothing.
    editor->click (cornerOf (*editor));
    editor->doubleClick ({6, editor->getHeight() - 6});
    hostkit::runMessageLoop (400);
    EXPECT_EQ (editor->getWidth(), opened.getWidth());
    EXPECT_EQ (editor->getHeight(), opened.getHeight());

    editor->doubleClick (cornerOf (*editor));
    EXPECT_TRUE (hostkit::runMessageLoopUntil (
        [editor] { return editor->getWidth() == designWidth && editor->getHeight() == designHeight; }, 3000))
        << editor->getWidth() << " x " << editor->getHeight();

    // The reset is stored at once, not after the usual delay.
    EXPECT_TRUE (hostkit::runMessageLoopUntil ([this] { return storedWindowSize() == 1.0; }, 1000)) << storedWindowSize();

    // The plug-in draws the whole window at its new size.
    const auto picture = editor->captureSettled();
    EXPECT_EQ (picture.getWidth(), designWidth);
    EXPECT_EQ (picture.getHeight(), designHeight);
}

TEST_F (EditorHostTest, ScreenshotsMatchTheReferencePictures)
{
    for (const auto& [scale, name] :
         {std::pair<double, const char*>{0.5, "host/editor_0.5x"}, {1.0, "host/editor_1x"}, {2.0, "host/editor_2x"}})
    {
        SCOPED_TRACE (name);
        storeWindowSize (scale);
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        auto* editor = openEditor (*host);
        ASSERT_NE (editor, nullptr);
        editor->movePointerAway();

        // The window applies its stored locks a second after it opens; the picture is taken after that.
        hostkit::runMessageLoop (1200);
        const auto picture = editor->captureSettled();
        ASSERT_EQ (picture.getWidth(), sizeForScale (scale).getWidth());

        // What the server shows is exact pixels of a deterministic drawing: a small tolerance
        // covers a change of the system's font rasteriser, not a moved or missing control.
        const auto result =
            testing_support::compareWithGolden (picture, name, 6, picture.getWidth() * picture.getHeight() / 2000);
        EXPECT_TRUE (result.passed) << result.message;
    }
}

//==============================================================================
// Life cycle: what the editor leaves behind in the host's process and on the X server.

namespace
{
/** What a host can see of a plug-in's leftovers: its threads and every X window on the display. */
struct Leftovers
{
    juce::StringArray threads;
    std::vector<unsigned long> windows;

    static Leftovers now() { return {threadNames(), openXWindows()}; }
};

void expectSameLeftovers (const Leftovers& before, const Leftovers& after)
{
    EXPECT_EQ (after.threads.joinIntoString (", "), before.threads.joinIntoString (", "));
    EXPECT_EQ (after.windows.size(), before.windows.size());
    EXPECT_TRUE (after.windows == before.windows) << "X windows differ";
}

/**
    Lets what goes asynchronously go (threads ending, windows closing), and
    the plug-in's one-off news fetch finish, so that it is in no baseline.
*/
void settle()
{
    hostkit::runMessageLoopUntil ([] { return !threadNames().contains ("ZembrolithPN"); }, 10000);
    hostkit::runMessageLoop (300);
}

/**
    No timer of the plug-in runs any more: its framework's timer thread (one
    that the host's process did not have before the plug-in's first editor)
    wakes only as an idle one does, about ten times a second. One timer left
    running every 55 ms, as the editor's refresh, takes it above fifty.
*/
void expectNoPluginTimerRunning (const std::set<juce::String>& hostTimerThreads)
{
    for (const auto& [thread, rate] : timerThreadWakeupsPerSecond (2000))
    {
        if (hostTimerThreads.count (thread) == 0)
        {
            EXPECT_LE (rate, 25.0) << "the plug-in's timer thread " << thread;
        }
    }
}
} // namespace

TEST_F (EditorHostTest, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    const auto hostTimerThreads = hostTimerThreadIds();
    auto host = loadPlugin (48000.0, 256);
    ASSERT_NE (host, nullptr);
    host->prepare (48000.0, 256);

    // Once first: the plug-in's framework starts its helpers (its timer thread among them) with the first editor.
    ASSERT_NE (openEditor (*host), nullptr);
    host->closeEditor();
    settle();
    const auto before = Leftovers::now();
    expectNoPluginTimerRunning (hostTimerThreads);

    {
        const AudioThread audio (host->getInstance());

        for (int i = 0; i < 100; ++i)
        {
            juce::String error;
            auto* editor = host->openEditor (error);
            ASSERT_NE (editor, nullptr) << "opening " << i << ": " << error;
            hostkit::runMessageLoop (i % 10 == 0 ? 100 : 5); // now and then long enough for its timers to run
            host->closeEditor();
        }

        settle();
        EXPECT_GT (audio.blocksProcessed(), 100);
        EXPECT_TRUE (audio.outputStayedFinite());
    }

    settle();
    expectSameLeftovers (before, Leftovers::now());
    expectNoPluginTimerRunning (hostTimerThreads);
}

TEST_F (EditorHostTest, DestroyingThePluginWithItsEditorOpenLeavesNothingBehind)
{
    // A second instance keeps the module's framework up, as in a host with several
    // instances, so that whatever the first one leaves would still be there to see.
    const auto hostTimerThreads = hostTimerThreadIds();
    auto keeper = loadPlugin();
    ASSERT_NE (keeper, nullptr);
    ASSERT_NE (openEditor (*keeper), nullptr);
    keeper->closeEditor();
    settle();
    const auto before = Leftovers::now();

    {
        auto host = loadPlugin (48000.0, 256);
        ASSERT_NE (host, nullptr);
        host->prepare (48000.0, 256);
        auto* editor = openEditor (*host);
        ASSERT_NE (editor, nullptr);

        {
            const AudioThread audio (host->getInstance());
            editor->captureSettled (200, 3000);
            EXPECT_GT (audio.blocksProcessed(), 0);
        }

        // The host goes with its editor open.
    }

    settle();
    expectSameLeftovers (before, Leftovers::now());
    expectNoPluginTimerRunning (hostTimerThreads);

    // The remaining instance still opens its editor.
    EXPECT_NE (openEditor (*keeper), nullptr);
}
