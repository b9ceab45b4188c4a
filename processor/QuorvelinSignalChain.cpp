#include "dsp/VectorMath.h"
#include "processor/BufferHelpers.h"
#include "processor/QuorvelinAudioProcessor.h"

#include <algorithm>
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

/** to[i] = from[i], returning the largest magnitude as raw bits: a copy and a check in one pass. */
std::uint32_t copyCheckingMagnitudes (const float* from, float* to, int numSamples) noexcept
{
    std::uint32_t largest = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, from + i, sizeof (bits));
        to[i] = from[i];
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

inline std::uint32_t magnitudeBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits & 0x7fffffffu;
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
    auto steps = ramp.beginBlock();

    if (steps.isMoving())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = steps.next();
            left[i] *= g;
            right[i] *= g;
        }
        ramp.endBlock (steps);
        return;
    }

    const float g = steps.target;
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

    const auto bypass = getBypassSnapshot();

    if (fullyBypassed.load())
    {
        passWhileFullyBypassed (buffer, n);
        return;
    }

    const ChainBlock block{buffer, buffer.getWritePointer (0), buffer.getWritePointer (1), n};

    takeDryCopy (block);
    applyInputGain (block);
    driveAndCompress (block);
    addHandleSound (block);
    addNoise (block);
    addEchoAndHowl (block);
    playThroughHorn (block);

    // Whether the block's output is all finite, as far as the last pass over it saw.
    bool outputFinite = true;

    // The wet buffer's stages and the mix; an empty block has taken its
    // per-block steps (the howl ramp, the mode crossfade) by now.
    if (n > 0)
    {
        filterBands (block);
        applyOutputGain (block);
        sumToMono (block);
        clipSoftly (block);
        outputFinite = mixDryAndWet (block);
    }

    // A block the bypass crossfade changed is checked again.
    if (crossfadeBypass (block, bypass))
        outputFinite = allFinite (buffer, 2, n);

    if (!outputFinite)
    {
        buffer.clear (0, n);
        recoverFromNonFiniteOutput();
    }
}

void QuorvelinAudioProcessor::passWhileFullyBypassed (juce::AudioBuffer<float>& buffer, int n)
{
    // The input passes (kept finite and within bounds); the first such block
    // resets the chain once.
    sanitiseChannels (buffer, 2, n);
    if (pendingReset.exchange (false))
        resetSignalState();
}

void QuorvelinAudioProcessor::takeDryCopy (const ChainBlock& block)
{
    // Taken before the input gain so that Mix 0 is the untouched input, with
    // the input's check in the same pass: a block with anything beyond bounds
    // (or not finite) is made sane and copied again.
    const int n = block.n;
    if (n <= 0)
        return;

    float* const left = block.left;
    float* const right = block.right;
    float* dry0 = dryBuffer.getWritePointer (0);
    float* dry1 = dryBuffer.getWritePointer (1);
    const auto largest = std::max (copyCheckingMagnitudes (left, dry0, n), copyCheckingMagnitudes (right, dry1, n));

    if (largest > inputLimitBits)
    {
        sanitiseChannels (block.buffer, 2, n);
        std::copy (left, left + n, dry0);
        std::copy (right, right + n, dry1);
    }
}

void QuorvelinAudioProcessor::applyInputGain (const ChainBlock& block)
{
    applyRampedGain (inputParameter->valueRamp, block.left, block.right, block.n);
}

void QuorvelinAudioProcessor::driveAndCompress (const ChainBlock& block)
{
    // Drive (x + k tanh (d x)), then the compressor. Each sample's drive
    // depends only on its own input, so the whole block is driven first and
    // then compressed: the same result as sample by sample, with the costly
    // functions of independent samples free to overlap.
    float* const left = block.left;
    float* const right = block.right;
    const int n = block.n;
    const auto& vector = korvex::vectorised::kernels();
    const auto saturationMix = static_cast<double> (driveSaturationMix);
    auto drive = driveRamp.beginBlock();
    if (drive.isMoving())
    {
        float* amounts = blockScratch.get();
        for (int i = 0; i < n; ++i)
            amounts[i] = drive.next();
        driveRamp.endBlock (drive);
        vector.drive (left, n, amounts, 0.0f, saturationMix);
        vector.drive (right, n, amounts, 0.0f, saturationMix);
    }
    else if (drive.target > 0.0f)
    {
        vector.drive (left, n, nullptr, drive.target, saturationMix);
        vector.drive (right, n, nullptr, drive.target, saturationMix);
    }
    compressor.processBlock (left, right, n, compressorScratch.get());
}

void QuorvelinAudioProcessor::addHandleSound (const ChainBlock& block)
{
    // The trigger's handle sound, while it plays.
    if (!handlePlaying.load())
        return;

    auto& player = handlePlayers[static_cast<size_t> (handleIndex.load())];

    if (player.isFinished())
    {
        handlePlaying = false;
        return;
    }

    float* const left = block.left;
    float* const right = block.right;
    const int n = block.n;
    const double offset = 0.15 * handleRandomOffset.load();
    float* handle = blockScratch.get();
    player.getNextSamples (handle, n);
    auto levelSteps = noiseLevelRamp.beginBlock();
    auto mixSteps = handleMixRamp.beginBlock();
    for (int i = 0; i < n; ++i)
    {
        const float level = levelSteps.next();
        float g = static_cast<float> (static_cast<double> (level) - offset);
        g *= mixSteps.next();
        const float s = handle[i] * g;
        left[i] += s;
        right[i] += s;
    }
    noiseLevelRamp.endBlock (levelSteps);
    handleMixRamp.endBlock (mixSteps);
}

void QuorvelinAudioProcessor::addNoise (const ChainBlock& block)
{
    // The amplifier noise while the trigger is held, optionally following the signal.
    if (!noiseTriggerOn.load())
        return;

    float* const left = block.left;
    float* const right = block.right;
    const int n = block.n;
    const bool followSignal = noiseEnvelopeOn.load();
    float* noise = blockScratch.get();
    noisePlayer.getNextSamples (noise, n);
    auto mixSteps = noiseMixRamp.beginBlock();
    for (int i = 0; i < n; ++i)
    {
        float e = 1.0f;
        if (followSignal)
            e = noiseFollower.process (left[i] + right[i]) * 4.0f;
        const float g = e * mixSteps.next();
        const float s = noise[i] * g;
        left[i] += s;
        right[i] += s;
    }
    noiseMixRamp.endBlock (mixSteps);
}

void QuorvelinAudioProcessor::readEcho (const ChainBlock& block)
{
    // A single-tap echo: the line is written before the echo is added, so
    // nothing recirculates, and the echo of the whole block can be read into
    // the echo buffer first and then filtered and added.
    const float* const left = block.left;
    const float* const right = block.right;
    const int n = block.n;
    float* line0 = delayBuffer.getWritePointer (0);
    float* line1 = delayBuffer.getWritePointer (1);
    float* echo0 = echoBuffer.getWritePointer (0);
    float* echo1 = echoBuffer.getWritePointer (1);
    const int length = delayLength;
    int w = delayWriteIndex;
    double p = delayReadPosition;
    auto amount = feedbackAmountRamp.beginBlock();
    auto time = feedbackTimeRamp.beginBlock();

    // One sample at a time: the write, the interpolated read, the advance.
    const auto stepOne = [&] (int i)
    {
        line0[w] = left[i];
        line1[w] = right[i];

        const int j = static_cast<int> (p);
        const double f = p - j;
        int j1 = j + 1;
        if (j1 >= length)
            j1 -= length;

        const auto a = static_cast<double> (amount.next());
        echo0[i] = static_cast<float> ((static_cast<double> (line0[j1] - line0[j]) * f + static_cast<double> (line0[j])) * a);
        echo1[i] = static_cast<float> ((static_cast<double> (line1[j1] - line1[j]) * f + static_cast<double> (line1[j])) * a);

        p += 1.0;
        if (p >= length)
            p = 0.0;
        if (++w >= length)
            w = 0;

        if (time.isMoving())
        {
            const auto seconds = static_cast<double> (time.next());
            p = w - seconds * delaySampleRate;
            while (p < 0.0)
                p += length;
        }
    };

    // While the time rests, the read position moves by whole samples, its
    // fraction fixed: a run up to the next wrap of either position is
    // written into the line first and then read, the same values as
    // sample by sample, since every read lies at or behind its own
    // sample's write and ahead of none written later in the run (the
    // distance kept below the line's length less the run).
    for (int i = 0; i < n;)
    {
        const double distance = w >= p ? w - p : w + length - p;
        const int j = static_cast<int> (p);
        const int run =
            time.isMoving() ? 0 : std::min ({n - i, length - 1 - j, length - w, length - 1 - static_cast<int> (distance)});

        if (run <= 0)
        {
            stepOne (i++);
            continue;
        }

        std::copy (left + i, left + i + run, line0 + w);
        std::copy (right + i, right + i + run, line1 + w);

        const double f = p - j;
        const float* from0 = line0 + j;
        const float* from1 = line1 + j;
        float* to0 = echo0 + i;
        float* to1 = echo1 + i;
        if (amount.isMoving())
        {
            for (int k = 0; k < run; ++k)
            {
                const auto a = static_cast<double> (amount.next());
                to0[k] =
                    static_cast<float> ((static_cast<double> (from0[k + 1] - from0[k]) * f + static_cast<double> (from0[k])) * a);
                to1[k] =
                    static_cast<float> ((static_cast<double> (from1[k + 1] - from1[k]) * f + static_cast<double> (from1[k])) * a);
            }
        }
        else
        {
            const auto a = static_cast<double> (amount.target);
            for (int k = 0; k < run; ++k)
            {
                to0[k] =
                    static_cast<float> ((static_cast<double> (from0[k + 1] - from0[k]) * f + static_cast<double> (from0[k])) * a);
                to1[k] =
                    static_cast<float> ((static_cast<double> (from1[k + 1] - from1[k]) * f + static_cast<double> (from1[k])) * a);
            }
        }

        p += run;
        if (p >= length)
            p = 0.0;
        w += run;
        if (w >= length)
            w = 0;
        i += run;
    }

    delayWriteIndex = w;
    delayReadPosition = p;
    feedbackAmountRamp.endBlock (amount);
    feedbackTimeRamp.endBlock (time);
}

void QuorvelinAudioProcessor::addEchoAndHowl (const ChainBlock& block)
{
    // The block's echo, read from the line, passes its filter into the
    // signal; the howl tones, driven by the signal's envelope, join it. The
    // filter, the sum and the envelope share one pass, so that the envelope's
    // recursion overlaps the filter's instead of waiting for a pass of its own.
    readEcho (block);

    float* const left = block.left;
    float* const right = block.right;
    const int n = block.n;
    float* echo0 = echoBuffer.getWritePointer (0);
    float* echo1 = echoBuffer.getWritePointer (1);
    const float howl = howlRamp.getNextValue();
    const auto addEcho = [left, right] (int i, float e0, float e1)
    {
        left[i] += e0;
        right[i] += e1;
    };

    if (!(howl > 0.0f && n > 0))
    {
        echoFilter.processBlockStereo (echo0, echo1, n, addEcho);
    }
    else if (howlTonesSilent())
    {
        // Below two thirds of Feedback Amount the tones stand at level 0 and add
        // exactly nothing; only the envelope keeps following the signal.
        echoFilter.processBlockStereo (echo0, echo1, n,
                                       [&] (int i, float e0, float e1)
                                       {
                                           addEcho (i, e0, e1);
                                           howlFollower.process (left[i] + right[i]);
                                       });
    }
    else
    {
        // The envelope of each sample first (the tones join the signal after
        // the envelope has heard it), then the tones one after the other.
        const auto level = static_cast<double> (howl);
        float* envelopes = echo0; // the echo is summed in as it goes, so its buffer serves from here on
        echoFilter.processBlockStereo (echo0, echo1, n,
                                       [&] (int i, float e0, float e1)
                                       {
                                           addEcho (i, e0, e1);
                                           envelopes[i] = static_cast<float> (
                                               static_cast<double> (howlFollower.process (left[i] + right[i])) * 1.7 * level);
                                       });

        // The wet buffer is filled only by the next stage: until then it holds two of the tones.
        float* const tones[3] = {echo1, wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1)};
        WavetableLfo::getNextValues (howlTones, 0, tones, n);
        for (const float* tone : tones)
        {
            for (int i = 0; i < n; ++i)
            {
                const float t = tone[i] * envelopes[i];
                left[i] += t;
                right[i] += t;
            }
        }
    }
}

void QuorvelinAudioProcessor::playThroughHorn (const ChainBlock& block)
{
    // The horn response of the current mode, crossfaded on a mode change, into
    // the wet buffer: 95 percent convolved, 5 percent direct.
    const float* const left = block.left;
    const float* const right = block.right;
    const int n = block.n;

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

        for (int i = 0; i < n; ++i)
        {
            wet0[i] = left[i] + (wet0[i] - left[i]) * 0.95f;
            wet1[i] = right[i] + (wet1[i] - right[i]) * 0.95f;
        }
    }
}

void QuorvelinAudioProcessor::filterBands (const ChainBlock& block)
{
    // Low-pass then high-pass, channel 0 first for each sample (the high-pass
    // only ever sees the low-pass's output, so the two may run one after the
    // other over the block).
    StateVariableFilter::processCascadeStereo (lowPassFilter, highPassFilter, wetBuffer.getWritePointer (0),
                                               wetBuffer.getWritePointer (1), block.n);
}

void QuorvelinAudioProcessor::applyOutputGain (const ChainBlock& block)
{
    applyRampedGain (outputParameter->valueRamp, wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), block.n);
}

void QuorvelinAudioProcessor::sumToMono (const ChainBlock& block)
{
    if (!monoSum.load())
        return;

    float* wet0 = wetBuffer.getWritePointer (0);
    float* wet1 = wetBuffer.getWritePointer (1);
    for (int i = 0; i < block.n; ++i)
        wet0[i] = wet1[i] = (wet0[i] + wet1[i]) * 0.5f;
}

void QuorvelinAudioProcessor::clipSoftly (const ChainBlock& block)
{
    if (limiterParameter->getValue() < 0.5f)
        return;

    float* wet0 = wetBuffer.getWritePointer (0);
    float* wet1 = wetBuffer.getWritePointer (1);
    for (int i = 0; i < block.n; ++i)
    {
        wet0[i] = softClip (wet0[i]);
        wet1[i] = softClip (wet1[i]);
    }
}

bool QuorvelinAudioProcessor::mixDryAndWet (const ChainBlock& block)
{
    // The output's check runs in the same pass (the bypass crossfade checks
    // again when it runs): true when the mix is all finite.
    float* const left = block.left;
    float* const right = block.right;
    const int n = block.n;
    const float* wet0 = wetBuffer.getReadPointer (0);
    const float* wet1 = wetBuffer.getReadPointer (1);
    const float* dry0 = dryBuffer.getReadPointer (0);
    const float* dry1 = dryBuffer.getReadPointer (1);
    auto& mixRamp = mixParameter->valueRamp;
    auto mixSteps = mixRamp.beginBlock();
    std::uint32_t largest = 0;
    if (mixSteps.isMoving())
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = mixSteps.next();
            left[i] = dry0[i] + (wet0[i] - dry0[i]) * m;
            right[i] = dry1[i] + (wet1[i] - dry1[i]) * m;
            largest = std::max ({largest, magnitudeBits (left[i]), magnitudeBits (right[i])});
        }
        mixRamp.endBlock (mixSteps);
    }
    else
    {
        const float m = mixSteps.target;
        for (int i = 0; i < n; ++i)
        {
            left[i] = dry0[i] + (wet0[i] - dry0[i]) * m;
            right[i] = dry1[i] + (wet1[i] - dry1[i]) * m;
            largest = std::max ({largest, magnitudeBits (left[i]), magnitudeBits (right[i])});
        }
    }
    return largest < infinityBits;
}

bool QuorvelinAudioProcessor::crossfadeBypass (const ChainBlock& block, const BypassSnapshot& bypass)
{
    // Whether the block was crossfaded (and so changed since the mix's check).
    auto& buffer = block.buffer;
    const int n = block.n;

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
        return true;
    }

    if (wetFadeIn.isFinished() && dryFadeOut.isFinished())
        return false;

    wetFadeIn.apply (buffer, n);
    dryFadeOut.apply (dryBuffer, n);
    addStereo (buffer, dryBuffer, n);
    return true;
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
