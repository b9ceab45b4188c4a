// The options menu: its items, the tick of each showing the current state, and
// what each item does: mono sum, copy and paste through the real X clipboard,
// notifications, left-handed mouse, accelerated GUI, brightness and contrast,
// window size and the manual.

#include "editor/PanelLayout.h"
#include "editor/WebAddresses.h"
#include "gui/DesktopServices.h"
#include "tests/editor/EditorFixture.h"
#include "tests/gui/MessageLoop.h"
#include "tests/processor/ClipboardClient.h"
#include "tests/processor/StateTestSupport.h"

#include <cmath>

using namespace editor_testing;

namespace layout = quorvelin::layout;

namespace
{
class EditorOptionsTest : public EditorTest
{
protected:
    /** The menu as a click on the Options button builds it. */
    const juce::PopupMenu& menu()
    {
        window().initMorePopupMenu();
        return window().getOptionsMenu();
    }

    /** The item at the end of a path of texts through the submenus, or nullptr. */
    const juce::PopupMenu::Item* item (const juce::StringArray& path)
    {
        // Walks one path element per level. For {display, brightness, "+20%"}, it finds the
        // display item in the top menu, steps into its submenu, finds Brightness, steps in again,
        // and returns the "+20%" item because that is the last element.
        const juce::PopupMenu* current = &menu();
        for (int i = 0; i < path.size(); ++i)
        {
            const juce::PopupMenu::Item* found = nullptr;
            // Separators are skipped. The loop keeps scanning after a match, so when two items
            // share a text, the later one is returned.
            for (juce::PopupMenu::MenuItemIterator it (*current); it.next();)
                if (!it.getItem().isSeparator && it.getItem().text == path[i])
                    found = &it.getItem();

            // The item at the last path element is returned even if it has a submenu of its own. A
            // miss at any level ends the walk with nullptr.
            if (found == nullptr || i == path.size() - 1)
                return found;

            // An intermediate element whose item has no submenu ends the walk with nullptr, so a
            // wrong path cannot match a leaf deeper down.
            current = found->subMenu.get();
            if (current == nullptr)
                return nullptr;
        }
        // Reached only with an empty path.
        return nullptr;
    }

    bool ticked (const juce::StringArray& path)
    {
        const auto* found = item (path);
        // A missing path records a failure here and reads as unticked, so the caller's own check
        // can fail as well.
        EXPECT_NE (found, nullptr) << path.joinIntoString (" > ");
        return found != nullptr && found->isTicked;
    }

    /** Chooses an item, as a click on it in the shown menu does. */
    void choose (const juce::StringArray& path)
    {
        const auto* found = item (path);
        // These ASSERTs return only from this helper; the test goes on, with the failure recorded.
        ASSERT_NE (found, nullptr) << path.joinIntoString (" > ");
        ASSERT_TRUE (found->isEnabled);
        ASSERT_TRUE (found->action != nullptr);
        const auto action = found->action; // the menu is rebuilt by the next look
        action();
    }

    bool makerFlag (const juce::String& key)
    {
        // A fresh reader loads the settings from disk, so the value checked is the one written to
        // the file. Its fallback is true only for "ZB-pn1", so an absent notifications key reads
        // as on and every other key as off.
        GlobalSettings reader;
        reader.loadMakerSettings (true);
        return reader.getMakerBool (key, key == "ZB-pn1");
    }

    /** Waits for the brightness or contrast render to finish and the window to be rebuilt. */
    bool waitForImages()
    {
        // Returns false if the overlay is still showing after 20 seconds; callers ASSERT on it so
        // later checks don't run against half-built images.
        return gui_testing::pumpMessagesUntil ([this] { return !window().getLoadingOverlay().isVisible(); }, 20000);
    }
};

using Texts = QuorvelinPluginWindow::MenuTexts;
} // namespace

TEST_F (EditorOptionsTest, MenuHoldsEveryOptionInOrder)
{
    // In the expected lists, "-" stands for a separator and a trailing ">" marks an item that
    // opens a submenu.
    EXPECT_EQ (gui_testing::describeMenu (menu()),
               juce::StringArray ({"Mono Sum", "-", "Settings Clipboard>", "-", "Notifications", "Left-Handed Mouse", "-",
                                   "Accelerated GUI", "GUI Display>", "Window Size>", "-", "User Manual", "About"}));
    EXPECT_EQ (gui_testing::describeMenu (*gui_testing::findSubMenu (menu(), Texts::clipboard)),
               juce::StringArray ({"Copy Settings", "Paste Settings"}));
    EXPECT_EQ (gui_testing::describeMenu (*gui_testing::findSubMenu (menu(), Texts::display)),
               juce::StringArray ({"Brightness>", "Contrast>", "-", "Reset"}));
    EXPECT_EQ (gui_testing::describeMenu (*gui_testing::findSubMenu (menu(), Texts::windowSize)),
               juce::StringArray ({"75%", "100%", "125%"}));

    const auto* display = gui_testing::findSubMenu (menu(), Texts::display);
    const juce::StringArray steps{"-30%", "-25%", "-20%", "-15%", "-10%", "-5%", "0%",
                                  "+5%",  "+10%", "+15%", "+20%", "+25%", "+30%"};
    EXPECT_EQ (gui_testing::describeMenu (*gui_testing::findSubMenu (*display, Texts::brightness)), steps);
    EXPECT_EQ (gui_testing::describeMenu (*gui_testing::findSubMenu (*display, Texts::contrast)), steps);

    // The second argument makes the iterator descend into submenus, so items at every depth must
    // be enabled, down to each brightness and contrast step.
    for (juce::PopupMenu::MenuItemIterator it (menu(), true); it.next();)
        EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
}

TEST_F (EditorOptionsTest, MonoSumFlipsTheProcessorsFlagAndItsTick)
{
    EXPECT_FALSE (ticked ({Texts::monoSum}));
    choose ({Texts::monoSum});
    EXPECT_TRUE (processor->monoSum.load());
    EXPECT_TRUE (ticked ({Texts::monoSum}));
    // The mono flag reaches the saved state as the attribute text "1".
    EXPECT_EQ (processor->createStateXml()->getStringAttribute ("Mono"), "1");

    choose ({Texts::monoSum});
    EXPECT_FALSE (processor->monoSum.load());
    EXPECT_FALSE (ticked ({Texts::monoSum}));
}

TEST_F (EditorOptionsTest, NotificationsDefaultOnAndTheItemWritesTheSwitch)
{
    // No maker settings file yet: ticked by default, and choosing it writes 0.
    makerSettingsFile().deleteFile();
    // With the file deleted, the tick comes from the default, not from a stored value.
    EXPECT_TRUE (ticked ({Texts::notifications}));
    choose ({Texts::notifications});
    EXPECT_FALSE (makerFlag ("ZB-pn1"));
    EXPECT_FALSE (ticked ({Texts::notifications}));
    // The file itself is parsed here, so this checks the stored text rather than what the reader
    // makes of it.
    EXPECT_EQ (juce::parseXML (makerSettingsFile())->getStringAttribute ("ZB-pn1"), "0");

    choose ({Texts::notifications});
    EXPECT_TRUE (makerFlag ("ZB-pn1"));
    EXPECT_TRUE (ticked ({Texts::notifications}));
}

TEST_F (EditorOptionsTest, LeftHandedMouseReachesEveryControlAndTheSetting)
{
    EXPECT_FALSE (ticked ({Texts::leftHandedMouse}));
    choose ({Texts::leftHandedMouse});

    EXPECT_TRUE (processor->leftHandedMouse);
    EXPECT_TRUE (makerFlag ("ZB-LHMouse"));
    EXPECT_TRUE (ticked ({Texts::leftHandedMouse}));
    // Each knob and each switch must take the new handedness, not only the processor flag.
    for (auto* knob : window().getKnobs())
        EXPECT_TRUE (knob->isLeftHandedMouse());
    for (auto* button : window().getSwitches())
        EXPECT_TRUE (button->isLeftHandedMouse());

    // Twice leaves everything as it was.
    choose ({Texts::leftHandedMouse});
    EXPECT_FALSE (processor->leftHandedMouse);
    EXPECT_FALSE (makerFlag ("ZB-LHMouse"));
    EXPECT_FALSE (ticked ({Texts::leftHandedMouse}));
    for (auto* knob : window().getKnobs())
        EXPECT_FALSE (knob->isLeftHandedMouse());
    for (auto* button : window().getSwitches())
        EXPECT_FALSE (button->isLeftHandedMouse());

    // A new window starts left-handed when the setting says so.
    choose ({Texts::leftHandedMouse});
    // The setting is left on before reopening, so the new window has to read it when it is built.
    closeEditor();
    openEditor();
    EXPECT_TRUE (window().getKnob (3).isLeftHandedMouse());
    EXPECT_TRUE (window().getSwitches()[0]->isLeftHandedMouse());
}

TEST_F (EditorOptionsTest, AcceleratedGuiFlipsTheSettingAndItsTick)
{
    EXPECT_FALSE (ticked ({Texts::accelerateGui}));
    choose ({Texts::accelerateGui});
    EXPECT_TRUE (processor->accelerateGui);
    EXPECT_TRUE (makerFlag ("ZB-AccelerateGUI"));
    EXPECT_TRUE (ticked ({Texts::accelerateGui}));
    choose ({Texts::accelerateGui});
    EXPECT_FALSE (makerFlag ("ZB-AccelerateGUI"));
    EXPECT_FALSE (ticked ({Texts::accelerateGui}));
}

TEST_F (EditorOptionsTest, WindowSizeTicksFollowTheScale)
{
    struct Case
    {
        double scale;
        const char* tick;
    };

    // The cases mark the tick bands: 0.98 still ticks 75%, 0.99 and 1.01 both tick 100%, and 1.011
    // already ticks 125%.
    for (const auto& c : {Case{0.5, "75%"}, Case{0.75, "75%"}, Case{0.98, "75%"}, Case{0.99, "100%"}, Case{1.0, "100%"},
                          Case{1.01, "100%"}, Case{1.011, "125%"}, Case{2.0, "125%"}})
    {
        // Writing the scale directly is enough, because each ticked call rebuilds the menu from
        // the current state.
        processor->guiScale = c.scale;
        for (const auto* text : {"75%", "100%", "125%"})
            EXPECT_EQ (ticked ({Texts::windowSize, text}), juce::String (text) == c.tick) << c.scale << " " << text;
    }
}

TEST_F (EditorOptionsTest, WindowSizeItemsResizeTheEditorAndWriteTheScaleAtOnce)
{
    struct Case
    {
        const char* text;
        int width, height;
        double scale;
    };

    // At 1.0 the editor is 880 by 399. At 0.75, 399 x 0.75 = 299.25 gives 299; at 1.25, 399 x 1.25
    // = 498.75 gives 498. So heights are cut down to whole pixels, not rounded.
    for (const auto& c : {Case{"75%", 660, 299, 0.75}, Case{"125%", 1100, 498, 1.25}, Case{"100%", 880, 399, 1.0}})
    {
        choose ({Texts::windowSize, c.text});
        EXPECT_EQ (editor->getWidth(), c.width) << c.text;
        EXPECT_EQ (editor->getHeight(), c.height) << c.text;
        EXPECT_EQ (processor->guiScale, c.scale) << c.text;
        // Checked right after choosing, with no message pumping, so the scale must be stored
        // before the action returns.
        EXPECT_EQ (storedProductSetting ("WindowSize").getDoubleValue(), c.scale) << c.text;
        EXPECT_TRUE (ticked ({Texts::windowSize, c.text}));
    }
}

TEST_F (EditorOptionsTest, AdjustmentTicksAreExactSteps)
{
    // A value read back from the settings file as a double and kept as a float ticks its step.
    juce::StringPairArray stored;
    // 0.1 read as a double and kept as a float is not exactly the double 0.1, yet "+10%" must
    // still tick.
    stored.set ("Brightness", "0.1");
    stored.set ("Contrast", "-0.25");
    reopenWithProductSettings (stored);

    const juce::StringArray brightness{Texts::display, Texts::brightness};
    const juce::StringArray contrast{Texts::display, Texts::contrast};
    auto step = [] (juce::StringArray path, const char* text)
    {
        path.add (text);
        return path;
    };

    EXPECT_TRUE (ticked (step (brightness, "+10%")));
    EXPECT_FALSE (ticked (step (brightness, "0%")));
    EXPECT_TRUE (ticked (step (contrast, "-25%")));

    // Between two steps nothing is ticked.
    processor->brightness = 0.12f;
    // 0.12 lies between the +10% and +15% steps, and matches neither of them nor 0%.
    for (const auto* text : {"+10%", "+15%", "0%"})
        EXPECT_FALSE (ticked (step (brightness, text))) << text;
}

TEST_F (EditorOptionsTest, BrightnessRendersTheImagesAgainBehindTheOverlay)
{
    const auto originalBackground = window().getBackground().getImage();
    // A pixel taken before any adjustment, to compare after the render and after Reset.
    const auto originalPixel = originalBackground.getPixelAt (880, 700);

    choose ({Texts::display, Texts::brightness, "+20%"});

    // Exact equality holds because the chosen step is stored as the float 0.2f itself.
    EXPECT_EQ (processor->brightness, 0.2f);
    EXPECT_EQ (storedProductSetting ("Brightness").getFloatValue(), 0.2f);
    EXPECT_TRUE (window().getLoadingOverlay().isVisible());
    EXPECT_TRUE (window().getLoadingOverlay().isTimerRunning());

    ASSERT_TRUE (waitForImages());
    EXPECT_FALSE (window().getLoadingOverlay().isTimerRunning());

    // The window shows the re-rendered images: brightness adds 0.2 x 128 to every channel.
    const auto images = processor->sharedData->getImages();
    const auto& background = window().getBackground().getImage();
    EXPECT_EQ (background, images.backgroundImage);
    const auto pixel = background.getPixelAt (880, 700);
    // 0.2 x 128 = 25.6, and the cast gives 25. So an original red of 100 becomes 125, and 240 is
    // held at 255.
    EXPECT_EQ (pixel.getRed(), std::min (255, originalPixel.getRed() + static_cast<int> (0.2f * 128.0f)));
    EXPECT_EQ (pixel.getGreen(), std::min (255, originalPixel.getGreen() + static_cast<int> (0.2f * 128.0f)));
    // The rebuilt switches use the newly rendered shared images too, not only the background.
    EXPECT_EQ (window().getPanelSwitch (2).getNormalImage(), images.buttonOffImage);
    EXPECT_TRUE (ticked ({Texts::display, Texts::brightness, "+20%"}));

    // The panel is whole again after the rebuild.
    EXPECT_EQ (window().getKnobs().size(), 9);
    // The rebuild restores every control: 9 knobs and 6 switches.
    EXPECT_EQ (window().getSwitches().size(), 6);

    choose ({Texts::display, Texts::contrast, "-10%"});
    ASSERT_TRUE (waitForImages());
    EXPECT_EQ (processor->contrast, -0.1f);
    EXPECT_EQ (storedProductSetting ("Contrast").getFloatValue(), -0.1f);

    choose ({Texts::display, Texts::reset});
    ASSERT_TRUE (waitForImages());
    EXPECT_EQ (processor->brightness, 0.0f);
    EXPECT_EQ (processor->contrast, 0.0f);
    EXPECT_TRUE (ticked ({Texts::display, Texts::brightness, "0%"}));
    EXPECT_TRUE (ticked ({Texts::display, Texts::contrast, "0%"}));
    // After Reset, the re-render reproduces the original pixel exactly.
    EXPECT_EQ (window().getBackground().getImage().getPixelAt (880, 700), originalPixel);
}

TEST_F (EditorOptionsTest, ManualOpensItsAddressInTheBrowser)
{
    // While it lives, the override collects in openedUrls each URL the code asks to open.
    korvex::DesktopServices::ScopedOverride desktop;
    choose ({Texts::manual});
    ASSERT_EQ (desktop.openedUrls.size(), 1u);
    // toString (false) leaves out any parameters, so the bare address is compared.
    EXPECT_EQ (desktop.openedUrls[0].toString (false), WebAddresses::manual);
}

TEST_F (EditorOptionsTest, AboutItemShowsTheAboutBox)
{
    auto& about = window().getAboutBox();
    ASSERT_FALSE (about.isVisible());

    choose ({Texts::about});

    // The about box becomes visible before its fade-in ends, so the wait runs until full alpha.
    EXPECT_TRUE (gui_testing::pumpMessagesUntil ([&about] { return about.isVisible() && about.getAlpha() >= 1.0f; }, 3000));
    EXPECT_EQ (about.getBounds(), window().getLocalBounds()) << "it covers the window";
}

TEST_F (EditorOptionsTest, ItemChosenJustBeforeTheWindowClosesIsDropped)
{
    // The framework delivers a chosen item's action later, through the message
    // queue. Chosen here with the keyboard in the shown menu: the first item
    // ("Mono Sum"), then Return.
    const auto chooseFirstItemOfTheShownMenu = [this]
    {
        window().showOptionsMenu();
        auto& modal = *juce::ModalComponentManager::getInstance();
        // The menu shows asynchronously; its window appears as a modal component only after
        // messages are pumped.
        ASSERT_TRUE (gui_testing::pumpMessagesUntil ([&modal] { return modal.getNumModalComponents() > 0; }, 3000));
        auto* menuWindow = modal.getModalComponent (0);
        ASSERT_NE (menuWindow, nullptr);
        // Down highlights the first item and Return picks it. keyPressed returns false if the
        // window did not handle the key.
        ASSERT_TRUE (menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        ASSERT_TRUE (menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    };

    // With the window open the action arrives.
    chooseFirstItemOfTheShownMenu();
    ASSERT_FALSE (processor->monoSum.load()) << "not yet: the action waits in the message queue";
    // The action lands on a later pass of the message loop.
    ASSERT_TRUE (gui_testing::pumpMessagesUntil ([this] { return processor->monoSum.load(); }, 3000));

    // With the window closed before the delivery it is dropped.
    chooseFirstItemOfTheShownMenu();
    closeEditor();
    gui_testing::pumpMessagesFor (300);
    // Mono sum is still on from the first round. Had the dropped action run, it would have toggled
    // the flag back to false.
    EXPECT_TRUE (processor->monoSum.load()) << "the action of a closed window changed the processor";
    // Closing the window also takes down the shown menu, leaving no modal component behind.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

//==============================================================================
class EditorClipboardTest : public EditorOptionsTest
{
protected:
    // With no clipboard available, the whole test is skipped. Otherwise the client's turn is taken
    // before the editor opens, so the editor never runs against a clipboard another test holds.
    void SetUp() override
    {
        if (const auto reason = state_testing::ClipboardClient::whyUnavailable(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        ASSERT_TRUE (client.takeTurn());
        EditorOptionsTest::SetUp();
    }

    // Teardown runs in reverse order: the editor closes first, then the client stops offering and
    // gives up its turn.
    void TearDown() override
    {
        EditorOptionsTest::TearDown();
        client.stopOffering();
        client.endTurn();
    }

    state_testing::ClipboardClient client;
};

TEST_F (EditorClipboardTest, CopyPutsTheSettingsOnTheClipboard)
{
    parameter ("Drive").setValueNotifyingHost (0.8f);
    choose ({Texts::clipboard, Texts::copy});

    // The client reads the clipboard as a separate party, so this checks what the editor actually
    // published.
    const auto element = juce::parseXML (client.read());
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "Quorvelin_SETTINGS");
    EXPECT_NEAR (element->getDoubleAttribute ("Drive"), 0.8, 1e-6);
}

TEST_F (EditorClipboardTest, PasteTakesTheSettingsFromAnotherClientAndTheControlsFollow)
{
    auto settings = processor->createStateXml();
    settings->setAttribute ("Drive", 0.3);
    settings->setAttribute ("Mix", 0.9);
    settings->setAttribute ("Mode", 1);
    // The settings come from the test client, so the paste has to fetch them from outside the
    // process.
    client.offer (settings->toString());

    choose ({Texts::clipboard, Texts::paste});
    EXPECT_NEAR (parameter ("Drive").getValue(), 0.3f, 1e-6);
    EXPECT_NEAR (parameter ("Mix").getValue(), 0.9f, 1e-6);

    // The controls follow only after the refresh timer fires; calling its callback directly avoids
    // waiting for it.
    window().timerCallback (QuorvelinPluginWindow::refreshTimer);
    EXPECT_NEAR (window().getKnob (1).getValue(), 0.3, 1e-6);
    // A Mode attribute of 1 shows as the MODE II switch toggled on.
    EXPECT_TRUE (window().getPanelSwitch (layout::modeTwoSwitch).getToggleState());
}
