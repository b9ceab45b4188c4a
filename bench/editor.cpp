// The editor: opening it (construct the editor and its window, lay it out at
// the scale, paint it whole into an image, as a host's first frame) at 1x and
// 2x, cold and warm, and one step of a knob drag (move the knob, then paint
// only what it asked to have drawn again).
//
// Cold: the first opening after a new processor, with the framework's image
// cache emptied, so the top bar's icons are decoded again (the shared GUI
// images are decoded by the processor, outside the timing). Warm: the same
// processor opens its editor again.
//
// The drag step reports the area it draws again per step ("px/step") and the
// share of the window that is ("window%").

#include "editor/QuorvelinAudioProcessorEditor.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "tests/support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Framework
{
    Framework()
    {
        // Keep the benchmark's settings and presets away from the user's, and its news requests on this machine.
        ::setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 1);

        // The framework's list of objects deleted at shutdown must outlive this
        // object, whose destructor empties it: made now, it is destroyed after it.
        juce::Desktop::getInstance();
    }

    ~Framework() { home.deleteRecursively(); }

    const juce::File home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quorvelin-bench", "");
    juce::ScopedJuceInitialiser_GUI gui;
};

Framework& framework()
{
    static Framework instance;
    return instance;
}

/** Opens an editor at the scale, lays it out and paints it whole; returns it open. */
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint (QuorvelinAudioProcessor& processor, double scale, juce::Image& target)
{
    processor.guiScale = scale;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (static_cast<int> (880 * scale), static_cast<int> (399 * scale));

    juce::Graphics g (target);
    editor->paintEntireComponent (g, true);
    return editor;
}

juce::Image targetFor (double scale)
{
    return juce::Image (juce::Image::ARGB, static_cast<int> (880 * scale), static_cast<int> (399 * scale), true);
}

void openEditorWarm (benchmark::State& state)
{
    framework();
    const double scale = static_cast<double> (state.range (0));
    auto processor = std::make_unique<QuorvelinAudioProcessor>();
    auto target = targetFor (scale);
    openAndPaint (*processor, scale, target).reset(); // the first opening is the cold one

    for (auto _ : state)
    {
        auto editor = openAndPaint (*processor, scale, target);
        benchmark::DoNotOptimize (target.getPixelAt (1, 1));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void openEditorCold (benchmark::State& state)
{
    framework();
    const double scale = static_cast<double> (state.range (0));
    auto target = targetFor (scale);
    std::unique_ptr<QuorvelinAudioProcessor> processor;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.reset();
        juce::ImageCache::releaseUnusedImages();
        processor = std::make_unique<QuorvelinAudioProcessor>();
        state.ResumeTiming();

        auto editor = openAndPaint (*processor, scale, target);
        benchmark::DoNotOptimize (target.getPixelAt (1, 1));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void knobDragStep (benchmark::State& state)
{
    framework();
    const double scale = static_cast<double> (state.range (0));
    auto processor = std::make_unique<QuorvelinAudioProcessor>();
    auto target = targetFor (scale);
    auto editor = openAndPaint (*processor, scale, target);
    auto* window = dynamic_cast<QuorvelinAudioProcessorEditor&> (*editor).getWindow();
    window->stopTimer (QuorvelinPluginWindow::refreshTimer);

    testing_support::RepaintHarness harness (*editor);
    auto& knob = window->getKnob (1);
    knob.setModifierSource ([] { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); });

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre (45.0f, 45.0f);
    auto event = [&] (juce::Point<float> p, bool dragged)
    {
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &knob, &knob, now, centre, now, 1, dragged);
    };

    knob.mouseDown (event (centre, false));
    harness.takeRepaints();

    double repainted = 0.0;
    int offset = 0;

    for (auto _ : state)
    {
        // Up and down over the knob's travel.
        offset = (offset + 2) % 400;
        const float y = centre.y - static_cast<float> (offset < 200 ? offset : 400 - offset);
        knob.mouseDrag (event ({centre.x, y}, true));

        juce::Graphics g (target);
        for (const auto& area : harness.takeRepaints())
        {
            g.saveState();
            g.reduceClipRegion (area);
            editor->paintEntireComponent (g, true);
            g.restoreState();
            repainted += static_cast<double> (area.getWidth()) * area.getHeight();
        }
    }

    knob.mouseUp (event (centre, true));
    const double steps = static_cast<double> (state.iterations());
    const double windowArea = static_cast<double> (editor->getWidth()) * editor->getHeight();
    state.counters["px/step"] = repainted / steps;
    state.counters["window%"] = 100.0 * repainted / steps / windowArea;
}
} // namespace

BENCHMARK (openEditorWarm)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditorCold)->Arg (1)->Arg (2)->Iterations (8)->Unit (benchmark::kMillisecond);
BENCHMARK (knobDragStep)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
