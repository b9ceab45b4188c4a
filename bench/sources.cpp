// Per-sample cost of the signal sources and dynamics the chain runs on every sample: the envelope follower, the
// compressor, the wavetable oscillator and the sample player's read. Each benchmark runs blocks of 512 samples and
// reports "per_sample", the time of one sample.

#include "dsp/EnvelopeFollower.h"
#include "dsp/Playback.h"
#include "dsp/SimpleComp.h"
#include "dsp/WavetableLfo.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> noise (int count)
{
    juce::Random random (42);
    std::vector<float> values (static_cast<size_t> (count));
    for (auto& v : values)
        v = random.nextFloat() * 2.0f - 1.0f;
    return values;
}

void reportPerSample (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** A float WAV of one second of noise at `rate`, kept alive for the reader over it. */
struct NoiseRecording
{
    explicit NoiseRecording (double rate)
    {
        const auto values = noise (static_cast<int> (rate));
        juce::AudioBuffer<float> audio (1, static_cast<int> (values.size()));
        audio.copyFrom (0, 0, values.data(), audio.getNumSamples());

        auto* stream = new juce::MemoryOutputStream (data, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    std::unique_ptr<juce::AudioFormatReader> reader() const
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (
            wav.createReaderFor (new juce::MemoryInputStream (data.getData(), data.getSize(), false), true));
    }

    juce::MemoryBlock data;
};

/** Loads `recording` into `player` at a 48000 Hz host, looping. */
void loadLooping (korvex::Playback& player, const NoiseRecording& recording, double crossfadeMs)
{
    player.setSampleRate (48000.0);
    player.setCrossfadeTime (crossfadeMs);
    player.setLooping (true);
    player.setReader (recording.reader());
    player.loadReader (true);
}

/** Runs `read` over blocks of samples and reports the time per sample. */
template <typename Read>
void readBlocks (benchmark::State& state, Read&& read)
{
    float sink = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            sink += read();
        benchmark::DoNotOptimize (sink);
    }

    reportPerSample (state);
}
} // namespace

static void envelopeFollowerProcess (benchmark::State& state)
{
    EnvelopeFollower follower;
    follower.setup (48000, 2600.0, 1600.0, 1.0);
    const auto input = noise (blockSize);
    size_t i = 0;
    readBlocks (state, [&] { return follower.process (input[i++ % input.size()]); });
}
BENCHMARK (envelopeFollowerProcess);

static void compressorProcess (benchmark::State& state)
{
    chunkware_simple::SimpleComp comp;
    comp.setSampleRate (48000.0);
    comp.setAttack (10.0);
    comp.setRelease (200.0);
    comp.setRatio (0.1);
    comp.setThreshold (-18.0);
    const auto left = noise (blockSize);
    std::vector<float> l (left), r (left);

    for (auto _ : state)
    {
        for (size_t i = 0; i < l.size(); ++i)
            comp.process (l[i], r[i]);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        l = left;
        r = left;
    }

    reportPerSample (state);
}
BENCHMARK (compressorProcess);

static void wavetableLfoSine (benchmark::State& state)
{
    WavetableLfo lfo;
    lfo.setSampleRate (48000.0);
    lfo.setRate (static_cast<float> (state.range (0)));
    readBlocks (state, [&] { return lfo.getNextValue (WavetableLfo::sine); });
}
BENCHMARK (wavetableLfoSine)->Arg (880)->Arg (2600);

static void playbackGetNextSample (benchmark::State& state)
{
    // Arg: the recording's rate at a 48000 Hz host (48000: speed 1; 44100: a fractional speed).
    const NoiseRecording recording (static_cast<double> (state.range (0)));
    korvex::Playback player;
    loadLooping (player, recording, 0.0);
    readBlocks (state, [&] { return player.getNextSample(); });
}
BENCHMARK (playbackGetNextSample)->Arg (48000)->Arg (44100);

static void playbackLoopedWithCrossfade (benchmark::State& state)
{
    const NoiseRecording recording (48000.0);
    korvex::Playback player;
    loadLooping (player, recording, 50.0);
    readBlocks (state, [&] { return player.getNextSampleLooped (0); });
}
BENCHMARK (playbackLoopedWithCrossfade);
