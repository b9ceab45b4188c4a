// Processor construction and destruction, as a host scanning or loading
// instances does it.
//
//   alone          no other processor lives: everything the process shares
//                  between instances is made (and released) each time
//   besideAnother  a second processor lives meanwhile, as when a host adds
//                  an instance to a session that already has one
//
// The data home is a fresh folder with no settings files, so the stored GUI
// settings are the defaults.

#include "processor/QuorvelinAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
struct DataHome
{
    DataHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("quorvelin-bench-" + juce::Uuid().toString());
        folder.createDirectory();
        ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~DataHome() { folder.deleteRecursively(); }

    juce::File folder;
};

void constructAndDestroy (benchmark::State& state)
{
    const bool besideAnother = state.range (0) != 0;

    DataHome home;
    std::unique_ptr<QuorvelinAudioProcessor> other;
    if (besideAnother)
        other = std::make_unique<QuorvelinAudioProcessor>();

    for (auto _ : state)
    {
        auto p = std::make_unique<QuorvelinAudioProcessor>();
        benchmark::DoNotOptimize (p.get());
        p.reset();
    }
}
} // namespace

BENCHMARK (constructAndDestroy)->ArgName ("besideAnother")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
