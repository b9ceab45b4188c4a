#include "processor/QuorvelinAudioProcessor.h"
#include "resources/EmbeddedResources.h"

namespace
{
// The two horn responses load with neutral response settings: full length,
// no fades beyond the convolver's own, no filters, no pitch change.
void loadHornResponse (korvex::ConvolverEngine& engine, const char* data, int size, double rate, int blockSize)
{
    engine.loadImpulseResponseFromMemory (data, static_cast<std::uint64_t> (size), 0, false, rate,
                                          static_cast<double> (blockSize), 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f,
                                          false, false, false, 0, 20000.0f, 0.70710677f, false, 100, 20000.0f);
}

struct Recording
{
    const char* data;
    int size;
};

const std::array<Recording, 13> handleRecordings{{
    {EmbeddedResources::handle1_ogg, EmbeddedResources::handle1_oggSize},
    {EmbeddedResources::handle2_ogg, EmbeddedResources::handle2_oggSize},
    {EmbeddedResources::handle3_ogg, EmbeddedResources::handle3_oggSize},
    {EmbeddedResources::handle4_ogg, EmbeddedResources::handle4_oggSize},
    {EmbeddedResources::handle5_ogg, EmbeddedResources::handle5_oggSize},
    {EmbeddedResources::handle6_ogg, EmbeddedResources::handle6_oggSize},
    {EmbeddedResources::handle7_ogg, EmbeddedResources::handle7_oggSize},
    {EmbeddedResources::handle8_ogg, EmbeddedResources::handle8_oggSize},
    {EmbeddedResources::handle9_ogg, EmbeddedResources::handle9_oggSize},
    {EmbeddedResources::handle10_ogg, EmbeddedResources::handle10_oggSize},
    {EmbeddedResources::handle11_ogg, EmbeddedResources::handle11_oggSize},
    {EmbeddedResources::handle12_ogg, EmbeddedResources::handle12_oggSize},
    {EmbeddedResources::handle13_ogg, EmbeddedResources::handle13_oggSize},
}};
} // namespace

bool QuorvelinAudioProcessor::isRefusedSampleRate (double sampleRate) noexcept
{
    // No rate at all (0 or below) is the host's "don't know"; NaN and infinity are refused too.
    return !(sampleRate <= 0.0) && !(sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate);
}

void QuorvelinAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A rate the chain cannot work at (one that would give an echo line of no
    // samples, filters past Nyquist or memory beyond reason) is refused: the
    // processor is prepared as for a host that gives no rate, loads nothing,
    // and passes its input until a usable rate arrives.
    const bool refused = isRefusedSampleRate (sampleRate);
    rateRefused.store (refused);
    const double givenRate = refused ? 0.0 : sampleRate;

    currentSampleRate = givenRate > 0.0 ? givenRate : 44100.0;
    currentBlockSize = maximumBlockSize >= 1 ? maximumBlockSize : 256;
    const double rate = currentSampleRate;

    resizeWorkBuffers (currentBlockSize);
    compressorScratch.allocate (static_cast<size_t> (currentBlockSize), true);

    for (auto* parameter : getParameters())
    {
        if (auto* f = dynamic_cast<korvex::KorvexParameterFloat*> (parameter))
            f->resetRamps (rate);
        else if (auto* b = dynamic_cast<korvex::KorvexParameterBool*> (parameter))
            b->resetRamps (rate);
    }

    for (auto* ramp : {&wetFadeIn, &dryFadeIn})
    {
        ramp->setFalling (false);
        ramp->setValue (1.0f);
        ramp->setLength (0.02f, rate);
    }

    for (auto* ramp : {&wetFadeOut, &dryFadeOut})
    {
        ramp->setFalling (true);
        ramp->setValue (ramp->getFloor());
        ramp->setLength (0.02f, rate);
    }

    if (givenRate > 0.0 && maximumBlockSize > 0)
        reloadResources();

    modeFadeIn.setFalling (false);
    modeFadeIn.setValue (modeFadeIn.getFloor());
    modeFadeOut.setFalling (true);
    modeFadeOut.setValue (1.0f);
    modeFadeIn.setLength (0.06f, rate);
    modeFadeOut.setLength (0.06f, rate);

    for (auto* ramp : {&noiseLevelRamp, &howlRamp, &handleMixRamp, &noiseMixRamp})
        ramp->reset (rate, 0.01);

    for (auto* filter : {&lowPassFilter, &highPassFilter, &echoFilter})
        filter->setSampleRate (rate);
    echoFilter.setCutoff (1000.0f);

    // The echo line holds one second; it only grows.
    delaySampleRate = rate;
    delayLength = static_cast<int> (rate);
    if (delayBuffer.getNumSamples() < delayLength)
    {
        delayBuffer.setSize (2, delayLength + 256);
        delayBuffer.clear();
    }

    // The read position is placed for the delay the time ramp stands on once
    // it is re-timed below (its target): a position taken from a glide still in
    // progress would leave the echo at a stale time until Feedback Time moves.
    delayReadPosition = delayWriteIndex - static_cast<double> (feedbackTimeRamp.getTargetValue()) * rate;
    while (delayReadPosition < 0.0)
        delayReadPosition += delayLength;

    feedbackTimeRamp.reset (rate, 0.25);
    feedbackAmountRamp.reset (rate, 0.01);
    driveRamp.reset (rate, 0.01);

    compressor.setSampleRate (rate);
    compressor.setAttack (10.0);
    compressor.setRelease (200.0);
    compressor.setRatio (0.1);
    compressor.setThreshold (-18.0);
    compressor.setMakeupGain (1.0f);

    for (size_t k = 0; k < howlTones.size(); ++k)
    {
        howlTones[k].setSampleRate (rate);
        howlTones[k].setRate (howlFrequencies[k]);
    }

    howlFollower.setup (static_cast<int> (rate), 2600.0, 1600.0, 1.0);
    noiseFollower.setup (static_cast<int> (rate), 300.0, 1000.0, 1.0);

    bandwidthParameter->setValue (bandwidthParameter->getValue());
    updateFilters();
    reset();
    parametersChanged.store (false);
}

void QuorvelinAudioProcessor::reloadResources()
{
    suspendProcessing (true);

    if (currentSampleRate != lastReloadSampleRate || currentBlockSize != lastReloadBlockSize)
    {
        loadHornResponse (engines[0], EmbeddedResources::quorvelin1_wav, EmbeddedResources::quorvelin1_wavSize, currentSampleRate,
                          currentBlockSize);
        loadHornResponse (engines[1], EmbeddedResources::quorvelin2_wav, EmbeddedResources::quorvelin2_wavSize, currentSampleRate,
                          currentBlockSize);

        for (auto& player : handlePlayers)
            player.setSampleRate (currentSampleRate);

        for (size_t k = 0; k < handlePlayers.size(); ++k)
            handlePlayers[k].loadFromMemory (handleRecordings[k].data, static_cast<size_t> (handleRecordings[k].size));

        // The noise is decoded by its player's own thread; the data stays in the module.
        noisePlayer.setSampleRate (currentSampleRate);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (EmbeddedResources::noise_wav,
                                                              static_cast<size_t> (EmbeddedResources::noise_wavSize), false),
                                 true));
        noisePlayer.setReader (std::move (reader));
        noisePlayer.setLooping (true);
        noisePlayer.requestStart();

        // The rate setter above put the noise's gain back to 1: it plays at the
        // current Noise Level from the first sample, not only once the level
        // next changes.
        const float level = noiseLevelParameter->getValue();
        noisePlayer.getGainRamp().setTarget (level * level);
        noisePlayer.getGainRamp().jumpToTarget();

        // Its thread decodes it in a few milliseconds; waiting for that here,
        // on the preparing thread and never for long, makes the noise play from
        // the first block instead of whenever the thread happens to finish.
        noisePlayer.waitUntilLoaded (noiseDecodeTimeoutMs);

        ++resourceLoadCount;
        lastReloadSampleRate = currentSampleRate;
        lastReloadBlockSize = currentBlockSize;
    }

    suspendProcessing (false);
}

void QuorvelinAudioProcessor::resizeWorkBuffers (int numSamples)
{
    for (auto* buffer : {&stereoBuffer, &dryBuffer, &echoBuffer, &wetBuffer})
        if (buffer->getNumChannels() != 2 || buffer->getNumSamples() != numSamples)
            buffer->setSize (2, numSamples, false, false, true);
}

void QuorvelinAudioProcessor::updateFilters()
{
    // Both cut-offs move geometrically: 950-2000 Hz at the narrowest, 100-12000 Hz at the widest.
    const float n = juce::jlimit (0.0f, 1.0f, bandwidthParameter->getValue());
    highPassFilter.setCutoff (std::exp (6.856462f - 2.2512918f * n));
    lowPassFilter.setCutoff (std::exp (7.6009026f + 1.7917595f * n));
    highPassFilter.setResonance (std::exp (-1.2378744f - 1.5755364f * n));
    lowPassFilter.setResonance (std::exp (-1.3862944f - 1.609438f * n));
}

void QuorvelinAudioProcessor::reset() { resetSignalState(); }

void QuorvelinAudioProcessor::resetSignalState()
{
    if (!delayBuffer.hasBeenCleared())
        delayBuffer.clear();

    // A reset starts on the horn of the current Mode: the crossfade between the
    // two horns belongs to a Mode change while playing, not to a start.
    wantedEngine = modeParameter->getValue() >= 0.5f ? 1 : 0;
    if (activeEngine != wantedEngine)
    {
        if (activeEngine != -1)
            engines[static_cast<size_t> (activeEngine)].clearState();
        activeEngine = wantedEngine;
    }

    engines[static_cast<size_t> (activeEngine)].clearState();

    modeFadeIn.restart();
    modeFadeState = 2;

    for (auto* filter : {&lowPassFilter, &highPassFilter, &echoFilter})
        filter->reset (true);

    howlFollower.reset();
}

void QuorvelinAudioProcessor::releaseResources() {}
