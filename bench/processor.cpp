// The whole processBlock, per second of stereo audio, against a reference
// chain assembled from the same framework's juce_dsp parts doing the same
// steps (convolution with the same horn response, state-variable filters,
// compressor, oscillators, a tanh waveshaper, a delay line).
//
// Arguments: sample rate, block size, setting (0 defaults, 1 worst case,
// 2 bypassed). "x_realtime" is seconds of audio processed per second of CPU
// on one core; "worst_to_median" compares the slowest block with the median
// (on a shared machine that includes the scheduler's own interruptions, which
// a chain of the framework's parts shows as much); switchSpikes looks only at
// the blocks after a mode switch or a noise start. constructAndDestroy and
// constructionAndFirstPreparation time what a host pays to create an instance.
//
// quorvelinChain repeats one block of noise; quorvelinStreamed feeds four
// seconds of varied stereo audio (the spoken test phrase on the left, noise of
// changing level and colour with a low tone on the right) block after block,
// as a host does, and reports the per-block median, 99.9th percentile and
// slowest block in microseconds.

#include "BlockTimes.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "resources/EmbeddedResources.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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
        // The news request goes to a local port where nothing listens, never off this machine.
        ::setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 1);
    }

    ~DataHome() { folder.deleteRecursively(); }

    juce::File folder;
};

juce::AudioBuffer<float> makeInput (int blockSize)
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
    return input;
}

enum Setting
{
    defaults = 0,
    worstCase = 1,
    bypassed = 2
};

void configure (QuorvelinAudioProcessor& p, int setting)
{
    if (setting == worstCase)
    {
        p.noiseTriggerParameter->setValue (1.0f);
        p.noiseEnvelopeParameter->setValue (1.0f);
        p.feedbackAmountParameter->setValue (1.0f);
        p.limiterParameter->setValue (1.0f);
        p.monoSum = true;
    }
    else if (setting == bypassed)
    {
        p.bypassParameter->setValue (1.0f);
    }
}

void prepare (QuorvelinAudioProcessor& p, double rate, int block)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

void quorvelinChain (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const int setting = static_cast<int> (state.range (2));

    DataHome home;
    QuorvelinAudioProcessor p;
    prepare (p, rate, block);
    configure (p, setting);

    const auto input = makeInput (block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // Let the noise player's thread decode its recording and the bypass fade finish.
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        p.processBlock (buffer, midi);
        if (i % 20 == 0)
            juce::Thread::sleep (5);
    }

    BlockTimes times;
    std::int64_t blocks = 0;

    for (auto _ : state)
    {
        if (setting == worstCase)
        {
            // Bandwidth automated every block, Mode toggled now and then.
            p.bandwidthParameter->setValue (static_cast<float> (blocks % 97) / 96.0f);
            if (blocks % 200 == 0)
                p.modeParameter->setValue (p.modeParameter->getValue() < 0.5f ? 1.0f : 0.0f);
        }

        buffer.copyFrom (0, 0, input, 0, 0, block);
        buffer.copyFrom (1, 0, input, 1, 0, block);
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        times.add (start, end);
        ++blocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (blocks * block);
    state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (blocks * block) / rate, benchmark::Counter::kIsRate);

    times.report (state);
}

/**
    Four seconds of stereo at the host rate: the spoken test phrase on the
    left; on the right, noise whose level swells and fades (so the compressor
    works and rests) and whose colour drifts, over a steady 180 Hz tone.
*/
juce::AudioBuffer<float> makeStreamedInput (double rate)
{
    const int length = static_cast<int> (4.0 * rate);
    juce::AudioBuffer<float> input (2, length);
    input.clear();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto speechFile = juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("tests/fixtures/speech.wav");
    if (std::unique_ptr<juce::AudioFormatReader> reader{formats.createReaderFor (speechFile)})
    {
        juce::AudioBuffer<float> speech (1, static_cast<int> (reader->lengthInSamples));
        reader->read (&speech, 0, speech.getNumSamples(), 0, true, false);
        const double ratio = reader->sampleRate / rate;
        const int available = juce::jmin (length, static_cast<int> (speech.getNumSamples() / ratio) - 4);
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, speech.getReadPointer (0), input.getWritePointer (0), available);
        input.applyGain (0, 0, length, 0.8f);
    }

    juce::Random random (11);
    float* right = input.getWritePointer (1);
    float low = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const auto colour = static_cast<float> (0.5 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t));
        low += colour * ((random.nextFloat() * 2.0f - 1.0f) - low);
        const auto level =
            static_cast<float> (0.02 + 0.38 * std::pow (std::sin (juce::MathConstants<double>::pi * 0.7 * t), 2.0));
        right[i] = level * low + static_cast<float> (0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t));
    }

    return input;
}

void quorvelinStreamed (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const int setting = static_cast<int> (state.range (2));

    DataHome home;
    QuorvelinAudioProcessor p;
    prepare (p, rate, block);
    configure (p, setting);

    const auto input = makeStreamedInput (rate);
    const int length = input.getNumSamples() / block * block;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    std::int64_t blocks = 0;

    auto nextBlock = [&]
    {
        if (setting == worstCase)
        {
            // Bandwidth automated every block, Mode toggled now and then.
            p.bandwidthParameter->setValue (static_cast<float> (blocks % 97) / 96.0f);
            if (blocks % 200 == 0)
                p.modeParameter->setValue (p.modeParameter->getValue() < 0.5f ? 1.0f : 0.0f);
        }

        buffer.copyFrom (0, 0, input, 0, position, block);
        buffer.copyFrom (1, 0, input, 1, position, block);
        position = position + block < length ? position + block : 0;
        ++blocks;
    };

    // One pass over the input first: the noise player's thread decodes its recording and the start-up fades end.
    for (int i = 0; i < length / block; ++i)
    {
        nextBlock();
        p.processBlock (buffer, midi);
        if (i % 50 == 0)
            juce::Thread::sleep (1);
    }

    BlockTimes times;
    std::int64_t timedBlocks = 0;

    for (auto _ : state)
    {
        nextBlock();
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        times.add (start, end);
        ++timedBlocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (timedBlocks * block);
    state.counters["x_realtime"] =
        benchmark::Counter (static_cast<double> (timedBlocks * block) / rate, benchmark::Counter::kIsRate);
    times.report (state);
}

//==============================================================================
/** The same steps with the framework's own parts. */
class ReferenceChain
{
public:
    void prepare (double rate, int block)
    {
        sampleRate = rate;
        const juce::dsp::ProcessSpec spec{rate, static_cast<juce::uint32> (block), 2};

        compressor.prepare (spec);
        compressor.setThreshold (-18.0f);
        compressor.setRatio (10.0f);
        compressor.setAttack (10.0f);
        compressor.setRelease (200.0f);

        shaper.functionToUse = [] (float x) { return x + 0.1f * std::tanh (17.5f * x); };

        delay.prepare (spec);
        delay.setMaximumDelayInSamples (static_cast<int> (rate));
        delay.setDelay (static_cast<float> (0.0505 * rate));

        for (auto* filter : {&echoFilter, &highPass})
            filter->setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        echoFilter.setCutoffFrequency (1000.0f);
        highPass.setCutoffFrequency (308.2f);
        lowPass.setCutoffFrequency (4899.0f);
        for (auto* filter : {&echoFilter, &highPass, &lowPass})
            filter->prepare (spec);

        const float frequencies[] = {880.0f, 1740.0f, 2600.0f};
        for (size_t k = 0; k < tones.size(); ++k)
        {
            tones[k].initialise ([] (float x) { return std::sin (x); }, 1024);
            tones[k].prepare (spec);
            tones[k].setFrequency (frequencies[k]);
        }

        convolution.prepare (spec);
        convolution.loadImpulseResponse (static_cast<const void*> (EmbeddedResources::quorvelin1_wav),
                                         static_cast<size_t> (EmbeddedResources::quorvelin1_wavSize),
                                         juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no, 0,
                                         juce::dsp::Convolution::Normalise::no);

        dry.setSize (2, block);
        wet.setSize (2, block);
        echo.setSize (2, block);
        toneBuffer.setSize (1, block);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        for (int c = 0; c < 2; ++c)
            dry.copyFrom (c, 0, buffer, c, 0, n);

        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        shaper.process (context);
        compressor.process (context);

        for (int c = 0; c < 2; ++c)
        {
            float* data = buffer.getWritePointer (c);
            float* e = echo.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                delay.pushSample (c, data[i]);
                e[i] = echoFilter.processSample (c, 0.25f * delay.popSample (c));
            }
            juce::FloatVectorOperations::add (data, e, n);
        }

        juce::dsp::AudioBlock<float> toneBlock (toneBuffer);
        for (auto& tone : tones)
        {
            toneBuffer.clear();
            tone.process (juce::dsp::ProcessContextReplacing<float> (toneBlock));
            for (int c = 0; c < 2; ++c)
                buffer.addFrom (c, 0, toneBuffer, 0, 0, n, 0.01f);
        }

        for (int c = 0; c < 2; ++c)
            wet.copyFrom (c, 0, buffer, c, 0, n);
        juce::dsp::AudioBlock<float> wetBlock (wet);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));
        lowPass.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));
        highPass.process (juce::dsp::ProcessContextReplacing<float> (wetBlock));

        for (int c = 0; c < 2; ++c)
        {
            wet.applyGain (c, 0, n, 0.195f);
            buffer.copyFrom (c, 0, dry, c, 0, n);
            buffer.applyGain (c, 0, n, 0.5f);
            buffer.addFrom (c, 0, wet, c, 0, n, 0.5f);
        }
    }

private:
    double sampleRate = 44100.0;
    juce::dsp::Compressor<float> compressor;
    juce::dsp::WaveShaper<float, std::function<float (float)>> shaper;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delay{192000};
    juce::dsp::StateVariableTPTFilter<float> echoFilter, highPass, lowPass;
    std::array<juce::dsp::Oscillator<float>, 3> tones;
    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> dry, wet, echo, toneBuffer;
};

/**
    The blocks around a mode switch and a noise start, where work might pile
    up: for each event, the slowest of the 80 blocks after it, relative to the
    median block. A machine's own interruptions also land in single blocks, so
    each event is repeated and the least disturbed repetition counts.
*/
void switchSpikes (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = static_cast<int> (state.range (0));
    const bool noiseEvent = state.range (1) != 0;

    DataHome home;
    QuorvelinAudioProcessor p;
    prepare (p, rate, block);
    const auto input = makeInput (block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    auto timeBlock = [&]
    {
        buffer.copyFrom (0, 0, input, 0, 0, block);
        buffer.copyFrom (1, 0, input, 1, 0, block);
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
    };

    for (int i = 0; i < 400; ++i)
        timeBlock();
    juce::Thread::sleep (50);

    double leastWorstRatio = 1.0e9;
    for (auto _ : state)
    {
        std::vector<double> steady;
        for (int i = 0; i < 200; ++i)
            steady.push_back (timeBlock());
        std::sort (steady.begin(), steady.end());
        const double median = steady[steady.size() / 2];

        if (noiseEvent)
            p.noiseTriggerParameter->setValue (p.noiseTriggerOn ? 0.0f : 1.0f);
        else
            p.modeParameter->setValue (p.modeParameter->getValue() < 0.5f ? 1.0f : 0.0f);

        double worst = 0.0;
        for (int i = 0; i < 80; ++i)
            worst = std::max (worst, timeBlock());
        leastWorstRatio = std::min (leastWorstRatio, worst / median);
    }

    state.counters["worst_after_event_to_median"] = leastWorstRatio;
}

void referenceChain (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    ReferenceChain chain;
    chain.prepare (rate, block);
    const auto input = makeInput (block);
    juce::AudioBuffer<float> buffer (2, block);

    // The framework's convolution loads on a background thread and crossfades in: let it finish.
    for (int i = 0; i < 2000; ++i)
    {
        buffer.makeCopyOf (input, true);
        chain.process (buffer);
        if (i % 100 == 0)
            juce::Thread::sleep (5);
    }

    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, input, 0, 0, block);
        buffer.copyFrom (1, 0, input, 1, 0, block);
        chain.process (buffer);
        ++blocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (blocks * block);
    state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (blocks * block) / rate, benchmark::Counter::kIsRate);
}

/**
    The machine's own share of the slow blocks: a fixed chain of arithmetic
    about as long as a block of the chain (its length in thousands of
    dependent steps is the argument), timed block by block the same way. What
    this shows at the 99.9th percentile and in the slowest block is the
    scheduler's and the other processes' doing, not the chain's.
*/
void machineNoise (benchmark::State& state)
{
    const auto steps = static_cast<int> (state.range (0)) * 1000;
    BlockTimes times;
    double x = 1.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i)
            x = x * 1.0000001 + 1.0e-9;
        benchmark::DoNotOptimize (x);
        const auto end = std::chrono::steady_clock::now();
        times.add (start, end);
    }

    times.report (state);
}

void constructionAndFirstPreparation (benchmark::State& state)
{
    DataHome home;
    for (auto _ : state)
    {
        QuorvelinAudioProcessor p;
        prepare (p, 48000.0, 512);
        benchmark::DoNotOptimize (p.getResourceLoadCount());
    }
}

/**
    Construction and destruction alone, as a host scanning or loading
    instances does it: with no other instance alive (everything the process
    shares between instances is made and released each time) and beside a
    living one, as when a session gains an instance. No settings files, so
    the stored GUI settings are the defaults.
*/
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

/**
    A server that completes connections (the kernel does, up to the backlog) and
    never answers: the worst the maker's server can do to a starting instance.
*/
struct SilentServer
{
    SilentServer()
    {
        socketFd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (::bind (socketFd, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (socketFd, 128) == 0 &&
            ::getsockname (socketFd, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~SilentServer() { ::close (socketFd); }

    int socketFd = -1;
    int port = 0;
};

enum NotificationsSetting
{
    notificationsOff = 0,
    freshCacheNoServer = 1,
    freshCacheSilentServer = 2
};

/**
    Constructing one processor (destruction not timed), with notifications
    switched off, switched on with a fresh news cache while nothing listens at
    the address, and switched on with a fresh cache and a server that never
    answers. The construction must cost the same in all three: the download
    runs on its own thread.
*/
void processorConstruction (benchmark::State& state)
{
    const int setting = static_cast<int> (state.range (0));

    DataHome home;
    SilentServer silent;
    const auto settingsFolder = home.folder.getChildFile ("Zembrolith/Settings");
    settingsFolder.createDirectory();
    settingsFolder.getChildFile ("Zembrolith.zbs")
        .replaceWithText (setting == notificationsOff ? "<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"0\"/>"
                                                      : "<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"1\"/>");

    const auto newsFolder = home.folder.getChildFile ("Zembrolith/Temp/News");
    newsFolder.createDirectory();
    newsFolder.getChildFile ("Quorvelin.zbn").replaceWithText ("<ZembrolithNews version=\"9.0.0\" type=\"update download\"/>\n");

    // Port 1 refuses at once; the silent server accepts and never answers.
    const juce::String address = setting == freshCacheSilentServer ? "http://127.0.0.1:" + juce::String (silent.port) + "/"
                                                                   : juce::String ("http://127.0.0.1:1/");
    ::setenv ("QUORVELIN_NOTIFICATIONS_URL", address.toRawUTF8(), 1);

    for (auto _ : state)
    {
        auto p = std::make_unique<QuorvelinAudioProcessor>();
        benchmark::DoNotOptimize (p.get());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}

void chainArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : {44100, 48000})
        for (int block : {32, 128, 512})
            for (int setting : {defaults, worstCase, bypassed})
                b->Args ({rate, block, setting});
}

void referenceArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : {44100, 48000})
        for (int block : {32, 128, 512})
            b->Args ({rate, block});
}
} // namespace

BENCHMARK (quorvelinChain)->Apply (chainArguments)->MinTime (1.0);
BENCHMARK (quorvelinStreamed)->Apply (chainArguments)->MinTime (2.0);
BENCHMARK (referenceChain)->Apply (referenceArguments)->MinTime (1.0);
BENCHMARK (switchSpikes)->Args ({32, 0})->Args ({128, 0})->Args ({32, 1})->Args ({128, 1})->Iterations (40);
BENCHMARK (machineNoise)->Arg (3)->Arg (6)->MinTime (2.0);
BENCHMARK (constructionAndFirstPreparation)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (constructAndDestroy)->ArgName ("besideAnother")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (processorConstruction)
    ->Arg (notificationsOff)
    ->Arg (freshCacheNoServer)
    ->Arg (freshCacheSilentServer)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
