/*
 * Builds the whole window: the constructor loads the button icons, builds the top bar, the control
 * panel and the options menu, gives both menus the processor's look and feel, and starts the
 * refresh timer. It then adds the about box, the notification window and the loading overlay
 * hidden and covering the whole window. initControls binds each knob and switch, in layout order,
 * to the processor parameter of the same name. It keeps existing locks, sets the MODE pair from
 * the mode parameter, makes the window every control's listener and starts the locked-list timer.
 * Last, it creates and styles the captions. The destructor withdraws the image request before it
 * touches anything else.
 */
#include "editor/QuorvelinPluginWindow.h"

#include "editor/PanelLayout.h"
#include "editor/PanelPalette.h"
#include "editor/QuorvelinAudioProcessorEditor.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "resources/EmbeddedResources.h"

namespace layout = quorvelin::layout;
namespace palette = quorvelin::palette;

namespace
{
// Layout rectangles are floats; setBounds needs whole pixels, so each one is rounded to the
// nearest integer.
juce::Rectangle<int> toInt (juce::Rectangle<float> r) { return r.toNearestInt(); }

// horizontalScale narrows or widens the glyphs: 0.95 narrows captions by 5%, and 1.1 widens
// section titles by 10%.
juce::Font labelFont (float height, int style, float horizontalScale)
{
    return juce::Font (height, style).withHorizontalScale (horizontalScale);
}
} // namespace

QuorvelinPluginWindow::QuorvelinPluginWindow (QuorvelinAudioProcessor& processorToUse,
                                              QuorvelinAudioProcessorEditor& editorToUse) :
    processor (processorToUse), editor (editorToUse), imageRequests (processorToUse.sharedData)
{
    // Set before any sibling exists, so controls added later by initControls still lie behind the
    // overlay.
    loadingOverlay.setAlwaysOnTop (true);

    // The window always keeps its design size; only the editor scales it.
    setSize (static_cast<int> (layout::windowWidth), static_cast<int> (layout::windowHeight));
    setOpaque (true);

    loadButtonImages();
    initTopBar();
    initControls();
    initMorePopupMenu();

    auto* productLook = processor.lookAndFeel.get();
    optionsMenu.setLookAndFeel (productLook);
    linksMenu.setLookAndFeel (productLook);

    startTimer (refreshTimer, processor.guiRefreshIntervalMs);

    // These are added after every control, so they lie in front of the controls. addChildComponent
    // leaves them hidden until they are shown.
    juce::Component* const covers[] = {&aboutBox, &notificationWindow, &loadingOverlay};
    for (auto* child : covers)
    {
        addChildComponent (child);
        child->setBounds (getLocalBounds());
    }

    // Set last, when every child exists, so that they all pick up the product's look and feel.
    setLookAndFeel (productLook);
}

QuorvelinPluginWindow::~QuorvelinPluginWindow()
{
    // A render still running for this window must never reach it: after this
    // returns its completion is neither running nor ever called.
    imageRequests.withdraw();
    // Both timers stop here so that no refresh or locked-list pass runs against a window that is
    // being torn down.
    stopTimer (refreshTimer);
    stopTimer (lockedListTimer);

    // The look and feel belongs to the processor and may outlive this window, so every component
    // here drops its reference to it.
    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);

    // Menu items capture the window: no menu may outlive it.
    juce::PopupMenu::dismissAllActiveMenus();
    // Dialogs go only after the menus are dismissed, so that no menu callback can reach them.
    dialogs.reset();
}

//==============================================================================
void QuorvelinPluginWindow::loadButtonImages()
{
    // Sixteen images, an on/off pair for each of the eight top buttons, in the order of
    // getTopButton's list.
    const std::array<std::pair<const char*, int>, 16> sources{{
        {EmbeddedResources::prev_on_2x_png, EmbeddedResources::prev_on_2x_pngSize},
        {EmbeddedResources::prev_off_2x_png, EmbeddedResources::prev_off_2x_pngSize},
        {EmbeddedResources::next_on_2x_png, EmbeddedResources::next_on_2x_pngSize},
        {EmbeddedResources::next_off_2x_png, EmbeddedResources::next_off_2x_pngSize},
        {EmbeddedResources::save_on_2x_png, EmbeddedResources::save_on_2x_pngSize},
        {EmbeddedResources::save_off_2x_png, EmbeddedResources::save_off_2x_pngSize},
        {EmbeddedResources::delete_on_2x_png, EmbeddedResources::delete_on_2x_pngSize},
        {EmbeddedResources::delete_off_2x_png, EmbeddedResources::delete_off_2x_pngSize},
        {EmbeddedResources::random_on_2x_png, EmbeddedResources::random_on_2x_pngSize},
        {EmbeddedResources::random_off_2x_png, EmbeddedResources::random_off_2x_pngSize},
        {EmbeddedResources::bell_on_2x_png, EmbeddedResources::bell_on_2x_pngSize},
        {EmbeddedResources::bell_off_2x_png, EmbeddedResources::bell_off_2x_pngSize},
        {EmbeddedResources::more_on_2x_png, EmbeddedResources::more_on_2x_pngSize},
        {EmbeddedResources::more_off_2x_png, EmbeddedResources::more_off_2x_pngSize},
        {EmbeddedResources::bypass_on_2x_png, EmbeddedResources::bypass_on_2x_pngSize},
        {EmbeddedResources::bypass_off_2x_png, EmbeddedResources::bypass_off_2x_pngSize},
    }};

    // Image i goes to slot i + 1, so slot 0 stays empty. For example, prev_on goes to slot 1 and
    // prev_off to slot 2. The image cache lets a rebuild reuse the decoded images.
    for (size_t i = 0; i < sources.size(); ++i)
        icons[i + 1] = juce::ImageCache::getFromMemory (sources[i].first, sources[i].second);
}

// An empty name means the control has no parameter. It returns null without the debug assertion.
juce::AudioProcessorParameter* QuorvelinPluginWindow::findParameter (const juce::String& name) const
{
    if (name.isEmpty())
        return nullptr;

    // The scan is linear and compares names cut to 50 characters; the first match wins.
    for (auto* parameter : processor.getParameters())
        if (parameter != nullptr && parameter->getName (50) == name)
            return parameter;

    // In debug builds an unknown name stops here; release builds return null, and the control is
    // left without a parameter.
    jassertfalse; // every control of the panel names one of the processor's parameters
    return nullptr;
}

korvex::KorvexButton& QuorvelinPluginWindow::getTopButton (int layoutIndex) noexcept
{
    korvex::KorvexButton* const buttons[] = {&prevButton,   &nextButton, &saveButton,    &deleteButton,
                                             &randomButton, &bellButton, &optionsButton, &bypassButton};
    // The index is clamped, so -1 gives the Prev button and 9 gives the Bypass button instead of
    // reading outside the array.
    return *buttons[juce::jlimit (0, 7, layoutIndex)];
}

//==============================================================================
void QuorvelinPluginWindow::initControls()
{
    const auto images = processor.sharedData->getImages();

    for (size_t i = 0; i < layout::knobs.size(); ++i)
    {
        const auto& place = layout::knobs[i];
        auto& knob = knobMembers[i];
        knobs.add (&knob);
        addAndMakeVisible (knob);

        // Setting a knob up clears its lock. A rebuild after a brightness or
        // contrast change must not: until the locked list is applied again a
        // second later, a lock chosen meanwhile would rebuild the list without
        // this one, and the randomizer would move the knob.
        const bool wasLocked = knob.isLockEnabled() && knob.isLocked();

        // Bipolar knobs get their own filmstrip. A null parameter from findParameter is passed on
        // as it is.
        knob.setup (findParameter (place.parameter), place.bipolar ? images.knobBipolarImage : images.knobImage,
                    layout::knobFrames, static_cast<int> (place.x), static_cast<int> (place.y),
                    juce::Slider::RotaryHorizontalVerticalDrag);

        if (wasLocked)
            knob.setLocked (true);
    }

    // Found once for the sync below. It may be null, and then the MODE switches keep whatever
    // setup gave them.
    auto* mode = findParameter (layout::modeParameter);

    for (size_t i = 0; i < layout::switches.size(); ++i)
    {
        const auto& place = layout::switches[i];
        auto& button = switchMembers[i];
        switches.add (&button);
        addAndMakeVisible (button);
        button.setupWithParameter (findParameter (place.parameter), images.buttonOffImage, images.buttonOnImage,
                                   static_cast<int> (place.x), static_cast<int> (place.y));

        if (static_cast<int> (i) == layout::modeTwoSwitch && mode != nullptr)
        {
            const float value = mode->getValue();
            switchMembers[layout::modeOneSwitch].setToggleState (value < 0.5f, juce::dontSendNotification);
            switchMembers[layout::modeTwoSwitch].setToggleState (value >= 0.5f, juce::dontSendNotification);
        }
    }

    for (auto* knob : knobs)
    {
        knob->setValueDisplayMode (korvex::KorvexKnob::bubbleDisplay, this);
        knob->addListeners (this, this);
        knob->setPopupPlacement (2);
        knob->setBubbleAlpha (0.95f);
        knob->setBubbleOffset (0, -125);
        knob->setFrames (2);
        knob->setEditValueWidth (58);
    }

    for (auto* button : switches)
    {
        button->addListeners (this, this);
        button->setFrames();
    }

    // After lockedListDelayMs (1000 ms), applyLockedList locks the controls named in the
    // processor's list once and then stops this timer.
    startTimer (lockedListTimer, lockedListDelayMs);

    for (auto* knob : knobs)
        knob->setLeftHandedMouse (processor.leftHandedMouse);

    for (auto* button : switches)
        button->setLeftHandedMouse (processor.leftHandedMouse);

    // Clearing first deletes the labels of an earlier build, so a rebuild does not stack
    // duplicates.
    endCaptions.clear();
    captions.clear();
    sectionTitles.clear();

    const auto addLabel = [] (juce::OwnedArray<juce::Label>& list, const juce::String& text, juce::Rectangle<float> bounds)
    {
        auto* label = list.add (std::make_unique<juce::Label> (juce::String(), text));
        label->setBounds (toInt (bounds));
    };

    // Section titles share one row height (sectionTitleY, sectionTitleHeight); only x and width
    // come from each section.
    const auto section = [&] (int index)
    {
        const auto& s = layout::sections[static_cast<size_t> (index)];
        addLabel (sectionTitles, s.title, {s.x, layout::sectionTitleY, s.width, layout::sectionTitleHeight});
    };

    // captionBounds uses the knob's real width, so a caption must be made only after its knob's
    // setup has sized it.
    const auto knobCaption = [&] (int index)
    {
        const auto& k = layout::knobs[static_cast<size_t> (index)];
        addLabel (captions, k.caption,
                  layout::captionBounds (k, static_cast<float> (knobMembers[static_cast<size_t> (index)].getWidth())));
    };

    const auto switchCaption = [&] (int index)
    {
        const auto& s = layout::switches[static_cast<size_t> (index)];
        addLabel (captions, s.caption,
                  layout::captionBounds (s, static_cast<float> (switchMembers[static_cast<size_t> (index)].getWidth())));
    };

    // The order in which the labels are made (and so lie in front of each other).
    section (0);
    knobCaption (0);
    knobCaption (1);
    switchCaption (0);
    switchCaption (1);
    section (1);
    knobCaption (2);
    knobCaption (3);
    section (2);
    knobCaption (layout::noiseSourceKnob);
    // The noise-source knob gets two end captions on top of its own caption: BUTTON (false) and
    // BURST (true).
    const auto& source = layout::knobs[layout::noiseSourceKnob];
    const auto sourceSize = static_cast<float> (knobMembers[layout::noiseSourceKnob].getWidth());
    addLabel (endCaptions, "BUTTON", layout::endCaptionBounds (source, sourceSize, false));
    addLabel (endCaptions, "BURST", layout::endCaptionBounds (source, sourceSize, true));
    knobCaption (5);
    switchCaption (2);
    switchCaption (3);
    section (3);
    knobCaption (6);
    knobCaption (7);
    knobCaption (8);
    switchCaption (4);

    // The labels are added as children only here, after the controls, so they draw in front of
    // them.
    const auto style = [this] (juce::OwnedArray<juce::Label>& list, const juce::Font& font)
    {
        for (auto* label : list)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (font);
            label->setColour (juce::Label::textColourId, palette::caption);
            // Captions are print on the panel: a press on one belongs to what lies under it.
            label->setInterceptsMouseClicks (false, false);
        }
    };

    style (endCaptions, labelFont (10.0f, juce::Font::plain, 0.97f));
    style (captions, labelFont (14.0f, juce::Font::plain, 0.95f));
    style (sectionTitles, labelFont (15.0f, juce::Font::bold, 1.1f));
}

//==============================================================================
void QuorvelinPluginWindow::paint (juce::Graphics&)
{
    // The background image covers the whole window.
}

void QuorvelinPluginWindow::setDialogs (std::unique_ptr<QuorvelinWindowDialogs> newDialogs)
{
    // Passing null restores the desktop dialogs, so dialogs never stays empty.
    dialogs = newDialogs != nullptr ? std::move (newDialogs) : QuorvelinWindowDialogs::createDesktopDialogs();
}
