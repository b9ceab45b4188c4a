// The plug-in's editor in the built module, opened by the VST3 host in a real
// window under X: its size from the stored scale, resizing at a fixed aspect
// ratio, the corner's double-click, what the screen shows, and what reaches
// the host from the knobs and back. Everything is seen through the X server's
// pixels and done with real pointer events, as a person at a host would.

#include "EditorTestSupport.h"
#include "support/GoldenImage.h"

#include <algorithm>
#include <cmath>

using namespace host_tests;

namespace
{
/**
    The size the editor asks for with a stored scale: the design size times
    the scale (kept within 0.5..2), each side truncated. A host that checks
    the view's size constraint when it shows it (the framework's hosting
    does) then gets that size brought onto the fixed aspect ratio, which may
    move one side by a pixel: 1.25 gives 1100 x 498, whose ratio is a little
    wide, and the host shows 1099 x 498.
*/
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

/** How many pixels of the last column and the last row are the host's own black. */
int hostBlackAlongTheFarEdges (const juce::Image& picture)
{
    int black = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        black += picture.getPixelAt (picture.getWidth() - 1, y).getARGB() == 0xff000000 ? 1 : 0;
    for (int x = 0; x < picture.getWidth(); ++x)
        black += picture.getPixelAt (x, picture.getHeight() - 1).getARGB() == 0xff000000 ? 1 : 0;
    return black;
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

        // The plug-in asks for exactly that size; the host shows it on the aspect ratio.
        const auto expected = sizeForScale (scale);
        EXPECT_EQ (editor->getInitialViewSize().toString(), expected.toString());
        EXPECT_NEAR (editor->getWidth(), expected.getWidth(), 1);
        EXPECT_NEAR (editor->getHeight(), expected.getHeight(), 1);
        EXPECT_TRUE (keepsAspect (editor->getWidth(), editor->getHeight()));
        EXPECT_TRUE (withinLimits (editor->getWidth(), editor->getHeight()));

        // What the server shows is that size too.
        const auto picture = editor->captureSettled();
        EXPECT_EQ (picture.getWidth(), editor->getWidth());
        EXPECT_EQ (picture.getHeight(), editor->getHeight());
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

        // The window follows the plug-in's answer, and the plug-in draws all of it: none of the
        // host's black shows along the right and bottom edges, where a view that kept its old
        // size would leave it.
        EXPECT_EQ (editor->getWidth(), got.getWidth());
        EXPECT_EQ (editor->getHeight(), got.getHeight());
        const auto picture = editor->captureSettled (150);
        ASSERT_EQ (picture.getWidth(), got.getWidth());
        EXPECT_EQ (hostBlackAlongTheFarEdges (picture), 0);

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
    EXPECT_EQ (editor->requestSize (3000, 2000).toString(), juce::Rectangle<int> (largestWidth, largestHeight).toString());
}

TEST_F (EditorHostTest, ASizeChosenJustBeforeClosingIsStored)
{
    juce::Rectangle<int> chosen;
    {
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        auto* editor = openEditor (*host);
        ASSERT_NE (editor, nullptr);

        chosen = editor->requestSize (1320, 598);
        ASSERT_NEAR (chosen.getWidth(), 1320, 1);
        host->closeEditor(); // well within the settings' write delay
    }

    EXPECT_NEAR (storedWindowSize(), chosen.getWidth() / (double) designWidth, 1.0e-6);

    // The next instance opens at that size (within the pixel of the host's aspect-ratio check;
    // the exact round trip is below).
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    EXPECT_NEAR (editor->getWidth(), chosen.getWidth(), 1);
    EXPECT_NEAR (editor->getHeight(), chosen.getHeight(), 1);
}

// The scale read back from the settings (a width over 880, with 15 decimals) may come out a
// hair below that width; the window must still reopen at it, not a pixel narrower each session.
TEST_F (EditorHostTest, AStoredSizeSurvivesReopeningUnchanged)
{
    for (const int width : {700, 1000, 1319})
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        juce::Rectangle<int> chosen;
        {
            auto host = loadPlugin();
            ASSERT_NE (host, nullptr);
            auto* editor = openEditor (*host);
            ASSERT_NE (editor, nullptr);
            chosen = editor->requestSize (width, juce::roundToInt (width / designAspect));
        }

        for (int session = 1; session <= 3; ++session)
        {
            auto host = loadPlugin();
            ASSERT_NE (host, nullptr);
            auto* editor = openEditor (*host);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), chosen.getWidth()) << "session " << session;
            EXPECT_EQ (editor->getHeight(), chosen.getHeight()) << "session " << session;

            // Left open long enough for the editor's own settings write, as a user would.
            hostkit::runMessageLoop (1700);
        }
    }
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
        ASSERT_NEAR (picture.getHeight(), sizeForScale (scale).getHeight(), 1);

        // What the server shows is the exact pixels of a deterministic drawing: a small
        // tolerance per pixel covers a change of the system's font rasteriser, and no pixel
        // may be further off (a missing word of text is a few dozen pixels).
        const auto result = testing_support::compareWithGolden (picture, name, 6, 0);
        EXPECT_TRUE (result.passed) << result.message;
    }
}

//==============================================================================
// Life cycle: what the editor leaves behind in the host's process and on the X server.

namespace
{
/**
    What a host can see of a plug-in's leftovers: its threads and every X
    window on the display, each with what the server tells of it (a window
    may be gone by the time a difference is reported).
*/
struct Leftovers
{
    juce::StringArray threads;
    std::vector<unsigned long> windows;
    std::map<unsigned long, std::string> descriptions;

    static Leftovers now()
    {
        Leftovers leftovers{threadNames(), openXWindows(), {}};
        for (const auto window : leftovers.windows)
            leftovers.descriptions[window] = hostkit::x11::describe (window);
        return leftovers;
    }

    /** The windows here that `other` does not have, described. */
    juce::String windowsMissingFrom (const Leftovers& other) const
    {
        juce::String text;
        for (const auto window : windows)
            if (other.descriptions.count (window) == 0)
                text << "\n  " << descriptions.at (window);
        return text;
    }
};

void expectSameLeftovers (const Leftovers& before, const Leftovers& after)
{
    EXPECT_EQ (after.threads.joinIntoString (", "), before.threads.joinIntoString (", "));
    EXPECT_EQ (after.windows.size(), before.windows.size());
    EXPECT_TRUE (after.windows == before.windows)
        << "X windows differ; new:" << after.windowsMissingFrom (before) << "\ngone:" << before.windowsMissingFrom (after);
}

/**
    The render thread of the images that every instance of the plug-in shares,
    as the system shows it (Linux keeps 15 characters of a thread's name).
*/
constexpr const char* imageRenderThread = "QuorvelinGraphi";

/**
    Lets what goes asynchronously go (threads ending, windows closing), and a
    render of the shared images end, so that it is in no comparison: one that
    an instance asked for runs on after the instance has gone while another
    instance holds the images (it renders them for that one), and its thread
    ends with it. A thread takes its name only once it runs, so this waits
    for a render thread that has been seen by name.
*/
void settle()
{
    hostkit::runMessageLoopUntil ([] { return !threadNames().contains (imageRenderThread); }, 30000);
    hostkit::runMessageLoop (300);
}

/**
    Switches the plug-in's news fetch off for the instances a test loads: its
    thread starts with each instance and takes its name only once it runs, so
    one look at the threads could miss it and the next find it. The fetch has
    tests of its own, also for an instance that goes while it runs.
*/
bool switchNewsOff (const juce::File& dataHome)
{
    const auto file = dataHome.getChildFile ("Zembrolith/Settings/Zembrolith.zbs");
    return file.getParentDirectory().createDirectory() && file.replaceWithText ("<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"0\"/>");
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
    ASSERT_TRUE (switchNewsOff (home.get()));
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

TEST_F (EditorHostTest, AProgramWithoutADisplayOpensNoWindowOnTheHostsServer)
{
    // The framework falls back to display 0 when DISPLAY is not set, so a plug-in loaded
    // by such a program anywhere on the machine opens its framework's window there. The
    // windows counted here are this process's only while its server is not that one.
    const auto ours = openXWindows();
    juce::String others;

    juce::ChildProcess other;
    ASSERT_TRUE (
        other.start (juce::StringArray{"env", "-u", "DISPLAY", QUORVELIN_HOST_PROGRAM, "info", bundle().getFullPathName()},
                     juce::ChildProcess::wantStdOut));

    // It holds the plug-in, and so its framework's window, for a few hundred milliseconds; what
    // it prints fits in the pipe, so it can wait there.
    while (other.isRunning() && others.isEmpty())
        for (const auto window : openXWindows())
            if (std::find (ours.begin(), ours.end(), window) == ours.end())
                others << "\n  " << hostkit::x11::describe (window);

    const auto output = other.readAllProcessOutput();
    EXPECT_TRUE (other.waitForProcessToFinish (60000));

    // The other program did load the plug-in.
    EXPECT_EQ (other.getExitCode(), 0u);
    EXPECT_TRUE (output.contains ("name: Quorvelin")) << output;
    EXPECT_TRUE (others.isEmpty()) << "windows of another program on this process's server:" << others;
}

TEST_F (EditorHostTest, DestroyingThePluginWithItsEditorOpenLeavesNothingBehind)
{
    // A second instance keeps the module's framework up, as in a host with several
    // instances, so that whatever the first one leaves would still be there to see.
    ASSERT_TRUE (switchNewsOff (home.get()));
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

namespace
{
/**
    The editor's menus open inside its window. What a menu shows: the smallest
    rectangle around every pixel that changed from `before` to `after`
    outside the `known` areas (the button that opened it, menus already open,
    whose highlights change too).
*/
juce::Rectangle<int> changedArea (const juce::Image& before, const juce::Image& after,
                                  const std::vector<juce::Rectangle<int>>& known)
{
    if (before.getBounds() != after.getBounds())
        return {};

    // A menu changes most pixels of its rows and columns; a repainted text elsewhere only a few.
    std::vector<int> changedInRow ((size_t) after.getHeight()), changedInColumn ((size_t) after.getWidth());
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y) &&
                std::none_of (known.begin(), known.end(), [x, y] (const auto& r) { return r.contains (x, y); }))
            {
                ++changedInRow[(size_t) y];
                ++changedInColumn[(size_t) x];
            }

    const auto span = [] (const std::vector<int>& counts, int least) -> juce::Range<int>
    {
        const auto first = std::find_if (counts.begin(), counts.end(), [least] (int n) { return n >= least; });
        if (first == counts.end())
            return {};
        const auto last = std::find_if (counts.rbegin(), counts.rend(), [least] (int n) { return n >= least; });
        return {(int) (first - counts.begin()), (int) (counts.rend() - last)};
    };

    const auto rows = span (changedInRow, 30), columns = span (changedInColumn, 30);
    return {columns.getStart(), rows.getStart(), columns.getLength(), rows.getLength()};
}

/** Waits until a new area (a menu) shows beside the known ones; empty when none did. */
juce::Rectangle<int> waitForMenu (const hostkit::EditorWindow& editor, const juce::Image& before,
                                  const std::vector<juce::Rectangle<int>>& known)
{
    juce::Rectangle<int> menu;
    hostkit::runMessageLoopUntil (
        [&]
        {
            menu = changedArea (before, editor.capture(), known);
            return menu.getWidth() > 60 && menu.getHeight() > 40;
        },
        3000);
    editor.captureSettled (100, 1000);
    return changedArea (before, editor.capture(), known);
}

/**
    Where the pointer goes for an item of one of the editor's menus at 1x: the
    menu's rim is 2 pixels, an item 21 (its 16-pixel font times 1.3) and a
    separator 10 pixels high; `rowsAbove` and `separatorsAbove` count what lies
    above the item.
*/
juce::Point<int> menuItem (juce::Rectangle<int> menu, int rowsAbove, int separatorsAbove)
{
    return {menu.getX() + 30, menu.getY() + 2 + 21 * rowsAbove + 10 * separatorsAbove + 10};
}

/** Hovers over a menu item that opens a submenu, and returns the submenu's area (empty when none opened). */
juce::Rectangle<int> openSubmenu (const hostkit::EditorWindow& editor, juce::Point<int> item,
                                  std::vector<juce::Rectangle<int>>& known)
{
    // The picture to compare with is taken before the pointer reaches the item: on a
    // busy machine the submenu may already be open by the time a later picture settles.
    // The item's own highlight lies inside the parent menu, which is known.
    const auto before = editor.captureSettled (50, 1000);
    editor.mouseMove (item, 0);
    editor.mouseMove (item + juce::Point<int> (4, 0), 50);
    const auto submenu = waitForMenu (editor, before, known);
    known.push_back (submenu);
    return submenu;
}

/**
    Chooses Brightness -30% in the options menu with the real pointer, as a
    user would, which starts the images' re-render; returns when the choice
    was made (the render may not have started yet) or fails the test.
*/
void chooseDarkerImages (const hostkit::EditorWindow& editor)
{
    // The options button ("...") in the top bar; its menu opens below it.
    const juce::Rectangle<int> optionsButton{807, 17, 20, 20};
    std::vector<juce::Rectangle<int>> known{optionsButton.expanded (4)};
    const auto before = editor.captureSettled (100, 2000);
    editor.click (optionsButton.getCentre());
    const auto options = waitForMenu (editor, before, known);
    ASSERT_FALSE (options.isEmpty()) << "the options menu did not open";
    known.push_back (options);

    // GUI Display: below Mono Sum, Settings Clipboard, Notifications, Left-Handed Mouse and
    // Accelerated GUI, with three separators between them.
    const auto display = openSubmenu (editor, menuItem (options, 5, 3), known);
    ASSERT_FALSE (display.isEmpty()) << "the GUI Display submenu did not open";

    // Brightness is its first item, and -30% the first of that submenu.
    const auto brightness = openSubmenu (editor, menuItem (display, 0, 0), known);
    ASSERT_FALSE (brightness.isEmpty()) << "the Brightness submenu did not open";

    // A menu takes no click in the first quarter second after it opens.
    const auto darkest = menuItem (brightness, 0, 0) + juce::Point<int> (4, 0);
    editor.mouseMove (darkest - juce::Point<int> (4, 0), 50);
    editor.mouseMove (darkest, 300);
    editor.mouseDown (darkest);
    editor.mouseUp (darkest, 1, 0);
}

/**
    True while the loading overlay covers the window: the images are being
    rendered again (the render thread's name is too long for the system to
    take, so the thread cannot be told from the others by it).
*/
bool showsTheLoadingOverlay (const hostkit::EditorWindow& editor, const juce::Image& normal)
{
    const auto now = editor.capture();
    if (now.getBounds() != normal.getBounds())
        return false;

    // The overlay dims all of the window: nearly every pixel on a sparse grid differs.
    int differing = 0, sampled = 0;
    for (int y = 2; y < now.getHeight(); y += 9)
        for (int x = 2; x < now.getWidth(); x += 9, ++sampled)
            differing += now.getPixelAt (x, y) != normal.getPixelAt (x, y) ? 1 : 0;
    return differing > sampled * 9 / 10;
}
} // namespace

TEST_F (EditorHostTest, DestroyingThePluginWhileItsImagesAreRenderedAgainLeavesNothingBehind)
{
    // With a second instance the shared images outlive the first: their render runs on
    // after the instance is gone and must not reach its window. Alone, the instance takes
    // the images with it and the render stops half-way.
    ASSERT_TRUE (switchNewsOff (home.get()));
    for (const bool anotherInstance : {true, false})
    {
        SCOPED_TRACE (anotherInstance ? "beside another instance" : "the only instance");
        storeWindowSize (1.0); // and no brightness: the choice below is a change

        // Once first, so that the framework's helpers are in the baseline.
        {
            auto first = loadPlugin();
            ASSERT_NE (first, nullptr);
            ASSERT_NE (openEditor (*first), nullptr);
        }

        std::unique_ptr<hostkit::PluginHost> keeper;
        if (anotherInstance)
        {
            keeper = loadPlugin();
            ASSERT_NE (keeper, nullptr);
            ASSERT_NE (openEditor (*keeper), nullptr);
            keeper->closeEditor();
        }

        settle();
        const auto before = Leftovers::now();

        {
            auto host = loadPlugin (48000.0, 256);
            ASSERT_NE (host, nullptr);
            host->prepare (48000.0, 256);
            auto* editor = openEditor (*host);
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (editor->getWidth(), designWidth);
            hostkit::runMessageLoop (1200); // the stored locks are applied a second after opening
            const auto normal = editor->captureSettled();

            const AudioThread audio (host->getInstance());
            chooseDarkerImages (*editor);

            // The host goes with its editor open as soon as the render has begun (it takes a few
            // tens of milliseconds): the window shows it waits, and the render thread runs.
            bool overlayShown = false, renderThreadSeen = false;
            ASSERT_TRUE (hostkit::runMessageLoopUntil (
                [&]
                {
                    renderThreadSeen = renderThreadSeen || threadNames().contains (imageRenderThread);
                    overlayShown = overlayShown || showsTheLoadingOverlay (*editor, normal);
                    return overlayShown && renderThreadSeen;
                },
                3000))
                << "the images were not rendered again (overlay " << overlayShown << ", render thread " << renderThreadSeen
                << ")";
        }

        settle();
        expectSameLeftovers (before, Leftovers::now());

        if (keeper != nullptr)
        {
            // The other instance opens its editor, with the images that render made.
            auto* editor = openEditor (*keeper);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->captureSettled().getWidth(), designWidth);
            keeper.reset();
            settle();
        }
    }
}

//==============================================================================
// The knobs and the host: a drag reaches the host as one gesture, host automation reaches the knob.

namespace
{
// "Drive" is the host's parameter 2; its knob sits at (137, 109) in the window's design pixels, 90 x 90.
constexpr int driveIndex = 2;
const juce::Rectangle<int> driveKnob{137, 109, 90, 90};
constexpr int knobFrames = 129, knobFrameSize = 180;

/** The committed filmstrip the knobs draw from: 129 frames of 180 x 180 pixels, top to bottom. */
juce::Image knobFilmstrip()
{
    return juce::ImageFileFormat::loadFrom (
        juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("resources").getChildFile ("knob_2x.png"));
}

/** The frame a knob shows for a normalised value: floor(128 x value), the last one at 1. */
int frameForValue (float value)
{
    return juce::jlimit (0, knobFrames - 1, (int) std::floor ((knobFrames - 1) * (double) value + 1.0e-6));
}

/**
    How many of a frame's opaque pixels a picture of the knob (at scale 2, one
    screen pixel per filmstrip pixel) does not show within a small tolerance.
    Transparent and half-transparent pixels show the background through, and
    are not compared.
*/
int mismatchedPixels (const juce::Image& picture, const juce::Image& filmstrip, int frame)
{
    if (!picture.isValid() || picture.getWidth() != knobFrameSize || picture.getHeight() != knobFrameSize)
        return std::numeric_limits<int>::max();

    int mismatched = 0;
    for (int y = 0; y < knobFrameSize; ++y)
        for (int x = 0; x < knobFrameSize; ++x)
        {
            const auto expected = filmstrip.getPixelAt (x, frame * knobFrameSize + y);
            if (expected.getAlpha() != 255)
                continue;

            const auto shown = picture.getPixelAt (x, y);
            const int difference =
                juce::jmax (std::abs (expected.getRed() - shown.getRed()), std::abs (expected.getGreen() - shown.getGreen()),
                            std::abs (expected.getBlue() - shown.getBlue()));
            if (difference > 12)
                ++mismatched;
        }

    return mismatched;
}

/** The frame that a picture of the knob shows best, with its mismatch. */
std::pair<int, int> bestFrame (const juce::Image& picture, const juce::Image& filmstrip)
{
    std::pair<int, int> best{-1, std::numeric_limits<int>::max()};
    for (int frame = 0; frame < knobFrames; ++frame)
        if (const int m = mismatchedPixels (picture, filmstrip, frame); m < best.second)
            best = {frame, m};
    return best;
}
} // namespace

TEST_F (EditorHostTest, AKnobDragReachesTheHostAsOneGesture)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), designWidth);
    editor->captureSettled();

    auto* drive = host->getInstance().getParameters()[driveIndex];
    ASSERT_EQ (drive->getName (64), "Drive");
    const float start = drive->getValue();

    ParameterRecorder recorder (host->getInstance());

    // Up by 100 pixels in ten steps: the knob's drag adds the upward movement over 250 pixels.
    const auto centre = driveKnob.getCentre();
    editor->drag (centre, centre.translated (0, -100), 10);
    hostkit::runMessageLoop (100);

    const auto events = recorder.getEvents();
    ASSERT_FALSE (events.empty());

    int begins = 0, ends = 0, values = 0;
    float last = start;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        SCOPED_TRACE ("event " + std::to_string (i));
        EXPECT_EQ (e.parameterIndex, driveIndex);
        EXPECT_TRUE (e.onMessageThread);

        if (e.kind == ParameterRecorder::Event::begin)
        {
            ++begins;
            EXPECT_EQ (i, 0u) << "the gesture begins before any value";
        }
        else if (e.kind == ParameterRecorder::Event::end)
        {
            ++ends;
            EXPECT_EQ (i, events.size() - 1) << "the gesture ends after every value";
        }
        else
        {
            ++values;
            EXPECT_GE (e.newValue, last) << "an upward drag only raises the value";
            last = e.newValue;
        }
    }

    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_GE (values, 5) << "a value reaches the host while the drag moves, not only at its end";
    EXPECT_NEAR (last, juce::jmin (1.0f, start + 100.0f / 250.0f), 0.01f);
    EXPECT_NEAR (drive->getValue(), last, 1.0e-6f);
}

TEST_F (EditorHostTest, HostAutomationReachesTheKnobWithinTheRefreshInterval)
{
    // At scale 2 the knob shows its filmstrip frames pixel for pixel.
    storeWindowSize (2.0);
    auto host = loadPlugin (48000.0, 256);
    ASSERT_NE (host, nullptr);
    host->prepare (48000.0, 256);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), largestWidth);
    editor->movePointerAway();
    editor->captureSettled();

    const auto filmstrip = knobFilmstrip();
    ASSERT_EQ (filmstrip.getHeight(), knobFrames * knobFrameSize);
    const auto knobArea = driveKnob * 2;

    // Before any automation the knob shows the parameter's current value.
    const auto initial = bestFrame (editor->capture (knobArea), filmstrip);
    EXPECT_EQ (initial.first, frameForValue (host->getInstance().getParameters()[driveIndex]->getValue()));
    EXPECT_LE (initial.second, 20);

    const AudioThread audio (host->getInstance());

    // Values far enough apart that each shows another frame; the changes come at random
    // moments of the knobs' refresh cycle (a random wait longer than a few cycles before each).
    juce::Random random (13);
    std::vector<double> latencies;
    float previous = host->getInstance().getParameters()[driveIndex]->getValue();

    for (int i = 0; i < 30; ++i)
    {
        float value = previous;
        while (std::abs (frameForValue (value) - frameForValue (previous)) < 4)
            value = random.nextFloat();
        previous = value;

        SCOPED_TRACE ("value " + juce::String (value).toStdString());
        const int frame = frameForValue (value);
        hostkit::runMessageLoop (random.nextInt (250));

        const auto set = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (host->setParameter (driveIndex, value));

        double shownAfter = -1.0;
        hostkit::runMessageLoopUntil (
            [&]
            {
                if (mismatchedPixels (editor->capture (knobArea), filmstrip, frame) > 20)
                    return false;
                shownAfter = juce::Time::getMillisecondCounterHiRes() - set;
                return true;
            },
            2000);

        ASSERT_GE (shownAfter, 0.0) << "the knob never showed frame " << frame;
        latencies.push_back (shownAfter);

        // It is that frame, not a neighbour.
        EXPECT_EQ (bestFrame (editor->capture (knobArea), filmstrip).first, frame);
    }

    // The knob reads its parameter every 55 ms. Before that the host hands the change on at
    // its next dispatch (the framework's host does so 60 times a second, or with the next
    // audio block), and after it the plug-in paints at its next frame: on average half a
    // refresh interval and two half frames, at most about 90 ms. A busy machine may hold
    // this thread back now and then, so the figure asked of all but the slowest fifth of
    // the changes is one refresh interval and those two frames (a refresh every other
    // interval puts it above 100 ms).
    std::sort (latencies.begin(), latencies.end());
    const auto median = latencies[latencies.size() / 2];
    const auto fourFifths = latencies[latencies.size() * 4 / 5];
    EXPECT_LE (fourFifths, 55.0 + 2.0 * 1000.0 / 60.0 + 2.0);
    RecordProperty ("median_ms", std::to_string (median));
    std::cout << "automation shown on the knob after " << median << " ms (median), " << fourFifths << " ms (four fifths within), "
              << latencies.back() << " ms (slowest)\n";
}
