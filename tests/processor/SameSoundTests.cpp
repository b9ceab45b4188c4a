// The block-wise chain sounds like the chain computed sample by sample: for
// speech, noise, sines, impulses and automation, at 44.1, 48 and 96 kHz and
// host blocks of 1, 32, 128, 441 and 4096 samples, every output sample of both
// channels is within 1e-6 (-120 dBFS) of the per-sample reference. The
// block-wise chain runs with each instruction set the processor offers; the
// reference always with the scalar FFT and the SSE2 multiply-accumulate.

#include "PerSampleChain.h"
#include "ProcessorTestSupport.h"
#include "dsp/VectorMath.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>

using processor_tests::PreparedProcessor;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr float tolerance = 1.0e-6f;

juce::AudioBuffer<float> speechAt (double rate, int length)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("tests/fixtures/speech.wav");
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> speech (1, length);
    speech.clear();
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return speech;
    }

    juce::AudioBuffer<float> recorded (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, false);
    const double ratio = reader->sampleRate / rate;
    // From half a second in, where the phrase has begun.
    const int offset = static_cast<int> (0.5 * reader->sampleRate);
    const int count = juce::jmin (length, static_cast<int> ((recorded.getNumSamples() - offset) / ratio) - 4);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, recorded.getReadPointer (0, offset), speech.getWritePointer (0), count);
    return speech;
}

// Speech on the left; on the right the same phrase 0.13 s later and 8 dB down under quiet noise.
juce::AudioBuffer<float> speech (double rate, int length)
{
    const auto phrase = speechAt (rate, length);
    const auto hiss = testing_support::makeNoise (1, length, 0.01f, 91);
    const int lag = static_cast<int> (0.13 * rate);
    juce::AudioBuffer<float> both (2, length);
    for (int i = 0; i < length; ++i)
    {
        both.setSample (0, i, phrase.getSample (0, i));
        both.setSample (1, i, (i >= lag ? 0.4f * phrase.getSample (0, i - lag) : 0.0f) + hiss.getSample (0, i));
    }
    return both;
}

juce::AudioBuffer<float> noise (double, int length) { return processor_tests::differentChannels (length, 23); }

// Loud and quiet tones, so that the compressor both works and rests; a slow glide on the left.
juce::AudioBuffer<float> sines (double rate, int length)
{
    juce::AudioBuffer<float> both (2, length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        phase += 2.0 * pi * (300.0 + 2000.0 * t) / rate;
        both.setSample (0, i, static_cast<float> (0.6 * std::sin (phase) + 0.05 * std::sin (2.0 * pi * 3100.0 * t)));
        both.setSample (
            1, i, static_cast<float> ((i / 4800) % 2 == 0 ? 0.8 : 0.02) * static_cast<float> (std::sin (2.0 * pi * 1000.0 * t)));
    }
    return both;
}

// Clicks of different heights and signs at different places on each channel.
juce::AudioBuffer<float> impulses (double rate, int length)
{
    juce::AudioBuffer<float> both (2, length);
    both.clear();
    const int spacing = static_cast<int> (0.037 * rate);
    for (int k = 0, i = 17; i < length; ++k, i += spacing)
    {
        both.setSample (0, i, k % 2 == 0 ? 0.9f : -0.3f);
        if (i + spacing / 3 < length)
            both.setSample (1, i + spacing / 3, 0.5f - 0.1f * static_cast<float> (k % 5));
    }
    return both;
}

using Settings = std::function<void (QuorvelinAudioProcessor&)>;

void defaults (QuorvelinAudioProcessor&) {}

// Everything that adds work: noise with its envelope, the howl tones, the limiter, the mono sum, full drive.
void everythingOn (QuorvelinAudioProcessor& p)
{
    p.noiseTriggerParameter->setValue (1.0f);
    p.noiseEnvelopeParameter->setValue (1.0f);
    p.feedbackAmountParameter->setValue (1.0f);
    p.limiterParameter->setValue (1.0f);
    p.driveParameter->setValue (1.0f);
    p.mixParameter->setValue (1.0f);
    p.monoSum = true;
}

void howlAndClip (QuorvelinAudioProcessor& p)
{
    p.feedbackAmountParameter->setValue (0.9f);
    p.feedbackTimeParameter->setValue (0.1f);
    p.limiterParameter->setValue (1.0f);
    p.mixParameter->setValue (0.8f);
}

/** Parameter moves at a sample position: sweeps of every knob, every switch toggled, as a host's automation. */
void automate (QuorvelinAudioProcessor& p, int position, double rate)
{
    const int step = static_cast<int> (0.004 * rate); // a change every 4 ms
    if (position % step != 0)
        return;

    const int k = position / step;
    const auto sweep = [k] (int period, int offset)
    {
        const int phase = (k + offset) % period;
        return static_cast<float> (phase < period / 2 ? phase : period - phase) / static_cast<float> (period / 2);
    };

    p.bandwidthParameter->setValue (sweep (37, 0));
    p.driveParameter->setValue (sweep (23, 5));
    p.feedbackTimeParameter->setValue (sweep (61, 3));
    p.feedbackAmountParameter->setValue (0.5f + 0.5f * sweep (41, 7));
    p.noiseLevelParameter->setValue (sweep (29, 11));
    p.noiseSourceParameter->setValue (sweep (31, 2));
    p.inputParameter->setValue (0.2f + 0.4f * sweep (19, 13));
    p.outputParameter->setValue (0.3f + 0.5f * sweep (17, 1));
    p.mixParameter->setValue (sweep (43, 17));

    if (k % 50 == 10)
        p.modeParameter->setValue (p.modeParameter->getValue() < 0.5f ? 1.0f : 0.0f);
    if (k % 35 == 5)
        p.noiseTriggerParameter->setValue (p.noiseTriggerOn ? 0.0f : 1.0f);
    if (k % 45 == 20)
        p.noiseEnvelopeParameter->setValue (p.noiseEnvelopeOn ? 0.0f : 1.0f);
    if (k % 70 == 40)
        p.limiterParameter->setValue (p.limiterParameter->getValue() < 0.5f ? 1.0f : 0.0f);
    if (k % 60 == 30)
        p.monoSum = !p.monoSum.load();
    if (k % 90 == 60)
        p.bypassParameter->setValue (p.bypassActive ? 0.0f : 1.0f);
}

struct Case
{
    const char* name;
    juce::AudioBuffer<float> (*signal) (double, int);
    Settings settings;
    bool automated;
};

const Case cases[] = {
    {"speech", speech, defaults, false},     {"noise", noise, everythingOn, false},  {"sines", sines, howlAndClip, false},
    {"impulses", impulses, defaults, false}, {"automation", speech, defaults, true},
};

struct Rendered
{
    juce::AudioBuffer<float> blockWise, perSample;
};

using korvex::vectorised::InstructionSet;

struct RestoreBestInstructionSet
{
    ~RestoreBestInstructionSet() { korvex::vectorised::setActive (korvex::vectorised::bestAvailable()); }
};

Rendered renderBothWays (const Case& c, double rate, int block, InstructionSet set)
{
    const RestoreBestInstructionSet restore;
    const int length = static_cast<int> (rate * (block == 1 ? 0.3 : 1.2));
    const auto input = c.signal (rate, length);

    PreparedProcessor fast (rate, block), reference (rate, block);
    for (auto* p : {&fast.processor, &reference.processor})
    {
        // The handle sound's level offset was drawn at construction from a clock-seeded source.
        p->random.setSeed (77);
        p->handleRandomOffset = 0.004;
        c.settings (*p);
        p->prepareToPlay (rate, block); // the settings' ramps land on their targets
    }

    Rendered out{input, input};
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const int count = juce::jmin (block, length - start);
        // The automation stops two thirds of the way in, so that every glide ends and the steady paths take over.
        if (c.automated && start < length * 2 / 3)
            for (int position = start; position < start + count; ++position)
                for (auto* p : {&fast.processor, &reference.processor})
                    automate (*p, position, rate);

        juce::AudioBuffer<float> a (out.blockWise.getArrayOfWritePointers(), 2, start, count);
        juce::AudioBuffer<float> b (out.perSample.getArrayOfWritePointers(), 2, start, count);
        korvex::vectorised::setActive (set);
        fast.processor.processBlock (a, midi);
        korvex::vectorised::setActive (InstructionSet::sse2);
        processor_tests::processBlockPerSample (reference.processor, b);
    }
    return out;
}

float worstDifference (const Rendered& r, int channel)
{
    float worst = 0.0f;
    for (int i = 0; i < r.blockWise.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (r.blockWise.getSample (channel, i) - r.perSample.getSample (channel, i)));
    return worst;
}

} // namespace

namespace korvex::vectorised
{
void PrintTo (InstructionSet set, std::ostream* out) { *out << (set == InstructionSet::avx2 ? "AVX2" : "SSE2"); }
} // namespace korvex::vectorised

namespace
{
class SameSound : public testing::TestWithParam<std::tuple<double, int, InstructionSet>>
{
};
} // namespace

TEST_P (SameSound, BlockWiseChainMatchesThePerSampleChain)
{
    const auto [rate, block, set] = GetParam();
    if (set == InstructionSet::avx2 && korvex::vectorised::bestAvailable() != InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = renderBothWays (c, rate, block, set);

        for (int channel = 0; channel < 2; ++channel)
        {
            const float worst = worstDifference (r, channel);
            EXPECT_LE (worst, tolerance) << "channel " << channel;
            // The comparison means something only when the chain made a sound.
            EXPECT_GT (testing_support::rms (r.perSample, channel), 1.0e-3) << "channel " << channel;
            RecordProperty (std::string (c.name) + "_worst_difference_channel_" + std::to_string (channel),
                            juce::String (worst, 3, true).toStdString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, SameSound,
                          testing::Combine (testing::Values (44100.0, 48000.0, 96000.0), testing::Values (1, 32, 128, 441, 4096),
                                            testing::Values (InstructionSet::sse2, InstructionSet::avx2)),
                          [] (const testing::TestParamInfo<std::tuple<double, int, InstructionSet>>& param)
                          {
                              return std::to_string (static_cast<int> (std::get<0> (param.param))) + "Hz_" +
                                     std::to_string (std::get<1> (param.param)) +
                                     (std::get<2> (param.param) == InstructionSet::avx2 ? "_AVX2" : "_SSE2");
                          });

TEST (SameSound, SilenceInIsSilenceOutBitForBit)
{
    // At the defaults nothing in the chain makes a sound of its own: zeros in,
    // exact zeros out on both channels, however the host cuts its blocks.
    for (const int block : {1, 32, 128, 441, 4096})
    {
        PreparedProcessor p (48000.0, block);
        juce::AudioBuffer<float> silence (2, 9600);
        silence.clear();
        const auto output = p.render (silence, block);
        for (int channel = 0; channel < 2; ++channel)
        {
            float largest = 0.0f;
            for (int i = 0; i < output.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (output.getSample (channel, i)));
            EXPECT_EQ (largest, 0.0f) << "block " << block << ", channel " << channel;
        }
    }
}

namespace
{
struct ExactCase
{
    const char* name;
    Settings settings;
    bool silentInput;
};

void mixZero (QuorvelinAudioProcessor& p)
{
    // Everything that works on the wet path, and the dry copy must still pass untouched.
    everythingOn (p);
    p.inputParameter->setValue (1.0f);
    p.mixParameter->setValue (0.0f);
}

void bypassed (QuorvelinAudioProcessor& p) { p.bypassParameter->setValue (1.0f); }

const ExactCase exactCases[] = {
    {"Mix 0", mixZero, false},
    {"Bypass", bypassed, false},
    {"silence", defaults, true},
};

class ExactPaths : public testing::TestWithParam<InstructionSet>
{
};
} // namespace

TEST_P (ExactPaths, MixZeroBypassAndSilenceStayBitForBit)
{
    const auto set = GetParam();
    if (set == InstructionSet::avx2 && korvex::vectorised::bestAvailable() != InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";

    const RestoreBestInstructionSet restore;
    korvex::vectorised::setActive (set);

    // One processor per rate and case, prepared for the largest block; the host's
    // blocks change size on the way, a tenth of a second of each (a fiftieth of
    // single samples, each of which runs the whole chain with its transforms).
    constexpr int blocks[] = {1, 32, 128, 441, 4096};
    constexpr double seconds[] = {0.02, 0.1, 0.1, 0.1, 0.1};
    constexpr int pieces = static_cast<int> (std::size (blocks));

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        int starts[pieces + 1] = {0};
        for (int k = 0; k < pieces; ++k)
            starts[k + 1] = starts[k] + static_cast<int> (rate * seconds[k]);
        const auto speechInput = speech (rate, starts[pieces]);
        EXPECT_GT (testing_support::rms (speechInput, 1), 1.0e-3);

        for (const auto& c : exactCases)
        {
            auto input = speechInput;
            if (c.silentInput)
                input.clear();

            PreparedProcessor p (rate, 4096);
            c.settings (p.processor);
            p.processor.prepareToPlay (rate, 4096); // the settings' ramps land on their targets
            // Past the bypass crossfade (20 ms) before the compared part.
            auto warmUp = processor_tests::differentChannels (static_cast<int> (rate * 0.05), 5);
            if (c.silentInput)
                warmUp.clear();
            p.render (warmUp, 128);

            for (int k = 0; k < pieces; ++k)
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << rate << " Hz, block " << blocks[k]);
                const int piece = starts[k + 1] - starts[k];
                juce::AudioBuffer<float> expected (2, piece);
                for (int channel = 0; channel < 2; ++channel)
                    expected.copyFrom (channel, 0, input, channel, starts[k], piece);

                const auto output = p.render (expected, blocks[k]);
                for (int channel = 0; channel < 2; ++channel)
                {
                    int firstDifferent = -1;
                    for (int i = 0; i < piece && firstDifferent < 0; ++i)
                        if (output.getSample (channel, i) != expected.getSample (channel, i))
                            firstDifferent = i;
                    EXPECT_EQ (firstDifferent, -1) << "channel " << channel;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (InstructionSets, ExactPaths, testing::Values (InstructionSet::sse2, InstructionSet::avx2),
                          [] (const testing::TestParamInfo<InstructionSet>& param)
                          { return param.param == InstructionSet::avx2 ? std::string ("AVX2") : std::string ("SSE2"); });
