#pragma once

// Another X client on the test display's clipboard (xclip), so that copy and
// paste are exercised through the X selection protocol as a desktop would.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending
// event, the X server's selection requests among them.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace state_testing
{
class ClipboardClient
{
public:
    ~ClipboardClient() { stopOffering(); }

    /** Why clipboard tests cannot run here, or an empty text when they can. */
    static juce::String whyUnavailable()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return "no X display";

        juce::ChildProcess probe;
        if (!(probe.start ("xclip -version", juce::ChildProcess::wantStdErr) && probe.waitForProcessToFinish (5000) &&
              probe.getExitCode() == 0))
            return "xclip is not installed";

        return {};
    }

    /** The clipboard belongs to the whole display; test processes running side by side take turns. */
    bool takeTurn() { return turn.enter (30000); }
    void endTurn() { turn.exit(); }

    /** Another client takes the clipboard with this text and keeps serving it until stopOffering. */
    void offer (const juce::String& text)
    {
        stopOffering();

        const auto file = scratch.get().getChildFile ("clip.txt");
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));

        // The claim on the clipboard reaches the server a little later; a third
        // client reading the offered text back shows that it has. On a busy
        // machine the offering client may also lose its claim to a client of
        // another test that just finished, so it is started again when gone.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        for (;;)
        {
            if (offering == nullptr || !offering->isRunning())
            {
                // In the foreground, so that this test owns it and can end it.
                offering = std::make_unique<juce::ChildProcess>();
                ASSERT_TRUE (offering->start (
                    juce::StringArray{"xclip", "-quiet", "-selection", "clipboard", "-i", file.getFullPathName()}, 0));
            }

            if (read() == text)
                break;

            ASSERT_LT (juce::Time::getMillisecondCounter(), deadline) << "the other client never took the clipboard";
            juce::Thread::sleep (10);
        }
    }

    void stopOffering()
    {
        if (offering != nullptr)
            offering->kill();
        offering.reset();
    }

    /** What another client reads from the clipboard, while this process answers it. */
    juce::String read()
    {
        // Xlib holds the claim on the selection in its output buffer until the
        // next round trip to the server; in a host the editor's drawing makes
        // one at once, here a query of the clipboard does.
        juce::ignoreUnused (juce::SystemClipboard::getTextFromClipboard());

        juce::ChildProcess xclip;
        if (!xclip.start (juce::StringArray{"xclip", "-selection", "clipboard", "-o"}, juce::ChildProcess::wantStdOut))
            return {};

        juce::MemoryOutputStream output;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            juce::dispatchNextMessageOnSystemQueue (true);

            // The settings text is far smaller than a pipe's buffer, so it can wait there.
            if (!xclip.isRunning())
                break;

            juce::Thread::sleep (1);
        }

        char buffer[4096];
        for (int numRead; (numRead = xclip.readProcessOutput (buffer, sizeof (buffer))) > 0;)
            output.write (buffer, static_cast<size_t> (numRead));

        return output.toUTF8();
    }

private:
    juce::InterProcessLock turn{"QuorvelinClipboardTests"};
    std::unique_ptr<juce::ChildProcess> offering;
    testing_support::TemporaryFolder scratch;
};
} // namespace state_testing
