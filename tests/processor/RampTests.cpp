/*
 * A default LinearRamp's first value is expected to be 0.01.
 */
#include "processor/GainRamp.h"
#include "processor/LinearRamp.h"

#include <gtest/gtest.h>

TEST (LinearRamp, NewRampYieldsItsInitialTarget)
{
    LinearRamp ramp;
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.01f);
}
