/*
 * Builds the top bar of the plug-in window and handles what its buttons start: the links menu,
 * preset stepping, saving and deleting, the randomizer, notifications, options and bypass.
 * initTopBar places each part from the layout and palette and wires each button to a handler.
 * updateGraphics calls it again once new images are rendered. Saving goes through the dialogs
 * object: savePresetWithDialog picks a starting file and holds a FolderForSaveDialog claim while
 * the dialog is open, and presetSaveChosen writes the preset. Every later answer reaches the
 * window through a SafePointer and is dropped once the window is gone.
 */
#include "editor/PanelLayout.h"
#include "editor/PanelPalette.h"
#include "editor/PluginNotifications.h"
#include "editor/QuorvelinPluginWindow.h"
#include "editor/WebAddresses.h"
#include "gui/DesktopServices.h"
#include "processor/ProductInfo.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "resources/EmbeddedResources.h"

#include <map>
#include <memory>

namespace layout = quorvelin::layout;
namespace palette = quorvelin::palette;

namespace
{
// Parses embedded image data into a drawable and paints its black parts in the given colour. The
// result is null when the data cannot be parsed, so callers check it.
std::unique_ptr<juce::Drawable> makeIcon (const char* data, int size, juce::Colour colour)
{
    auto drawable = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

// The Init preset's file sits directly in the presets folder under this name. shownPresetFile
// returns it when the box shows the plain name Init.
constexpr const char* initPresetFileName = "Init.zbp";
constexpr const char* initPresetName = "Init";

/**
    The user's presets folder, made only so that the save dialog can open in
    it (the desktop's dialog cannot start in a folder that is not there).
    When the last dialog that needed it has been answered or dropped, the
    folder goes again unless something was saved into it, so a cancelled
    save leaves nothing behind. Dialogs open at the same time (a second
    click, another instance) share one claim. Message thread only.
*/
class FolderForSaveDialog
{
public:
    // Looks up the claim for this folder's full path. While any holder still keeps a claim alive,
    // that same object is returned, so the folder is made at most once and is removed only after
    // the last holder lets go. Otherwise a new claim is made and registered.
    static std::shared_ptr<FolderForSaveDialog> claim (const juce::File& folder)
    {
        auto& entry = claims()[folder.getFullPathName()];

        if (auto shared = entry.lock())
            return shared;

        auto made = std::shared_ptr<FolderForSaveDialog> (new FolderForSaveDialog (folder));
        entry = made;
        return made;
    }

    ~FolderForSaveDialog()
    {
        // The entry is erased before the folder is touched, so a later claim for the same path
        // starts a new object.
        claims().erase (folder.getFullPathName());

        // Removing a folder fails unless it is empty: whatever was saved into it stays.
        if (madeHere)
            folder.deleteFile();
    }

    FolderForSaveDialog (const FolderForSaveDialog&) = delete;
    FolderForSaveDialog& operator= (const FolderForSaveDialog&) = delete;

private:
    // madeHere is true only when the folder did not exist and creating it succeeded, so a folder
    // the user already had, or one that could not be made, is never removed.
    explicit FolderForSaveDialog (const juce::File& folderToMake) :
        folder (folderToMake), madeHere (!folderToMake.exists() && folderToMake.createDirectory().wasOk())
    {
    }

    // A function-local static map from full path to claim. Its entries are weak, so the map itself
    // never keeps a claim alive.
    static std::map<juce::String, std::weak_ptr<FolderForSaveDialog>>& claims()
    {
        static std::map<juce::String, std::weak_ptr<FolderForSaveDialog>> open;
        return open;
    }

    const juce::File folder;
    const bool madeHere;
};
} // namespace

//==============================================================================
void QuorvelinPluginWindow::initTopBar()
{
    // The lists are emptied because this runs again on every image rebuild, and the bypass switch
    // is added to switches below each time.
    knobs.clear();
    switches.clear();

    const auto images = processor.sharedData->getImages();

    // Added first so everything added later is drawn above it. It ignores clicks so they reach the
    // controls in front.
    addAndMakeVisible (background);
    background.setImage (images.backgroundImage);
    background.setBounds (getLocalBounds());
    background.setInterceptsMouseClicks (false, false);

    logo = makeIcon (EmbeddedResources::zembrolithlogo_svg, EmbeddedResources::zembrolithlogo_svgSize, palette::ink);
    // The logo is left out when its data could not be parsed.
    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (layout::logoArea, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (productName);
    productName.setName ("pluginName");
    productName.setBounds (layout::productNameArea.toNearestInt());
    productName.setJustificationType (juce::Justification::left);
    productName.setInterceptsMouseClicks (false, false);
    productName.setText (juce::String (ProductInfo::productName).toUpperCase(), juce::dontSendNotification);
    productName.setColour (juce::Label::textColourId, palette::ink);

    addAndMakeVisible (linksButton);
    linksButton.setBounds (layout::linksArea.toNearestInt());
    linksButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    linksButton.onClick = [this] { showLinksMenu(); };

    // Each frame is added before its buttons, so it is drawn behind them.
    layoutBox (presetFrame, layout::presetBox);

    // The pressedSlot indexes the shared icons array: prev uses slot 1 and so icons 2 and 1, next
    // uses icons 4 and 3, and so on in steps of two up to the options button at 13.
    setupTopButton (prevButton, layout::prevButton, 1, "Prev Preset");
    prevButton.onClick = [this] { presetBox.previousPreset(); };
    setupTopButton (nextButton, layout::nextButton, 3, "Next Preset");
    nextButton.onClick = [this] { presetBox.nextPreset(); };

    addAndMakeVisible (presetBox);
    presetBox.setBounds (layout::presetNameBounds().toNearestInt());
    // The window listens for the box's change messages. The box starts with the processor's
    // current preset name.
    presetBox.addChangeListener (this);
    presetBox.setPresetName (processor.getCurrentPresetName(), false, false);
    presetBox.setTitle ("Preset Box");
    presetBox.setMenuLookAndFeel (processor.lookAndFeel.get());

    setupTopButton (saveButton, layout::saveButton, 5, "Save Preset");
    saveButton.onClick = [this] { savePresetWithDialog(); };
    setupTopButton (deleteButton, layout::deleteButton, 7, "Delete Preset");
    deleteButton.onClick = [this] { deleteCurrentPreset(); };
    setupTopButton (randomButton, layout::randomButton, 9, "Randomizer");
    randomButton.onClick = [this] { randomizeParameters(); };

    layoutBox (rightFrame, layout::rightBox);

    setupTopButton (bellButton, layout::bellButton, 11, "Notifications");
    bellButton.onClick = [this] { showNotifications(); };

    const auto bell = layout::topButtonBounds (layout::bellButton);
    addAndMakeVisible (badge);
    badge.setBounds (static_cast<int> (bell.getX()) + 12, static_cast<int> (bell.getY()) - 3, 10, 20);
    badge.count = processor.notifications.hasUnread();
    badge.setBounds (layout::badgeBounds().toNearestInt());
    badge.repaint();
    // The notification window opens at the layout's anchor point, rounded to whole pixels.
    const auto anchor = layout::notificationAnchor().toInt();
    notificationWindow.setAnchor (anchor.x, anchor.y);

    setupTopButton (optionsButton, layout::moreButton, 13, "Options");
    optionsButton.onClick = [this] { showOptionsMenu(); };

    // The bypass switch: bound to "Bypass", outside the locks and the randomizer.
    const auto bypass = layout::topButtonBounds (layout::bypassButton);
    // Listed among the switches so that the left-handed mouse setting reaches it too.
    switches.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setupWithParameter (processor.bypassParameter, icons[15], icons[16], static_cast<int> (bypass.getX()),
                                     static_cast<int> (bypass.getY()));
    bypassButton.addListeners (this, nullptr);
    bypassButton.setLockEnabled (false);
    bypassButton.setLocked (true);
    bypassButton.getLockIcon().setVisible (false);
    bypassButton.setFrames();
    bypassButton.setTitle ("Bypass");

    // The links menu is rebuilt with the rest of the bar, so its icons are parsed again on each
    // rebuild.
    buildLinksMenu();
}

// Adds the button at its layout position and passes it the icons at pressedSlot + 1 and
// pressedSlot, with the window as the last argument.
void QuorvelinPluginWindow::setupTopButton (korvex::KorvexButton& button, int layoutIndex, int pressedSlot,
                                            const juce::String& title)
{
    const auto place = layout::topButtonBounds (layoutIndex);
    addAndMakeVisible (button);
    button.setup (icons[static_cast<size_t> (pressedSlot + 1)], icons[static_cast<size_t> (pressedSlot)],
                  static_cast<int> (place.getX()), static_cast<int> (place.getY()), this);

    // Only the bell button keeps a toggled state after a click.
    if (&button == &bellButton)
        button.setClickingTogglesState (true);

    button.setFrames();
    button.setTitle (title);
}

// Adds a frame behind a group of top buttons and colours it from the palette; the repaint shows
// the new colours at once.
void QuorvelinPluginWindow::layoutBox (korvex::KorvexTopBox& box, juce::Rectangle<float> bounds)
{
    addAndMakeVisible (box);
    box.setBounds (bounds.toNearestInt());
    box.fillColour = palette::boxFill;
    box.outlineColour = palette::boxOutline;
    box.edgeColour = palette::boxHighlight;
    box.repaint();
}

// Builds the links menu from a table. Each item gets its icon recoloured for the menu and an
// action that opens its address through DesktopServices.
void QuorvelinPluginWindow::buildLinksMenu()
{
    struct Link
    {
        const char* text;
        const char* icon;
        int iconSize;
        const char* address;
    };

    const Link links[] = {
        {WebAddresses::homeText, EmbeddedResources::zembrolithlogo_svg, EmbeddedResources::zembrolithlogo_svgSize,
         WebAddresses::home},
        {"Join our Discord server", EmbeddedResources::discord_svg, EmbeddedResources::discord_svgSize, WebAddresses::discord},
        {"Follow us on Instagram", EmbeddedResources::instagram_svg, EmbeddedResources::instagram_svgSize,
         WebAddresses::instagram},
        {"Follow us on Bluesky", EmbeddedResources::twitter_svg, EmbeddedResources::twitter_svgSize, WebAddresses::bluesky},
        {"Follow us on Facebook", EmbeddedResources::facebook_svg, EmbeddedResources::facebook_svgSize, WebAddresses::facebook},
        {"Watch us on Youtube", EmbeddedResources::youtube_svg, EmbeddedResources::youtube_svgSize, WebAddresses::youtube},
    };

    std::vector<juce::PopupMenu::Item> items;

    for (const auto& link : links)
    {
        juce::PopupMenu::Item item (link.text);
        item.image = makeIcon (link.icon, link.iconSize, palette::menuIcon);
        // The address is copied into a String inside the action, so the action does not depend on
        // the table, which ends with this call.
        item.action = [address = juce::String (link.address)] { korvex::DesktopServices::openUrl (juce::URL (address)); };
        items.push_back (std::move (item));
    }

    linksMenu.clear();

    // A separator follows only the first item, which sets the home page apart from the maker's
    // other pages.
    for (size_t i = 0; i < items.size(); ++i)
    {
        linksMenu.addItem (std::move (items[i]));
        if (i == 0)
            linksMenu.addSeparator();
    }
}

void QuorvelinPluginWindow::showLinksMenu()
{
    linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&linksButton).withStandardItemHeight (24));
}

//==============================================================================
// Presets

juce::File QuorvelinPluginWindow::shownPresetFile() const
{
    // The box's selection is not always what it shows: after the name Init it
    // is whichever preset comes first in the menu.
    const auto shown = presetBox.getShownPresetPath();

    // A non-empty path is returned even if no file is there any more; callers check that the file
    // exists.
    if (shown.isNotEmpty())
        return juce::File (shown);

    // The name alone stands for the Init preset, whose file (when there is one) sets the defaults.
    if (presetBox.getShownName() == initPresetName)
    {
        const auto init = settings.getPresetsFolder().getChildFile (initPresetFileName);
        if (init.existsAsFile())
            return init;
    }

    // With neither a shown path nor an existing Init file the result is an empty File, which
    // callers treat as no preset.
    return {};
}

void QuorvelinPluginWindow::savePresetWithDialog()
{
    const auto shown = shownPresetFile();
    const auto folder = settings.getPresetsFolder().getChildFile (userPresetsSubFolder);
    // The claim makes the folder if it is missing. The dialog's answer function holds the claim
    // until that function runs or is destroyed.
    auto folderForDialog = FolderForSaveDialog::claim (folder);
    // Start in the user presets folder under the shown preset's file name, or in the folder itself
    // when nothing is shown. A shown factory preset Bass therefore becomes Bass in the user
    // folder, so saving makes a copy.
    auto start = shown == juce::File() ? folder : folder.getChildFile (shown.getFileName());

    // The user's own preset is offered as it is; anything else is saved as a copy among the user's presets.
    if (!shown.getFullPathName().toLowerCase().contains (factoryPresetMarker) && shown.existsAsFile())
        start = shown;

    dialogs->chooseFileToSave (
        Texts::saveTitle, start, juce::String ("*") + ProductInfo::presetExtension,
        [safe = juce::Component::SafePointer<QuorvelinPluginWindow> (this), folderForDialog] (const juce::File& chosen) mutable
        {
            // The claim is released only after the answer is handled, so a preset saved straight
            // away is already in the folder when the claim's end tries to remove it.
            if (safe != nullptr)
                safe->presetSaveChosen (chosen);

            folderForDialog.reset();
        });
}

void QuorvelinPluginWindow::presetSaveChosen (const juce::File& chosen)
{
    // An empty path is a cancelled dialog's answer, and nothing is saved.
    if (chosen.getFullPathName().isEmpty())
        return;

    // The preset menu lists preset files only: a name typed without the extension gets it.
    const auto extension = juce::String (ProductInfo::presetExtension);
    // A name typed as Lead becomes Lead with the preset extension added, beside the chosen file. A
    // name that already has the extension is kept as chosen.
    auto target = chosen.hasFileExtension (extension) ? chosen : chosen.getSiblingFile (chosen.getFileName() + extension);

    // The save is wrapped so that it can run now or later, after the replace question. It is
    // guarded in case the window is gone by then.
    const auto save = [safe = juce::Component::SafePointer<QuorvelinPluginWindow> (this), target]
    {
        if (safe == nullptr)
            return;

        const auto error = safe->processor.savePreset (target);

        // A non-empty string from savePreset is an error. It is shown, and the box and the current
        // preset name stay as they were.
        if (error.isNotEmpty())
        {
            safe->dialogs->showMessage (Texts::saveErrorTitle, error);
            return;
        }

        // On success the box and the processor both name the new file by its full path.
        safe->presetBox.setPresetName (target.getFullPathName(), false, true);
        safe->processor.setCurrentPresetName (target.getFullPathName());
    };

    // The dialog asked about the name it was given; a file it never saw is not replaced unasked.
    if (target != chosen && target.exists())
    {
        dialogs->askOkCancel (Texts::saveTitle,
                              "A preset named \"" + target.getFileNameWithoutExtension() + "\" already exists. Replace it?",
                              [save] (bool replace)
                              {
                                  if (replace)
                                      save();
                              });
        return;
    }

    save();
}

void QuorvelinPluginWindow::deleteCurrentPreset()
{
    // Only ever the file the user sees named; with none behind the name there is nothing to ask about.
    const auto file = shownPresetFile();

    if (!file.existsAsFile())
        return;

    // The question is the delete text followed by the preset's name without extension and a
    // question mark.
    const auto question = juce::String (Texts::deleteQuestion) + file.getFileNameWithoutExtension() + "?";

    dialogs->askOkCancel (Texts::deleteTitle, question,
                          [safe = juce::Component::SafePointer<QuorvelinPluginWindow> (this), file] (bool confirmed)
                          {
                              if (!confirmed || safe == nullptr)
                                  return;

                              // The file is checked again because it may be gone by the time the
                              // question is answered. The menu is rebuilt either way.
                              if (file.existsAsFile())
                                  file.deleteFile();

                              safe->presetBox.rebuildMenu (true);
                          });
}

//==============================================================================
// Notifications

void QuorvelinPluginWindow::showNotifications()
{
    notificationWindow.clearEntries();

    settings.loadMakerSettings (true);
    const bool on = settings.getMakerBool (SettingsKeys::notificationsEnabled, true);

    // With notifications turned off only a placeholder entry is shown, and the unread state and
    // the badge are left untouched.
    if (!on)
    {
        notificationWindow.addEntry (Texts::notificationsOffTitle, Texts::notificationsOffText, "#",
                                     korvex::PluginNotifications::placeholderMarker);
        notificationWindow.show (1);
        return;
    }

    const auto records = processor.notifications.getRecords();

    for (const auto& record : records)
        notificationWindow.addEntry (record.title, record.text, record.link, record.type);

    // A placeholder entry stands in when there are no records, so the window never opens empty.
    if (records.isEmpty())
        notificationWindow.addEntry (Texts::noNotificationsTitle, Texts::noNotificationsText, "#",
                                     korvex::PluginNotifications::placeholderMarker);

    notificationWindow.show (1);
    // Opening the window counts as reading: the badge is sized from the layout, its count is set
    // to zero, and the processor's unread mark is cleared.
    badge.setSize (static_cast<int> (layout::badgeBounds().getWidth()), static_cast<int> (layout::badgeBounds().getHeight()));
    badge.count = 0;
    badge.repaint();
    processor.notifications.clearUnread();
}

void QuorvelinPluginWindow::updateBadge()
{
    // News that arrive while the window is open show at once.
    const int unread = processor.notifications.hasUnread();
    // Repaints only when the count changed, so repeated calls with no news do not repaint.
    if (badge.count != unread)
    {
        badge.count = unread;
        badge.repaint();
    }
}

//==============================================================================
// Brightness and contrast

void QuorvelinPluginWindow::updateGraphics()
{
    // The loading overlay shows while images render. The completion rebuilds the top bar and the
    // controls with the new images, then stops and hides the overlay.
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (overlayStepMs);

    // Runs on the render thread with the message-manager lock held; withdrawn
    // by the destructor, so it never reaches a window that is gone.
    imageRequests.render (processor.brightness, processor.contrast,
                          [this]
                          {
                              initTopBar();
                              initControls();
                              loadingOverlay.stopTimer();
                              loadingOverlay.setVisible (false);
                          });
}
