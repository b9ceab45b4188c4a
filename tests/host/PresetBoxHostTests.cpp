// The preset box of the built module's editor, opened by the VST3 host in a
// real window under X and used with the real pointer: a new instance (no
// Init preset file, so the box shows the name "Init") lists the user's
// presets when its name is pressed, and a choice there reaches the host.

#include "EditorTestSupport.h"

#include <algorithm>
#include <vector>

using namespace host_tests;

namespace
{
/** The preset name in the top bar at 1x, and the label's middle. */
const juce::Rectangle<int> presetName{305, 14, 202, 25};

/**
    The area of the editor that changed from `before` to `after` outside
    `known`: the rows and columns in which at least 30 pixels changed. A menu
    changes most pixels of its rows and columns; a repainted text elsewhere
    only a few.
*/
juce::Rectangle<int> changedArea (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> known)
{
    if (!before.isValid() || before.getBounds() != after.getBounds())
        return {};

    std::vector<int> rows ((size_t) after.getHeight()), columns ((size_t) after.getWidth());
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (!known.contains (x, y) && before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++rows[(size_t) y];
                ++columns[(size_t) x];
            }

    const auto span = [] (const std::vector<int>& counts) -> juce::Range<int>
    {
        const auto many = [] (int n) { return n >= 30; };
        const auto first = std::find_if (counts.begin(), counts.end(), many);
        if (first == counts.end())
            return {};
        const auto last = std::find_if (counts.rbegin(), counts.rend(), many);
        return {(int) (first - counts.begin()), (int) (counts.rend() - last)};
    };

    const auto y = span (rows), x = span (columns);
    return {x.getStart(), y.getStart(), x.getLength(), y.getLength()};
}

/** A preset file as the plug-in writes one, with the Drive value given and every other parameter at its default. */
void writePreset (const juce::File& file, double drive)
{
    juce::XmlElement settings ("Quorvelin_SETTINGS");
    settings.setAttribute ("Drive", drive);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.writeTo (file));
}
} // namespace

TEST_F (EditorHostTest, PresetNameOfANewInstanceOpensItsMenuAndAChoiceLoads)
{
    const auto presets = home.get().getChildFile ("Zembrolith/Presets/Quorvelin");
    writePreset (presets.getChildFile ("Alpha.zbp"), 0.2);
    writePreset (presets.getChildFile ("Beta.zbp"), 0.7);
    storeWindowSize (1.0);

    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);
    auto* editor = openEditor (*host);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), designWidth);

    auto* drive = host->getInstance().getParameters()[2];
    ASSERT_EQ (drive->getName (64), "Drive");
    ASSERT_GT (std::abs (drive->getValue() - 0.7f), 0.05f);

    editor->movePointerAway();
    const auto before = editor->captureSettled (100, 2000);
    editor->click (presetName.getCentre());

    juce::Rectangle<int> menu;
    hostkit::runMessageLoopUntil (
        [&]
        {
            menu = changedArea (before, editor->capture(), presetName);
            return menu.getWidth() > 60 && menu.getHeight() > 40;
        },
        3000);
    ASSERT_TRUE (menu.getWidth() > 60 && menu.getHeight() > 40) << "a press on the name shows no menu";
    EXPECT_GE (menu.getWidth(), presetName.getWidth()) << "the menu is at least as wide as the box";
    EXPECT_GE (menu.getY(), presetName.getBottom() - 2) << "it opens below the box";

    // Alpha, Beta, a separator and "Open presets folder": Beta is the second row. The menu's
    // rim is 2 pixels and a row 21; a menu takes no click in its first quarter second.
    const juce::Point<int> beta{menu.getX() + 30, menu.getY() + 2 + 21 + 10};
    editor->mouseMove (beta - juce::Point<int> (4, 0), 50);
    editor->mouseMove (beta, 300);
    editor->mouseDown (beta);
    editor->mouseUp (beta, 1, 0);

    EXPECT_TRUE (hostkit::runMessageLoopUntil ([&] { return std::abs (drive->getValue() - 0.7f) < 1.0e-6f; }, 3000))
        << "Drive is " << drive->getValue() << " after choosing Beta";
}
