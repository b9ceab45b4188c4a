// Copy and paste against the real X clipboard: another X client (xclip) puts
// text on it and reads it back, so the X selection protocol is exercised as a
// desktop would. The tests need an X display (the test command runs them under
// Xvfb) and skip without one.

#include "tests/processor/StateTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending
// event, the X server's selection requests among them.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace state_testing;

namespace
{
bool xclipAvailable()
{
    juce::ChildProcess probe;
    return probe.start ("xclip -version", juce::ChildProcess::wantStdErr) && probe.waitForProcessToFinish (5000) &&
           probe.getExitCode() == 0;
}

class ClipboardTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";

        if (!xclipAvailable())
            GTEST_SKIP() << "xclip is not installed";

        // The clipboard belongs to the whole display; test processes running
        // side by side take turns.
        ASSERT_TRUE (clipboardTurn.enter (30000));
    }

    void TearDown() override
    {
        stopOffering();
        clipboardTurn.exit();
    }

    /** Another client takes the clipboard with this text and keeps serving it until stopOffering. */
    void offerFromAnotherClient (const juce::String& text)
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

            if (readFromAnotherClient() == text)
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
    juce::String readFromAnotherClient()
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

    juce::InterProcessLock clipboardTurn{"QuorvelinClipboardTests"};
    std::unique_ptr<juce::ChildProcess> offering;
    testing_support::TemporaryFolder scratch;
};

const std::vector<float> pastedValues{1.0f, 0.2f, 0.9f, 0.4f, 0.3f, 1.0f, 0.6f, 0.35f, 0.65f, 0.25f, 1.0f, 0.75f, 1.0f, 1.0f};
} // namespace

TEST_F (ClipboardTest, CopiedSettingsReachAnotherClient)
{
    setValues (*processor, pastedValues);
    processor->monoSum = true;
    processor->copySettingsToClipboard();

    const auto text = readFromAnotherClient();
    EXPECT_EQ (text, processor->createStateXml()->toString());

    const auto element = juce::parseXML (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "Quorvelin_SETTINGS");
    EXPECT_EQ (element->getStringAttribute ("Mono"), "1");
    EXPECT_FALSE (element->hasAttribute ("Preset"));
    EXPECT_FALSE (element->hasAttribute ("Parameter"));
    EXPECT_FALSE (element->hasAttribute ("ParameterLock"));
}

TEST_F (ClipboardTest, PasteFromAnotherClientAppliesLockedParametersAndBypassToo)
{
    const auto source = makeProcessor();
    setValues (*source, pastedValues);
    source->monoSum = true;
    offerFromAnotherClient (source->createStateXml()->toString());

    processor->setLockedParameterNames ({"Drive"});
    processor->pasteSettingsFromClipboard();

    EXPECT_EQ (valuesOf (*processor), pastedValues);
    EXPECT_EQ (processor->bypassParameter->getValue(), 1.0f);
    EXPECT_TRUE (processor->monoSum.load());
    EXPECT_FALSE (processor->isSuspended());
}

TEST_F (ClipboardTest, PasteOfAnythingButSettingsChangesNothing)
{
    setValues (*processor, pastedValues);
    const auto settings = processor->createStateXml()->toString();

    const juce::String texts[] = {
        "just some words from a mail",
        "<html><body>a web page</body></html>",
        settings.substring (0, settings.length() / 2),
        settings.replace ("Quorvelin_SETTINGS", "Other_SETTINGS"),
    };

    const auto fresh = makeProcessor();
    const auto before = valuesOf (*fresh);

    for (const auto& text : texts)
    {
        offerFromAnotherClient (text);
        fresh->pasteSettingsFromClipboard();
        EXPECT_EQ (valuesOf (*fresh), before) << text;
        EXPECT_FALSE (fresh->isSuspended());
    }
}

TEST_F (ClipboardTest, CopyThenPasteRestoresEveryValue)
{
    setValues (*processor, pastedValues);
    processor->copySettingsToClipboard();

    const auto other = makeProcessor();
    other->pasteSettingsFromClipboard();
    EXPECT_EQ (valuesOf (*other), pastedValues);
}
