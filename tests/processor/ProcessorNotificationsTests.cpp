/*
 * Runs processors against a local HTTP server whose address is passed in the
 * QUORVELIN_NOTIFICATIONS_URL variable, with the data home placed in a temporary folder.
 * switchNotifications writes the global settings file that a newly constructed processor reads,
 * and newsFile is where a fetched answer is stored. One test counts the server's connections per
 * processor with notifications off and on. The other times the destruction of processors whose
 * request the server never answers.
 */
#include "processor/QuorvelinAudioProcessor.h"
#include "support/LocalHttpServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using testing_support::LocalHttpServer;

class ProcessorNotificationsTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order: the folder before the home that uses its path,
    // and the server before the variable holding its address.
    testing_support::TemporaryFolder folder;
    testing_support::ScopedDataHome home{folder.get().getFullPathName()};
    LocalHttpServer server;
    testing_support::ScopedEnvironmentVariable address{"QUORVELIN_NOTIFICATIONS_URL", server.getBaseAddress()};

    juce::File newsFile() const { return folder.get().getChildFile ("Zembrolith/Temp/News/Quorvelin.zbn"); }

    void switchNotifications (bool on) const
    {
        const auto file = folder.get().getChildFile ("Zembrolith/Settings/Zembrolith.zbs");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (juce::String ("<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"") + (on ? "1" : "0") + "\"/>");
    }
};

TEST_F (ProcessorNotificationsTest, EachProcessorFetchesTheNewsOnceUnlessSwitchedOff)
{
    // A 200 answer carrying one update news element.
    server.setAnswer ({200, "<ZembrolithNews version=\"1.7.0\" type=\"update\"/>"});

    for (const bool on : {false, true})
    {
        switchNotifications (on);
        newsFile().deleteFile();
        const int before = server.getNumConnections();

        {
            QuorvelinAudioProcessor processor;
            if (on)
            {
                // The test waits up to 15 s for the fetch thread to end and then expects exactly
                // one unread record.
                ASSERT_TRUE (processor.notifications.waitForThreadToExit (15000));
                EXPECT_EQ (processor.notifications.getNumRecords(), 1);
                EXPECT_EQ (processor.notifications.hasUnread(), 1);
            }
            else
            {
                EXPECT_FALSE (processor.notifications.isThreadRunning());
                EXPECT_EQ (processor.notifications.getNumRecords(), 0);
            }
        }

        // Exactly one new connection is expected when notifications are on and none when they are
        // off; the news file exists only in the first case.
        EXPECT_EQ (server.getNumConnections() - before, on ? 1 : 0) << (on ? "on" : "off");
        EXPECT_EQ (newsFile().existsAsFile(), on) << (on ? "on" : "off");
    }
}

TEST_F (ProcessorNotificationsTest, DestroyingNeverWaitsLongForAServerThatDoesNotAnswer)
{
    // A host scanning plug-ins creates and destroys instances in a row while the server hangs.
    server.setAnswer ({200, {}, true});

    double longestMs = 0.0;
    for (int i = 0; i < 20; ++i)
    {
        auto processor = std::make_unique<QuorvelinAudioProcessor>();
        // Waiting for request i + 1 ensures that each destruction starts while a fetch is in
        // flight.
        ASSERT_TRUE (server.waitForRequests (i + 1, 15000)) << "instance " << i;

        const auto start = std::chrono::steady_clock::now();
        processor.reset();
        longestMs =
            std::max (longestMs, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    RecordProperty ("longest_destruction_ms", static_cast<int> (longestMs));
    std::cout << "longest destruction with a silent server: " << longestMs << " ms\n";

    // Waiting out the download's own time-out would take 3 s and more.
    EXPECT_LT (longestMs, 2000.0);
}
} // namespace
