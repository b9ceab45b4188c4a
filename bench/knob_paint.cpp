// Painting one knob, as the window does for every knob that moved at each
// 55 ms refresh: the filmstrip frame of its value, or the vector drawing, into
// an image at the window's scale (argument: 1 or 2 device pixels per logical
// pixel). The value changes at every paint, so each paint picks a new frame.

#include "gui/KorvexKnob.h"
#include "resources/EmbeddedResources.h"

#include <benchmark/benchmark.h>

namespace
{
struct Framework
{
    juce::ScopedJuceInitialiser_GUI gui;
};

void paintKnob (benchmark::State& state, korvex::KorvexKnob& knob)
{
    const auto scale = (float) state.range (0);
    juce::Image target (juce::Image::ARGB, juce::roundToInt (90 * scale), juce::roundToInt (90 * scale), true);
    double value = 0.0;
    for (auto _ : state)
    {
        value = value >= 1.0 ? 0.0 : value + 0.013;
        knob.setValue (value, juce::dontSendNotification);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        knob.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }
}

void filmstripKnob (benchmark::State& state)
{
    static Framework framework;
    static const auto strip =
        juce::ImageFileFormat::loadFrom (EmbeddedResources::knob_2x_png, (size_t) EmbeddedResources::knob_2x_pngSize);
    korvex::KorvexKnob knob;
    knob.setup (nullptr, strip, 129, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setFrames (2);
    paintKnob (state, knob);
}

void vectorKnob (benchmark::State& state)
{
    static Framework framework;
    korvex::KorvexKnob knob;
    knob.setValueDisplayMode (korvex::KorvexKnob::noDisplay, nullptr);
    knob.setupVector (nullptr, 0, 0, 90, juce::Slider::RotaryHorizontalVerticalDrag, {});
    paintKnob (state, knob);
}
} // namespace

BENCHMARK (filmstripKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (vectorKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
