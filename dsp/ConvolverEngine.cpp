/*
 * Loads an impulse response, either decoded from memory or passed as a buffer, then scales it,
 * fades it in, resamples it to the host rate and installs it into a left and a right Convolver,
 * which process() runs on the audio thread. Loaders, stopProcessing and the render path share the
 * engine through the atomic busy mark, which they take with bounded retries. The audio thread
 * makes audioCalls odd for the length of each process call, so a loader that has cleared loaded
 * can wait for a call already in flight to leave before it replaces the convolvers. A parameter
 * change is stored under parameterLock and arms a countdown that process() runs down; when it
 * ends, a crossfade starts: -1 idle, 0 start, 1 fading out, 2 rendering on the worker thread, 3
 * fading in. The worker sleeps on renderWake and renders once per post, while cancelRender and
 * renderRunning let other threads stop it and wait for it.
 */
#include "dsp/ConvolverEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace korvex
{
namespace
{
/** Marks a process call as running: the counter is odd from entry to return. */
class AudioCallScope
{
public:
    // The entry increment makes the counter odd and, being sequentially consistent, is ordered
    // before the loaded and stopRequest reads that follow.
    explicit AudioCallScope (std::atomic<std::uint32_t>& counterToUse) noexcept : counter (counterToUse)
    {
        counter.fetch_add (1);
    }

    // The second increment makes the counter even again; the release order publishes the call's
    // writes to a thread that sees the new value.
    ~AudioCallScope() { counter.fetch_add (1, std::memory_order_release); }

    AudioCallScope (const AudioCallScope&) = delete;
    AudioCallScope& operator= (const AudioCallScope&) = delete;

private:
    std::atomic<std::uint32_t>& counter;
};

// Each interval is 110 ms, so 15 waits bound a busy wait at about 1.65 s.
void waitOneBusyInterval() { juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110); }

/** The host block as the engine uses it: -1 when none was given, at most maxHostBlockSize. */
int blockArgument (double hostBlockSize) noexcept
{
    // NaN means no host block was given; other values are clamped and then truncated, so -5 gives
    // -1, 256.7 gives 256, and anything above maxHostBlockSize gives maxHostBlockSize.
    if (std::isnan (hostBlockSize))
        return -1;

    return static_cast<int> (std::clamp (hostBlockSize, -1.0, static_cast<double> (ConvolverEngine::maxHostBlockSize)));
}

// Rejects NaN, infinities, zero and negative rates.
bool usableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }

// Only fields that change the rendered response are compared. Post-filter values are ignored when
// the post filter is off in both records, and a NaN field never compares equal, so it always
// counts as a change.
bool sameRecordForRendering (const ImpulseResponseParameters& a, const ImpulseResponseParameters& b) noexcept
{
    const bool floatsEqual = a.gain == b.gain && a.pitchOrSpeed == b.pitchOrSpeed && a.startFraction == b.startFraction &&
                             a.endFraction == b.endFraction && a.fadeIn == b.fadeIn && a.curveIn == b.curveIn &&
                             a.fadeOut == b.fadeOut && a.curveOut == b.curveOut;
    const bool switchesEqual = a.reverse == b.reverse && a.invertPolarity == b.invertPolarity;
    const bool postFilterEqual = (!a.postFilterOn && !b.postFilterOn) ||
                                 (a.postFilterOn && b.postFilterOn && a.postFilterSlope == b.postFilterSlope &&
                                  a.postFilterFrequency == b.postFilterFrequency && a.postFilterQ == b.postFilterQ);
    // Switching the pre-filter on counts as a change even with the values it had before.
    const bool preFilterEqual =
        (!a.preFilterOn && !b.preFilterOn) ||
        (a.preFilterOn && b.preFilterOn && a.preFilterSamples == b.preFilterSamples && a.preFilterCutoff == b.preFilterCutoff);
    return floatsEqual && switchesEqual && postFilterEqual && preFilterEqual;
}
} // namespace

// WAV is registered as the default format; the work buffer is cleared, and both convolvers exist
// before any load so process() always has objects to query.
ConvolverEngine::ConvolverEngine() : juce::Thread ("ConvolverEngineParameters")
{
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    work.clear();
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();
}

ConvolverEngine::~ConvolverEngine()
{
    // The timer is stopped first so it cannot start a crossfade during teardown; the post then
    // wakes run() so it can see the exit request.
    stopTimer();
    signalThreadShouldExit();
    renderWake.post();

    // A late worker (a render in progress on a loaded machine) is waited for,
    // never killed: a forced kill cancels it at its next wait, and unwinding
    // it from there aborts the whole host. The wait ends because the worker's only wait between
    // renders is for the semaphore posted above, and a render looks for the
    // exit request between its steps, bounds its own waits (for the busy mark,
    // for a process call to return) and takes no lock that the destroying
    // thread can hold.
    stopThread (-1);
}

//==============================================================================
bool ConvolverEngine::acquireBusy (bool stoppableRender)
{
    // There are up to 16 compare-and-swap attempts with a 110 ms wait between them. A render
    // passes stoppableRender so that it gives up as soon as renderShouldStop reports true; on
    // failure the mark is not taken.
    for (int waits = 0;; ++waits)
    {
        bool expected = false;

        if (busy.compare_exchange_strong (expected, true))
            return true;

        if (waits >= 15 || (stoppableRender && renderShouldStop()))
            return false;

        waitOneBusyInterval();
    }
}

void ConvolverEngine::waitWhileBusy() const
{
    // This waits for the mark without taking it and gives up after 15 intervals even when the
    // engine is still busy.
    for (int waits = 0; busy.load() && waits < 15; ++waits)
        waitOneBusyInterval();
}

void ConvolverEngine::waitForAudioThreadToLeave() const
{
    // Called after marking the engine not loaded or not ready: a process call
    // that starts from now on sees the mark, so only one already running can
    // still hold the convolvers. It returns within a block's processing time.
    const auto calls = audioCalls.load();

    // An even count means no process call is running, so there is nothing to wait for.
    if ((calls & 1u) == 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    // Any change in the counter means the running call has returned; the 2 s deadline bounds the
    // wait if it never does.
    while (audioCalls.load() == calls && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
}

void ConvolverEngine::cancelWorkerRender (int timeoutMs)
{
    // cancelRender is left set after this returns; the wait polls renderRunning every millisecond
    // until it clears or the timeout passes.
    cancelRender.store (true);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (renderRunning.load() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
}

void ConvolverEngine::ensureWorkerStarted()
{
    // The worker is started lazily, before a countdown is armed or a crossfade begins, because the
    // crossfade needs a running worker to render.
    if (!isThreadRunning())
        startThread (juce::Thread::Priority::highest);
}

//==============================================================================
void ConvolverEngine::loadImpulseResponseFromMemory (const void* data, std::uint64_t size, int fadeInSamples, bool render,
                                                     double newHostSampleRate, double hostBlockSize, float loadGain, float gain,
                                                     float pitchOrSpeed, float startFraction, float endFraction, float newFadeIn,
                                                     float curveIn, float newFadeOut, float curveOut, bool reverse,
                                                     bool invertPolarity, bool postFilterOn, int postFilterSlope,
                                                     float postFilterFrequency, float postFilterQ, bool preFilterOn,
                                                     int preFilterSamples, float preFilterCutoff)
{
    if (!acquireBusy (false))
        return;

    BusyHold hold (*this, false);
    // Clearing loaded first makes process() pass audio through untouched; a load that fails after
    // this point leaves the engine unloaded.
    loaded.store (false);

    // Null or empty data leaves no reader, which fails the decodable check below.
    if (data != nullptr && size > 0)
        reader.reset (formatManager.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (data, static_cast<std::size_t> (size), false)));
    else
        reader.reset();

    // A reader whose rate or length is unusable counts as undecodable: nothing
    // may divide by a zero rate or size a buffer from an absurd length.
    const bool decodable = reader != nullptr && usableRate (reader->sampleRate) && reader->numChannels > 0 &&
                           reader->lengthInSamples >= 0 && reader->lengthInSamples <= maxImpulseResponseLength;

    if (!decodable)
        return;

    irLength = static_cast<int> (reader->lengthInSamples);
    // At most two channels are decoded, and any further channels of the file are dropped.
    irDecoded.setSize (std::min (2, static_cast<int> (reader->numChannels)), irLength);
    irDecoded.clear();

    if (!reader->read (&irDecoded, 0, irLength, 0, true, true))
        return;

    // The hold is released first because loadImpulseResponse takes the busy mark again with
    // acquireBusy.
    hold.release();
    loadImpulseResponse (irDecoded, fadeInSamples, render, reader->sampleRate, newHostSampleRate, hostBlockSize, loadGain, gain,
                         pitchOrSpeed, startFraction, endFraction, newFadeIn, curveIn, newFadeOut, curveOut, reverse,
                         invertPolarity, postFilterOn, postFilterSlope, postFilterFrequency, postFilterQ, preFilterOn,
                         preFilterSamples, preFilterCutoff);
}

void ConvolverEngine::loadImpulseResponse (const juce::AudioBuffer<float>& ir, int fadeInSamples, bool render,
                                           double newIrSampleRate, double newHostSampleRate, double hostBlockSize, float loadGain,
                                           float gain, float pitchOrSpeed, float startFraction, float endFraction,
                                           float newFadeIn, float curveIn, float newFadeOut, float curveOut, bool reverse,
                                           bool invertPolarity, bool postFilterOn, int postFilterSlope, float postFilterFrequency,
                                           float postFilterQ, bool preFilterOn, int preFilterSamples, float preFilterCutoff)
{
    // A render still in progress would otherwise hold the engine for its whole length.
    cancelRender.store (true);

    if (!acquireBusy (false))
        return;

    BusyHold hold (*this, false);
    // The order matters: loaded is cleared, the crossfade is set idle and any stop request is
    // dropped before waiting for a running process call, so that no call can still be using the
    // convolvers once the wait returns.
    loaded.store (false);
    crossfadeState.store (-1);
    stopRequest.store (0);
    waitForAudioThreadToLeave();

    // Rejected input returns with loaded already false, so the previous response no longer plays.
    if (!usableRate (newIrSampleRate) || !usableRate (newHostSampleRate) || ir.getNumSamples() > maxImpulseResponseLength)
        return;

    const int blockArg = blockArgument (hostBlockSize);
    // With no host block the head block is 128; a block of 0 or 1 gives 1. The tail block is at
    // least twice the head block and never below minTailBlockSize.
    headBlockSize = blockArg < 0 ? 128 : (blockArg <= 1 ? 1 : nextPowerOfTwoAtLeast (blockArg));
    tailBlockSize = std::max (minTailBlockSize, 2 * headBlockSize);

    // The work buffer only grows, to one sample more than the host block; a missing block size
    // (-1) never grows it.
    if (blockArg > work.getNumSamples())
    {
        work.setSize (2, blockArg + 1);
        work.clear();
    }

    // Fade-out starts at full gain and falls, fade-in starts at its floor and rises, and both last
    // 25 ms at the host rate.
    fadeOut.setFalling (true);
    fadeIn.setFalling (false);
    fadeOut.setValue (1.0f);
    fadeIn.setValue (fadeIn.getFloor());
    // Channels are clamped to 1–2; a buffer with no channels gives length 0 and one silent
    // channel.
    irChannels = std::clamp (ir.getNumChannels(), 1, 2);
    irLength = ir.getNumChannels() > 0 ? ir.getNumSamples() : 0;
    hostSampleRate.store (newHostSampleRate);
    irSampleRate = newIrSampleRate;
    fadeIn.setLength (0.025f, newHostSampleRate);
    fadeOut.setLength (0.025f, newHostSampleRate);

    irCopy.setSize (irChannels, irLength);
    irCopy.clear();

    for (int c = 0; c < std::min (irChannels, ir.getNumChannels()); ++c)
        irCopy.copyFrom (c, 0, ir, c, 0, irLength);

    // A positive loadGain is applied as given. Otherwise the gain is 1 / sqrt(sum of squares),
    // taking the smaller value over the channels so the louder channel decides. A single sample of
    // 0.5 gives 2.0, a silent response divides by zero and is clamped to 2.0, and a sum of 1e6
    // gives 0.001, which is raised to 0.005.
    if (loadGain > 0.0f)
    {
        irCopy.applyGain (loadGain);
    }
    else
    {
        const auto inverseRms = [this] (int channel)
        {
            double sum = 0.0;
            const float* samples = irCopy.getReadPointer (channel);
            for (int i = 0; i < irLength; ++i)
                sum += static_cast<double> (samples[i] * samples[i]);
            return 1.0 / std::sqrt (sum);
        };

        double g = inverseRms (0);
        if (irChannels > 1)
            g = std::min (g, inverseRms (1));
        g = std::isnan (g) ? 2.0 : std::clamp (g, 0.005, 2.0);
        irCopy.applyGain (static_cast<float> (g));
    }

    // Sample i is scaled by i / fadeInSamples, so sample 0 becomes silent. When the fade is longer
    // than the response, the ramp stops short of 1: with a fade of 100 and a length of 50, the
    // last gain is 0.49.
    if (fadeInSamples > 0 && !irCopy.hasBeenCleared())
    {
        const int count = std::min (fadeInSamples, irLength);
        for (int c = 0; c < irChannels; ++c)
            for (int i = 0; i < count; ++i)
                irCopy.setSample (c, i, irCopy.getSample (c, i) * (static_cast<float> (i) / static_cast<float> (fadeInSamples)));
    }

    // On the render path, loaded and ready are not set here; the parameters are stored under the
    // lock, any render still running is cancelled with up to 400 ms of waiting, and the response
    // is rendered from these parameters.
    if (render)
    {
        hold.release();
        {
            const juce::ScopedLock lock (parameterLock);
            parameters = {gain,
                          pitchOrSpeed,
                          startFraction,
                          endFraction,
                          newFadeIn,
                          curveIn,
                          newFadeOut,
                          curveOut,
                          reverse,
                          invertPolarity,
                          postFilterOn,
                          postFilterSlope,
                          postFilterFrequency,
                          postFilterQ,
                          preFilterOn,
                          preFilterSamples,
                          preFilterCutoff};
        }
        fade.set (newFadeIn, curveIn, newFadeOut, curveOut, 80.0f);
        cancelWorkerRender (400);
        renderImpulseResponse();
        return;
    }

    // On the direct path, ready and loaded are set only after resampling and both convolver inits
    // succeed, and only then is a change message sent.
    if (!resampleImpulseResponse (irCopy, irSampleRate))
        return;

    const bool installed = installConvolvers();
    hold.release();

    // A convolver whose memory could not be obtained is not a finished load.
    if (!installed)
        return;

    ready.store (true);
    loaded.store (true);
    sendChangeMessage();
}

void ConvolverEngine::loadImpulseResponseFromMemoryWithParameters (const void* data, std::uint64_t size, int fadeInSamples,
                                                                   const ImpulseResponseParameters& p, double newHostSampleRate,
                                                                   double hostBlockSize, float loadGain)
{
    loadImpulseResponseFromMemory (data, size, fadeInSamples, true, newHostSampleRate, hostBlockSize, loadGain, p.gain,
                                   p.pitchOrSpeed, p.startFraction, p.endFraction, p.fadeIn, p.curveIn, p.fadeOut, p.curveOut,
                                   p.reverse, p.invertPolarity, p.postFilterOn, p.postFilterSlope, p.postFilterFrequency,
                                   p.postFilterQ, p.preFilterOn, p.preFilterSamples, p.preFilterCutoff);
}

void ConvolverEngine::loadImpulseResponseWithParameters (const juce::AudioBuffer<float>& ir, int fadeInSamples,
                                                         const ImpulseResponseParameters& p, double newIrSampleRate,
                                                         double newHostSampleRate, double hostBlockSize, float loadGain)
{
    loadImpulseResponse (ir, fadeInSamples, true, newIrSampleRate, newHostSampleRate, hostBlockSize, loadGain, p.gain,
                         p.pitchOrSpeed, p.startFraction, p.endFraction, p.fadeIn, p.curveIn, p.fadeOut, p.curveOut, p.reverse,
                         p.invertPolarity, p.postFilterOn, p.postFilterSlope, p.postFilterFrequency, p.postFilterQ, p.preFilterOn,
                         p.preFilterSamples, p.preFilterCutoff);
}

bool ConvolverEngine::resampleImpulseResponse (const juce::AudioBuffer<float>& source, double sourceRate)
{
    const double rate = hostSampleRate.load();

    // Rates within 1e-6 of each other count as equal, and the response is copied without
    // resampling.
    if (std::abs (sourceRate - rate) < 1.0e-6)
    {
        irHost.makeCopyOf (source);
        return true;
    }

    const int length = source.getNumSamples();
    // A 44100 Hz response on a 48000 Hz host gives ratio 0.91875, so 1000 samples become
    // ceil(1088.4) = 1089.
    const double ratio = sourceRate / rate;
    const double newLength = std::ceil (static_cast<double> (length) / ratio);

    // The comparison is negated so that a NaN length is rejected as well.
    if (!(newLength <= static_cast<double> (maxImpulseResponseLength)))
        return false;

    const int channels = source.getNumChannels();
    const int count = static_cast<int> (newLength);
    irHost.setSize (channels, count);
    irHost.clear();

    // The interpolator is told how much input there is, so it reads zeros
    // past the end instead of memory beyond the buffer.
    for (int c = 0; c < std::min (channels, 2); ++c)
    {
        // Each interpolator is reset so that no state carries over from an earlier resample;
        // channels beyond the second stay zero.
        interpolators[c].reset();
        interpolators[c].process (ratio, source.getReadPointer (c), irHost.getWritePointer (c), count, length, 0);
    }

    // A response stretched over more samples at the same amplitude would sum louder, so it is
    // scaled by the ratio (0.91875 in the example above).
    irHost.applyGain (static_cast<float> (ratio));
    return true;
}

bool ConvolverEngine::installConvolvers()
{
    // Fresh convolvers replace the old ones, whose destructors stop their background threads
    // before they go.
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();

    const int length = irHost.getNumChannels() > 0 ? irHost.getNumSamples() : 0;
    const float* leftResponse = length > 0 ? irHost.getReadPointer (0) : nullptr;
    // The right channel reuses the left response for a mono response; an empty response passes
    // null with length 0 to both.
    const float* rightResponse =
        length > 0 && irHost.getNumChannels() > 1 && irChannels > 1 ? irHost.getReadPointer (1) : leftResponse;

    const bool leftOk = left->init (headBlockSize, tailBlockSize, leftResponse, length);
    const bool rightOk = right->init (headBlockSize, tailBlockSize, rightResponse, length);
    // Both inits run before the results are combined, so the right convolver is initialised even
    // when the left one fails.
    return leftOk && rightOk;
}

//==============================================================================
void ConvolverEngine::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // The scope makes audioCalls odd from here until return, which is what
    // waitForAudioThreadToLeave watches.
    const AudioCallScope call (audioCalls);

    // The stop request is consumed by exactly one call, which leaves the buffer untouched.
    if (stopRequest.load() != 0)
    {
        // stopProcessing has already replaced the convolvers off this thread.
        stopRequest.store (0);
        return;
    }

    if (!loaded.load())
        return;

    stepCrossfade();

    // The sample count is clamped to the buffer's length, and a negative count becomes 0.
    const int n = std::clamp (numSamples, 0, buffer.getNumSamples());

    if (n > 0 && ready.load())
    {
        // The exchange makes a clear requested from another thread happen once, here on the audio
        // thread, before any convolving.
        if (clearPending.exchange (false))
        {
            left->clearState();
            right->clearState();
        }

        convolve (buffer, n);
    }

    // The fades apply whether or not this call convolved: states 1 and 2 use the fade-out gain,
    // and state 3 uses the fade-in gain.
    const int state = crossfadeState.load();

    if (state == 3)
        fadeIn.apply (buffer, n);
    else if (state == 1 || state == 2)
        fadeOut.apply (buffer, n);

    // The raw numSamples is passed on; stepDebounce treats a negative count as 0.
    stepDebounce (numSamples);
}

void ConvolverEngine::convolve (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A convolver that failed to initialise, or a fresh one, leaves the buffer dry.
    if (!left->isInitialised() || !right->isInitialised())
        return;

    // Only the first two channels are convolved, and a mono buffer uses only the left convolver.
    const int channels = std::min (2, buffer.getNumChannels());
    const int chunk = work.getNumSamples();
    Convolver* const convolvers[2] = {left.get(), right.get()};

    // Blocks longer than the work buffer go through in pieces.
    for (int start = 0; start < numSamples; start += chunk)
    {
        // With a 513-sample work buffer, a 1024-sample block goes through as 513 and then 511
        // samples.
        const int count = std::min (chunk, numSamples - start);

        for (int c = 0; c < channels; ++c)
        {
            // Output goes to the work buffer and is then copied back over the input range it was
            // read from.
            convolvers[c]->process (buffer.getReadPointer (c, start), work.getWritePointer (c), count);
            buffer.copyFrom (c, start, work, c, 0, count);
        }
    }
}

void ConvolverEngine::stepCrossfade() noexcept
{
    // Transitions use compare-and-swap, so a state stored meanwhile by another thread (clearState,
    // a loader or the timer) is kept rather than overwritten.
    int state = crossfadeState.load();

    switch (state)
    {
        // State 0 asks any running render to stop, starts the fade-out and moves to 1.
        case 0:
            if (renderRunning.load())
                cancelRender.store (true);

            fadeOut.restart();
            crossfadeState.compare_exchange_strong (state, 1);
            break;

        case 1:
            // The engine stays in state 1 until the fade-out has finished and no render is
            // running.
            if (!fadeOut.isFinished() || renderRunning.load())
                break;

            if (!isThreadRunning())
            {
                // No worker to render: fade straight back in rather than stay silent.
                fadeIn.restart();
                crossfadeState.compare_exchange_strong (state, 3);
                break;
            }

            // Entering state 2 marks the engine not ready, resets the timer ticks, clears the
            // cancel flag and sets renderRunning before the post. Setting renderRunning first
            // keeps state 2 from seeing a render finished before it began.
            if (crossfadeState.compare_exchange_strong (state, 2))
            {
                if (ready.load())
                {
                    left->clearState();
                    right->clearState();
                }

                ready.store (false);
                timerTicks.store (0);
                cancelRender.store (false);
                renderRunning.store (true);
                renderWake.post();
            }
            break;

        case 2:
            // The fade-in starts only once a render has made the engine ready and the worker has
            // cleared renderRunning.
            if (ready.load() && !renderRunning.load())
            {
                fadeIn.restart();
                crossfadeState.compare_exchange_strong (state, 3);
            }
            break;

        case 3:
            if (fadeIn.isFinished())
                crossfadeState.compare_exchange_strong (state, -1);
            break;

        default:
            break;
    }
}

void ConvolverEngine::stepDebounce (int numSamples) noexcept
{
    int countdown = debounceCountdown.load();

    // While positive, the countdown runs down by whole blocks, and only while the crossfade is
    // idle. At 480 samples with 128-sample blocks it reaches -32 on the fourth block.
    if (countdown > 0)
    {
        if (crossfadeState.load() == -1)
            debounceCountdown.compare_exchange_strong (countdown, countdown - std::max (numSamples, 0));
        return;
    }

    // Swapping in noDebounce ensures that a countdown which ran out fires once, even if this is
    // reached again.
    if (countdown == noDebounce || !debounceCountdown.compare_exchange_strong (countdown, noDebounce))
        return;

    if (renderRunning.load())
    {
        // A render is still running: ask it to stop and try again 1.5 s later.
        cancelRender.store (true);
        // Retrying after 1.5 s means 72000 samples at 48 kHz.
        debounceCountdown.store (static_cast<int> (1.5 * hostSampleRate.load()));
    }
    else
    {
        // State 0 makes the next process call start the crossfade.
        crossfadeState.store (0);
    }
}

void ConvolverEngine::clearState() noexcept
{
    // Nothing happens while unloaded; otherwise any crossfade in progress is abandoned as well.
    if (!loaded.load())
        return;

    // Applied by the next process call, on the audio thread, before it convolves.
    clearPending.store (true);
    crossfadeState.store (-1);
}

bool ConvolverEngine::isConvolving() const noexcept
{
    return loaded.load() && ready.load() && left->isInitialised() && right->isInitialised();
}

//==============================================================================
ImpulseResponseParameters ConvolverEngine::getParameters() const
{
    // The lock keeps this copy from interleaving with the writers in the setters and loaders.
    const juce::ScopedLock lock (parameterLock);
    return parameters;
}

void ConvolverEngine::setParameters (const ImpulseResponseParameters& record)
{
    {
        const juce::ScopedLock lock (parameterLock);
        parameters = record;
    }
    fade.set (record.fadeIn, record.curveIn, record.fadeOut, record.curveOut, 80.0f);
}

void ConvolverEngine::armDebounce (float pitchOrSpeed)
{
    const double rate = hostSampleRate.load();
    // The delay is 16 ms below a pitch of 0.5 and 10 ms otherwise, so at 48 kHz the countdown is
    // 768 or 480 samples, plus 24000 while a render runs.
    int countdown = static_cast<int> (rate * (pitchOrSpeed < 0.5f ? 0.016 : 0.01));

    if (renderRunning.load())
        countdown += static_cast<int> (0.5 * rate);

    // The worker is started before the countdown is stored, so that when the countdown fires,
    // state 1 finds a worker to render.
    ensureWorkerStarted();
    debounceCountdown.store (countdown);
}

void ConvolverEngine::updateParameters (const ImpulseResponseParameters& record, bool force)
{
    if (!loaded.load())
        return;

    {
        const juce::ScopedLock lock (parameterLock);

        // An unchanged record that is not forced arms nothing; it only delivers the change message
        // once for an earlier change still marked pending.
        if (sameRecordForRendering (record, parameters) && !force)
        {
            if (changePending.exchange (false))
                sendChangeMessage();
            return;
        }

        parameters = record;
    }

    changePending.store (true);
    fade.set (record.fadeIn, record.curveIn, record.fadeOut, record.curveOut, 80.0f);
    armDebounce (record.pitchOrSpeed);
}

void ConvolverEngine::updateParameterValues (bool force, float gain, float pitchOrSpeed, float startFraction, float endFraction,
                                             float newFadeIn, float curveIn, float newFadeOut, float curveOut, bool reverse,
                                             bool invertPolarity, bool postFilterOn, int postFilterSlope,
                                             float postFilterFrequency, float postFilterQ, bool preFilterOn, int preFilterSamples,
                                             float preFilterCutoff)
{
    updateParameters ({gain, pitchOrSpeed, startFraction, endFraction, newFadeIn, curveIn, newFadeOut, curveOut, reverse,
                       invertPolarity, postFilterOn, postFilterSlope, postFilterFrequency, postFilterQ, preFilterOn,
                       preFilterSamples, preFilterCutoff},
                      force);
}

void ConvolverEngine::updatePreFilter (bool force, bool preFilterOn, int preFilterSamples, float preFilterCutoff)
{
    if (!loaded.load())
        return;

    float pitchOrSpeed = 0.5f;
    {
        const juce::ScopedLock lock (parameterLock);
        // Counts as a change when forced, switched on, switched off, or when the values differ
        // while the filter is on; new values while it stays off are ignored.
        const bool changed =
            force || (preFilterOn && !parameters.preFilterOn) ||
            (preFilterOn && (preFilterSamples != parameters.preFilterSamples || preFilterCutoff != parameters.preFilterCutoff)) ||
            (!preFilterOn && parameters.preFilterOn);

        if (!changed)
        {
            if (changePending.exchange (false))
                sendChangeMessage();
            return;
        }

        // All three values are stored even when the filter is off.
        parameters.preFilterOn = preFilterOn;
        parameters.preFilterSamples = preFilterSamples;
        parameters.preFilterCutoff = preFilterCutoff;
        pitchOrSpeed = parameters.pitchOrSpeed;
    }

    changePending.store (true);
    armDebounce (pitchOrSpeed);
}

void ConvolverEngine::stopProcessing()
{
    if (!loaded.load())
        return;

    // The order is: mark unloaded, wait up to about 1.65 s for the busy mark to clear, cancel the
    // render with up to 1 s of waiting, ask the next process call to return early, then wait for a
    // call already running.
    loaded.store (false);
    waitWhileBusy();
    cancelWorkerRender (1000);
    stopRequest.store (1);
    waitForAudioThreadToLeave();

    // What the audio thread would otherwise do on its next call, done here:
    // fresh convolvers and an empty response, then the change message.
    if (acquireBusy (false))
    {
        const BusyHold hold (*this, false);
        left = std::make_unique<Convolver>();
        right = std::make_unique<Convolver>();
        // The response left behind is a single silent sample on each of two channels.
        irHost.setSize (2, 1);
        irHost.clear();
    }

    sendChangeMessage();
}

void ConvolverEngine::finishRender() noexcept
{
    // ready is set before the busy mark is cleared, so a thread that takes the mark next sees the
    // engine ready.
    ready.store (true);
    busy.store (false);
}

void ConvolverEngine::timerCallback()
{
    // The first two ticks only count. From the third on, the timer starts a crossfade if the
    // engine is idle; otherwise ticks is held at 3 so the next tick tries again.
    if (timerTicks.load() < 2)
    {
        timerTicks.fetch_add (1);
        return;
    }

    if (crossfadeState.load() == -1)
    {
        ensureWorkerStarted();
        crossfadeState.store (0);
        stopTimer();
        timerTicks.fetch_add (1);
    }
    else
    {
        timerTicks.store (3);
    }
}

void ConvolverEngine::run()
{
    while (!threadShouldExit())
    {
        renderWake.wait();

        if (auto* hook = workerWakeUpHook.load (std::memory_order_acquire))
            hook();

        if (threadShouldExit())
            break;

        // A wake-up that finds the render cancelled still finishes it, so the engine becomes ready
        // and state 2 can move on.
        if (cancelRender.load())
            finishRenderHolding (false); // a render always ends ready, so the crossfade can fade back in
        else
            renderImpulseResponse();

        // renderRunning is cleared after every wake-up that does not end the thread; stepCrossfade
        // set it before the post.
        renderRunning.store (false);
    }
}
} // namespace korvex
