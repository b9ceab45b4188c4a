/*
 * Checks the preset combobox submenu against real files on disk. Each test builds a tree below a
 * temporary presets folder, then rebuilds, names, steps or chooses. It flattens the menu into text
 * lines with describe and compares those lines, along with the path list, current id, shown name
 * and number of change messages. Press tests drive a real mouse and popup menu, and pump the
 * message loop until a condition holds. The fixture's members initialise in declaration order, so
 * the temporary home and data-home override exist before presets is asked for. Folders the menu
 * reveals can be read back from the desktop override.
 */
#include "gui/ComboboxSubmenu.h"
#include "gui/DesktopServices.h"
#include "support/TestHelpers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LookAndFeelTestSupport.h"
#include "tests/gui/ModalWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
/** The menu as lines: "folder/" for a submenu, "name=id" for an item, "---" for a separator, nested with "/". */
void describe (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<std::string>& lines)
{
    // Iterates one level only; submenus are reached by recursing with the prefix extended, so
    // output is depth-first in menu order, e.g. "a/", "a/sub/", "a/sub/y=1".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.push_back ((prefix + "---").toStdString());
        else if (item.subMenu != nullptr)
        {
            lines.push_back ((prefix + item.text + "/").toStdString());
            // The submenu's own line is pushed before its contents, so a folder line always
            // precedes the lines of what it holds.
            describe (*item.subMenu, prefix + item.text + "/", lines);
        }
        else
            lines.push_back (
                (prefix + item.text + "=" + juce::String (item.itemID) + (item.isTicked ? " ticked" : "")).toStdString());
    }
}

using Lines = std::vector<std::string>;

// Convenience form starting at the top level with an empty prefix.
Lines describe (const juce::PopupMenu& menu)
{
    Lines lines;
    describe (menu, {}, lines);
    return lines;
}

// Whole-line match only: "Preset 2=5" does not match the line "Preset 2=5 ticked".
bool holds (const Lines& lines, const juce::String& line)
{
    return std::find (lines.begin(), lines.end(), line.toStdString()) != lines.end();
}

int countSubmenus (const juce::PopupMenu& menu)
{
    int count = 0;
    // The true argument makes the iterator descend into submenus, so nested submenus count too: a
    // chain of d nested folders gives d.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().subMenu != nullptr)
            ++count;
    return count;
}

// Counts deliveries from presetMenu; changeMessages reads the count and resets it to zero.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class PresetMenuTest : public ::testing::Test
{
protected:
    PresetMenuTest() { presetMenu.addChangeListener (&changes); }
    // changes is declared after presetMenu and so is destroyed first; removing the listener here
    // keeps presetMenu from holding a pointer to it.
    ~PresetMenuTest() override { presetMenu.removeChangeListener (&changes); }

    /** An empty file (parent folders made) below the presets folder. */
    juce::File make (const juce::String& relativePath) const
    {
        const auto file = presets.getChildFile (relativePath);
        // Non-fatal, so a failed create still returns the file and the test goes on, with the
        // relative path in the failure message.
        EXPECT_TRUE (file.create().wasOk()) << relativePath;
        return file;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        const auto made = presets.getChildFile (relativePath);
        EXPECT_TRUE (made.createDirectory().wasOk()) << relativePath;
        return made;
    }

    /**
        Change messages are delivered asynchronously, several pending ones as
        one: this hands over the pending one, if any, and says how many
        deliveries there were since the last look.
    */
    int changeMessages()
    {
        // Delivers any pending change message now rather than waiting for the message loop, so the
        // count is complete when read; several pending changes arrive as one delivery.
        presetMenu.dispatchPendingMessages();
        // Resets to zero so each call reports only the deliveries since the previous one.
        return std::exchange (changes.count, 0);
    }

    juce::String pathOf (const juce::String& relativePath) const { return presets.getChildFile (relativePath).getFullPathName(); }

    testing_support::TemporaryFolder home;
    testing_support::ScopedDataHome dataHome{home.get().getFullPathName()};
    // Read only after home and dataHome exist, because members initialise in declaration order;
    // moving this member above them would read the folder before the override.
    const juce::File presets = GlobalSettings().getPresetsFolder();
    // Records what the menu asks the desktop to do; the tests read revealedFolders and openedUrls
    // from it.
    korvex::DesktopServices::ScopedOverride desktop;
    korvex::ComboboxSubmenu presetMenu;
    ChangeCounter changes;
};

TEST_F (PresetMenuTest, IdsRunDepthFirstWithSubfoldersBeforeOwnPresetsInNaturalOrder)
{
    make ("B/x.zbp");
    make ("a/z.zbp");
    // Case-insensitive natural ordering is expected: "a" before "B", "Preset 2" before "Preset
    // 10", and subfolders before a folder's own presets.
    make ("a/sub/y.zbp");
    make ("Preset 10.zbp");
    make ("Init.zbp");
    make ("Preset 2.zbp");
    // Files without the .zbp extension, here and at the next line, must not appear in the menu or
    // the path list.
    make ("notes.txt");
    make ("a/readme");

    presetMenu.rebuildMenu (false);

    // Ids are given depth-first: a/sub/y=1, a/z=2, B/x=3, then the root's own presets 4 to 6.
    const Lines expected{"a/",
                         "a/sub/",
                         "a/sub/y=1",
                         "a/z=2",
                         "B/",
                         "B/x=3",
                         "Init=4",
                         "Preset 2=5",
                         "Preset 10=6",
                         "---",
                         "Open presets folder=99999"};
    EXPECT_EQ (describe (presetMenu.getMenu()), expected);

    const juce::StringArray expectedPaths{pathOf ("a/sub/y.zbp"), pathOf ("a/z.zbp"),      pathOf ("B/x.zbp"),
                                          pathOf ("Init.zbp"),    pathOf ("Preset 2.zbp"), pathOf ("Preset 10.zbp")};
    EXPECT_EQ (presetMenu.getPaths(), expectedPaths);
    // One past the last id handed out, 6.
    EXPECT_EQ (presetMenu.getNextId(), 7);
    EXPECT_TRUE (presetMenu.isMenuBuilt());

    // A choice ticks its item at the rebuild that every choice makes.
    presetMenu.menuCallback (5, &presetMenu);
    EXPECT_TRUE (holds (describe (presetMenu.getMenu()), "Preset 2=5 ticked"));
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("Preset 2.zbp"));
    EXPECT_EQ (presetMenu.getShownName(), "Preset 2");
    // The choice sends exactly one change message.
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (PresetMenuTest, EmptySubfolderShowsAsEmptySubmenuUnlessHidden)
{
    make ("Full/one.zbp");
    // An empty folder, and below it a folder that holds only folders, both still show as submenus
    // without items.
    folder ("Empty");
    folder ("Deeper/Only folders");
    make ("top.zbp");

    presetMenu.rebuildMenu (false);
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"Deeper/", "Deeper/Only folders/", "Empty/", "Full/", "Full/one=1",
                                                       "top=2", "---", "Open presets folder=99999"}));

    // Hiding looks one level down only: a folder holding just folders counts as empty.
    presetMenu.setHideFoldersWithoutPresets (true);
    presetMenu.rebuildMenu (false);
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"Full/", "Full/one=1", "top=2", "---", "Open presets folder=99999"}));
}

TEST_F (PresetMenuTest, ExcludedFolderNamesAndOtherRootsAreHonoured)
{
    make ("Factory/f.zbp");
    make ("factory/g.zbp");
    make ("User/u.zbp");

    presetMenu.setExcludedFolderNames ({"Factory"}); // exact, case-sensitive
    // No rebuildMenu call is made: the expectation relies on setExcludedFolderNames leaving a menu
    // already rebuilt with the exclusion.
    EXPECT_EQ (describe (presetMenu.getMenu()),
               (Lines{"factory/", "factory/g=1", "User/", "User/u=2", "---", "Open presets folder=99999"}));

    testing_support::TemporaryFolder first, second;
    first.get().getChildFile ("one.zbp").create();
    second.get().getChildFile ("two.zbp").create();
    // Roots are listed in the given order and their presets sit at the top level without a folder
    // line; ids run on across roots, so two=1 and one=2.
    presetMenu.setRootFolders ({second.get().getFullPathName(), first.get().getFullPathName()});
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"two=1", "one=2", "---", "Open presets folder=99999"}));
}

TEST_F (PresetMenuTest, LinkedFolderStandsForItsTarget)
{
    testing_support::TemporaryFolder elsewhere;
    const auto shared = elsewhere.get().getChildFile ("Shared");
    shared.getChildFile ("s.zbp").create();
    // The link is named "link" but points at a folder named "Shared"; link.zbp beside it is an
    // ordinary preset.
    ASSERT_TRUE (shared.createSymbolicLink (presets.getChildFile ("link"), true));
    make ("link.zbp");

    presetMenu.rebuildMenu (false);
    // The submenu takes its name from the target folder, not from the link.
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"Shared/", "Shared/s=1", "link=2", "---", "Open presets folder=99999"}));
    // Stored paths go through the resolved target rather than the link.
    EXPECT_EQ (presetMenu.getPaths()[0], shared.getChildFile ("s.zbp").getFullPathName());
}

TEST_F (PresetMenuTest, SetPresetNameResolvesPathsFromAnySystem)
{
    make ("Warm.zbp");
    make ("Sub/Cold.zbp");
    make ("Part C: intro.zbp");
    presetMenu.rebuildMenu (false);
    // Sub comes first as a folder, then "Part C: intro" before "Warm", giving ids 1, 2 and 3.
    const int coldId = 1, partId = 2, warmId = 3;

    // Builds the backslashed form of a path so the cases can prefix a drive letter to it.
    const auto windowsStyle = [] (const juce::String& path) { return path.replaceCharacter ('/', '\\'); };

    struct Case
    {
        juce::String input;
        juce::String shown;
        int id;
    };
    const Case cases[] = {
        {pathOf ("Warm.zbp"), "Warm", warmId},
        {"C:" + windowsStyle (pathOf ("Warm.zbp")), "Warm", warmId},
        {"Z:" + windowsStyle (pathOf ("Sub/Cold.zbp")), "Cold", coldId},
        // A drive prefix goes only where a drive stands: at the start.
        {pathOf ("Part C: intro.zbp"), "Part C: intro", partId},
        {"D:" + windowsStyle (pathOf ("Part C: intro.zbp")), "Part C: intro", partId},
        {pathOf ("Sub/D:Cold.zbp"), "D:Cold", coldId},
        // "A:" was never a drive for presets: that path names no file, and the id stays.
        {"A:" + pathOf ("Warm.zbp"), "Warm", coldId},
        {pathOf ("Gone.zbp"), "Gone", coldId},
        {"relative/Warm.zbp", "Warm", coldId},
        {"/no/such/folder/name.with.dots.zbp", "name.with.dots", coldId},
        {"", "", coldId},
    };

    // Baseline: each case starts from Cold, so an input that resolves to no file leaves the id at
    // coldId.
    presetMenu.setPresetName (pathOf ("Sub/Cold.zbp"), false, false);

    for (const auto& c : cases)
    {
        presetMenu.setPresetName (c.input, false, false);
        EXPECT_EQ (presetMenu.getShownName(), c.shown) << c.input;
        EXPECT_EQ (presetMenu.getCurrentId(), c.id) << c.input;
        // Restores the baseline for the next case.
        presetMenu.setPresetName (pathOf ("Sub/Cold.zbp"), false, false);
    }

    // With the second argument true the string is shown verbatim, and the id stays as it was.
    presetMenu.setPresetName ("C:\\anything\\as is.zbp", true, false);
    EXPECT_EQ (presetMenu.getShownName(), "C:\\anything\\as is.zbp");
    EXPECT_EQ (presetMenu.getCurrentId(), coldId);
    // None of the calls above, all with a false third argument, is expected to have sent a change
    // message.
    EXPECT_EQ (changeMessages(), 0);
}

TEST_F (PresetMenuTest, FirstNameBuildsTheMenuWithoutTickButInitLeavesItUnbuilt)
{
    make ("One.zbp");
    make ("Two.zbp");

    presetMenu.setPresetName ("Init", false, false);
    EXPECT_EQ (presetMenu.getShownName(), "Init");
    EXPECT_EQ (presetMenu.getCurrentId(), 1); // whichever preset has id 1
    EXPECT_FALSE (presetMenu.isMenuBuilt());
    EXPECT_EQ (presetMenu.getMenu().getNumItems(), 0);

    // A fresh instance with no name set yet; naming a real path builds its menu, but the id lookup
    // happens before that build.
    korvex::ComboboxSubmenu other;
    other.setPresetName (pathOf ("Two.zbp"), false, false);
    EXPECT_EQ (other.getShownName(), "Two");
    EXPECT_EQ (other.getCurrentId(), 0); // looked up before the first build
    EXPECT_TRUE (other.isMenuBuilt());
    for (const auto& line : describe (other.getMenu()))
        EXPECT_EQ (line.find ("ticked"), std::string::npos) << line;
}

TEST_F (PresetMenuTest, PressAfterInitShowsEveryPresetAndTheFolderItem)
{
    make ("One.zbp");
    make ("Sub/Two.zbp");
    presetMenu.setPresetName ("Init", false, false);
    ASSERT_FALSE (presetMenu.isMenuBuilt());
    presetMenu.setBounds (0, 0, 120, 20);

    // The menu is unbuilt at this point, so the press itself must build it before showing it.
    gui_testing::MouseDriver (presetMenu).press ({10.0f, 10.0f});

    ASSERT_NE (gui_testing::waitForFront<juce::Component>(), nullptr) << "a press shows a menu";
    // Top-level entries only: the Sub folder, then One, then the folder item.
    EXPECT_EQ (gui_testing::shownMenuItems(), juce::StringArray ({"Sub", "One", "Open presets folder"}));

    // A choice in it loads as any other.
    ASSERT_TRUE (gui_testing::chooseShownMenuItem ("One"));
    // The chosen result arrives asynchronously, so the message loop is pumped until a change
    // message has been counted.
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return changes.count > 0; }));
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("One.zbp"));
    EXPECT_EQ (presetMenu.getShownName(), "One");
}

TEST_F (PresetMenuTest, ChoiceFromAMenuShownBeforeARebuildIsTheFileItShowed)
{
    for (const auto* name : {"a.zbp", "b.zbp", "c.zbp", "d.zbp"})
        make (name);
    // Selects b.zbp, id 2 in the list a, b, c, d; the file is then deleted before a deferred
    // rebuild.
    presetMenu.setPresetName (pathOf ("b.zbp"), false, true);
    ASSERT_TRUE (presets.getChildFile ("b.zbp").deleteFile());
    presetMenu.rebuildMenu (true);
    presetMenu.setBounds (0, 0, 120, 20);

    // Shown while the deferred rebuild waits: the old list, "c" as id 3.
    gui_testing::MouseDriver (presetMenu).press ({10.0f, 10.0f});
    ASSERT_NE (gui_testing::waitForFront<juce::Component>(), nullptr);
    ASSERT_EQ (gui_testing::shownMenuItems(), juce::StringArray ({"a", "b", "c", "d", "Open presets folder"}));

    // The rebuild lands while the menu is open: id 3 is "d" from now on.
    presetMenu.timerCallback();
    ASSERT_EQ (presetMenu.getPaths(), (juce::StringArray{pathOf ("a.zbp"), pathOf ("c.zbp"), pathOf ("d.zbp")}));

    // The shown menu numbered "c" as 3, while id 3 now means d.zbp; loading c.zbp proves the
    // choice is matched to the shown entry.
    ASSERT_TRUE (gui_testing::chooseShownMenuItem ("c"));
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return changes.count > 0; }));
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("c.zbp"));
    EXPECT_EQ (presetMenu.getShownName(), "c");
    // In the rebuilt list a, c, d, c is id 2.
    EXPECT_EQ (presetMenu.getCurrentId(), 2);
}

TEST_F (PresetMenuTest, StepsWrapAroundBothEnds)
{
    for (const auto* name : {"p1.zbp", "p2.zbp", "p3.zbp", "p4.zbp", "p5.zbp"})
        make (name);
    presetMenu.rebuildMenu (false);

    struct Case
    {
        int from;
        bool forward;
        int to;
    };
    // Each case is {from, forward, to}: 5 next wraps to 1, 1 previous wraps to 5, from 0 next
    // gives 1 and previous gives 5. A from of -1 stands for the state a deferred rebuild leaves.
    const Case cases[] = {
        {5, true, 1}, {1, false, 5}, {0, true, 1}, {0, false, 5}, {2, true, 3}, {3, false, 2}, {-1, false, 5},
    };

    for (const auto& c : cases)
    {
        if (c.from == -1)
            presetMenu.rebuildMenu (true);
        else
            presetMenu.menuItemChosen (c.from);
        ASSERT_EQ (presetMenu.getCurrentId(), c.from);
        // Drains the message from the setup so the count checked below belongs to the step alone.
        changeMessages();

        if (c.forward)
            presetMenu.nextPreset();
        else
            presetMenu.previousPreset();

        const auto expectedName = "p" + juce::String (c.to);
        EXPECT_EQ (presetMenu.getCurrentId(), c.to) << c.from << (c.forward ? " next" : " previous");
        EXPECT_EQ (presetMenu.getShownName(), expectedName) << c.from;
        EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf (expectedName + ".zbp")) << c.from;
        EXPECT_EQ (changeMessages(), 1) << c.from;
    }

    // After a deferred rebuild nothing is selected, so stepping forward lands on no preset at all.
    presetMenu.rebuildMenu (true);
    presetMenu.nextPreset();
    EXPECT_EQ (presetMenu.getCurrentId(), 0);
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), "");
    EXPECT_EQ (presetMenu.getShownName(), "");
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (PresetMenuTest, StepsWithoutPresetsReportNoPath)
{
    presetMenu.rebuildMenu (false);

    // With no presets, next still moves the id from 0 to 1 and previous moves it back to 0;
    // neither finds a path, yet each sends one change message.
    presetMenu.nextPreset();
    EXPECT_EQ (presetMenu.getCurrentId(), 1);
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), "");
    EXPECT_EQ (presetMenu.getShownName(), "");
    EXPECT_EQ (changeMessages(), 1);

    presetMenu.previousPreset();
    EXPECT_EQ (presetMenu.getCurrentId(), 0);
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), "");
    EXPECT_EQ (changeMessages(), 1);
    // The framework's menu starts with no separator, so the folder item stands alone.
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"Open presets folder=99999"}));
}

TEST_F (PresetMenuTest, StepsFollowFilesAddedSinceTheLastBuild)
{
    make ("a.zbp");
    make ("c.zbp");
    // Selects a.zbp as id 1 while the list is a, c.
    presetMenu.setPresetName (pathOf ("a.zbp"), false, true);
    ASSERT_EQ (presetMenu.getCurrentId(), 1);

    // "c" was id 2 when the step started; after the rescan it is id 3.
    make ("b.zbp");
    presetMenu.nextPreset();
    EXPECT_EQ (presetMenu.getShownName(), "c");
    EXPECT_EQ (presetMenu.getCurrentId(), 3);
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("c.zbp"));

    // Stepping back from c (id 3) reaches b.zbp, the file added after the last explicit build.
    presetMenu.previousPreset();
    EXPECT_EQ (presetMenu.getShownName(), "b");
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("b.zbp"));
}

TEST_F (PresetMenuTest, ChoosingAVanishedPresetLoadsNothingElse)
{
    make ("a.zbp");
    make ("b.zbp");
    make ("c.zbp");
    presetMenu.rebuildMenu (false);

    // The menu still offers "b" as id 2; by the time it is chosen the file is gone,
    // and after the rescan id 2 is "c".
    ASSERT_TRUE (presets.getChildFile ("b.zbp").deleteFile());
    presetMenu.menuCallback (2, &presetMenu);

    // The chosen entry's name is shown, but the path is empty: id 2 is not reread as "c".
    EXPECT_EQ (presetMenu.getShownName(), "b");
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), "");
    EXPECT_EQ (changeMessages(), 1);

    // A step goes on from where the menu is, without reaching for the gone file.
    presetMenu.nextPreset();
    // Id 2 in the rescanned two-item list a, c makes next wrap to id 1, a.zbp.
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), pathOf ("a.zbp"));
}

TEST_F (PresetMenuTest, OpenPresetsFolderRevealsTheFolderAndChangesNothing)
{
    make ("a.zbp");
    make ("b.zbp");
    presetMenu.setPresetName (pathOf ("b.zbp"), false, true);

    // The folder item reveals the presets folder, leaving the name, the id and the change count
    // alone.
    presetMenu.menuCallback (korvex::ComboboxSubmenu::openFolderId, &presetMenu);
    EXPECT_EQ (desktop.revealedFolders, std::vector<juce::File>{presets});
    EXPECT_EQ (presetMenu.getShownName(), "b");
    EXPECT_EQ (presetMenu.getCurrentId(), 2);
    EXPECT_EQ (changeMessages(), 0);

    // A dismissed menu, or a result for a menu component that has gone, does nothing.
    presetMenu.menuCallback (0, &presetMenu);
    // The static callback with a null component must return without effect.
    korvex::ComboboxSubmenu::menuCallback (1, nullptr);
    EXPECT_EQ (presetMenu.getCurrentId(), 2);
    EXPECT_EQ (changeMessages(), 0);

    // With a root folder of its own, that folder opens.
    testing_support::TemporaryFolder custom;
    presetMenu.setRootFolder (custom.get().getFullPathName());
    presetMenu.menuItemChosen (korvex::ComboboxSubmenu::openFolderId);
    // The custom root is revealed as the second entry, and no URL is opened.
    ASSERT_EQ (desktop.revealedFolders.size(), 2u);
    EXPECT_EQ (desktop.revealedFolders[1], custom.get());
    EXPECT_TRUE (desktop.openedUrls.empty());

    // Chosen through the framework's own entry point, id 0 is an id outside the list.
    presetMenu.menuItemChosen (0);
    // Unlike menuCallback with 0, this entry point clears the selection and sends one change
    // message.
    EXPECT_EQ (presetMenu.getCurrentId(), 0);
    EXPECT_EQ (presetMenu.getShownName(), "");
    EXPECT_EQ (changeMessages(), 1);
}

TEST_F (PresetMenuTest, DeferredRebuildDropsTheSelectionAtOnceAndTheFileASecondLater)
{
    make ("keep.zbp");
    const auto doomed = make ("lose.zbp");
    presetMenu.setPresetName (doomed.getFullPathName(), false, true);
    ASSERT_EQ (presetMenu.getCurrentPresetPath(), doomed.getFullPathName());

    ASSERT_TRUE (doomed.deleteFile());
    // The selection drops at once to id -1 with an empty path, while the menu keeps its old items
    // until the one-second timer fires.
    presetMenu.rebuildMenu (true);

    EXPECT_EQ (presetMenu.getCurrentId(), -1);
    EXPECT_EQ (presetMenu.getCurrentPresetPath(), "");
    EXPECT_TRUE (holds (describe (presetMenu.getMenu()), "lose=2")); // the old items stay meanwhile
    EXPECT_TRUE (presetMenu.isTimerRunning());
    EXPECT_EQ (presetMenu.getTimerInterval(), 1000);

    // Pumps for up to 10 seconds, until the timer has fired and stopped itself.
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return !presetMenu.isTimerRunning(); }, 10000));
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"keep=1", "---", "Open presets folder=99999"}));
    // Neither the deferred rebuild nor its timer sends a change message.
    EXPECT_EQ (changeMessages(), 0);
}

TEST_F (PresetMenuTest, PressShowsTheMenuOrCallsTheClickHookInstead)
{
    make ("a.zbp");
    presetMenu.setPresetName (pathOf ("a.zbp"), false, true);
    presetMenu.setBounds (0, 0, 120, 20);
    gui_testing::MouseDriver mouse (presetMenu);

    mouse.press ({10.0f, 10.0f});
    // Returns true only if a menu was open, proving the press opened one.
    EXPECT_TRUE (gui_testing::closeOpenMenus());
    EXPECT_EQ (presetMenu.getCurrentId(), 1); // dismissed: nothing chosen
    EXPECT_EQ (changeMessages(), 0);

    int clicks = 0;
    presetMenu.onClick = [&] { ++clicks; };
    mouse.press ({10.0f, 10.0f});
    // With onClick set, the press calls it instead of opening a menu, so nothing is left to close.
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (gui_testing::closeOpenMenus());
}

TEST_F (PresetMenuTest, LabelFillsTheComponentAndLetsPressesThrough)
{
    presetMenu.setBounds (5, 5, 150, 24);
    presetMenu.setVisible (true);
    // The label covers the whole component.
    EXPECT_EQ (presetMenu.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 150, 24));
    // Hit-testing the middle returns the component rather than its label, so presses reach the
    // component.
    EXPECT_EQ (presetMenu.getComponentAt (75, 12), &presetMenu);
    EXPECT_EQ (presetMenu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    presetMenu.setPresetName ("Warm", true, false);
    presetMenu.setModified (true);
    // setModified appends " *" to the shown name.
    EXPECT_EQ (presetMenu.getShownName(), "Warm *");
    presetMenu.setModified (false); // the mark stays until the name changes
    EXPECT_EQ (presetMenu.getShownName(), "Warm *");
}

TEST_F (PresetMenuTest, LabelPictures)
{
    korvex::KorvexLookAndFeel lookAndFeel;
    lnf_testing::Backdrop backdrop;
    backdrop.setLookAndFeel (&lookAndFeel);
    backdrop.setSize (180, 34);
    backdrop.addAndMakeVisible (presetMenu);
    presetMenu.setBounds (10, 5, 160, 24);
    presetMenu.setMenuLookAndFeel (&lookAndFeel);
    presetMenu.setPresetName ("Warm Hailer 2", true, false);

    // Compares renders at scale 1 and 2 against stored golden images.
    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 1.0f), "preset_menu_1x");
    EXPECT_MATCHES_GOLDEN (testing_support::snapshot (backdrop, 2.0f), "preset_menu_2x");

    // presetMenu is a fixture member that outlives this local look-and-feel, so both pointers are
    // cleared before the local is destroyed.
    presetMenu.setMenuLookAndFeel (nullptr);
    backdrop.setLookAndFeel (nullptr);
}

//==============================================================================
// Hostile trees

TEST_F (PresetMenuTest, SymbolicLinkLoopsAreNotFollowedBackIntoAnAncestor)
{
    make ("x/in-x.zbp");
    make ("y/in-y.zbp");
    // Links: x/to-y leads to y, y/to-x leads to x, x/root leads to the presets folder itself, and
    // x/self leads to itself.
    ASSERT_TRUE (presets.getChildFile ("y").createSymbolicLink (presets.getChildFile ("x/to-y"), true));
    ASSERT_TRUE (presets.getChildFile ("x").createSymbolicLink (presets.getChildFile ("y/to-x"), true));
    ASSERT_TRUE (presets.createSymbolicLink (presets.getChildFile ("x/root"), true));
    ASSERT_TRUE (presets.getChildFile ("x/self").createSymbolicLink (presets.getChildFile ("x/self"), true));

    presetMenu.rebuildMenu (false);

    // Each folder appears once below the other, and never below itself.
    EXPECT_EQ (describe (presetMenu.getMenu()), (Lines{"x/", "x/y/", "x/y/in-y=1", "x/in-x=2", "y/", "y/x/", "y/x/in-x=3",
                                                       "y/in-y=4", "---", "Open presets folder=99999"}));
}

TEST_F (PresetMenuTest, DeepTreeStopsAtTheDepthLimit)
{
    // Far deeper than the limit; presets sit at maximumDepth, at maximumDepth + 1 and at 200.
    constexpr int depth = 200;
    juce::String relative;
    for (int level = 1; level <= depth; ++level)
    {
        relative << "d/";
        if (level == korvex::ComboboxSubmenu::maximumDepth || level == korvex::ComboboxSubmenu::maximumDepth + 1 ||
            level == depth)
            make (relative + "at" + juce::String (level) + ".zbp");
    }

    presetMenu.rebuildMenu (false);

    const auto lines = describe (presetMenu.getMenu());
    const auto deepest = juce::String::repeatedString ("d/", korvex::ComboboxSubmenu::maximumDepth);
    // maximumDepth lines for the nested "d/" submenus, one for the only preset kept, plus the
    // separator and the folder item.
    EXPECT_EQ (lines.size(), static_cast<size_t> (korvex::ComboboxSubmenu::maximumDepth + 3));
    EXPECT_TRUE (holds (lines, deepest + "at" + juce::String (korvex::ComboboxSubmenu::maximumDepth) + "=1"));
    EXPECT_EQ (presetMenu.getPaths().size(), 1);
    // Exactly maximumDepth submenus: the chain is cut below that depth, and empty submenus stay
    // listed.
    EXPECT_EQ (countSubmenus (presetMenu.getMenu()), korvex::ComboboxSubmenu::maximumDepth);
}

TEST_F (PresetMenuTest, FanOutOfLinksEndsAtTheFolderBudget)
{
    // Each level holds three links to the next: 3^12 paths through 13 folders,
    // without a single loop.
    constexpr int levels = 12;
    for (int level = 0; level < levels; ++level)
    {
        const auto here = folder ("level" + juce::String (level));
        make ("level" + juce::String (level) + "/p.zbp");
        const auto next = presets.getChildFile ("level" + juce::String (level + 1));
        // The final pass creates level12, which is left empty and without links.
        next.createDirectory();
        for (const auto* name : {"a", "b", "c"})
            ASSERT_TRUE (next.createSymbolicLink (here.getChildFile (name), true));
    }

    presetMenu.rebuildMenu (false);

    // The upper bound shows the walk stopped at the folder budget despite 3^12 paths; the lower
    // bound shows every level was still reached at least once.
    EXPECT_LE (countSubmenus (presetMenu.getMenu()), korvex::ComboboxSubmenu::maximumFolders - 1);
    EXPECT_GE (countSubmenus (presetMenu.getMenu()), levels);
    // Ids stay contiguous even when the walk is cut short.
    EXPECT_EQ (presetMenu.getPaths().size(), presetMenu.getNextId() - 1);
}

TEST_F (PresetMenuTest, UnreadableFoldersAreLeftOut)
{
    make ("Open/o.zbp");
    make ("Locked/l.zbp");
    make ("NoSearch/n.zbp");
    make ("top.zbp");
    ::chmod (pathOf ("Locked").toRawUTF8(), 0);
    ::chmod (pathOf ("NoSearch").toRawUTF8(), 0644); // names listable, entries not

    testing_support::TemporaryFolder unreadableRoot;
    unreadableRoot.get().getChildFile ("r.zbp").create();
    ::chmod (unreadableRoot.get().getFullPathName().toRawUTF8(), 0);

    Lines lines, rootLines;
    {
        // Both scans run while this guard is alive.
        const testing_support::ScopedOrdinaryUser ordinaryUser;
        presetMenu.rebuildMenu (false);
        lines = describe (presetMenu.getMenu());

        korvex::ComboboxSubmenu other;
        // setRootFolder fills the menu without an explicit rebuild.
        other.setRootFolder (unreadableRoot.get().getFullPathName());
        rootLines = describe (other.getMenu());
    }

    // Locked and NoSearch are left out entirely rather than shown as empty submenus.
    EXPECT_EQ (lines, (Lines{"Open/", "Open/o=1", "top=2", "---", "Open presets folder=99999"}));
    // An unreadable root gives only the folder item, with no separator before it.
    EXPECT_EQ (rootLines, (Lines{"Open presets folder=99999"}));
}
} // namespace
