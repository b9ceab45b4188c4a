// The editor's life: closing it while an image render for it runs, while its
// menus are open, and opening and closing it again and again while audio runs.

#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"

#include <atomic>
#include <thread>

using namespace editor_testing;

namespace
{
class EditorLifecycleTest : public EditorTest
{
protected:
    /** Waits until the shared images hold this brightness, through a request of the test's own. */
    bool waitForRenderOf (float brightness)
    {
        std::atomic<bool> done{false};
        SharedData::Requester probe (processor->sharedData);
        probe.render (brightness, 0.0f, [&done] { done = true; });
        return gui_testing::pumpMessagesUntil ([&done] { return done.load(); }, 20000);
    }
};
} // namespace

TEST_F (EditorLifecycleTest, ClosingWhileABrightnessRenderRunsNeverReachesTheClosedWindow)
{
    // The render's completion takes the message-manager lock; closing on the
    // message thread at every moment of it must neither deadlock nor let the
    // completion touch the window afterwards.
    const int delaysMs[] = {0, 0, 1, 2, 5, 10, 20, 40};
    float brightness = 0.05f;

    for (const int delay : delaysMs)
    {
        SCOPED_TRACE (delay);
        window().setBrightness (brightness);
        EXPECT_TRUE (window().isWaitingForImages());
        EXPECT_TRUE (window().getLoadingOverlay().isVisible());

        if (delay > 0)
            juce::Thread::sleep (delay); // the render thread may now wait for the lock in its completion

        {
            const gui_testing::Watchdog watchdog ("closing the editor during a render", 10000);
            closeEditor();
        }

        ASSERT_TRUE (waitForRenderOf (brightness));
        openEditor();
        EXPECT_FALSE (window().getLoadingOverlay().isVisible());
        brightness = brightness > 0.25f ? 0.05f : brightness + 0.05f;
    }

    window().resetImageAdjustments();
    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([this] { return !window().getLoadingOverlay().isVisible(); }, 20000));
}

TEST_F (EditorLifecycleTest, ClosingTheEditorClosesItsOpenMenus)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (gui_testing::pumpMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }, 10000));

    const std::function<void()> openers[] = {[this] { window().showOptionsMenu(); }, [this] { window().showLinksMenu(); }};

    for (const auto& open : openers)
    {
        open();
        ASSERT_TRUE (gui_testing::pumpMessagesUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000));
        closeEditor();

        // Menus go away asynchronously; none may stay open without its window.
        EXPECT_TRUE (gui_testing::pumpMessagesUntil (
            [] {
                return !juce::PopupMenu::dismissAllActiveMenus() &&
                       juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
            },
            2000));

        openEditor();
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (gui_testing::pumpMessagesUntil ([this] { return editor->isShowing(); }, 10000));
    }
}

TEST_F (EditorLifecycleTest, OpensAndClosesWhileAudioRuns)
{
    processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (!stop)
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                {
                    const juce::ScopedLock lock (processor->getCallbackLock());
                    processor->processBlock (buffer, midi);
                }
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (int i = 0; i < 40; ++i)
    {
        closeEditor();
        openEditor();
        window().getKnob (i % 9).setValueAndText ((i % 10) / 10.0, juce::sendNotification);
        window().timerCallback (QuorvelinPluginWindow::refreshTimer);
        gui_testing::pumpMessagesFor (5);
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (processor->isSuspended());
}
