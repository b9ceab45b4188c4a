// The render pipeline of ConvolverEngine: turns the loaded response into an
// edited one by the parameter record, then builds new convolvers from it.

#include "dsp/ConvolverEngine.h"

#include <algorithm>
#include <cmath>

namespace korvex
{
namespace
{
/** The post filter's mode for a slope code, or -1 to leave the modes as they are. */
int postFilterMode (int slope) noexcept
{
    switch (slope)
    {
        case 0:
        case 1:
            return 0;
        case 2:
        case 3:
            return 2;
        case 4:
        case 5:
            return 3;
        case 6:
        case 7:
            return 5;
        default:
            return -1;
    }
}

void prepareImmediateFilter (StateVariableFilter& filter, double rate, float cutoff)
{
    filter.setSampleRate (rate);
    filter.reset (false);
    filter.setCutoffImmediate (cutoff, false);
}
} // namespace

bool ConvolverEngine::renderShouldStop() const
{
    return isThreadRunning() && juce::Thread::getCurrentThreadId() == getThreadId() &&
           (threadShouldExit() || cancelRender.load());
}

void ConvolverEngine::finishRenderHolding (bool holdsBusy, bool endsRender) noexcept
{
    // Only the holder of the busy mark may clear it; a render that never got
    // it must not release a load's.
    if (endsRender)
        ready.store (true);

    if (holdsBusy)
        busy.store (false);
}

void ConvolverEngine::renderImpulseResponse()
{
    // 1. Take the engine; from here the audio thread passes the signal dry.
    if (renderShouldStop() || !acquireBusy (true))
    {
        finishRenderHolding (false);
        return;
    }

    // Every return below ends the render: ready set, busy cleared.
    BusyHold hold (*this, true);

    ready.store (false);
    waitForAudioThreadToLeave();

    // 2. A consistent copy of the record, with its out-of-range values made usable.
    const ImpulseResponseParameters p = getParameters();
    const float gain = p.gain < 0.0f ? 1.0f : p.gain;
    const int mode = pitchMode.load();
    float v = 0.5f;

    if (mode != 0)
        v = std::isnan (p.pitchOrSpeed) ? 0.5f : std::clamp (1.0f - p.pitchOrSpeed, 0.125f, 1.0f);
    else
        v = (std::isnan (p.pitchOrSpeed) || p.pitchOrSpeed < 0.0f) ? 0.5f : std::min (p.pitchOrSpeed, 1.0f);

    float start = std::isnan (p.startFraction) ? 0.0f : std::max (0.0f, p.startFraction);
    float end = (std::isnan (p.endFraction) || p.endFraction < 0.0f) ? 1.0f : p.endFraction;
    const int length = irCopy.getNumSamples();

    if (length == 0 || renderShouldStop())
    {
        return;
    }

    // 3. The range kept, at least one sample (64 where the response is longer).
    if (start >= 1.0f)
    {
        start = 0.99999f;
        if (end <= 0.0f)
            end = 1.0f;
    }
    else if (end <= 0.0f)
    {
        end = 0.00001f;
    }

    if (end <= start)
        end = start + 0.00001f;

    const auto fullLength = static_cast<float> (length);
    const int s0 = std::min (length, static_cast<int> (start * fullLength));
    const int s1 = static_cast<int> (std::min (fullLength, fullLength * end));
    int n = s1 - s0;

    if (n <= 0)
        n = length > 64 ? 64 : 1;

    juce::AudioBuffer<float> a (irChannels, n);
    a.clear();
    const int available = std::min (n, length - s0);

    for (int c = 0; c < std::min (irChannels, 2); ++c)
        a.copyFrom (c, 0, irCopy, c, s0, available);

    const int stereo = irChannels > 1 ? 2 : 1;
    const double rate = hostSampleRate.load();

    // 4. Pre filter over the first samples.
    if (p.preFilterOn)
    {
        prepareImmediateFilter (preFilter, rate, p.preFilterCutoff);
        preFilter.updateCoefficients();

        for (int i = 0; i < std::min (p.preFilterSamples, n); ++i)
            for (int c = 0; c < stereo; ++c)
                a.setSample (c, i, preFilter.processSampleUnsmoothed (a.getSample (c, i), c));
    }

    // 5. Length change.
    juce::AudioBuffer<float> b;

    if (v != 0.5f)
    {
        double stretch = 1.0;

        if (mode != 0)
            stretch = static_cast<double> (std::pow (2.0f, (2.0f * v - 1.0f) * 36.0f / 12.0f));
        else
            stretch = v > 0.5f ? static_cast<double> (1.5f - v) : static_cast<double> (1.0f + 14.0f * (0.5f - v));

        const double speed = irSampleRate / (stretch * irSampleRate);
        const double stretchedLength = std::ceil (static_cast<double> (n) / speed);

        if (!(stretchedLength <= static_cast<double> (maxImpulseResponseLength)))
        {
            return;
        }

        const int m = static_cast<int> (stretchedLength);
        b.setSize (irChannels, m);
        b.clear();

        for (int c = 0; c < stereo; ++c)
        {
            interpolators[c].reset();
            interpolators[c].process (speed, a.getReadPointer (c), b.getWritePointer (c), m, n, 0);
        }

        b.applyGain (static_cast<float> (speed));
    }
    else
    {
        b.makeCopyOf (a);
    }

    // 6. Reverse.
    if (renderShouldStop())
    {
        return;
    }

    if (p.reverse)
        for (int c = 0; c < b.getNumChannels(); ++c)
            std::reverse (b.getWritePointer (c), b.getWritePointer (c) + b.getNumSamples());

    // 7. Fades.
    fade.applyToBuffer (b, b.getNumSamples());

    // 8. To the host rate.
    if (renderShouldStop() || !resampleImpulseResponse (b, irSampleRate))
    {
        return;
    }

    // 9, 10. Gain and polarity.
    if (gain != 1.0f)
        irHost.applyGain (gain);

    if (p.invertPolarity)
        irHost.applyGain (-1.0f);

    // 11. Post filter: the odd slope codes run a second filter in series.
    if (renderShouldStop())
    {
        return;
    }

    if (p.postFilterOn)
    {
        const int filterMode = postFilterMode (p.postFilterSlope);

        for (auto* filter : {&postFilterA, &postFilterB})
        {
            if (filterMode >= 0)
                filter->setMode (filterMode);

            prepareImmediateFilter (*filter, rate, p.postFilterFrequency);
            filter->setResonanceImmediate (p.postFilterQ, false);
            filter->updateCoefficients();
        }

        const bool steeper = (p.postFilterSlope & 1) != 0;
        const int channels = std::min (irHost.getNumChannels(), 2);

        for (int i = 0; i < irHost.getNumSamples(); ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                float x = postFilterA.processSampleUnsmoothed (irHost.getSample (c, i), c);
                if (steeper)
                    x = postFilterB.processSampleUnsmoothed (x, c);
                irHost.setSample (c, i, x);
            }
        }
    }

    // 12. New convolvers.
    if (renderShouldStop())
    {
        return;
    }

    const bool installed = installConvolvers();

    // 13.
    if (!renderShouldStop() && installed)
    {
        hold.dismiss();
        busy.store (false);
        loaded.store (true);
        ready.store (true);
        sendChangeMessage();
    }
}
} // namespace korvex
