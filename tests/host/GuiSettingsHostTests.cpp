// The built module with stored GUI settings, as a user's settings file may
// hold them: out of range and with an adjustment, so that every instance
// renders the shared GUI images while the host creates it. Instances created
// beside each other and one after the other load, process and go cleanly.

#include "HostTestSupport.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<hostkit::PluginHost> loadPrepared()
{
    auto host = host_tests::loadPlugin (48000.0, 256);
    if (host != nullptr)
        host->prepare (48000.0, 256);
    return host;
}
} // namespace

TEST (GuiSettingsThroughModule, InstancesWithAStoredAdjustmentLoadProcessAndGo)
{
    testing_support::TemporaryFolder home;
    const testing_support::ScopedDataHome dataHome (home.get().getFullPathName());

    juce::XmlElement settings ("Quorvelin_GLOBAL_SETTINGS");
    settings.setAttribute ("WindowSize", 9.0);
    settings.setAttribute ("Brightness", 0.3);
    settings.setAttribute ("Contrast", -4.0);
    const auto file = home.get().getChildFile ("Zembrolith/Settings/Quorvelin.zbs");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.writeTo (file));

    const auto input = testing_support::makeNoise (2, 4096, 0.5f, 5);

    for (int round = 0; round < 2; ++round)
    {
        auto first = loadPrepared();
        auto second = loadPrepared();
        ASSERT_TRUE (first != nullptr && second != nullptr);

        EXPECT_TRUE (testing_support::allFinite (first->render (input, 256))) << round;
        EXPECT_TRUE (testing_support::allFinite (second->render (input, 256))) << round;

        first.reset();
        EXPECT_TRUE (testing_support::allFinite (second->render (input, 256))) << round;
    }

    // Reading the settings never rewrites them.
    const auto stored = juce::XmlDocument::parse (file);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getDoubleAttribute ("WindowSize"), 9.0);
    EXPECT_EQ (stored->getDoubleAttribute ("Contrast"), -4.0);
}
