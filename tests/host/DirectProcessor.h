#pragma once

// The module's audio processor behind a hosted instance, driven through the
// plug-in interfaces as a host's audio thread drives it: the host's own
// instance wrapper stays out of the way, so that what a call does is what the
// module does.

#include "HostTestSupport.h"

#include <cstdint>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <utility>
#include <vector>

namespace host_tests
{
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

/** One parameter's points in a block, as a host hands them to the plug-in. */
class ValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    ValueQueue (Steinberg::Vst::ParamID idToUse, std::vector<std::pair<Steinberg::int32, double>> pointsToUse) :
        id (idToUse), points (std::move (pointsToUse))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
    {
        return Steinberg::kResultFalse;
    }

private:
    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, double>> points;
};

/** The parameter changes of one block. */
class Changes : public Steinberg::Vst::IParameterChanges
{
public:
    explicit Changes (std::vector<ValueQueue> queuesToUse) : queues (std::move (queuesToUse)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override
    {
        return nullptr;
    }

private:
    std::vector<ValueQueue> queues;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/** A parameter change inside a block: which parameter (the host's index), where, what value. */
struct Point
{
    int parameter;
    int offset;
    double value;
};

/** The module's audio processor behind a hosted instance, driven as a host's audio thread drives it. */
class DirectProcessor
{
public:
    /**
        With `withTransport` each block comes with a playing transport at
        120 bpm in 4/4 whose position is the block's start in the input.
    */
    explicit DirectProcessor (hostkit::PluginHost& host, bool withTransport = false);
    ~DirectProcessor();

    DirectProcessor (const DirectProcessor&) = delete;
    DirectProcessor& operator= (const DirectProcessor&) = delete;

    bool isValid() const noexcept { return processor != nullptr; }

    /**
        Processes `length` samples of `input` from `start` into the same place of
        `output`, with the points whose offset falls in [start, start + length);
        returns the plug-in's answer. The output bus has the output buffer's
        channels; the input bus has `inputChannels` (the input buffer's when
        negative), those beyond the buffer's repeating its last one. A length of
        0 is a parameter flush: no buses at all. `allocations` gets what the
        module's process call allocated (when the build can count it).
    */
    Steinberg::tresult process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int start, int length,
                                const std::vector<Point>& points, std::uint64_t* allocations = nullptr, int inputChannels = -1);

    /**
        Stops and deactivates the module, then activates it and starts it again
        with the same setup, as a host does around a change of its settings;
        what that allocated on the calling thread. The module prepares its
        processor again then, which allocates: a count of 0 means that the
        build cannot see the module's allocations.
    */
    std::uint64_t reactivate();

private:
    static constexpr int maxChannels = 8;

    Steinberg::Vst::IComponent* component = nullptr; // the host's, which outlives this
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::vector<Steinberg::Vst::ParamID> parameterIds; // by the host's index
    double sampleRate = 0.0;
    bool transport = false;
};
} // namespace host_tests
