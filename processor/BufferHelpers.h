#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*
    Sample-by-sample moves between the first one (mono) or two (stereo)
    channels of audio buffers. Each takes write access to every buffer it is
    given, so none of them stays marked as cleared, and none does anything for
    a count below 1. The caller guarantees the channels and at least n samples.
*/

/** dst[c][i] += src[c][i] for channels 0 and 1. */
void addStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept;

/** dst[0][i] = src[0][i]. */
void copyMono (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept;

/** dst[c][i] = src[c][i] for channels 0 and 1. */
void copyStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n) noexcept;

/** dst[c][i] = a[c][i] + b[c][i] for channels 0 and 1. */
void sumStereo (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int n) noexcept;

/** dst[c][i] = dst[c][i] * dstGain + src[c][i] * srcGain for channels 0 and 1. */
void mixStereoWithGains (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n, float dstGain,
                         float srcGain) noexcept;

/** As mixStereoWithGains, channel 0 only. */
void mixMonoWithGains (juce::AudioBuffer<float>& dst, juce::AudioBuffer<float>& src, int n, float dstGain,
                       float srcGain) noexcept;

/**
    A copy of the part of src between startFraction and endFraction of its
    length, faded in and out over the given fractions of the copy with curve
    shapes from 0 (fast start) through 0.5 (linear) to 1 (slow start).
    Allocates the returned buffer; never called on the audio thread.
*/
juce::AudioBuffer<float> makeTrimmedFadedCopy (const juce::AudioBuffer<float>& src, float startFraction, float endFraction,
                                               float fadeInFraction, float fadeInCurve, float fadeOutFraction,
                                               float fadeOutCurve);
