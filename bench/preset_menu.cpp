// Cost of one rescan of the presets folder: the preset menu runs it on the
// message thread for every choice, step and save.

#include "gui/ComboboxSubmenu.h"
#include "processor/GlobalSettings.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** A data home below the temporary folder holding `folders` sub-folders of `presetsPerFolder` presets each. */
class PresetTree
{
public:
    PresetTree (int folders, int presetsPerFolder) :
        home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("quorvelin-bench-" + juce::Uuid().toString()))
    {
        ::setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto presets = GlobalSettings().getPresetsFolder();

        for (int f = 0; f < folders; ++f)
            for (int p = 0; p < presetsPerFolder; ++p)
                presets.getChildFile ("Bank " + juce::String (f)).getChildFile ("Preset " + juce::String (p) + ".zbp").create();
    }

    ~PresetTree() { home.deleteRecursively(); }

private:
    juce::File home;
};
} // namespace

static void presetMenuRescan (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const int folders = static_cast<int> (state.range (0));
    const int presetsPerFolder = static_cast<int> (state.range (1));
    const PresetTree tree (folders, presetsPerFolder);
    korvex::ComboboxSubmenu menu;

    for (auto _ : state)
    {
        menu.rebuildMenu (false);
        benchmark::DoNotOptimize (menu.getNextId());
    }

    state.SetItemsProcessed (state.iterations() * folders * presetsPerFolder);
}
BENCHMARK (presetMenuRescan)->Args ({5, 10})->Args ({20, 50})->Args ({50, 100})->Unit (benchmark::kMillisecond);
