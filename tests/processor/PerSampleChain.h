#pragma once

#include "processor/QuorvelinAudioProcessor.h"

namespace processor_tests
{
/**
    The loud-hailer chain computed the plain way: every stage sample by sample
    through the classes' per-sample calls (LinearRamp::getNextValue,
    SimpleComp::process, StateVariableFilter::processSample, ...), one stage
    after the other, as the chain was first written. It runs on a processor's
    own members, so a processor prepared like another one and fed the same
    blocks through this function must sound like the other one fed through
    processBlock: it is the reference the block-wise chain is held to.

    Covers what the equality tests drive: a stereo layout, the product's
    Bypass (not the host's), finite input.
*/
void processBlockPerSample (QuorvelinAudioProcessor& p, juce::AudioBuffer<float>& buffer);
} // namespace processor_tests
