// The window's layout and its top bar: every control on its drawn place, the
// labels, the rebuild, the links menu, the bell with its badge, and the preset
// controls (previous, next, choice, save and delete through answered dialogs).

#include "editor/PanelLayout.h"
#include "editor/PluginNotifications.h"
#include "editor/WebAddresses.h"
#include "gui/DesktopServices.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"
#include "tests/gui/ModalWindows.h"
#include "tests/processor/StateTestSupport.h"

#include <set>

using namespace editor_testing;

namespace layout = quorvelin::layout;

namespace
{
// Fixture for the top bar. It clicks through a shared held-modifier state, writes presets and news
// files, changes the notifications switch as another instance would, and shows the editor in a
// window of its own where menus must open.
class EditorTopBarTest : public EditorTest
{
protected:
    /** A left press and release, dispatched to the component as the framework would. */
    void click (juce::Component& target)
    {
        // The left button is marked as held before the press. Only a KorvexButton reads it through
        // its modifier source; other targets get the press through the mouse driver alone.
        held.mods = juce::ModifierKeys (gui_testing::leftButton);
        if (auto* button = dynamic_cast<korvex::KorvexButton*> (&target))
            button->setModifierSource (held.source());

        gui_testing::MouseDriver mouse (target);
        mouse.press ({5.0f, 5.0f});
        // The buttons are cleared before the release, so a KorvexButton sees the button go up.
        // Both events land at (5, 5), inside any target.
        held.mods = {};
        mouse.release ({5.0f, 5.0f});
    }

    /** A preset file whose Drive and Mix are given (everything else as the processor has it). */
    juce::File writePreset (const juce::String& relativePath, float drive, float mix)
    {
        // The path is relative to the presets folder, and any folders in it are created first, so
        // "Factory/Init.zbp" makes Factory.
        const auto file = presetsFolder().getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        // The file starts as a copy of the processor's whole current state, so only Drive and Mix
        // set it apart from the running instance.
        auto element = processor->createStateXml();
        element->setAttribute ("Drive", drive);
        element->setAttribute ("Mix", mix);
        EXPECT_TRUE (element->writeTo (file));
        return file;
    }

    /** Puts the editor in a window of its own: the menus open inside it, and are read and chosen through the window. */
    bool showOnDesktop()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        // True once the editor shows on screen with a peer, or false after the 10000 limit.
        return gui_testing::pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }, 10000);
    }

    /** Lets the preset box's change message reach the window. */
    static void letMessagesArrive() { gui_testing::pumpMessagesFor (60); }

    void writeNews (const juce::String& version, const juce::String& type)
    {
        const auto file = processor->globalSettings.getNotificationsFile();
        // The file holds a single news element; parsing it again right away sets the unread count
        // the badge and bell are checked against.
        ASSERT_TRUE (file.replaceWithText ("<ZembrolithNews version=\"" + version + "\" type=\"" + type + "\"/>"));
        processor->notifications.parseNotificationsFile();
    }

    void setNotificationsSwitch (bool on)
    {
        // A separate GlobalSettings changes the shared maker file, as another instance would,
        // rather than the processor's own settings.
        GlobalSettings maker;
        maker.loadMakerSettings (true);
        maker.setMakerInt ("ZB-pn1", on ? 1 : 0, true);
    }

    const korvex::NotificationList::NotificationEntry& entry (int index)
    {
        // No bounds check: callers assert the entry count first.
        return *window().getNotificationWindow().getList().entries[index];
    }

    // Shared by click and by any KorvexButton given its source; click leaves it cleared.
    gui_testing::HeldModifiers held;
};
} // namespace

TEST_F (EditorTopBarTest, EveryControlSitsOnItsDrawnPlace)
{
    // Bounds follow from the pictures (half their pixel size) and must match the
    // places the background was drawn around.
    for (size_t i = 0; i < layout::knobs.size(); ++i)
    {
        const auto& k = layout::knobs[i];
        auto& knob = window().getKnob (static_cast<int> (i));
        // Layout positions are floats and are rounded to the nearest pixel for the comparison.
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<float> (k.x, k.y, layout::knobSize, layout::knobSize).toNearestInt())
            << k.caption;
        // The padlock sits at the knob's truncated position plus 2 on each axis, 13 px square: a
        // knob at x 406.6 puts it at 408, where rounding would give 409.
        EXPECT_EQ (knob.getLockIcon().getBounds(),
                   juce::Rectangle<int> (static_cast<int> (k.x) + 2, static_cast<int> (k.y) + 2, 13, 13));
        EXPECT_EQ (knob.getParameterName(), k.parameter);
    }

    for (size_t i = 0; i < layout::switches.size(); ++i)
    {
        const auto& s = layout::switches[i];
        EXPECT_EQ (window().getPanelSwitch (static_cast<int> (i)).getBounds(),
                   juce::Rectangle<float> (s.x, s.y, layout::switchSize, layout::switchSize).toNearestInt())
            << s.caption;
    }

    // Titles in the order of the top button indices 0 to 7.
    const char* titles[] = {"Prev Preset", "Next Preset",   "Save Preset", "Delete Preset",
                            "Randomizer",  "Notifications", "Options",     "Bypass"};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (window().getTopButton (i).getBounds(), layout::topButtonBounds (i).toNearestInt()) << titles[i];
        EXPECT_EQ (window().getTopButton (i).getTitle(), titles[i]);
        // The editor is not on the desktop here, so isShowing can be false while the button is
        // visible.
        EXPECT_TRUE (window().getTopButton (i).isShowing() || window().getTopButton (i).isVisible());
    }

    EXPECT_EQ (window().getPresetBox().getBounds(), juce::Rectangle<int> (305, 14, 202, 25));
    // The preset box ends one pixel before the save button: a right edge of 507 puts the save
    // button at 508.
    EXPECT_EQ (window().getPresetBox().getRight() + 1, window().getTopButton (layout::saveButton).getX());
    EXPECT_EQ (window().getTopButton (layout::deleteButton).getX(), 540);
    EXPECT_EQ (window().getTopButton (layout::randomButton).getX(), 572);
    EXPECT_EQ (window().getBadge().getBounds(), juce::Rectangle<int> (789, 14, 11, 16));
    EXPECT_EQ (window().getLinksButton().getBounds(), juce::Rectangle<int> (16, 26, 140, 46));
    EXPECT_EQ (window().getProductNameLabel().getText(), "QUORVELIN");
    EXPECT_EQ (window().getProductNameLabel().getName(), "pluginName");
    EXPECT_EQ (window().getBackground().getBounds(), juce::Rectangle<int> (0, 0, 880, 399));
    // The notification list and the About box cover the whole window but are hidden at opening.
    EXPECT_EQ (window().getNotificationWindow().getBounds(), window().getLocalBounds());
    EXPECT_EQ (window().getAboutBox().getBounds(), window().getLocalBounds());
    EXPECT_FALSE (window().getNotificationWindow().isVisible());
    EXPECT_FALSE (window().getAboutBox().isVisible());
    EXPECT_FALSE (window().getLoadingOverlay().isVisible());
}

TEST_F (EditorTopBarTest, CaptionsSitUnderTheirControls)
{
    // 4 section titles, 14 captions and 2 end captions make the 20 labels that a rebuild must
    // keep.
    EXPECT_EQ (window().getSectionTitles().size(), 4);
    EXPECT_EQ (window().getCaptions().size(), 14);
    EXPECT_EQ (window().getEndCaptions().size(), 2);

    // Every caption: 17 below its control, 20 wider, centred on it, 12 high.
    std::map<juce::String, juce::Rectangle<int>> controls;
    for (size_t i = 0; i < layout::knobs.size(); ++i)
        controls[layout::knobs[i].caption] = window().getKnob (static_cast<int> (i)).getBounds();
    for (size_t i = 0; i < layout::switches.size(); ++i)
        controls[layout::switches[i].caption] = window().getPanelSwitch (static_cast<int> (i)).getBounds();

    for (auto* caption : window().getCaptions())
    {
        const auto control = controls.at (caption->getText());
        // For a control at (100, 200, 40, 40), the caption is at (90, 257, 60, 12).
        EXPECT_EQ (caption->getBounds(),
                   juce::Rectangle<int> (control.getX() - 10, control.getBottom() + 17, control.getWidth() + 20, 12))
            << caption->getText();
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colour (0xff989ea3));
    }

    const auto source = window().getKnob (layout::noiseSourceKnob).getBounds();
    EXPECT_EQ (window().getEndCaptions()[0]->getText(), "BUTTON");
    EXPECT_EQ (window().getEndCaptions()[1]->getText(), "BURST");
    for (auto* end : window().getEndCaptions())
        EXPECT_EQ (end->getBounds().getIntersection (source).getHeight(), 3) << end->getText();

    juce::StringArray titles;
    for (auto* title : window().getSectionTitles())
        titles.add (title->getText());
    EXPECT_EQ (titles, juce::StringArray ({"MAIN", "FEEDBACK", "NOISE", "MASTER"}));
}

TEST_F (EditorTopBarTest, RebuildKeepsOneOfEverything)
{
    // Child count at opening; each rebuild must replace its components rather than add to them.
    const int children = window().getNumChildComponents();

    for (int rebuild = 0; rebuild < 3; ++rebuild)
    {
        window().initTopBar();
        window().initControls();

        EXPECT_EQ (window().getNumChildComponents(), children);
        EXPECT_EQ (window().getKnobs().size(), 9);
        ASSERT_EQ (window().getSwitches().size(), 6);
        // The bypass top button is the first entry among the switches.
        EXPECT_EQ (window().getSwitches()[0], &window().getTopButton (layout::bypassButton));

        // Pointer sets expose a control listed twice even when the count is right.
        std::set<const void*> distinct (window().getSwitches().begin(), window().getSwitches().end());
        EXPECT_EQ (distinct.size(), 6u);
        distinct = std::set<const void*> (window().getKnobs().begin(), window().getKnobs().end());
        EXPECT_EQ (distinct.size(), 9u);

        EXPECT_EQ (window().getCaptions().size() + window().getSectionTitles().size() + window().getEndCaptions().size(), 20);
        // Seven entries including the separator.
        EXPECT_EQ (gui_testing::describeMenu (window().getLinksMenu()).size(), 7);
        EXPECT_NE (window().getLogo(), nullptr);
    }
}

TEST_F (EditorTopBarTest, BypassSwitchStandsOutsideLocksAndTheRandomizer)
{
    auto& bypass = window().getTopButton (layout::bypassButton);
    // Bypass is tied to the processor's bypass parameter, held locked with its lock switch
    // disabled and its padlock hidden.
    EXPECT_EQ (bypass.getParameter(), processor->bypassParameter);
    EXPECT_FALSE (bypass.isLockEnabled());
    EXPECT_TRUE (bypass.isLocked());
    EXPECT_FALSE (bypass.getLockIcon().isVisible());
}

TEST_F (EditorTopBarTest, LinksMenuOpensTheMakersAddresses)
{
    // "-" stands for the separator after the home entry.
    EXPECT_EQ (gui_testing::describeMenu (window().getLinksMenu()),
               juce::StringArray ({WebAddresses::homeText, "-", "Join our Discord server", "Follow us on Instagram",
                                   "Follow us on Bluesky", "Follow us on Facebook", "Watch us on Youtube"}));

    // While this override lives, opened addresses are recorded in openedUrls instead of going to
    // the desktop.
    korvex::DesktopServices::ScopedOverride desktop;
    for (juce::PopupMenu::MenuItemIterator it (window().getLinksMenu()); it.next();)
    {
        if (it.getItem().isSeparator)
            continue;
        // Every entry except the separator carries an image.
        EXPECT_NE (it.getItem().image, nullptr) << it.getItem().text;
        it.getItem().action();
    }

    std::vector<juce::String> opened;
    for (const auto& url : desktop.openedUrls)
        opened.push_back (url.toString (false));

    // Addresses open in menu order, with the home entry opening the home address.
    EXPECT_EQ (opened, (std::vector<juce::String>{WebAddresses::home, WebAddresses::discord, WebAddresses::instagram,
                                                  WebAddresses::bluesky, WebAddresses::facebook, WebAddresses::youtube}));
    for (const auto& address : opened)
        EXPECT_TRUE (address.contains ("zembrolith.invalid"));
}

TEST_F (EditorTopBarTest, ClicksOnTheLinksAreaAndOptionsShowTheirMenus)
{
    // Each click must bring up a modal menu within the limit. The menu is closed again so the next
    // button starts with none open.
    for (auto* button : {&window().getLinksButton(), &window().getTopButton (layout::moreButton)})
    {
        click (*button);
        EXPECT_TRUE (
            gui_testing::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000))
            << button->getTitle();
        EXPECT_TRUE (gui_testing::closeOpenMenus()) << button->getTitle();
    }
}

//==============================================================================
// The bell and its badge

TEST_F (EditorTopBarTest, BellWithoutNewsShowsOnePlaceholderEntry)
{
    // Without news the list holds one placeholder entry whose link is "#", which counts as no
    // link.
    click (window().getTopButton (layout::bellButton));

    auto& notifications = window().getNotificationWindow();
    EXPECT_TRUE (notifications.isVisible());
    ASSERT_EQ (notifications.getList().entries.size(), 1);
    EXPECT_EQ (entry (0).link, "#");
    EXPECT_FALSE (entry (0).hasLink());
    EXPECT_TRUE (entry (0).content.getText().startsWith (QuorvelinPluginWindow::Texts::noNotificationsTitle));
    EXPECT_EQ (window().getBadge().count, 0);

    // The bell's toggle state follows the open list only after a refresh callback.
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    EXPECT_TRUE (window().getTopButton (layout::bellButton).getToggleState()) << "the bell shows the list is open";
}

TEST_F (EditorTopBarTest, BellShowsTheNewsAndClearsTheBadge)
{
    // The news is written while the editor is closed, so the badge of 1 comes from the unread
    // count read at opening.
    closeEditor();
    writeNews ("1.6.0", "update");
    ASSERT_EQ (processor->notifications.hasUnread(), 1);
    openEditor();
    EXPECT_EQ (window().getBadge().count, 1);

    click (window().getTopButton (layout::bellButton));

    // Opening the list marks the news read: the badge and the unread count both drop to zero.
    ASSERT_EQ (window().getNotificationWindow().getList().entries.size(), 1);
    EXPECT_TRUE (entry (0).content.getText().startsWith ("New Version Available: v.1.6.0"));
    EXPECT_EQ (entry (0).link, WebAddresses::account);
    EXPECT_EQ (window().getBadge().count, 0);
    EXPECT_EQ (processor->notifications.hasUnread(), 0);

    // A later refresh does not bring the badge back.
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    EXPECT_EQ (window().getBadge().count, 0);
}

TEST_F (EditorTopBarTest, NewsArrivingWhileTheWindowIsOpenRaiseTheBadge)
{
    EXPECT_EQ (window().getBadge().count, 0);
    // News written while the window is open reaches the badge only through the next refresh
    // callback.
    writeNews ("2.0", "update");
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    EXPECT_EQ (window().getBadge().count, 1);
}

TEST_F (EditorTopBarTest, BellWithNotificationsOffShowsSoAndKeepsTheBadge)
{
    // The refresh runs before the switch is turned off, so the badge already shows 1.
    writeNews ("1.6.0", "update");
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    setNotificationsSwitch (false);

    click (window().getTopButton (layout::bellButton));

    // With notifications off the list shows only the off placeholder, and opening it leaves both
    // the badge and the unread count at 1.
    ASSERT_EQ (window().getNotificationWindow().getList().entries.size(), 1);
    EXPECT_TRUE (entry (0).content.getText().startsWith (QuorvelinPluginWindow::Texts::notificationsOffTitle));
    EXPECT_EQ (entry (0).link, "#");
    EXPECT_EQ (window().getBadge().count, 1);
    EXPECT_EQ (processor->notifications.hasUnread(), 1);
}

//==============================================================================
// Presets

TEST_F (EditorTopBarTest, NextPreviousAndChoiceLoadThePresetAndTheControlsFollow)
{
    writePreset ("Alpha.zbp", 0.2f, 0.3f);
    writePreset ("Beta.zbp", 0.7f, 0.8f);
    // The menu is rebuilt so both new files are listed before the clicks.
    window().getPresetBox().rebuildMenu (false);
    window().stopTimer (QuorvelinPluginWindow::refreshTimer); // the controls must follow the load itself

    // With Init shown, the menu's selection stays on its first entry (id 1, Alpha), so Next goes
    // to id 2.
    click (window().getTopButton (layout::nextButton));
    letMessagesArrive();
    EXPECT_EQ (window().getPresetBox().getShownName(), "Beta") << "from Init (id 1) the next preset is id 2";
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.7f, 1e-6);
    EXPECT_NEAR (window().getKnob (1).getValue(), 0.7, 1e-6) << "the controls follow at once";
    EXPECT_NEAR (window().getKnob (8).getValue(), 0.8, 1e-6);
    // The processor names its current preset by the file's full path.
    EXPECT_EQ (processor->getCurrentPresetName(), presetsFolder().getChildFile ("Beta.zbp").getFullPathName());

    click (window().getTopButton (layout::nextButton)); // wraps to the first
    letMessagesArrive();
    EXPECT_EQ (window().getPresetBox().getShownName(), "Alpha");
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.2f, 1e-6);

    click (window().getTopButton (layout::prevButton)); // wraps to the last
    letMessagesArrive();
    EXPECT_EQ (window().getPresetBox().getShownName(), "Beta");
    EXPECT_NEAR (parameter ("Mix").getValue(), 0.8f, 1e-6);

    // Choosing id 1 through the menu's callback loads Alpha, as a pick in the open menu would.
    korvex::ComboboxSubmenu::menuCallback (1, &window().getPresetBox()); // chosen in the menu
    letMessagesArrive();
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.2f, 1e-6);
    EXPECT_NEAR (window().getKnob (1).getValue(), 0.2, 1e-6);
}

TEST_F (EditorTopBarTest, PressOnTheNameOfAFreshInstanceListsThePresets)
{
    // No menu rebuild follows these writes, so the press itself must list them.
    writePreset ("Alpha.zbp", 0.2f, 0.3f);
    writePreset ("Beta.zbp", 0.7f, 0.8f);
    ASSERT_EQ (window().getPresetBox().getShownName(), "Init");
    // Menus open inside the editor's own window, so the editor is put on the desktop first.
    ASSERT_TRUE (showOnDesktop());

    gui_testing::MouseDriver (window().getPresetBox()).press ({10.0f, 10.0f});

    ASSERT_NE (gui_testing::waitForFront<juce::Component>(), nullptr) << "a press shows the menu";
    EXPECT_EQ (gui_testing::shownMenuItems(), juce::StringArray ({"Alpha", "Beta", "Open presets folder"}));

    ASSERT_TRUE (gui_testing::chooseShownMenuItem ("Beta"));
    const auto beta = presetsFolder().getChildFile ("Beta.zbp").getFullPathName();
    // The chosen preset loads after the menu returns, so the test pumps messages until the
    // processor names Beta.
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return processor->getCurrentPresetName() == beta; }));
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.7f, 1e-6);
    EXPECT_EQ (window().getPresetBox().getShownName(), "Beta");
}

TEST_F (EditorTopBarTest, ChoiceFromAMenuOpenedBeforeTheRebuildAfterADeleteLoadsWhatItShowed)
{
    const float drives[] = {0.1f, 0.2f, 0.3f, 0.4f};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        writePreset (juce::String (names[i]) + ".zbp", drives[i], 0.5f);
    ASSERT_TRUE (showOnDesktop());
    auto& box = window().getPresetBox();
    // Shows b in the box without loading it: the processor still names Init below.
    box.setPresetName (presetsFolder().getChildFile ("b.zbp").getFullPathName(), false, true);

    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    dialogs->questions[0].answer (true);
    ASSERT_FALSE (presetsFolder().getChildFile ("b.zbp").exists());
    // After the delete, the list is rebuilt on the box's timer, not at once.
    ASSERT_TRUE (box.isTimerRunning()) << "the list is rebuilt a second later";

    // Opened within that second, the menu still lists b, and c as the third item.
    gui_testing::MouseDriver (box).press ({10.0f, 10.0f});
    ASSERT_NE (gui_testing::waitForFront<juce::Component>(), nullptr);
    ASSERT_EQ (gui_testing::shownMenuItems(), juce::StringArray ({"a", "b", "c", "d", "Open presets folder"}));

    // The deferred rebuild lands while the menu is open (its timer's own callback, run now).
    box.timerCallback();
    // The rebuild drops b, leaving three paths, so the third slot now holds d.
    ASSERT_EQ (box.getPaths().size(), 3);

    // The menu still shows c in its third place; choosing it must load c, not d, which the rebuilt
    // list holds at that position.
    ASSERT_TRUE (gui_testing::chooseShownMenuItem ("c"));
    const auto c = presetsFolder().getChildFile ("c.zbp").getFullPathName();
    // The load follows asynchronously, so right after the choice the processor still names Init.
    ASSERT_EQ (processor->getCurrentPresetName(), "Init");
    EXPECT_TRUE (gui_testing::pumpUntil ([&] { return processor->getCurrentPresetName() != "Init"; }));
    EXPECT_EQ (processor->getCurrentPresetName(), c);
    // Drive 0.3 is c's value, which confirms the file that was loaded.
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.3f, 1e-6);
    EXPECT_EQ (box.getShownName(), "c");
}

TEST_F (EditorTopBarTest, SaveWritesAFileThatLoadsAgain)
{
    // Values changed away from the defaults, so the saved file shows they were written.
    parameter ("Drive").setValueNotifyingHost (0.42f);
    parameter ("Noise Trigger").setValueNotifyingHost (1.0f);
    click (window().getTopButton (layout::saveButton));

    ASSERT_EQ (dialogs->saves.size(), 1u);
    const auto& request = dialogs->saves[0];
    EXPECT_EQ (request.title, QuorvelinPluginWindow::Texts::saveTitle);
    EXPECT_EQ (request.patterns, "*.zbp");
    // With Init shown there is no file to start from, so the dialog starts in the User folder,
    // which already exists as a directory.
    EXPECT_EQ (request.startFile, presetsFolder().getChildFile ("User")) << "Init is no file: the user's folder";
    EXPECT_TRUE (request.startFile.isDirectory());

    const auto chosen = presetsFolder().getChildFile ("User/Crackle.zbp");
    // Answering the request completes the save, here without any message.
    request.answer (chosen);

    ASSERT_TRUE (chosen.existsAsFile());
    EXPECT_TRUE (dialogs->messages.empty());
    EXPECT_EQ (window().getPresetBox().getShownName(), "Crackle");
    EXPECT_EQ (window().getPresetBox().getCurrentPresetPath(), chosen.getFullPathName());
    EXPECT_EQ (processor->getCurrentPresetName(), chosen.getFullPathName());

    // Another instance loads the same values from it.
    const auto other = std::make_unique<QuorvelinAudioProcessor>();
    // A separate processor loading the file reaches every value of this one.
    other->loadPreset (chosen.getFullPathName());
    EXPECT_EQ (state_testing::valuesOf (*other), state_testing::valuesOf (*processor));

    // Saving again starts at the user's own preset.
    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->saves.size(), 2u);
    // Once a user preset is current, the next dialog starts at that file.
    EXPECT_EQ (dialogs->saves[1].startFile, chosen);
}

TEST_F (EditorTopBarTest, CancelledSaveChangesNothing)
{
    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->saves.size(), 1u);
    // An empty File is the cancel answer.
    dialogs->saves[0].answer (juce::File());

    EXPECT_EQ (window().getPresetBox().getShownName(), "Init");
    EXPECT_EQ (processor->getCurrentPresetName(), "Init");
    // Even the User folder made for the dialog is removed, so the presets folder is left empty.
    EXPECT_EQ (presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 0)
        << "not even the folder the dialog started in";

    window().getPresetBox().rebuildMenu (false);
    // With no presets, the rebuilt menu holds only the folder entry.
    EXPECT_EQ (gui_testing::describeMenu (window().getPresetBox().getMenu()), juce::StringArray ({"Open presets folder"}));

    // Saved elsewhere, the dialog's folder goes too; a folder that was there before stays.
    click (window().getTopButton (layout::saveButton));
    // Saved at the top level, the file exists and the User folder made for the dialog is removed.
    dialogs->saves[1].answer (presetsFolder().getChildFile ("Top.zbp"));
    EXPECT_TRUE (presetsFolder().getChildFile ("Top.zbp").existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("User").exists());

    // A User folder that existed before the dialog opened is left in place after a cancel.
    ASSERT_TRUE (presetsFolder().getChildFile ("User").createDirectory());
    click (window().getTopButton (layout::saveButton));
    dialogs->saves[2].answer (juce::File());
    EXPECT_TRUE (presetsFolder().getChildFile ("User").isDirectory());
}

TEST_F (EditorTopBarTest, SaveWhileInitIsShownStartsInTheUsersFolderNotAtTheMenusFirstPreset)
{
    const auto alpha = writePreset ("Alpha.zbp", 0.2f, 0.3f);
    window().getPresetBox().rebuildMenu (false);
    ASSERT_EQ (window().getPresetBox().getShownName(), "Init");
    // With Init shown, the box's current path is the menu's first preset, Alpha; the save must not
    // start there.
    ASSERT_EQ (window().getPresetBox().getCurrentPresetPath(), alpha.getFullPathName());

    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->saves.size(), 1u);
    EXPECT_EQ (dialogs->saves[0].startFile, presetsFolder().getChildFile ("User"));
}

TEST_F (EditorTopBarTest, FailedSaveShowsTheErrorAndKeepsThePreset)
{
    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->saves.size(), 1u);

    // A file stands where the preset's folder should be.
    const auto notAFolder = presetsFolder().getChildFile ("Notes.txt");
    // A plain file named like the target folder makes writing the preset fail.
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));
    dialogs->saves[0].answer (notAFolder.getChildFile ("Blocked.zbp"));

    // The failure is reported in a single message, and both the box and the processor keep Init.
    ASSERT_EQ (dialogs->messages.size(), 1u);
    EXPECT_EQ (dialogs->messages[0].title, QuorvelinPluginWindow::Texts::saveErrorTitle);
    EXPECT_EQ (dialogs->messages[0].text, "Saving the preset failed.");
    EXPECT_EQ (window().getPresetBox().getShownName(), "Init");
    EXPECT_EQ (processor->getCurrentPresetName(), "Init");
}

TEST_F (EditorTopBarTest, NameTypedWithoutExtensionGetsItAndNeverReplacesUnasked)
{
    click (window().getTopButton (layout::saveButton));
    // A name typed without an extension is saved with .zbp added; no file of that name existed, so
    // nothing is asked.
    dialogs->saves[0].answer (presetsFolder().getChildFile ("Warm"));
    EXPECT_TRUE (presetsFolder().getChildFile ("Warm.zbp").existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("Warm").exists());
    EXPECT_TRUE (dialogs->questions.empty());

    // "Warm" again: the dialog saw no file of that name, so the save asks first.
    const auto before = presetsFolder().getChildFile ("Warm.zbp").loadFileAsString();
    parameter ("Drive").setValueNotifyingHost (0.91f);
    click (window().getTopButton (layout::saveButton));
    // The dialog was answered with "Warm", not "Warm.zbp", so the existing file is only found
    // after the extension is added; the save asks before replacing it.
    dialogs->saves[1].answer (presetsFolder().getChildFile ("Warm"));
    ASSERT_EQ (dialogs->questions.size(), 1u);

    // Answering no leaves the old file's contents untouched.
    dialogs->questions[0].answer (false);
    EXPECT_EQ (presetsFolder().getChildFile ("Warm.zbp").loadFileAsString(), before);

    click (window().getTopButton (layout::saveButton));
    dialogs->saves[2].answer (presetsFolder().getChildFile ("Warm"));
    ASSERT_EQ (dialogs->questions.size(), 2u);
    // Answering yes replaces it; Drive changed, so the contents differ.
    dialogs->questions[1].answer (true);
    EXPECT_NE (presetsFolder().getChildFile ("Warm.zbp").loadFileAsString(), before);
}

TEST_F (EditorTopBarTest, DeleteAsksFirstAndACancelChangesNothing)
{
    const auto alpha = writePreset ("Alpha.zbp", 0.2f, 0.3f);
    writePreset ("Beta.zbp", 0.7f, 0.8f);
    window().getPresetBox().setPresetName (alpha.getFullPathName(), false, true);

    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].title, QuorvelinPluginWindow::Texts::deleteTitle);
    // The question ends with the shown name followed by a question mark.
    EXPECT_EQ (dialogs->questions[0].text, juce::String (QuorvelinPluginWindow::Texts::deleteQuestion) + "Alpha?");

    dialogs->questions[0].answer (false);
    EXPECT_TRUE (alpha.existsAsFile());
    EXPECT_EQ (window().getPresetBox().getCurrentPresetPath(), alpha.getFullPathName());

    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 2u);
    dialogs->questions[1].answer (true);
    EXPECT_FALSE (alpha.exists());
    // The deleted preset's path is cleared from the box at once, while the list itself is rebuilt
    // later.
    EXPECT_TRUE (window().getPresetBox().getCurrentPresetPath().isEmpty()) << "the menu is rebuilt a second later";

    // After the rebuild only Beta remains.
    EXPECT_TRUE (gui_testing::pumpUntil ([this] { return window().getPresetBox().getPaths().size() == 1; }, 3000));
    EXPECT_EQ (window().getPresetBox().getPaths()[0], presetsFolder().getChildFile ("Beta.zbp").getFullPathName());
}

TEST_F (EditorTopBarTest, DeleteAsksNothingWhenNoFileStandsBehindTheShownName)
{
    // Fresh, without an Init.zbp: the box shows the name Init, and no file has it.
    click (window().getTopButton (layout::deleteButton));
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (dialogs->messages.empty());

    // Built with Init still shown (as after a brightness change), the menu's
    // selection is its first preset, here one also named Init: still not the
    // file the box shows.
    const auto first = writePreset ("Factory/Init.zbp", 0.5f, 0.5f);
    const auto alpha = writePreset ("Alpha.zbp", 0.2f, 0.3f);
    // Rebuilding the menu and the top bar with Init shown leaves the selection on the first
    // preset, Factory/Init.zbp.
    window().getPresetBox().rebuildMenu (false);
    window().initTopBar();
    ASSERT_EQ (window().getPresetBox().getShownName(), "Init");
    ASSERT_EQ (window().getPresetBox().getCurrentPresetPath(), first.getFullPathName());

    // The box shows Init, but that file is not the one its name stands for, so Delete still asks
    // nothing and both files stay.
    click (window().getTopButton (layout::deleteButton));
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (dialogs->messages.empty());
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (alpha.existsAsFile());
}

TEST_F (EditorTopBarTest, InitPresetIsTheUsersToDelete)
{
    // An instance made while Init.zbp exists takes its defaults from it and shows its file.
    const auto init = writePreset ("Init.zbp", 0.25f, 0.5f);
    const auto alpha = writePreset ("Alpha.zbp", 0.2f, 0.3f);
    closeEditor();
    // A new processor made while Init.zbp exists takes that file as its current preset.
    processor = std::make_unique<QuorvelinAudioProcessor>();
    openEditor();
    ASSERT_EQ (processor->getCurrentPresetName(), init.getFullPathName());
    ASSERT_EQ (window().getPresetBox().getShownName(), "Init");

    const auto question = juce::String (QuorvelinPluginWindow::Texts::deleteQuestion) + "Init?";
    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].text, question);
    dialogs->questions[0].answer (false);
    EXPECT_TRUE (init.existsAsFile());

    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 2u);
    // Answering yes deletes Init.zbp only; Alpha stays, and no message follows.
    dialogs->questions[1].answer (true);
    EXPECT_FALSE (init.exists());
    EXPECT_TRUE (alpha.existsAsFile());
    EXPECT_TRUE (window().getPresetBox().isTimerRunning()) << "the menu is rebuilt a second later";
    EXPECT_TRUE (dialogs->messages.empty());

    // The name alone (a project saved before there was an Init.zbp, shown
    // again) stands for the Init preset's file too, wherever the menu's
    // selection is.
    writePreset ("Init.zbp", 0.25f, 0.5f);
    window().getPresetBox().rebuildMenu (false);
    // The bare name Init, not a path, is set as the current preset, while the menu's selection
    // rests on Alpha.
    processor->setCurrentPresetName ("Init");
    window().initTopBar();
    ASSERT_EQ (window().getPresetBox().getCurrentPresetPath(), alpha.getFullPathName());

    click (window().getTopButton (layout::deleteButton));
    ASSERT_EQ (dialogs->questions.size(), 3u);
    EXPECT_EQ (dialogs->questions[2].text, question);
    // The bare name still leads Delete to the presets folder's Init.zbp rather than to the menu's
    // selection, Alpha.
    dialogs->questions[2].answer (true);
    EXPECT_FALSE (init.exists());
    EXPECT_TRUE (alpha.existsAsFile());
}

TEST_F (EditorTopBarTest, AnswerArrivingAfterTheEditorClosedDoesNothing)
{
    const auto alpha = writePreset ("Alpha.zbp", 0.2f, 0.3f);
    window().getPresetBox().setPresetName (alpha.getFullPathName(), false, true);
    // Both dialogs are left open and unanswered: a delete question about Alpha and a save request.
    click (window().getTopButton (layout::deleteButton));
    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    ASSERT_EQ (dialogs->saves.size(), 1u);

    closeEditor();
    // Answers given after the editor closed neither delete Alpha nor write a file.
    dialogs->questions[0].answer (true);
    dialogs->saves[0].answer (presetsFolder().getChildFile ("Late.zbp"));

    EXPECT_TRUE (alpha.existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("Late.zbp").exists());
    // The User folder made for the save dialog is gone as well.
    EXPECT_FALSE (presetsFolder().getChildFile ("User").exists()) << "the folder made for the dialog goes with it";
}

TEST_F (EditorTopBarTest, SaveDialogDroppedUnansweredLeavesNoFolder)
{
    click (window().getTopButton (layout::saveButton));
    ASSERT_EQ (dialogs->saves.size(), 1u);
    EXPECT_TRUE (dialogs->saves[0].startFile.isDirectory()) << "the dialog opens in the user's folder";

    // The desktop's dialogs drop an open dialog, answer and all, when the editor closes.
    closeEditor();
    // The request is dropped without an answer; by then the User folder made for it must be gone.
    dialogs->saves.clear();
    EXPECT_FALSE (presetsFolder().getChildFile ("User").exists());
}

TEST_F (EditorTopBarTest, AboutItemShowsTheAboutBox)
{
    window().showAbout();
    // Waits up to the 2000 limit for the About box to become visible.
    EXPECT_TRUE (gui_testing::pumpUntil ([this] { return window().getAboutBox().isVisible(); }, 2000));
}
