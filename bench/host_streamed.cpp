// The built module as a host runs it: loaded through the framework's VST3
// hosting, stereo in and out, twenty seconds of pink noise (different on each
// channel) streamed block after block through the host's process call.
//
// Arguments: sample rate, block size, setting (0: the defaults at Mix 1;
// 1: worst case, the noise with its envelope, the howl tones, the limiter, and
// Bandwidth automated every block). "x_realtime" is seconds of audio per
// second of CPU; the per-block counters are as in bench_processor.
//
// QUORVELIN_BENCH_BUNDLE names another build of the module to load instead
// of this build's, for side-by-side runs of two versions.

#include "BlockTimes.h"
#include "host/PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Parameter indices of the plug-in.
constexpr int bandwidth = 1, feedbackAmount = 4, noiseTrigger = 5, mix = 9, noiseEnvelope = 12, limiter = 13;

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

/** Pink noise (Kellett's filter over white noise), about -12 dBFS, its own sequence on each channel. */
juce::AudioBuffer<float> makePinkNoise (int length)
{
    juce::AudioBuffer<float> noise (2, length);
    for (int c = 0; c < 2; ++c)
    {
        juce::Random random (101 + c);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (int i = 0; i < length; ++i)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            b6 = white * 0.115926;
            noise.setSample (c, i, static_cast<float> (0.05 * pink));
        }
    }
    return noise;
}

void hostStreamed (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const bool worst = state.range (2) != 0;

    DataHome home;
    juce::String error;
    const auto other = juce::SystemStats::getEnvironmentVariable ("QUORVELIN_BENCH_BUNDLE", {});
    const juce::File bundle (other.isNotEmpty() ? other : juce::String (QUORVELIN_VST3_BUNDLE));
    auto host = hostkit::PluginHost::load (bundle, rate, block, error);
    if (host == nullptr || !host->setLayout (2, 2))
    {
        state.SkipWithError (("cannot load the module: " + error).toRawUTF8());
        return;
    }

    host->prepare (rate, block);
    host->setParameter (mix, 1.0f);
    if (worst)
        for (const int index : {noiseTrigger, noiseEnvelope, feedbackAmount, limiter})
            host->setParameter (index, 1.0f);

    auto& plugin = host->getInstance();
    const auto input = makePinkNoise (static_cast<int> (20.0 * rate));
    const int length = input.getNumSamples() / block * block;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    std::int64_t blocks = 0;

    auto nextBlock = [&]
    {
        if (worst)
            plugin.getParameters()[bandwidth]->setValue (static_cast<float> (blocks % 97) / 96.0f);

        buffer.copyFrom (0, 0, input, 0, position, block);
        buffer.copyFrom (1, 0, input, 1, position, block);
        position = position + block < length ? position + block : 0;
        ++blocks;
    };

    // Two seconds first: the noise recording decodes and every start-up fade ends.
    for (int i = 0; i < static_cast<int> (2.0 * rate) / block; ++i)
    {
        nextBlock();
        plugin.processBlock (buffer, midi);
    }

    BlockTimes times;
    std::int64_t timedBlocks = 0;

    for (auto _ : state)
    {
        nextBlock();
        const auto start = std::chrono::steady_clock::now();
        plugin.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        times.add (start, end);
        ++timedBlocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (static_cast<double> (timedBlocks * block) / rate, benchmark::Counter::kIsRate);

    times.report (state);
    host->release();
}

void hostArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : {44100, 48000})
        for (int block : {32, 128, 512})
            for (int setting : {0, 1})
                b->Args ({rate, block, setting});
}
} // namespace

BENCHMARK (hostStreamed)->Apply (hostArguments)->MinTime (2.0);

BENCHMARK_MAIN();
