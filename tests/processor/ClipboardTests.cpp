// Copy and paste against the real X clipboard: another X client (xclip) puts
// text on it and reads it back, so the X selection protocol is exercised as a
// desktop would. The tests need an X display (the test command runs them under
// Xvfb) and skip without one.

#include "tests/processor/ClipboardClient.h"
#include "tests/processor/StateTestSupport.h"

using namespace state_testing;

namespace
{
// Every test here runs against the real display clipboard under a lock shared by test processes,
// and is skipped when there is no display or xclip.
class ClipboardTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        if (const auto reason = ClipboardClient::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        // Waits up to 30 seconds for other test processes to end their turn, because the clipboard
        // belongs to the whole display.
        ASSERT_TRUE (client.takeTurn());
    }

    void TearDown() override
    {
        // The offering client is killed before the turn is released, so it cannot keep serving
        // this test's text to the next process.
        client.stopOffering();
        client.endTurn();
    }

    void offerFromAnotherClient (const juce::String& text) { client.offer (text); }
    juce::String readFromAnotherClient() { return client.read(); }

    ClipboardClient client;
};

const std::vector<float> pastedValues{1.0f, 0.2f, 0.9f, 0.4f, 0.3f, 1.0f, 0.6f, 0.35f, 0.65f, 0.25f, 1.0f, 0.75f, 1.0f, 1.0f};
} // namespace

TEST_F (ClipboardTest, CopiedSettingsReachAnotherClient)
{
    setValues (*processor, pastedValues);
    // monoSum is set so that the copied text carries a non-default Mono attribute.
    processor->monoSum = true;
    processor->copySettingsToClipboard();

    // xclip reads the text while this process answers its selection request, and the text must
    // equal the full state XML.
    const auto text = readFromAnotherClient();
    EXPECT_EQ (text, processor->createStateXml()->toString());

    const auto element = juce::parseXML (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "Quorvelin_SETTINGS");
    EXPECT_EQ (element->getStringAttribute ("Mono"), "1");
    // The copy leaves out the preset, parameter and parameter-lock attributes.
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

    // Drive is locked, yet the paste still sets every value in the list.
    processor->setLockedParameterNames ({"Drive"});
    processor->pasteSettingsFromClipboard();

    EXPECT_EQ (valuesOf (*processor), pastedValues);
    EXPECT_EQ (processor->bypassParameter->getValue(), 1.0f);
    EXPECT_TRUE (processor->monoSum.load());
    // The paste must not leave the processor suspended.
    EXPECT_FALSE (processor->isSuspended());
}

TEST_F (ClipboardTest, PasteOfAnythingButSettingsChangesNothing)
{
    setValues (*processor, pastedValues);
    const auto settings = processor->createStateXml()->toString();

    // The texts are prose, an HTML page, the settings cut in half so the XML is broken, and whole
    // settings under another root tag; none of them may change a value.
    const juce::String texts[] = {
        "just some words from a mail",
        "<html><body>a web page</body></html>",
        settings.substring (0, settings.length() / 2),
        settings.replace ("Quorvelin_SETTINGS", "Other_SETTINGS"),
    };

    // A separate new processor gives the baseline of default values, unaffected by the values set
    // on processor above.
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

    // Both processors live in this process, so the paste reads back the copy that this process put
    // on the clipboard.
    const auto other = makeProcessor();
    other->pasteSettingsFromClipboard();
    EXPECT_EQ (valuesOf (*other), pastedValues);
}
