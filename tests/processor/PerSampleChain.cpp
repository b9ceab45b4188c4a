/*
 * Runs the processor's audio path one sample at a time, on the processor's own ramps, filters,
 * delay line and fade state. processBlockPerSample splits the host buffer into chunks no longer
 * than the smallest work buffer and passes each chunk to processAudio. processAudio runs the same
 * stages in the same order on every chunk: sanitising, dry copy, input gain, drive and compressor,
 * handle sound, noise, echo, howl tones, the horn engine, the output stage and mix, then the
 * bypass crossfade. A non-finite output sample is reported as a test failure.
 */
#include "PerSampleChain.h"

#include "processor/BufferHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace processor_tests
{
namespace
{
// Builds tanh from one exponential of -2|y|, which stays within (0, 1] for any finite y, so large
// inputs cannot overflow. The sign is put back at the end.
double tanhFromExp (double y)
{
    const double t = std::exp (-2.0 * std::abs (y));
    const double magnitude = (1.0 - t) / (1.0 + t);
    return y < 0.0 ? -magnitude : magnitude;
}

// p has the same sign as x and grows with |x|, and p / (|p| + c) keeps the result strictly between
// -1 and 1.
float softClip (float sample)
{
    const auto x = static_cast<double> (sample);
    const double a = std::abs (x);
    const double a2 = a * a;
    const double p = x * (1.0 + a + 1.05622909486427 * x * x + 0.215166815390934 * a2 * a2 * a);
    return static_cast<float> (p / (std::abs (p) + 1.02718982441289));
}

// NaN and infinities become 0 and finite input is held within ±1000, so later stages only see
// finite values in that range.
float sanitise (float x)
{
    if (!std::isfinite (x))
        return 0.0f;
    return juce::jlimit (-1000.0f, 1000.0f, x);
}

// True only when every tone's level ramp is at rest and aimed at 0; a ramp still falling towards 0
// counts as sounding.
bool howlTonesSilent (const QuorvelinAudioProcessor& p)
{
    for (const auto& tone : p.howlTones)
        if (tone.getLevelRamp().getCountdown() > 0 || tone.getLevelRamp().getTargetValue() != 0.0f)
            return false;
    return true;
}

void processAudio (QuorvelinAudioProcessor& p, juce::AudioBuffer<float>& buffer, int n)
{
    const juce::ScopedNoDenormals noDenormals;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        left[i] = sanitise (left[i]);
        right[i] = sanitise (right[i]);
    }

    // The snapshot is taken before any processing, so the mark at the end uses the switch count
    // seen at block start, and a switch during the block makes that mark fail.
    const auto bypass = p.getBypassSnapshot();

    // When fully bypassed, the sanitised input goes out unchanged. A pending reset runs here at
    // most once, because exchange clears the flag.
    if (p.fullyBypassed.load())
    {
        if (p.pendingReset.exchange (false))
            p.reset();
        return;
    }

    // Dry copy.
    for (int i = 0; i < n; ++i)
    {
        p.dryBuffer.setSample (0, i, left[i]);
        p.dryBuffer.setSample (1, i, right[i]);
    }

    // Input gain.
    for (int i = 0; i < n; ++i)
    {
        const float g = p.inputParameter->valueRamp.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    // Drive, then the compressor, sample by sample.
    const auto k = static_cast<double> (p.driveSaturationMix);
    for (int i = 0; i < n; ++i)
    {
        const float d = p.driveRamp.getNextValue();
        if (d > 0.0f)
        {
            left[i] = static_cast<float> (static_cast<double> (left[i]) + k * tanhFromExp (static_cast<double> (d * left[i])));
            right[i] = static_cast<float> (static_cast<double> (right[i]) + k * tanhFromExp (static_cast<double> (d * right[i])));
        }
        p.compressor.process (left[i], right[i]);
    }

    // Handle sound.
    if (p.handlePlaying.load())
    {
        // A finished player clears handlePlaying, so later chunks skip this step.
        auto& player = p.handlePlayers[static_cast<size_t> (p.handleIndex.load())];
        if (player.isFinished())
        {
            p.handlePlaying = false;
        }
        else
        {
            // The random offset, scaled by 0.15, is taken off the noise level gain, so an offset
            // of 0.005 removes 0.00075. noiseLevelRamp advances only while a handle sound plays.
            const double offset = 0.15 * p.handleRandomOffset.load();
            for (int i = 0; i < n; ++i)
            {
                float g = static_cast<float> (static_cast<double> (p.noiseLevelRamp.getNextValue()) - offset);
                g *= p.handleMixRamp.getNextValue();
                const float s = player.getNextSample() * g;
                left[i] += s;
                right[i] += s;
            }
        }
    }

    // Noise.
    if (p.noiseTriggerOn.load())
    {
        // With the envelope on, the gain follows the summed channel level times 4; otherwise it is
        // the noise mix ramp alone.
        const bool followSignal = p.noiseEnvelopeOn.load();
        for (int i = 0; i < n; ++i)
        {
            float e = 1.0f;
            if (followSignal)
                e = p.noiseFollower.process (left[i] + right[i]) * 4.0f;
            const float g = e * p.noiseMixRamp.getNextValue();
            const float s = p.noisePlayer.getNextSample() * g;
            left[i] += s;
            right[i] += s;
        }
    }

    // Echo: one tap read, filtered and added per sample.
    {
        float* line0 = p.delayBuffer.getWritePointer (0);
        float* line1 = p.delayBuffer.getWritePointer (1);
        const int length = p.delayLength;

        for (int i = 0; i < n; ++i)
        {
            // The sample is written before the tap is read. The line holds the signal before the
            // echo is added, so each sample is echoed once and does not recirculate.
            const int w = p.delayWriteIndex;
            double pos = p.delayReadPosition;
            line0[w] = left[i];
            line1[w] = right[i];

            // Linear interpolation between j and j + 1, with j + 1 wrapped at the line length: pos
            // 10.25 gives 0.75 of line[10] plus 0.25 of line[11], then scales by the feedback
            // amount.
            const int j = static_cast<int> (pos);
            const double f = pos - j;
            int j1 = j + 1;
            if (j1 >= length)
                j1 -= length;

            const auto a = static_cast<double> (p.feedbackAmountRamp.getNextValue());
            const auto e0 =
                static_cast<float> ((static_cast<double> (line0[j1] - line0[j]) * f + static_cast<double> (line0[j])) * a);
            const auto e1 =
                static_cast<float> ((static_cast<double> (line1[j1] - line1[j]) * f + static_cast<double> (line1[j])) * a);

            pos += 1.0;
            if (pos >= length)
                pos = 0.0;
            int next = w + 1;
            if (next >= length)
                next = 0;

            // While the feedback time ramps, the read position is rebuilt as the next write index
            // minus the delay in samples, wrapped up into [0, length). At rest it moves on by one
            // with the write index, keeping the same distance.
            if (p.feedbackTimeRamp.getCountdown() > 0)
            {
                const auto seconds = static_cast<double> (p.feedbackTimeRamp.getNextValue());
                pos = next - seconds * p.delaySampleRate;
                while (pos < 0.0)
                    pos += length;
            }

            p.delayWriteIndex = next;
            p.delayReadPosition = pos;

            left[i] += p.echoFilter.processSample (e0, 0);
            right[i] += p.echoFilter.processSample (e1, 1);
        }
    }

    // Howl tones; the tones stand still while their levels rest at 0.
    const float howl = p.howlRamp.getNextValue();
    // howlRamp advances once per chunk, not per sample, and silence is judged once per chunk. The
    // follower runs on every sample even when the tones are silent, so its state keeps up with the
    // signal.
    if (howl > 0.0f && n > 0)
    {
        const bool silent = howlTonesSilent (p);
        for (int i = 0; i < n; ++i)
        {
            const auto e = static_cast<float> (static_cast<double> (p.howlFollower.process (left[i] + right[i])) * 1.7 *
                                               static_cast<double> (howl));
            if (silent)
                continue;

            for (auto& tone : p.howlTones)
            {
                const float t = tone.getNextValue (0) * e;
                left[i] += t;
                right[i] += t;
            }
        }
    }

    // The horn.
    for (int i = 0; i < n; ++i)
    {
        // The engine works on this copy, so left and right keep the signal from before the engine
        // for the blend below.
        p.wetBuffer.setSample (0, i, left[i]);
        p.wetBuffer.setSample (1, i, right[i]);
    }

    // The mode crossfade is updated before the engine runs, so activeEngine and modeFadeState
    // apply to this chunk. With activeEngine at -1 no engine runs.
    p.updateModeCrossfade();

    if (p.activeEngine != -1)
        p.engines[static_cast<size_t> (p.activeEngine)].process (p.wetBuffer, n);

    // State 1 fades the engine output out and state 2 fades it in; any other value leaves it
    // unchanged.
    if (p.modeFadeState == 1)
        p.modeFadeOut.apply (p.wetBuffer, n);
    else if (p.modeFadeState == 2)
        p.modeFadeIn.apply (p.wetBuffer, n);

    if (n > 0)
    {
        float* wet0 = p.wetBuffer.getWritePointer (0);
        float* wet1 = p.wetBuffer.getWritePointer (1);
        const float* dry0 = p.dryBuffer.getReadPointer (0);
        const float* dry1 = p.dryBuffer.getReadPointer (1);
        // The limiter is on at 0.5 and above.
        const bool clip = p.limiterParameter->getValue() >= 0.5f;
        const bool mono = p.monoSum.load();

        for (int i = 0; i < n; ++i)
        {
            // Engine output is scaled by 0.195 and then blended 95% with the signal from before
            // the engine.
            float w0 = wet0[i] * 0.195f;
            float w1 = wet1[i] * 0.195f;
            w0 = left[i] + (w0 - left[i]) * 0.95f;
            w1 = right[i] + (w1 - right[i]) * 0.95f;

            w0 = p.lowPassFilter.processSample (w0, 0);
            w1 = p.lowPassFilter.processSample (w1, 1);
            w0 = p.highPassFilter.processSample (w0, 0);
            w1 = p.highPassFilter.processSample (w1, 1);

            const float out = p.outputParameter->valueRamp.getNextValue();
            w0 *= out;
            w1 *= out;

            if (mono)
                w0 = w1 = (w0 + w1) * 0.5f;

            if (clip)
            {
                w0 = softClip (w0);
                w1 = softClip (w1);
            }

            wet0[i] = w0;
            wet1[i] = w1;

            // The mix blends, sample by sample, the dry copy with the output stage, which
            // wetBuffer also keeps.
            const float m = p.mixParameter->valueRamp.getNextValue();
            left[i] = dry0[i] + (w0 - dry0[i]) * m;
            right[i] = dry1[i] + (w1 - dry1[i]) * m;
        }
    }

    // The bypass crossfade.
    if (bypass.active)
    {
        // Once both fades finish, the output is the dry copy alone and full bypass is marked with
        // the count seen at the start. Until then the wet signal fades out, the dry fades in, and
        // the two are summed.
        if (p.wetFadeOut.isFinished() && p.dryFadeIn.isFinished())
        {
            buffer.clear (0, n);
            addStereo (buffer, p.dryBuffer, n);
            p.markFullyBypassed (bypass.switchCount);
        }
        else
        {
            p.wetFadeOut.apply (buffer, n);
            p.dryFadeIn.apply (p.dryBuffer, n);
            addStereo (buffer, p.dryBuffer, n);
        }
    }
    else if (!(p.wetFadeIn.isFinished() && p.dryFadeOut.isFinished()))
    {
        // Leaving bypass, the wet signal fades in over the dry fading out. Once both finish
        // nothing is applied and the mixed output stands.
        p.wetFadeIn.apply (buffer, n);
        p.dryFadeOut.apply (p.dryBuffer, n);
        addStereo (buffer, p.dryBuffer, n);
    }

    // Only the first non-finite sample is reported, then this chunk returns.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
            {
                ADD_FAILURE() << "the per-sample chain made a non-finite sample";
                return;
            }
}
} // namespace

// Changed parameters update the filters once per call, before any chunk. The chunk length is the
// smallest of the four work buffers, and if any of them is empty the call does nothing. Each chunk
// wraps the host's channel pointers, so processAudio writes the host buffer in place; 1000 samples
// with 512-sample buffers run as 512 then 488. A zero-length buffer still makes one call with a
// count of 0.
void processBlockPerSample (QuorvelinAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();

    if (p.parametersChanged.exchange (false))
        p.updateFilters();

    const int maxChunk = juce::jmin (p.stereoBuffer.getNumSamples(), p.dryBuffer.getNumSamples(), p.wetBuffer.getNumSamples(),
                                     p.echoBuffer.getNumSamples());
    if (maxChunk <= 0)
        return;

    int start = 0;
    do
    {
        const int count = juce::jmin (maxChunk, numSamples - start);
        float* channels[2] = {buffer.getWritePointer (0, start), buffer.getWritePointer (1, start)};
        juce::AudioBuffer<float> chunk (channels, 2, count);
        processAudio (p, chunk, count);
        start += count;
    } while (start < numSamples);
}
} // namespace processor_tests
