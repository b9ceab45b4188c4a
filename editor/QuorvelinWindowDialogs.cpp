/*
 * Supplies the desktop form of the window's dialogs: the framework's file chooser for saving, and
 * its alert windows for questions and messages. A launcher function makes and starts the chooser,
 * so another launcher can be given in its place. The object keeps the chooser the launcher returns
 * alive until the next request or its own end. Question answers pass through a shared flag that
 * the destructor clears.
 */
#include "editor/QuorvelinWindowDialogs.h"

namespace
{
// Makes a chooser that uses the native dialog and starts it asynchronously. The caller must keep
// the returned chooser, because the open dialog depends on it.
std::unique_ptr<juce::FileChooser> launchNativeChooser (const juce::String& title, const juce::File& startFile,
                                                        const juce::String& filePatterns, int flags,
                                                        std::function<void (const juce::FileChooser&)> onClosed)
{
    auto chooser = std::make_unique<juce::FileChooser> (title, startFile, filePatterns, true, false, nullptr);
    chooser->launchAsync (flags, std::move (onClosed));
    return chooser;
}

class DesktopDialogs final : public QuorvelinWindowDialogs
{
public:
    // An empty launcher falls back to launchNativeChooser.
    explicit DesktopDialogs (SaveChooserLauncher launcherToUse) :
        launcher (launcherToUse != nullptr ? std::move (launcherToUse) : SaveChooserLauncher (launchNativeChooser))
    {
    }

    ~DesktopDialogs() override
    {
        // An alert still open belongs to the desktop now; its answer must not reach anyone.
        *alive = false;
    }

    void chooseFileToSave (const juce::String& title, const juce::File& startFile, const juce::String& filePatterns,
                           std::function<void (const juce::File&)> onChosen) override
    {
        // Destroying the chooser closes the one still open, whose answer then never comes.
        saveDialog.reset();
        // With saveMode and warnAboutOverwriting, the chooser itself asks before an existing file
        // is chosen. The answer passed on is the chooser's result, which is an empty File when the
        // dialog is cancelled.
        saveDialog =
            launcher (title, startFile, filePatterns,
                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting,
                      [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
    }

    void askOkCancel (const juce::String& title, const juce::String& question, std::function<void (bool)> onAnswer) override
    {
        // The callback holds its own copy of the alive flag, so it can still read it after this
        // object is gone. A result of 0 is Cancel.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, question, {}, {}, nullptr,
                                            juce::ModalCallbackFunction::create (
                                                [token = alive, onAnswer = std::move (onAnswer)] (int result)
                                                {
                                                    if (*token)
                                                        onAnswer (result != 0);
                                                }));
    }

    void showMessage (const juce::String& title, const juce::String& message) override
    {
        // There is no callback here, so there is nothing to guard.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message);
    }

private:
    const SaveChooserLauncher launcher;
    std::unique_ptr<juce::FileChooser> saveDialog;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // message thread only
};
} // namespace

std::unique_ptr<QuorvelinWindowDialogs> QuorvelinWindowDialogs::createDesktopDialogs (SaveChooserLauncher launcher)
{
    return std::make_unique<DesktopDialogs> (std::move (launcher));
}
