// The plug-in's editor in the built module, as the VST3 host shows it in a
// virtual X server of this program's own, with a fresh data home.
//
// idleMessageThread/<scale x 100>: the window open and nothing moving, for 10 s:
// "message_thread_cpu_%" is the processor time of the host's message thread
// (which also runs the editor's timers and painting) over that time, in percent
// of one core; "host_alone_cpu_%" the same with the plug-in loaded and no
// editor open, the host's own share; "process_cpu_%" every thread of the
// process; "events_per_s" the events the message thread handled.
//
// open/<scale x 100>: what a user waits for when the editor opens in the host,
// from the host's request until the plug-in's first picture shows (the view
// made, attached, its window mapped and painted), the instance already loaded.

#include "host/EditorWindow.h"
#include "host/OwnXServer.h"
#include "host/PluginHost.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <iostream>
#include <sys/resource.h>

namespace
{
juce::File dataHome;

double threadCpuMs()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec / 1.0e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec / 1.0e6;
}

/** Stores the editor scale that the next instance opens at. */
void storeScale (double scale)
{
    juce::XmlElement settings ("Quorvelin_GLOBAL_SETTINGS");
    settings.setAttribute ("WindowSize", scale);
    const auto file = dataHome.getChildFile ("Zembrolith/Settings/Quorvelin.zbs");
    file.getParentDirectory().createDirectory();
    settings.writeTo (file);
}

std::unique_ptr<hostkit::PluginHost> load (benchmark::State& state)
{
    juce::String error;
    auto host = hostkit::PluginHost::load (juce::File (QUORVELIN_VST3_BUNDLE).getLinkedTarget(), 48000.0, 512, error);
    if (host == nullptr)
        state.SkipWithError (error.toRawUTF8());
    return host;
}

/** True once the window shows something else than one colour (the plug-in has painted). */
bool showsAPicture (const hostkit::EditorWindow& editor)
{
    const auto picture = editor.capture ({0, 0, editor.getWidth(), editor.getHeight() / 2});
    if (!picture.isValid())
        return false;

    const auto first = picture.getPixelAt (0, 0);
    for (int y = 0; y < picture.getHeight(); y += 7)
        for (int x = 0; x < picture.getWidth(); x += 7)
            if (picture.getPixelAt (x, y) != first)
                return true;
    return false;
}

void idleMessageThread (benchmark::State& state)
{
    storeScale ((double) state.range (0) / 100.0);
    auto host = load (state);
    if (host == nullptr)
        return;

    for (auto _ : state)
    {
        hostkit::runMessageLoop (2000);
        const double aloneStart = threadCpuMs();
        hostkit::runMessageLoop (5000);
        const double alone = threadCpuMs() - aloneStart;

        juce::String error;
        auto* editor = host->openEditor (error);
        if (editor == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        editor->movePointerAway();
        hostkit::runMessageLoop (3000); // first paints, the delayed lock list, the settings write

        const double start = threadCpuMs(), processStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const int events = hostkit::runMessageLoop (10000);
        const double wall = juce::Time::getMillisecondCounterHiRes() - wallStart;
        const double busy = threadCpuMs() - start, processBusy = processCpuMs() - processStart;

        state.SetIterationTime (wall / 1000.0);
        state.counters["message_thread_cpu_%"] = 100.0 * busy / wall;
        state.counters["host_alone_cpu_%"] = 100.0 * alone / 5000.0;
        state.counters["process_cpu_%"] = 100.0 * processBusy / wall;
        state.counters["events_per_s"] = 1000.0 * events / wall;
        host->closeEditor();
    }
}

void open (benchmark::State& state)
{
    storeScale ((double) state.range (0) / 100.0);
    auto host = load (state);
    if (host == nullptr)
        return;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        auto* editor = host->openEditor (error);
        if (editor == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        hostkit::runMessageLoopUntil ([editor] { return showsAPicture (*editor); }, 10000);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);

        host->closeEditor();
        hostkit::runMessageLoop (20);
    }
}
} // namespace

BENCHMARK (idleMessageThread)->Arg (100)->Arg (200)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (open)->Arg (50)->Arg (100)->Arg (200)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::String error;
    if (!hostkit::useOwnXServer (error))
    {
        std::cerr << "cannot start a virtual X server: " << error << "\n";
        return 1;
    }

    const auto home = juce::File::createTempFile ("quorvelin-bench-home");
    home.createDirectory();
    dataHome = home;
    setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 0);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return result;
}
