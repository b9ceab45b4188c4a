// Per-sample cost of the value and gain ramps that every stage of the chain uses.

#include "base/GainRamp.h"
#include "base/LinearRamp.h"

#include <benchmark/benchmark.h>

// The target flips between 1 and 0 on every iteration, so each 480-sample block reads a ramp that
// has just been given a new target rather than one that has settled; 480 is 0.01 × 48000.
static void linearRampGliding (benchmark::State& state)
{
    LinearRamp ramp;
    ramp.reset (48000.0, 0.01);
    float sink = 0.0f;
    bool up = true;

    for (auto _ : state)
    {
        ramp.setTarget (up ? 1.0f : 0.0f);
        up = !up;
        for (int i = 0; i < 480; ++i)
            sink += ramp.getNextValue();
        // Keeping the running sum observable stops the compiler from dropping the getNextValue
        // calls.
        benchmark::DoNotOptimize (sink);
    }

    state.SetItemsProcessed (state.iterations() * 480);
}
BENCHMARK (linearRampGliding);

static void gainRampStereoBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    // The buffer stays all zeros, so only the ramp's per-sample work is measured.
    GainRamp ramp (1.0f / 960.0f, 0.0f, 0.0f, false);

    for (auto _ : state)
    {
        // Restarting before every apply makes each block begin the ramp from the same point
        // instead of from wherever the previous block left it.
        ramp.restart();
        ramp.apply (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
// Run once with 128-sample blocks and once with 512-sample blocks; items are counted per sample of
// one channel.
BENCHMARK (gainRampStereoBlock)->Arg (128)->Arg (512);
