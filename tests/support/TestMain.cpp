// One GoogleTest main for every test program: the framework's message
// manager exists for the whole run, as it does inside a host.

#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Every processor a test builds fetches the maker's news. Unless a test
    // says otherwise, the request goes to a local port where nothing listens,
    // so no test ever sends a request off this machine.
    ::setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 0);

    // Tests open real windows (menus, desktop windows, hosted editors) under a
    // bare virtual display: its window-manager atoms must exist first.
    testing_support::internWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
