#include "gui/ComboboxSubmenu.h"

#include "gui/DesktopServices.h"
#include "processor/ProductInfo.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvex
{
namespace
{
const juce::String presetPattern = juce::String ("*") + ProductInfo::presetExtension;

/** Natural order of file names with extension, case ignored: "Preset 2" before "Preset 10". */
struct NaturalFileOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false);
    }
};

void sortNaturally (juce::Array<juce::File>& files)
{
    NaturalFileOrder order;
    files.sort (order, false);
}

/**
    A folder is scanned only when this process may both list it and look at
    its entries: without the search right a listing still yields names, but
    every entry would look like a plain file.
*/
bool isReadableFolder (const juce::File& folder)
{
    return folder.isDirectory() && ::faccessat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), R_OK | X_OK, AT_EACCESS) == 0;
}

/** The folder's path with every symbolic link resolved; empty when it cannot be resolved. */
std::string canonicalPath (const juce::File& folder)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? std::string() : resolved.string();
}

/** Relative paths would be resolved against whatever the host's working folder is: they name nothing here. */
bool isUsablePath (const juce::String& path) { return path.isNotEmpty() && juce::File::isAbsolutePath (path); }

/** The last path component without its extension, as the framework names files. */
juce::String nameWithoutExtension (const juce::String& path)
{
    const auto lastComponent = path.fromLastOccurrenceOf ("/", false, false);
    return lastComponent.containsChar ('.') ? lastComponent.upToLastOccurrenceOf (".", false, false) : lastComponent;
}

/** Drive prefixes of paths written on another system; "A:" and "B:" never held presets. */
constexpr const char* drivePrefixes[] = {"C:", "D:", "E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:", "M:", "N:",
                                         "O:", "P:", "Q:", "R:", "S:", "T:", "U:", "V:", "W:", "X:", "Y:", "Z:"};

/** The path without the drive it starts with; a capital and a colon further on belong to a name ("Part C: intro"). */
juce::String withoutDrivePrefix (const juce::String& path)
{
    for (const auto* prefix : drivePrefixes)
        if (path.startsWith (prefix))
            return path.substring (2);

    return path;
}
} // namespace

ComboboxSubmenu::ComboboxSubmenu()
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    addAndMakeVisible (nameLabel);

    menu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopTimer();
    nameLabel.setLookAndFeel (nullptr);
    menu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    nameLabel.setLookAndFeel (newLookAndFeel);
    menu.setLookAndFeel (newLookAndFeel);
}

//==============================================================================
void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (!deferred)
    {
        rebuildNow();
        return;
    }

    // Until the timer fires the old items stay, but none of them is selected:
    // the file behind the selection may be the one that just went away.
    currentId = -1;
    startTimer (deferredRebuildMilliseconds);
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    rebuildNow();
}

void ComboboxSubmenu::rebuildNow()
{
    menu.clear();
    paths.clear();
    nextId = 1;

    int foldersLeft = maximumFolders;

    if (rootFolders.isEmpty())
    {
        const auto scanRoot = rootFolder.isNotEmpty() ? juce::File (isUsablePath (rootFolder) ? rootFolder : juce::String())
                                                      : settings.getPresetsFolder();
        if (scanRoot != juce::File())
            scanFolderInto (scanRoot, menu, foldersLeft);
    }
    else
    {
        for (const auto& folder : rootFolders)
            if (isUsablePath (folder))
                scanFolderInto (juce::File (folder), menu, foldersLeft);
    }

    menu.addSeparator();
    menu.addItem (openFolderId, "Open presets folder", true, false);
    menuBuilt = true;
}

void ComboboxSubmenu::scanFolderInto (const juce::File& root, juce::PopupMenu& into, int& foldersLeft)
{
    // Depth-first with an explicit stack instead of recursion: a deep tree
    // costs heap, not call stack. Each open folder keeps its sorted
    // sub-folders and the submenu being filled; a finished folder adds its own
    // presets after its sub-folders' and hands its submenu to its parent.
    struct OpenFolder
    {
        juce::File folder;
        std::string canonical;
        juce::Array<juce::File> subfolders;
        int nextSubfolder = 0;
        juce::PopupMenu submenu;
    };

    if (foldersLeft <= 0 || !isReadableFolder (root))
        return;

    --foldersLeft;
    std::vector<OpenFolder> open;
    open.push_back ({root, canonicalPath (root), listSubfolders (root), 0, {}});

    while (!open.empty())
    {
        auto& top = open.back();
        auto& topMenu = open.size() == 1 ? into : top.submenu;

        if (top.nextSubfolder < top.subfolders.size())
        {
            auto entry = top.subfolders.getReference (top.nextSubfolder++);

            // A link to a folder stands for its target, whose name the submenu bears.
            if (entry.isSymbolicLink() && entry.getLinkedTarget().isDirectory())
                entry = entry.getLinkedTarget();

            if (shouldSkipSubfolder (entry))
                continue;

            // The entry would sit open.size() levels below the root.
            if (static_cast<int> (open.size()) > maximumDepth || foldersLeft <= 0 || !isReadableFolder (entry))
                continue;

            // A folder that is one of its own ancestors would be entered forever.
            auto canonical = canonicalPath (entry);
            const bool isAncestor =
                canonical.empty() ||
                std::any_of (open.begin(), open.end(), [&] (const OpenFolder& f) { return f.canonical == canonical; });
            if (isAncestor)
                continue;

            --foldersLeft;
            auto subfolders = listSubfolders (entry);
            open.push_back ({entry, std::move (canonical), std::move (subfolders), 0, {}}); // top is invalid from here
            continue;
        }

        addPresetItems (top.folder, topMenu);

        if (open.size() == 1)
            break;

        auto finished = std::move (open.back());
        open.pop_back();
        auto& parentMenu = open.size() == 1 ? into : open.back().submenu;
        parentMenu.addSubMenu (finished.folder.getFileName(), std::move (finished.submenu), true);
    }
}

juce::Array<juce::File> ComboboxSubmenu::listSubfolders (const juce::File& folder) const
{
    auto subfolders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortNaturally (subfolders);
    return subfolders;
}

bool ComboboxSubmenu::shouldSkipSubfolder (const juce::File& entry) const
{
    if (!entry.isDirectory())
        return true;

    if (!excludedFolderNames.isEmpty() && excludedFolderNames.contains (entry.getFileName()))
        return true;

    return hideFoldersWithoutPresets &&
           entry.findChildFiles (juce::File::findFilesAndDirectories, false, presetPattern).isEmpty();
}

void ComboboxSubmenu::addPresetItems (const juce::File& folder, juce::PopupMenu& into)
{
    auto presets = folder.findChildFiles (juce::File::findFiles, false, presetPattern);
    sortNaturally (presets);

    for (const auto& preset : presets)
    {
        const int id = nextId++;
        into.addItem (id, preset.getFileNameWithoutExtension(), true, id == currentId);
        paths.add (preset.getFullPathName());
    }
}

//==============================================================================
void ComboboxSubmenu::setPresetName (const juce::String& pathOrName, bool showAsIs, bool rebuildFirst)
{
    if (rebuildFirst)
        rebuildNow();

    if (showAsIs)
    {
        nameLabel.setText (pathOrName, juce::dontSendNotification);
        shownPath = {};
        return;
    }

    if (pathOrName == "Init")
    {
        nameLabel.setText ("Init", juce::dontSendNotification);
        shownPath = {};
        currentId = 1;
        return;
    }

    auto path = pathOrName.replaceCharacter ('\\', '/');
    path = withoutDrivePrefix (path);
    shownPath = isUsablePath (path) ? juce::File (path).getFullPathName() : juce::String();

    const bool namesFile = isUsablePath (path) && juce::File (path).existsAsFile();

    if (namesFile)
    {
        nameLabel.setText (juce::File (path).getFileNameWithoutExtension(), juce::dontSendNotification);
        currentId = paths.indexOf (path) + 1;
    }
    else
    {
        nameLabel.setText (nameWithoutExtension (path), juce::dontSendNotification);
    }

    if (!menuBuilt)
        rebuildNow();
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    return currentId > 0 && currentId < nextId ? paths[currentId - 1] : juce::String();
}

//==============================================================================
void ComboboxSubmenu::nextPreset()
{
    int id = ++currentId;

    if (id >= nextId)
        currentId = id = 1;
    else if (id == openFolderId)
    {
        openPresetsFolder();
        return;
    }

    showPathOfId (id);
}

void ComboboxSubmenu::previousPreset()
{
    int id = --currentId;

    if (id <= 0)
        currentId = id = nextId - 1;

    if (id == openFolderId)
    {
        openPresetsFolder();
        return;
    }

    showPathOfId (id);
}

void ComboboxSubmenu::showPathOfId (int id) { showPath (id > 0 && id < nextId ? paths[id - 1] : juce::String()); }

void ComboboxSubmenu::showPath (const juce::String& path)
{
    setPresetName (path, false, true);

    // A preset that vanished since the menu was built keeps its name on the
    // label, but the id it had now belongs to another file (or to none), which
    // must not be loaded in its place.
    if (path.isNotEmpty() && getCurrentPresetPath() != path)
        currentId = 0;

    sendChangeMessage();
}

void ComboboxSubmenu::chooseId (int id)
{
    currentId = id;
    showPathOfId (id);
}

void ComboboxSubmenu::menuCallback (int result, ComboboxSubmenu* menuComponent)
{
    if (menuComponent == nullptr || result == 0)
        return;

    menuComponent->menuItemChosen (result);
}

void ComboboxSubmenu::shownMenuResult (int result, const juce::StringArray& shownPaths)
{
    // The items carry the ids of the build they were shown from, which a
    // later rebuild may have given to other files: a preset is the file the
    // user saw.
    if (result > 0 && result <= shownPaths.size())
        showPath (shownPaths[result - 1]);
    else
        menuCallback (result, this);
}

void ComboboxSubmenu::menuItemChosen (int id)
{
    if (id == openFolderId)
        openPresetsFolder();
    else
        chooseId (id);
}

juce::File ComboboxSubmenu::folderToOpen() const
{
    if (rootFolder.isEmpty())
        return settings.getPresetsFolder();

    return isUsablePath (rootFolder) ? juce::File (rootFolder) : juce::File();
}

void ComboboxSubmenu::openPresetsFolder()
{
    const auto folder = folderToOpen();

    if (folder != juce::File())
        DesktopServices::revealFolder (folder);
}

//==============================================================================
void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
    {
        onClick();
        return;
    }

    // A name that is no file ("Init") leaves the menu unbuilt until now.
    if (!menuBuilt)
        rebuildNow();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (2)
                             .withStandardItemHeight (24);

    // The open menu is a copy that keeps its items while the list may be
    // rebuilt (a deferred rebuild after a deletion), so its result is
    // resolved with the files it was built from.
    menu.showMenuAsync (options,
                        [safe = juce::Component::SafePointer<ComboboxSubmenu> (this), shownPaths = paths] (int result)
                        {
                            if (safe != nullptr)
                                safe->shownMenuResult (result, shownPaths);
                        });
}

void ComboboxSubmenu::lookAndFeelChanged() { menu.setLookAndFeel (&getLookAndFeel()); }

void ComboboxSubmenu::resized() { nameLabel.setBounds (getLocalBounds()); }

//==============================================================================
void ComboboxSubmenu::setFont (const juce::Font& font)
{
    nameLabel.setFont (font);
    repaint();
}

void ComboboxSubmenu::setRootFolder (const juce::String& path)
{
    rootFolder = path;
    rebuildNow();
}

void ComboboxSubmenu::setRootFolders (const juce::StringArray& folders)
{
    rootFolders = folders;
    rebuildNow();
}

void ComboboxSubmenu::setExcludedFolderNames (const juce::StringArray& names)
{
    excludedFolderNames = names;
    rebuildNow();
}

void ComboboxSubmenu::setHideFoldersWithoutPresets (bool shouldHide) { hideFoldersWithoutPresets = shouldHide; }

void ComboboxSubmenu::setModified (bool isModified)
{
    if (isModified == modified)
        return;

    modified = isModified;

    if (!nameLabel.getText().containsChar ('*'))
        nameLabel.setText (nameLabel.getText() + " *", juce::dontSendNotification);
}
} // namespace korvex
