// The desktop's dialogs that the window asks its user with: the framework's
// alert windows (in-process on this platform, so a test finds and clicks
// them) and the save chooser, launched here as the framework's own in-process
// chooser with the flags the product gives the native one, so that no other
// program ever starts.

#include "editor/QuorvelinWindowDialogs.h"
#include "support/TestHelpers.h"
#include "tests/gui/ModalWindows.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
class DesktopDialogsTest : public ::testing::Test
{
protected:
    struct Launch
    {
        juce::String title;
        juce::File startFile;
        juce::String patterns;
        int flags;
    };

    // The dialogs are reset first so they close their own windows; cancelAllModalComponents then
    // ends anything a failed test left open, and pumping until none remain keeps one test's
    // windows out of the next.
    ~DesktopDialogsTest() override
    {
        dialogs.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        gui_testing::pumpUntil ([] { return noModalComponents(); });
    }

    // True once every alert and chooser has closed.
    static bool noModalComponents() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }

    /** The in-process dialog box of the save chooser, once it shows. */
    static juce::FileChooserDialogBox* chooserBox() { return gui_testing::waitForFront<juce::FileChooserDialogBox>(); }

    // An ASSERT in this void helper returns from the helper only; the calling test carries on and
    // still records the failure. A disabled button fails instead of being clicked.
    static void press (juce::Component* parent, const juce::String& buttonText)
    {
        ASSERT_NE (parent, nullptr);
        auto* button = gui_testing::findButton (*parent, buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        ASSERT_TRUE (button->isEnabled()) << buttonText;
        // triggerClick acts asynchronously, which is why callers pump messages before expecting an
        // answer.
        button->triggerClick();
    }

    // One entry per chooser the dialogs ask for, in order, so the flags they pass can be checked.
    std::vector<Launch> launches;
    // The launcher returns the chooser to the dialogs, so it lives as long as they hold it; the
    // callback passed to launchAsync is how the chosen file reaches them.
    std::unique_ptr<QuorvelinWindowDialogs> dialogs = QuorvelinWindowDialogs::createDesktopDialogs (
        [this] (const juce::String& title, const juce::File& startFile, const juce::String& patterns, int flags,
                std::function<void (const juce::FileChooser&)> onClosed)
        {
            launches.push_back ({title, startFile, patterns, flags});
            auto chooser = std::make_unique<juce::FileChooser> (title, startFile, patterns, false, false, nullptr);
            chooser->launchAsync (flags, std::move (onClosed));
            return chooser;
        });

    testing_support::TemporaryFolder folder;
};
} // namespace

TEST_F (DesktopDialogsTest, OkAndCancelAnswerTheQuestionTheRightWayRound)
{
    struct Case
    {
        const char* button;
        bool answer;
    };

    // Each button is tried on a fresh alert.
    for (const auto& c : {Case{"OK", true}, Case{"Cancel", false}})
    {
        std::optional<bool> answer;
        dialogs->askOkCancel ("Delete Preset", "Delete Warm?", [&] (bool ok) { answer = ok; });

        auto* alert = gui_testing::waitForFront<juce::AlertWindow>();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Delete Preset");
        EXPECT_EQ (alert->getDescription(), "Delete Preset. Delete Warm?");
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (alert->getNumButtons(), 2);
        // The answer arrives only through the callback after a button press.
        EXPECT_FALSE (answer.has_value()) << "nothing is answered before a button is pressed";

        press (alert, c.button);
        EXPECT_TRUE (gui_testing::pumpUntil ([&] { return answer.has_value(); })) << c.button;
        EXPECT_EQ (answer, c.answer) << c.button;
        EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents)) << "the alert closes";
    }
}

TEST_F (DesktopDialogsTest, AnswerToAQuestionOutlivingItsDialogsIsDropped)
{
    bool answered = false;
    dialogs->askOkCancel ("Delete Preset", "Delete Warm?", [&] (bool) { answered = true; });
    auto* alert = gui_testing::waitForFront<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);

    // The dialogs are destroyed while their alert is still open.
    dialogs.reset();
    press (alert, "OK");

    EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents));
    // Extra pumping gives a late-posted callback time to run; it must not, so the answer is
    // dropped rather than delivered to the callback.
    gui_testing::pumpMessages (50);
    EXPECT_FALSE (answered);
}

TEST_F (DesktopDialogsTest, MessageShowsItsTitleAndTextWithOneButton)
{
    dialogs->showMessage ("Save Preset", "Saving the preset failed.");

    auto* alert = gui_testing::waitForFront<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Save Preset");
    EXPECT_EQ (alert->getDescription(), "Save Preset. Saving the preset failed.");
    // A plain message has no icon and a single button.
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::NoIcon);
    ASSERT_EQ (alert->getNumButtons(), 1);

    press (alert, "OK");
    EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents));
}

TEST_F (DesktopDialogsTest, SaveChooserAsksBeforeReplacingAFileAndAnswersWithIt)
{
    const auto existing = folder.get().getChildFile ("Warm.zbp");
    ASSERT_TRUE (existing.replaceWithText ("<preset/>"));
    std::vector<juce::File> answers;

    dialogs->chooseFileToSave ("Save Preset", existing, "*.zbp", [&] (const juce::File& file) { answers.push_back (file); });

    ASSERT_EQ (launches.size(), 1u);
    // warnAboutOverwriting is the flag that makes the chooser ask before replacing an existing
    // file.
    EXPECT_EQ (launches[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                      juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_EQ (launches[0].title, "Save Preset");
    EXPECT_EQ (launches[0].startFile, existing);
    EXPECT_EQ (launches[0].patterns, "*.zbp");

    auto* box = chooserBox();
    ASSERT_NE (box, nullptr);
    auto* browser = gui_testing::findInside<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    // The chooser opens with the existing file already selected.
    EXPECT_EQ (browser->getSelectedFile (0), existing);

    // Saving over the file asks first; only "Overwrite" answers.
    press (box, "Save");
    auto* warning = gui_testing::waitForFront<juce::AlertWindow>();
    ASSERT_NE (warning, nullptr) << "no question before the file is replaced";
    EXPECT_EQ (warning->getName(), "File already exists");
    // No answer is given while the overwrite question is open.
    EXPECT_TRUE (answers.empty());

    press (warning, "Overwrite");
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return !answers.empty(); }));
    // Exactly one answer, the existing file itself.
    EXPECT_EQ (answers, std::vector<juce::File>{existing});
    EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents));
}

TEST_F (DesktopDialogsTest, SaveChooserAnswersANewNameAndACancel)
{
    std::vector<juce::File> answers;
    const auto onChosen = [&] (const juce::File& file) { answers.push_back (file); };

    // A new name needs no question.
    dialogs->chooseFileToSave ("Save Preset", folder.get(), "*.zbp", onChosen);
    auto* box = chooserBox();
    ASSERT_NE (box, nullptr);
    // The file-name editor sits inside the browser component.
    auto* name = gui_testing::findInside<juce::TextEditor> (*gui_testing::findInside<juce::FileBrowserComponent> (*box));
    ASSERT_NE (name, nullptr);
    // Sending the change message lets the browser take up the typed name.
    name->setText ("Cold", true);
    // Pumping lets the browser act on the new name before Save is pressed.
    gui_testing::pumpMessages (20);
    press (box, "Save");
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return !answers.empty(); }));
    // The answer is the typed name as it stands; the *.zbp pattern adds no extension.
    EXPECT_EQ (answers, std::vector<juce::File>{folder.get().getChildFile ("Cold")});
    EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents));

    // Cancelled, the answer is an empty file.
    dialogs->chooseFileToSave ("Save Preset", folder.get(), "*.zbp", onChosen);
    press (chooserBox(), "Cancel");
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return answers.size() == 2; }));
    ASSERT_EQ (answers.size(), 2u);
    // A cancel answers with a default-constructed file, whose path is empty.
    EXPECT_EQ (answers[1], juce::File());
    EXPECT_TRUE (answers[1].getFullPathName().isEmpty());
}

TEST_F (DesktopDialogsTest, NewSaveRequestOrTheDialogsEndCloseAnOpenChooserUnanswered)
{
    std::vector<juce::String> answers;

    dialogs->chooseFileToSave ("Save Preset", folder.get(), "*.zbp",
                               [&] (const juce::File& file) { answers.push_back ("first:" + file.getFullPathName()); });
    // A SafePointer becomes null once the box it points to is deleted.
    juce::Component::SafePointer<juce::FileChooserDialogBox> first (chooserBox());
    ASSERT_NE (first, nullptr);

    dialogs->chooseFileToSave ("Save Preset", folder.get(), "*.zbp",
                               [&] (const juce::File& file) { answers.push_back ("second:" + file.getFullPathName()); });
    // Asking again closes the chooser that is already open.
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return first == nullptr; })) << "the first chooser is closed";
    auto* second = chooserBox();
    ASSERT_NE (second, nullptr);

    dialogs.reset();
    EXPECT_TRUE (gui_testing::pumpUntil (noModalComponents)) << "the second goes with the dialogs";
    gui_testing::pumpMessages (50);
    // Neither callback ran: the first chooser was closed by the new request and the second by the
    // dialogs' end, both without an answer.
    EXPECT_TRUE (answers.empty());
}
