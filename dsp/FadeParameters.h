#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

/**
    Fade-in and fade-out of an impulse response: how much of its length each
    covers and how its curve bends, applied to a buffer or drawn as a path.

    The curve for a shape m (0 to 1) and a depth R in dB rises from 0 to 1 as
    g(i) = (r^i - 1) / (r^N - 1); its middle lies at -R dB for a shape of 0
    (slow start), about -6 dB for 0.5 (nearly linear) and about 0 dB for 1
    (fast start).

    Each field is a sequentially consistent atomic, so `set` may run on one
    thread while another applies or draws; a reader may combine the values of
    two different calls of `set`.

    Values outside their range are kept inside it where they are used: shapes
    within [0, 1], depths within [1, 99] dB, fade fractions within [0, 1] and
    lengths within the buffer, so no setting yields a NaN, a gain above 1 or a
    write outside the faded samples.
*/
class FadeParameters
{
public:
    FadeParameters() = default;

    void set (float newFadeIn, float newCurveIn, float newFadeOut, float newCurveOut, float newRangeDb) noexcept;

    /** Applies both fades in place to samples 0 ... numSamples - 1 of every channel. */
    void applyToBuffer (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept;

    /** The fade-in curve for a view numSamples wide and height high; empty when fadeIn is 0 or less. */
    static juce::Path makeFadeInPath (int numSamples, int height, float fadeIn, float curveIn, float rangeDb);

    /** The fade-out curve likewise; empty when fadeOut is 1 or more. */
    static juce::Path makeFadeOutPath (int numSamples, int height, float fadeOut, float curveOut, float rangeDb);

    float getFadeIn() const noexcept { return fadeIn.load(); }
    float getCurveIn() const noexcept { return curveIn.load(); }
    float getFadeOut() const noexcept { return fadeOut.load(); }
    float getCurveOut() const noexcept { return curveOut.load(); }
    float getRangeDb() const noexcept { return rangeDb.load(); }

private:
    std::atomic<float> fadeIn{0.0f};
    std::atomic<float> curveIn{0.5f};
    std::atomic<float> fadeOut{1.0f};
    std::atomic<float> curveOut{0.5f};
    std::atomic<float> rangeDb{80.0f};
};
