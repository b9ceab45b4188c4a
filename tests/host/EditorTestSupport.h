#pragma once

#include "HostTestSupport.h"
#include "host/EditorWindow.h"
#include "host/OwnXServer.h"
#include "host/X11Session.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace host_tests
{
/** The plug-in window's design size, and its scale limits. */
constexpr int designWidth = 880, designHeight = 399;
constexpr double designAspect = 880.0 / 399.0;
constexpr int smallestWidth = 440, smallestHeight = 199, largestWidth = 1760, largestHeight = 798;

/**
    The editor tests: each test has a data home of its own (written settings
    are read by the plug-in it then loads) and the process has an X server of
    its own, so that no other program's window covers the editor and the
    pointer this test moves crosses no other program's window. When this
    process already talks to the display (other tests ran first in it), the
    tests use that display instead.
*/
class EditorHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::String error;
        if (!hostkit::useOwnXServer (error))
            std::cerr << "editor tests use DISPLAY=" << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << ": " << error
                      << "\n";
    }

    testing_support::TemporaryFolder home;
    testing_support::ScopedDataHome dataHome{home.get().getFullPathName()};

    juce::File productSettings() const { return home.get().getChildFile ("Zembrolith/Settings/Quorvelin.zbs"); }

    /** Writes the editor scale that the next plug-in loaded reads. */
    void storeWindowSize (double scale) const
    {
        juce::XmlElement settings ("Quorvelin_GLOBAL_SETTINGS");
        settings.setAttribute ("WindowSize", scale);
        ASSERT_TRUE (productSettings().getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.writeTo (productSettings()));
    }

    /** The stored editor scale, or -1 when none is stored. */
    double storedWindowSize() const
    {
        const auto xml = juce::XmlDocument::parse (productSettings());
        if (xml == nullptr || !xml->hasAttribute ("WindowSize"))
            return -1.0;
        return xml->getDoubleAttribute ("WindowSize");
    }

    /** Opens the hosted plug-in's editor; fails the test when it cannot. */
    hostkit::EditorWindow* openEditor (hostkit::PluginHost& host) const
    {
        juce::String error;
        auto* editor = host.openEditor (error);
        EXPECT_NE (editor, nullptr) << error;
        return editor;
    }
};

/** The names of this process's threads, sorted. */
inline juce::StringArray threadNames()
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        names.add (entry.getFile().getChildFile ("comm").loadFileAsString().trim());
    names.sort (false);
    return names;
}

/**
    How often each of the framework's timer threads in this process (the
    host's, and the plug-in's copy's) woke up while the message loop ran for
    `milliseconds`, by thread id. An idle timer thread wakes about ten times a
    second; each running timer adds its own rate on top.
*/
inline std::map<juce::String, double> timerThreadWakeupsPerSecond (int milliseconds)
{
    const auto read = []
    {
        std::map<juce::String, juce::int64> counts;
        for (const auto& entry :
             juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
            if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
                counts[entry.getFile().getFileName()] = entry.getFile()
                                                            .getChildFile ("status")
                                                            .loadFileAsString()
                                                            .fromFirstOccurrenceOf ("\nvoluntary_ctxt_switches:", false, false)
                                                            .trim()
                                                            .getLargeIntValue();
        return counts;
    };

    const auto before = read();
    hostkit::runMessageLoop (milliseconds);
    const auto after = read();

    std::map<juce::String, double> rates;
    for (const auto& [thread, count] : after)
        if (before.count (thread) != 0)
            rates[thread] = (double) (count - before.at (thread)) * 1000.0 / milliseconds;
    return rates;
}

/**
    The ids of the host's own framework timer threads. Call it before a
    plug-in is loaded: it starts a timer of the host's own first, so that the
    host's timer thread exists (the framework starts it with its first timer).
*/
inline std::set<juce::String> hostTimerThreadIds()
{
    struct Idle : juce::Timer
    {
        void timerCallback() override {}
    } idle;

    idle.startTimer (1000);
    hostkit::runMessageLoopUntil ([] { return threadNames().contains ("JUCE Timer"); }, 2000);
    idle.stopTimer();

    std::set<juce::String> ids;
    for (const auto& entry : timerThreadWakeupsPerSecond (10))
        ids.insert (entry.first);
    return ids;
}

/** Every X window open on the display, sorted (of every client, at any depth). */
inline std::vector<unsigned long> openXWindows()
{
    auto windows = hostkit::x11::allWindows();
    std::sort (windows.begin(), windows.end());
    return windows;
}

/**
    A host's audio thread: processes blocks of a tone, about in real time,
    until it is destroyed. Different tones left and right.
*/
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToRun, int blockSize = 256) :
        instance (instanceToRun), buffer (2, blockSize), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocksProcessed() const noexcept { return blocks.load(); }
    bool outputStayedFinite() const noexcept { return finite.load(); }

private:
    void run()
    {
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (running)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 1.0)
            {
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase * 0.031));
                buffer.setSample (1, i, 0.2f * (float) std::sin (phase * 0.057));
            }

            instance.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (c, i)))
                        finite = false;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running{true}, finite{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};

/** Records what reaches the host from one hosted parameter: gesture starts and ends, and values. */
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind
        {
            begin,
            value,
            end
        } kind;
        int parameterIndex;
        float newValue;
        bool onMessageThread;
    };

    explicit ParameterRecorder (juce::AudioPluginInstance& instance) : parameters (instance.getParameters())
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    ~ParameterRecorder() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    std::vector<Event> getEvents() const
    {
        const juce::ScopedLock lock (mutex);
        return events;
    }

    void clear()
    {
        const juce::ScopedLock lock (mutex);
        events.clear();
    }

private:
    void parameterValueChanged (int index, float newValue) override { add ({Event::value, index, newValue, onMessageThread()}); }

    void parameterGestureChanged (int index, bool starting) override
    {
        add ({starting ? Event::begin : Event::end, index, 0.0f, onMessageThread()});
    }

    static bool onMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

    void add (const Event& e)
    {
        const juce::ScopedLock lock (mutex);
        events.push_back (e);
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::CriticalSection mutex;
    std::vector<Event> events;
};
} // namespace host_tests
