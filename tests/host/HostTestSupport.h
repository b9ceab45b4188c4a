#pragma once

#include "host/PluginHost.h"

#include <gtest/gtest.h>

namespace host_tests
{
/** The freshly built bundle (the build directory's, never an installed copy). */
inline juce::File bundle() { return juce::File (juce::String (QUORVELIN_VST3_BUNDLE)).getLinkedTarget(); }

inline juce::File moduleBinary() { return bundle().getChildFile ("Contents/x86_64-linux/Quorvelin.so"); }

/** Loads the plug-in through the framework's VST3 hosting; fails the test when it cannot. */
inline std::unique_ptr<hostkit::PluginHost> loadPlugin (double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto host = hostkit::PluginHost::load (bundle(), rate, block, error);
    EXPECT_NE (host, nullptr) << error;
    return host;
}
} // namespace host_tests
