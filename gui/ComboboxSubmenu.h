#pragma once

#include "processor/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvex
{
/**
    The preset selector: a label showing the current preset's name that, when
    pressed, pops up a menu of every preset file under the presets folder, one
    submenu per sub-folder, followed by an item that opens the folder in the
    desktop's file manager.

    Presets are numbered 1, 2, 3 ... depth-first: inside any folder, the
    presets of its sub-folders (in natural order) come before its own, so the
    presets lying directly in the root take the highest ids. A choice, or a
    step with `nextPreset` / `previousPreset`, is reported by a change message;
    listeners read `getCurrentPresetPath`.

    The scan never follows a folder back into one of its own ancestors (a
    symbolic-link loop), stops descending below `maximumDepth` nested
    sub-folders and after `maximumFolders` folders in all, and leaves out
    folders it may not read, so a hostile or broken tree neither overflows the
    stack nor hangs the message thread.
*/
class ComboboxSubmenu : public juce::Component, public juce::ChangeBroadcaster, public juce::Timer
{
public:
    /** Item id of "Open presets folder". */
    static constexpr int openFolderId = 99999;

    /** Nested sub-folder levels below a scanned root that the menu still shows. */
    static constexpr int maximumDepth = 32;

    /** Folders scanned in one rebuild, roots included; deeper or later ones are left out. */
    static constexpr int maximumFolders = 10000;

    /** How long a deferred rebuild waits, so a file system change has settled. */
    static constexpr int deferredRebuildMilliseconds = 1000;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    /** The look-and-feel of the label and of the popup menu. */
    void setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    /**
        Shows a name and resolves the current id. With showAsIs the text is
        shown unchanged; "Init" shows "Init" and selects id 1; anything else is
        taken as a path to a preset file.
    */
    void setPresetName (const juce::String& pathOrName, bool showAsIs, bool rebuildFirst);

    /** The selected preset's file, or "" when nothing valid is selected. */
    juce::String getCurrentPresetPath() const;

    /**
        The file whose name the label shows, as a full path (the file may have
        gone since), or "" when the label shows no file: text shown as it is,
        the name "Init", or a path that is not absolute. After "Init" the
        selection is id 1, whichever file that is: this is what the user sees.
    */
    juce::String getShownPresetPath() const { return shownPath; }

    /** Rescans the folder tree now, or (deferred) one second from now. */
    void rebuildMenu (bool deferred);

    void nextPreset();
    void previousPreset();

    /**
        A menu result, with ids as the menu stands now; 0 and a null component
        (gone meanwhile) are ignored. A menu opened by a press resolves its
        result with the files it was built from, even after a rebuild.
    */
    static void menuCallback (int result, ComboboxSubmenu* menuComponent);

    // Offered for other products of the framework
    void setFont (const juce::Font& font);
    void setRootFolder (const juce::String& path);
    void setRootFolders (const juce::StringArray& folders);
    void setExcludedFolderNames (const juce::StringArray& names);
    void setHideFoldersWithoutPresets (bool shouldHide);
    /** As a menu result, except that 0 counts as an id outside the list. */
    void menuItemChosen (int id);
    /** Marks the shown name with " *" when the flag changes. */
    void setModified (bool isModified);

    /** When set, a press calls this instead of showing the menu. */
    std::function<void()> onClick;

    // Read access, for owners and tests
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    const juce::StringArray& getPaths() const noexcept { return paths; }
    int getCurrentId() const noexcept { return currentId; }
    int getNextId() const noexcept { return nextId; }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    juce::String getShownName() const { return nameLabel.getText(); }
    const juce::Label& getLabel() const noexcept { return nameLabel; }

    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** The deferred rebuild: a full rebuild, then the timer stops. */
    void timerCallback() override;

private:
    void rebuildNow();
    void scanFolderInto (const juce::File& folder, juce::PopupMenu& into, int& foldersLeft);
    void addPresetItems (const juce::File& folder, juce::PopupMenu& into);
    juce::Array<juce::File> listSubfolders (const juce::File& folder) const;
    bool shouldSkipSubfolder (const juce::File& entry) const;
    void chooseId (int id);
    void showPathOfId (int id);
    void showPath (const juce::String& path);
    void shownMenuResult (int result, const juce::StringArray& shownPaths);
    void openPresetsFolder();
    juce::File folderToOpen() const;

    bool menuBuilt = false;
    bool modified = false;
    juce::Label nameLabel;
    juce::PopupMenu menu;
    juce::StringArray paths;
    juce::String shownPath;
    juce::String rootFolder;
    juce::StringArray excludedFolderNames;
    bool hideFoldersWithoutPresets = false;
    juce::StringArray rootFolders;
    int nextId = 1;
    int currentId = 0;
    GlobalSettings settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace korvex
