#pragma once

#include "base/GainRamp.h"
#include "dsp/Convolver.h"
#include "dsp/FadeParameters.h"
#include "dsp/StateVariableFilter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

/**
    How the render pipeline edits a loaded impulse response. The -1 values of
    a new record make its first comparison with a real record a change.
*/
struct ImpulseResponseParameters
{
    float gain = -1.0f;
    float pitchOrSpeed = -1.0f; // 0.5 leaves the length unchanged
    float startFraction = -1.0f;
    float endFraction = -1.0f;
    float fadeIn = -1.0f;
    float curveIn = -1.0f;
    float fadeOut = -1.0f;
    float curveOut = -1.0f;
    bool reverse = false;
    bool invertPolarity = false;
    bool postFilterOn = false;
    int postFilterSlope = -1;
    float postFilterFrequency = 20000.0f;
    float postFilterQ = 0.707f;
    bool preFilterOn = false;
    int preFilterSamples = 100;
    float preFilterCutoff = 20000.0f;
};

namespace korvex
{
/**
    One impulse response of one or two channels, decoded from encoded audio in
    memory, convolving a stereo signal on the audio thread: the left signal
    through one `Convolver`, the right through another (a one-channel response
    serves both).

    The product loads (while processing is suspended), processes and clears.
    The engine is also a small framework for editing a response: a parameter
    record whose changes are debounced, a worker thread
    ("ConvolverEngineParameters") that re-renders the response through the
    render pipeline, and a fade-out, swap and fade-in of the audio around it.

    Threads: `process` runs on the audio thread and never allocates, locks,
    waits for another thread or starts and stops threads. Everything the
    audio thread shares with other threads is atomic. Operations that replace
    the convolvers first mark the engine not loaded (or not ready) and then
    wait, briefly, until any process call already running has returned, so
    the audio thread never meets a half-built or destroyed convolver even when
    processing is not suspended. The worker thread is started once, from the
    parameter operations, and woken per render without a lock.
*/
class ConvolverEngine : public juce::Timer, public juce::Thread, public juce::ChangeBroadcaster
{
public:
    /** Responses (and resampled or stretched renders) longer than this are refused as undecodable. */
    static constexpr int maxImpulseResponseLength = 1 << 24;

    /** Host block sizes above this are treated as this (the audio path still takes longer blocks, in pieces). */
    static constexpr int maxHostBlockSize = 1 << 20;

    ConvolverEngine();
    ~ConvolverEngine() override;

    //==============================================================================
    /** Decodes the bytes (WAV, AIFF, FLAC or Ogg Vorbis) and loads them. Data that cannot
        be decoded, or whose sample rate or length is unusable, leaves the engine not
        loaded, passing audio through. */
    void loadImpulseResponseFromMemory (const void* data, std::uint64_t size, int fadeInSamples, bool render,
                                        double hostSampleRate, double hostBlockSize, float loadGain, float gain,
                                        float pitchOrSpeed, float startFraction, float endFraction, float fadeIn, float curveIn,
                                        float fadeOut, float curveOut, bool reverse, bool invertPolarity, bool postFilterOn,
                                        int postFilterSlope, float postFilterFrequency, float postFilterQ, bool preFilterOn,
                                        int preFilterSamples, float preFilterCutoff);

    /** Loads a decoded response recorded at irSampleRate for a host at hostSampleRate. */
    void loadImpulseResponse (const juce::AudioBuffer<float>& ir, int fadeInSamples, bool render, double irSampleRate,
                              double hostSampleRate, double hostBlockSize, float loadGain, float gain, float pitchOrSpeed,
                              float startFraction, float endFraction, float fadeIn, float curveIn, float fadeOut, float curveOut,
                              bool reverse, bool invertPolarity, bool postFilterOn, int postFilterSlope,
                              float postFilterFrequency, float postFilterQ, bool preFilterOn, int preFilterSamples,
                              float preFilterCutoff);

    /** The same loads with render = true and the record's fields. */
    void loadImpulseResponseFromMemoryWithParameters (const void* data, std::uint64_t size, int fadeInSamples,
                                                      const ImpulseResponseParameters& record, double hostSampleRate,
                                                      double hostBlockSize, float loadGain);

    void loadImpulseResponseWithParameters (const juce::AudioBuffer<float>& ir, int fadeInSamples,
                                            const ImpulseResponseParameters& record, double irSampleRate, double hostSampleRate,
                                            double hostBlockSize, float loadGain);

    /** Convolves channels 0 and 1 of buffer in place (audio thread). Without a finished
        response the buffer passes unchanged. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** When loaded: the next block starts from silence, with no tail of earlier input. */
    void clearState() noexcept;

    //==============================================================================
    void setParameters (const ImpulseResponseParameters& record);
    void updateParameters (const ImpulseResponseParameters& record, bool force);
    void updateParameterValues (bool force, float gain, float pitchOrSpeed, float startFraction, float endFraction, float fadeIn,
                                float curveIn, float fadeOut, float curveOut, bool reverse, bool invertPolarity,
                                bool postFilterOn, int postFilterSlope, float postFilterFrequency, float postFilterQ,
                                bool preFilterOn, int preFilterSamples, float preFilterCutoff);
    void updatePreFilter (bool force, bool preFilterOn, int preFilterSamples, float preFilterCutoff);

    void stopProcessing();
    void setNotLoaded() noexcept { loaded.store (false); }
    void finishRender() noexcept;
    void timerCallback() override;
    void run() override;

    /** The render pipeline, on the calling thread. */
    void renderImpulseResponse();

    /** How the render pipeline reads pitchOrSpeed: 0 as a speed, otherwise as a pitch. */
    void setPitchMode (int newPitchMode) noexcept { pitchMode.store (newPitchMode); }

    //==============================================================================
    bool isLoaded() const noexcept { return loaded.load(); }
    bool isReady() const noexcept { return ready.load(); }
    bool isBusy() const noexcept { return busy.load(); }
    int getCrossfadeState() const noexcept { return crossfadeState.load(); }
    int getDebounceCountdown() const noexcept { return debounceCountdown.load(); }
    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }
    int getIrChannels() const noexcept { return irChannels; }
    int getIrLength() const noexcept { return irLength; }
    double getIrSampleRate() const noexcept { return irSampleRate; }
    double getHostSampleRate() const noexcept { return hostSampleRate.load(); }
    int getWorkLength() const noexcept { return work.getNumSamples(); }
    const juce::AudioBuffer<float>& getIrCopy() const noexcept { return irCopy; }
    const juce::AudioBuffer<float>& getIrHost() const noexcept { return irHost; }
    const FadeParameters& getFade() const noexcept { return fade; }
    ImpulseResponseParameters getParameters() const;
    bool isConvolving() const noexcept;

    /** True while a convolver's background thread still computes a handed-over tail block. */
    bool isTailBlockPending() const noexcept { return left->isTailBlockPending() || right->isTailBlockPending(); }

    /**
        Test seam, unset (null) in the product: when set, every engine's worker
        thread calls it each time it has been woken, before it acts on the
        wake-up (a render, or the exit), so that a test can keep a worker busy
        for as long as it needs.
    */
    static void setWorkerWakeUpHook (void (*hook)()) noexcept { workerWakeUpHook.store (hook, std::memory_order_release); }

private:
    /**
        Holds the busy mark taken by acquireBusy until release() or the end of
        the scope, so that a load or render that ends early, or by an
        exception from an allocation, never leaves the engine marked busy for
        good. A render's hold also marks the engine ready when it ends.
    */
    class BusyHold
    {
    public:
        BusyHold (ConvolverEngine& owner, bool endsRender) noexcept : engine (&owner), render (endsRender) {}
        ~BusyHold() { release(); }

        BusyHold (const BusyHold&) = delete;
        BusyHold& operator= (const BusyHold&) = delete;

        void release() noexcept
        {
            if (engine != nullptr)
                engine->finishRenderHolding (true, render);
            engine = nullptr;
        }

        /** The holder has released the mark itself. */
        void dismiss() noexcept { engine = nullptr; }

    private:
        ConvolverEngine* engine;
        bool render;
    };

    bool acquireBusy (bool stoppableRender);
    void waitWhileBusy() const;
    void waitForAudioThreadToLeave() const;
    void cancelWorkerRender (int timeoutMs);
    void ensureWorkerStarted();
    void armDebounce (float pitchOrSpeed);
    bool renderShouldStop() const;
    void finishRenderHolding (bool holdsBusy, bool endsRender = true) noexcept;
    bool resampleImpulseResponse (const juce::AudioBuffer<float>& source, double sourceRate);
    bool installConvolvers();
    void stepCrossfade() noexcept;
    void stepDebounce (int numSamples) noexcept;
    void convolve (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    static constexpr int noDebounce = -9999999;

    std::atomic<int> stopRequest{0};
    std::atomic<int> debounceCountdown{noDebounce};
    std::atomic<int> crossfadeState{-1};
    GainRamp fadeIn{0.01f, 1.0f, 0.0f, false};
    GainRamp fadeOut{0.01f, 1.0f, 0.0f, false};
    std::atomic<double> hostSampleRate{44100.0};
    double irSampleRate = 44100.0;
    int irChannels = 0;
    int irLength = 0;
    int headBlockSize = 256;
    int tailBlockSize = 512;
    juce::AudioBuffer<float> irCopy;
    juce::AudioBuffer<float> irHost;
    juce::AudioBuffer<float> work{2, 4096};
    juce::AudioBuffer<float> irDecoded;
    std::atomic<bool> loaded{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> changePending{true};
    std::unique_ptr<Convolver> left;
    std::unique_ptr<Convolver> right;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;
    juce::LagrangeInterpolator interpolators[2];
    FadeParameters fade;
    StateVariableFilter postFilterA;
    StateVariableFilter postFilterB;
    StateVariableFilter preFilter;
    ImpulseResponseParameters parameters;
    std::atomic<int> timerTicks{0};
    std::atomic<bool> busy{false};
    int minTailBlockSize = 8192;
    std::atomic<int> pitchMode{0};

    // Shared with the audio thread: calls into process (odd while one runs), a
    // clear asked for from any thread, and the worker's render hand-off.
    std::atomic<std::uint32_t> audioCalls{0};
    std::atomic<bool> clearPending{false};
    std::atomic<bool> renderRunning{false};
    std::atomic<bool> cancelRender{false};
    ConvolutionSemaphore renderWake;

    // Guards the parameter record between the parameter operations and the render.
    mutable juce::CriticalSection parameterLock;

    static inline std::atomic<void (*)()> workerWakeUpHook{nullptr};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolverEngine)
};
} // namespace korvex
