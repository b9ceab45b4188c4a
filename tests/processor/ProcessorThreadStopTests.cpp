// A host destroys an instance whose convolution thread is late to end (on a
// loaded machine a thread may not be scheduled for over a second): the
// instance waits for it instead of killing it, which would abort the host.

#include "../dsp/ThreadHold.h"
#include "ProcessorTestSupport.h"
#include "dsp/Convolver.h"

#include <gtest/gtest.h>

#include <memory>

using korvex::ConvolverBackgroundThread;
using thread_hold_testing::ScopedThreadHold;

TEST (ProcessorThreadStop, DestroyingAnInstanceWaitsForAConvolutionThreadLateToEnd)
{
    auto prepared = std::make_unique<processor_tests::PreparedProcessor> (48000.0, 256);
    prepared->render (processor_tests::differentChannels (48000, 41), 256);

    // Installed only now: loading the responses while preparing replaced
    // convolvers, whose threads must not be held. From here on the threads
    // are idle until the destruction wakes each of them to end, and the first
    // to wake stays busy a second past the time-out it used to be killed at.
    ScopedThreadHold<&ConvolverBackgroundThread::setWakeUpHook> hold (2000);
    hold.ownerDestructionStarts();
    prepared.reset();

    EXPECT_TRUE (hold.waitUntilHeld());
    EXPECT_TRUE (hold.returned());
}
