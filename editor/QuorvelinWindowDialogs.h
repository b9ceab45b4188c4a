#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    How the plug-in window asks its user something: where to save a preset,
    whether to go on with a deletion, and what went wrong. The window uses the
    desktop's dialogs (the framework's file chooser and alert windows) unless
    it is handed others; tests hand it their own and answer them, so that no
    dialog ever opens from a test.

    Answers arrive later, on the message thread. An answer to a dialog whose
    dialogs object has been destroyed is dropped, so a dialog still open when
    the editor closes never reaches the window.
*/
class QuorvelinWindowDialogs
{
public:
    virtual ~QuorvelinWindowDialogs() = default;

    /**
        A save dialog starting at `startFile` (a file or a folder). The answer is
        the chosen file, or an empty File when the dialog was cancelled. The
        dialog itself asks before an existing file is overwritten. A new request
        replaces (and closes) an earlier dialog that is still open.
    */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& startFile, const juce::String& filePatterns,
                                   std::function<void (const juce::File&)> onChosen) = 0;

    /** A question with the buttons OK and Cancel; the answer is true for OK. */
    virtual void askOkCancel (const juce::String& title, const juce::String& question, std::function<void (bool)> onAnswer) = 0;

    /** A message with one button to close it. */
    virtual void showMessage (const juce::String& title, const juce::String& message) = 0;

    /**
        Makes the save dialog's file chooser and launches it with these flags,
        calling onClosed when it closes; the desktop dialogs keep the chooser
        it returns until the next request or their own end.
    */
    using SaveChooserLauncher = std::function<std::unique_ptr<juce::FileChooser> (
        const juce::String& title, const juce::File& startFile, const juce::String& filePatterns, int flags,
        std::function<void (const juce::FileChooser&)> onClosed)>;

    /**
        The desktop's own dialogs. The save dialog is the desktop's native file
        chooser unless a launcher is given (tests give the framework's own
        in-process chooser, so that no other program starts).
    */
    static std::unique_ptr<QuorvelinWindowDialogs> createDesktopDialogs (SaveChooserLauncher launcher = {});
};
