#include "processor/BufferHelpers.h"
#include "processor/QuorvelinAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Inputs beyond this are not audio; holding them here keeps every stage's
// arithmetic finite (a NaN or infinity from the host becomes silence).
constexpr float inputLimit = 1000.0f;
static_assert (sizeof (float) == sizeof (std::uint32_t) && std::numeric_limits<float>::is_iec559);

// tanh from one exponential: exact to about 1e-16 absolute, which is all the
// drive stage needs, at a fraction of the library function's cost.
inline double fastTanh (double y) noexcept
{
    const double t = std::exp (-2.0 * std::abs (y));
    const double magnitude = (1.0 - t) / (1.0 + t);
    return y < 0.0 ? -magnitude : magnitude;
}

inline float sanitise (float x) noexcept
{
    if (!std::isfinite (x))
        return 0.0f;
    return juce::jlimit (-inputLimit, inputLimit, x);
}

// The largest magnitude of a channel as raw bits: NaN and infinity have the
// largest exponent, so one integer maximum (which vectorises, unlike a float
// test) tells whether a block holds anything unusual.
std::uint32_t maxMagnitudeBits (const float* data, int numSamples) noexcept
{
    std::uint32_t largest = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

// Bit patterns compared against: constants, so the audio thread never runs a
// guarded first-use initialisation (which may take a lock).
constexpr std::uint32_t inputLimitBits = 0x447a0000u; // 1000.0f
constexpr std::uint32_t infinityBits = 0x7f800000u;

void sanitiseChannels (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        if (maxMagnitudeBits (data, numSamples) <= inputLimitBits)
            continue;

        for (int i = 0; i < numSamples; ++i)
            data[i] = sanitise (data[i]);
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        if (maxMagnitudeBits (buffer.getReadPointer (c), numSamples) >= infinityBits)
            return false;

    return true;
}

// A ramp at rest yields its target for every sample; then the loop needs no
// per-sample step and the compiler can vectorise it. A retarget from another
// thread during the block takes effect with the next block.
void applyRampedGain (LinearRamp& ramp, float* left, float* right, int n) noexcept
{
    if (ramp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = ramp.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
        return;
    }

    const float g = ramp.getTargetValue();
    for (int i = 0; i < n; ++i)
    {
        left[i] *= g;
        right[i] *= g;
    }
}
} // namespace

float QuorvelinAudioProcessor::softClip (float sample) noexcept
{
    const auto x = static_cast<double> (sample);
    const double a = std::abs (x);
    const double a2 = a * a;
    const double p = x * (1.0 + a + 1.05622909486427 * x * x + 0.215166815390934 * a2 * a2 * a);
    return static_cast<float> (p / (std::abs (p) + 1.02718982441289));
}

void QuorvelinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    followHostBypass (false);
    processBlockWithBypassSet (buffer);
}

void QuorvelinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The framework would pass the block straight through, a hard switch that
    // clicks; the chain's own bypass crossfades instead.
    followHostBypass (true);
    processBlockWithBypassSet (buffer);
}

void QuorvelinAudioProcessor::processBlockWithBypassSet (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int channel = juce::jmin (numIn, 2); channel < numOut; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (rateRefused.load())
    {
        // Prepared at a rate the chain cannot work at: the input passes, a mono one on both outputs.
        if (numIn == 1 && numOut == 2 && numSamples > 0)
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
        return;
    }

    if (parametersChanged.exchange (false))
        updateFilters();

    const bool stereo = numIn == 2 && numOut == 2;
    const bool monoIn = numIn == 1 && (numOut == 1 || numOut == 2);

    if (!(stereo || monoIn))
        return;

    // Hosts may send more than they announced at preparation: the block is
    // processed in pieces no longer than the work buffers.
    const int maxChunk = juce::jmin (stereoBuffer.getNumSamples(), dryBuffer.getNumSamples(), wetBuffer.getNumSamples(),
                                     echoBuffer.getNumSamples());

    if (maxChunk <= 0)
        return; // never prepared: leave the input as it is

    int start = 0;
    do
    {
        const int count = juce::jmin (maxChunk, numSamples - start);

        if (stereo)
        {
            float* channels[2] = {buffer.getWritePointer (0, start), buffer.getWritePointer (1, start)};
            juce::AudioBuffer<float> chunk (channels, 2, count);
            processAudio (chunk, count);
        }
        else
        {
            if (count > 0)
            {
                stereoBuffer.copyFrom (0, 0, buffer, 0, start, count);
                stereoBuffer.copyFrom (1, 0, buffer, 0, start, count);
            }

            processAudio (stereoBuffer, count);

            if (count > 0)
            {
                buffer.copyFrom (0, start, stereoBuffer, 0, 0, count);
                if (numOut == 2)
                    buffer.copyFrom (1, start, stereoBuffer, 1, 0, count);
            }
        }

        start += count;
    } while (start < numSamples);
}

void QuorvelinAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, int n)
{
    const juce::ScopedNoDenormals noDenormals;

    sanitiseChannels (buffer, 2, n);

    const auto bypass = getBypassSnapshot();

    // 0. Fully bypassed: the input passes; the first such block resets the chain once.
    if (fullyBypassed.load())
    {
        if (pendingReset.exchange (false))
            resetSignalState();
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // 1. Dry copy, taken before the input gain so that Mix 0 is the untouched input.
    if (n > 0)
    {
        dryBuffer.copyFrom (0, 0, left, n);
        dryBuffer.copyFrom (1, 0, right, n);
    }

    // 2. Input gain.
    applyRampedGain (inputParameter->valueRamp, left, right, n);

    // 3. Drive (x + k tanh (d x)), then the compressor. Each sample's drive
    // depends only on its own input, so the whole block is driven first and
    // then compressed: the same result as sample by sample, with the costly
    // functions of independent samples free to overlap.
    const auto saturationMix = static_cast<double> (driveSaturationMix);
    for (int i = 0; i < n; ++i)
    {
        const float d = driveRamp.getNextValue();
        if (d > 0.0f)
        {
            left[i] =
                static_cast<float> (static_cast<double> (left[i]) + saturationMix * fastTanh (static_cast<double> (d * left[i])));
            right[i] = static_cast<float> (static_cast<double> (right[i]) +
                                           saturationMix * fastTanh (static_cast<double> (d * right[i])));
        }
    }
    compressor.processBlock (left, right, n, compressorScratch.get());

    // 4. The trigger's handle sound, while it plays.
    if (handlePlaying.load())
    {
        auto& player = handlePlayers[static_cast<size_t> (handleIndex.load())];

        if (player.isFinished())
        {
            handlePlaying = false;
        }
        else
        {
            const double offset = 0.15 * handleRandomOffset.load();
            for (int i = 0; i < n; ++i)
            {
                const float level = noiseLevelRamp.getNextValue();
                float g = static_cast<float> (static_cast<double> (level) - offset);
                g *= handleMixRamp.getNextValue();
                const float s = player.getNextSample() * g;
                left[i] += s;
                right[i] += s;
            }
        }
    }

    // 5. The amplifier noise while the trigger is held, optionally following the signal.
    if (noiseTriggerOn.load())
    {
        const bool followSignal = noiseEnvelopeOn.load();
        for (int i = 0; i < n; ++i)
        {
            float e = 1.0f;
            if (followSignal)
                e = noiseFollower.process (left[i] + right[i]) * 4.0f;
            const float g = e * noiseMixRamp.getNextValue();
            const float s = noisePlayer.getNextSample() * g;
            left[i] += s;
            right[i] += s;
        }
    }

    // 6. A single-tap echo: the line is written before the echo is added, so
    // nothing recirculates, and the echo of the whole block can be read first
    // and then filtered and added.
    if (!echoBuffer.hasBeenCleared())
        echoBuffer.clear();
    {
        float* line0 = delayBuffer.getWritePointer (0);
        float* line1 = delayBuffer.getWritePointer (1);
        float* echo0 = echoBuffer.getWritePointer (0);
        float* echo1 = echoBuffer.getWritePointer (1);
        const int length = delayLength;
        int w = delayWriteIndex;
        double p = delayReadPosition;

        for (int i = 0; i < n; ++i)
        {
            line0[w] = left[i];
            line1[w] = right[i];

            const int j = static_cast<int> (p);
            const double f = p - j;
            int j1 = j + 1;
            if (j1 >= length)
                j1 -= length;

            const auto a = static_cast<double> (feedbackAmountRamp.getNextValue());
            echo0[i] = static_cast<float> ((static_cast<double> (line0[j1] - line0[j]) * f + static_cast<double> (line0[j])) * a);
            echo1[i] = static_cast<float> ((static_cast<double> (line1[j1] - line1[j]) * f + static_cast<double> (line1[j])) * a);

            p += 1.0;
            if (p >= length)
                p = 0.0;
            if (++w >= length)
                w = 0;

            if (feedbackTimeRamp.getCountdown() > 0)
            {
                const auto seconds = static_cast<double> (feedbackTimeRamp.getNextValue());
                p = w - seconds * delaySampleRate;
                while (p < 0.0)
                    p += length;
            }
        }

        delayWriteIndex = w;
        delayReadPosition = p;

        echoFilter.processBlockStereo (echo0, echo1, n);
        for (int i = 0; i < n; ++i)
        {
            left[i] += echo0[i];
            right[i] += echo1[i];
        }
    }

    // 7. Howl tones, driven by the signal's envelope.
    const float howl = howlRamp.getNextValue();
    if (howl > 0.0f && n > 0 && howlTonesSilent())
    {
        // Below two thirds of Feedback Amount the tones stand at level 0 and add
        // exactly nothing; only the envelope keeps following the signal.
        for (int i = 0; i < n; ++i)
            howlFollower.process (left[i] + right[i]);
    }
    else if (howl > 0.0f && n > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto e = static_cast<float> (static_cast<double> (howlFollower.process (left[i] + right[i])) * 1.7 *
                                               static_cast<double> (howl));
            for (auto& tone : howlTones)
            {
                const float t = tone.getNextValue (0) * e;
                left[i] += t;
                right[i] += t;
            }
        }
    }

    // 8. The horn response of the current mode, crossfaded on a mode change.
    if (n > 0)
    {
        wetBuffer.copyFrom (0, 0, left, n);
        wetBuffer.copyFrom (1, 0, right, n);
    }

    updateModeCrossfade();

    if (activeEngine != -1)
        engines[static_cast<size_t> (activeEngine)].process (wetBuffer, n);

    if (modeFadeState == 1)
        modeFadeOut.apply (wetBuffer, n);
    else if (modeFadeState == 2)
        modeFadeIn.apply (wetBuffer, n);

    if (!wetBuffer.hasBeenCleared())
        wetBuffer.applyGain (0, n, 0.195f);

    if (n > 0)
    {
        float* wet0 = wetBuffer.getWritePointer (0);
        float* wet1 = wetBuffer.getWritePointer (1);

        // 95 percent convolved, 5 percent direct.
        for (int i = 0; i < n; ++i)
        {
            wet0[i] = left[i] + (wet0[i] - left[i]) * 0.95f;
            wet1[i] = right[i] + (wet1[i] - right[i]) * 0.95f;
        }

        // 9. Band filters: low-pass then high-pass, channel 0 first for each
        // sample (the high-pass only ever sees the low-pass's output, so the
        // two may run one after the other over the block).
        StateVariableFilter::processCascadeStereo (lowPassFilter, highPassFilter, wet0, wet1, n);

        // 10. Output gain.
        applyRampedGain (outputParameter->valueRamp, wet0, wet1, n);

        // 11. Mono sum.
        if (monoSum.load())
            for (int i = 0; i < n; ++i)
                wet0[i] = wet1[i] = (wet0[i] + wet1[i]) * 0.5f;

        // 12. Soft clipper.
        if (limiterParameter->getValue() >= 0.5f)
            for (int i = 0; i < n; ++i)
            {
                wet0[i] = softClip (wet0[i]);
                wet1[i] = softClip (wet1[i]);
            }

        // 13. Dry/wet mix.
        const float* dry0 = dryBuffer.getReadPointer (0);
        const float* dry1 = dryBuffer.getReadPointer (1);
        auto& mixRamp = mixParameter->valueRamp;
        if (mixRamp.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
            {
                const float m = mixRamp.getNextValue();
                left[i] = dry0[i] + (wet0[i] - dry0[i]) * m;
                right[i] = dry1[i] + (wet1[i] - dry1[i]) * m;
            }
        }
        else
        {
            const float m = mixRamp.getTargetValue();
            for (int i = 0; i < n; ++i)
            {
                left[i] = dry0[i] + (wet0[i] - dry0[i]) * m;
                right[i] = dry1[i] + (wet1[i] - dry1[i]) * m;
            }
        }
    }

    // 14. The bypass crossfade.
    if (bypass.active)
    {
        if (wetFadeOut.isFinished() && dryFadeIn.isFinished())
        {
            buffer.clear (0, n);
            addStereo (buffer, dryBuffer, n);
            markFullyBypassed (bypass.switchCount);
        }
        else
        {
            wetFadeOut.apply (buffer, n);
            dryFadeIn.apply (dryBuffer, n);
            addStereo (buffer, dryBuffer, n);
        }
    }
    else if (!(wetFadeIn.isFinished() && dryFadeOut.isFinished()))
    {
        wetFadeIn.apply (buffer, n);
        dryFadeOut.apply (dryBuffer, n);
        addStereo (buffer, dryBuffer, n);
    }

    if (!allFinite (buffer, 2, n))
    {
        buffer.clear (0, n);
        recoverFromNonFiniteOutput();
    }
}

bool QuorvelinAudioProcessor::howlTonesSilent() const noexcept
{
    for (const auto& tone : howlTones)
    {
        const auto& level = tone.getLevelRamp();
        if (level.getCountdown() > 0 || level.getTargetValue() != 0.0f)
            return false;
    }
    return true;
}

void QuorvelinAudioProcessor::updateModeCrossfade()
{
    wantedEngine = modeParameter->getValue() >= 0.5f ? 1 : 0;

    switch (modeFadeState)
    {
        case 0:
            if (wantedEngine != activeEngine)
            {
                modeFadeOut.restart();
                modeFadeState = 1;
            }
            break;

        case 1:
            if (modeFadeOut.isFinished())
            {
                if (activeEngine != -1)
                    engines[static_cast<size_t> (activeEngine)].clearState();
                activeEngine = wantedEngine;
                modeFadeIn.restart();
                modeFadeState = 2;
            }
            break;

        case 2:
            if (modeFadeIn.isFinished())
                modeFadeState = 0;
            break;

        default:
            modeFadeState = 0;
            break;
    }
}

void QuorvelinAudioProcessor::recoverFromNonFiniteOutput() noexcept
{
    // Something inside produced a non-finite value: silence this block and
    // start every stateful stage afresh, so the next block is clean again.
    delayBuffer.clear();
    for (auto& engine : engines)
        engine.clearState();
    for (auto* filter : {&lowPassFilter, &highPassFilter, &echoFilter})
        filter->reset (true);
    howlFollower.reset();
    noiseFollower.reset();
}
