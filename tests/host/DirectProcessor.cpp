/*
 * Drives a hosted module's audio processor directly through the plug-in interfaces. The
 * constructor gets the component out of the host's instance with an extensions visitor, queries
 * its audio processor and records each parameter's id by the host's index. `process` builds one
 * block's parameter queues, bus pointers and optional transport context, then calls the processor
 * inside a realtime guard that counts allocations. `reactivate` cycles processing and activation
 * inside the same kind of guard.
 */
#include "DirectProcessor.h"

#include "support/RealtimeGuard.h"

#include <array>
#include <map>

namespace host_tests
{
DirectProcessor::DirectProcessor (hostkit::PluginHost& host, bool withTransport) :
    sampleRate (host.getSampleRate()), transport (withTransport)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    host.getInstance().getExtensions (visitor);
    // The visitor only fills the component for a VST3 instance; otherwise both pointers stay null
    // and `isValid` is false.
    component = visitor.component;
    if (component != nullptr)
        component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));

    // Each parameter's id string is read as an integer, so position i here is the host's parameter
    // index i.
    for (const auto& parameter : host.getParameters())
        parameterIds.push_back ((Steinberg::Vst::ParamID) parameter.id.getLargeIntValue());
}

DirectProcessor::~DirectProcessor()
{
    // Drops the reference that `queryInterface` added; the component is the host's and is not
    // released.
    if (processor != nullptr)
        processor->release();
}

Steinberg::tresult DirectProcessor::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int start,
                                             int length, const std::vector<Point>& points, std::uint64_t* allocations,
                                             int inputChannels)
{
    std::map<int, std::vector<std::pair<Steinberg::int32, double>>> byParameter;
    // With start 100 and length 64, offsets 100 to 163 are kept and shifted to 0 to 63; with
    // length 0, only offset 100 is kept. The map orders queues by ascending host index.
    for (const auto& p : points)
        if (p.offset >= start && (p.offset < start + length || (length == 0 && p.offset == start)))
            byParameter[p.parameter].emplace_back (p.offset - start, p.value);

    std::vector<ValueQueue> queues;
    for (auto& [parameter, parameterPoints] : byParameter)
        queues.emplace_back (parameterIds.at ((size_t) parameter), parameterPoints);
    Changes changes (std::move (queues));

    // Where the host's buffers start for this block; channels beyond the input buffer's repeat its last one.
    const auto numInputs = juce::jlimit (1, maxChannels, inputChannels < 0 ? input.getNumChannels() : inputChannels);
    const auto numOutputs = juce::jlimit (1, maxChannels, output.getNumChannels());
    std::array<float*, maxChannels> inputs{}, outputs{};
    for (int c = 0; c < numInputs; ++c)
        inputs[(size_t) c] = const_cast<float*> (input.getReadPointer (juce::jmin (c, input.getNumChannels() - 1), start));
    for (int c = 0; c < numOutputs; ++c)
        outputs[(size_t) c] = output.getWritePointer (c, start);

    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = numInputs;
    outputBus.numChannels = numOutputs;
    inputBus.channelBuffers32 = inputs.data();
    outputBus.channelBuffers32 = outputs.data();

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = length;
    data.numInputs = data.numOutputs = length == 0 ? 0 : 1;
    data.inputs = length == 0 ? nullptr : &inputBus;
    data.outputs = length == 0 ? nullptr : &outputBus;
    data.inputParameterChanges = &changes;

    // Playing from the block's start at 120 bpm in 4/4: two beats a second.
    Steinberg::Vst::ProcessContext context{};
    if (transport)
    {
        using Context = Steinberg::Vst::ProcessContext;
        context.state = Context::kPlaying | Context::kTempoValid | Context::kTimeSigValid | Context::kProjectTimeMusicValid |
                        Context::kBarPositionValid | Context::kContTimeValid;
        context.sampleRate = sampleRate;
        context.projectTimeSamples = start;
        context.continousTimeSamples = start;
        context.tempo = 120.0;
        context.timeSigNumerator = context.timeSigDenominator = 4;
        // At 48000 Hz, start 96000 is 2 seconds, so 4 beats; the bar position is floor(4 / 4) * 4
        // = 4.
        context.projectTimeMusic = start / sampleRate * 2.0;
        context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
        data.processContext = &context;
    }

    const testing_support::RealtimeGuard guard;
    const auto result = processor->process (data);
    if (allocations != nullptr)
        *allocations = guard.allocations();
    return result;
}

std::uint64_t DirectProcessor::reactivate()
{
    const testing_support::RealtimeGuard guard;
    // Processing stops before deactivation and restarts only after activation.
    processor->setProcessing (false);
    component->setActive (false);
    component->setActive (true);
    processor->setProcessing (true);
    return guard.allocations();
}
} // namespace host_tests
