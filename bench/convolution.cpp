// Stereo convolution on the audio thread: korvex::ConvolverEngine against
// juce::dsp::Convolution from the same framework (the anchor), per block, for
// the product's two responses (1759 and 2394 samples recorded at 44.1 kHz) and
// a 2 s response, at 44.1 and 48 kHz; and the time to load each product
// response from its encoded form.
//
// Arguments of every case: block size, host rate, response (0: 1759 samples,
// 1: 2394 samples, 2: two seconds at the host rate).
//
// The "CPU" column is the audio thread's own CPU time per block. The
// "...TotalCpu" cases measure the CPU time of the whole process instead, so
// they include the engine's background tail threads.

#include "dsp/ConvolverEngine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr double productResponseRate = 44100.0;

int responseLength (std::int64_t kind, double hostRate)
{
    return kind == 0 ? 1759 : (kind == 1 ? 2394 : static_cast<int> (2.0 * hostRate));
}

double responseRate (std::int64_t kind, double hostRate) { return kind == 2 ? hostRate : productResponseRate; }

/** A one-channel decaying noise response, like a horn's. */
juce::AudioBuffer<float> makeResponse (int length)
{
    juce::AudioBuffer<float> ir (1, length);
    juce::Random random (42);
    for (int i = 0; i < length; ++i)
        ir.setSample (
            0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (length)));
    return ir;
}

juce::AudioBuffer<float> makeInput (int blockSize)
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);
    return input;
}

/** Each block starts from the same fresh input, so both sides convolve the same signal. */
void refill (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input, int blockSize)
{
    buffer.copyFrom (0, 0, input, 0, 0, blockSize);
    buffer.copyFrom (1, 0, input, 1, 0, blockSize);
}

void loadProductWay (korvex::ConvolverEngine& engine, const juce::AudioBuffer<float>& ir, double irRate, double hostRate,
                     int blockSize)
{
    engine.loadImpulseResponse (ir, 0, false, irRate, hostRate, static_cast<double> (blockSize), 1.0f, 1.0f, 0.5f, 0.0f, 1.0f,
                                0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
}

void korvexEngine (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto hostRate = static_cast<double> (state.range (1));
    const auto kind = state.range (2);
    korvex::ConvolverEngine engine;
    loadProductWay (engine, makeResponse (responseLength (kind, hostRate)), responseRate (kind, hostRate), hostRate, blockSize);

    const auto input = makeInput (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        refill (buffer, input, blockSize);
        engine.process (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** The anchor, measured only once its response is installed and its crossfade is over. */
void runJuceConvolution (benchmark::State& state, juce::dsp::Convolution& convolution)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto hostRate = static_cast<double> (state.range (1));
    const auto kind = state.range (2);

    convolution.prepare ({hostRate, static_cast<juce::uint32> (blockSize), 2});
    convolution.loadImpulseResponse (makeResponse (responseLength (kind, hostRate)), responseRate (kind, hostRate),
                                     juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::no);

    const auto input = makeInput (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);

    for (int waits = 0; convolution.getCurrentIRSize() <= 1 && waits < 20000; ++waits)
    {
        buffer.clear();
        convolution.process (context);
        juce::Thread::sleep (1);
    }

    // The crossfade to the new response lasts 50 ms; run well past it.
    for (int i = 0; i < static_cast<int> (0.2 * hostRate) / blockSize + 2; ++i)
        convolution.process (context);

    for (auto _ : state)
    {
        refill (buffer, input, blockSize);
        convolution.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void juceUniform (benchmark::State& state)
{
    juce::dsp::Convolution convolution;
    runJuceConvolution (state, convolution);
}

void juceNonUniform8192 (benchmark::State& state)
{
    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{8192}};
    runJuceConvolution (state, convolution);
}

void juceNonUniform16384 (benchmark::State& state)
{
    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{16384}};
    runJuceConvolution (state, convolution);
}

void allCases (benchmark::internal::Benchmark* b, std::initializer_list<int> kinds)
{
    for (const int kind : kinds)
        for (const int rate : {44100, 48000})
            for (const int blockSize : {32, 64, 128, 256, 480, 512, 1024, 4096})
                b->Args ({blockSize, rate, kind});
}

void productCases (benchmark::internal::Benchmark* b) { allCases (b, {0, 1}); }
void longCases (benchmark::internal::Benchmark* b) { allCases (b, {2}); }

//==============================================================================
/** A 24-bit one-channel WAV at 44.1 kHz, like the product's embedded responses. */
juce::MemoryBlock encodeProductResponse (int length)
{
    juce::MemoryBlock data;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (data, false), productResponseRate, 1, 24, {}, 0));
    const auto ir = makeResponse (length);
    writer->writeFromAudioSampleBuffer (ir, 0, length);
    writer.reset();
    return data;
}

/** Decode, resample, partition and start the convolvers' threads: one product load. */
void korvexEngineLoad (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto hostRate = static_cast<double> (state.range (1));
    const auto data = encodeProductResponse (responseLength (state.range (2), hostRate));
    korvex::ConvolverEngine engine;

    for (auto _ : state)
    {
        engine.loadImpulseResponseFromMemory (data.getData(), data.getSize(), 0, false, hostRate, static_cast<double> (blockSize),
                                              1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, false, false, 0,
                                              20000.0f, 0.707f, false, 100, 20000.0f);
        benchmark::DoNotOptimize (engine.isLoaded());
    }
}

void loadCases (benchmark::internal::Benchmark* b)
{
    for (const int kind : {0, 1})
        for (const int rate : {44100, 48000})
            b->Args ({256, rate, kind});
}
} // namespace

BENCHMARK (korvexEngine)->Apply (productCases);
BENCHMARK (juceUniform)->Apply (productCases);
BENCHMARK (korvexEngine)->Apply (longCases);
BENCHMARK (korvexEngine)->Name ("korvexEngineTotalCpu")->Apply (longCases)->MeasureProcessCPUTime();
BENCHMARK (juceNonUniform8192)->Apply (longCases);
BENCHMARK (juceNonUniform16384)->Apply (longCases);
BENCHMARK (juceUniform)->Apply (longCases);
BENCHMARK (korvexEngineLoad)->Apply (loadCases)->UseRealTime()->Unit (benchmark::kMicrosecond);
