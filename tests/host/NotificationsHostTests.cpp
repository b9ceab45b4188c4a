// The news fetch of the built module, loaded in the VST3 host, against a
// server this test starts on 127.0.0.1.

#include "HostTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/TestHelpers.h"

#include <chrono>

namespace
{
using testing_support::LocalHttpServer;

// Members are built in the order they are declared, and each depends on the ones before it. The
// data home points into the temporary folder, and the environment variable takes the running
// server's base address. Moving a member above one it uses would hand it an unset value.
class NotificationsHostTest : public ::testing::Test
{
protected:
    testing_support::TemporaryFolder folder;
    testing_support::ScopedDataHome home{folder.get().getFullPathName()};
    LocalHttpServer server;
    testing_support::ScopedEnvironmentVariable address{"QUORVELIN_NOTIFICATIONS_URL", server.getBaseAddress()};

    // The plug-in caches the fetched answer in this file under the temporary data home. The tests
    // poll it or check that it exists.
    juce::File newsFile() const { return folder.get().getChildFile ("Zembrolith/Temp/News/Quorvelin.zbn"); }

    void switchNotifications (bool on) const
    {
        const auto file = folder.get().getChildFile ("Zembrolith/Settings/Zembrolith.zbs");
        file.getParentDirectory().createDirectory();
        // Writes the global settings file, creating its folder first. The flag that the
        // switched-off test relies on is set to "1" or "0".
        file.replaceWithText (juce::String ("<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"") + (on ? "1" : "0") + "\"/>");
    }
};

TEST_F (NotificationsHostTest, TheLoadedPluginCachesTheNews)
{
    const std::string body = "<ZembrolithNews version=\"1.7.0\" type=\"update\"/>\n";
    server.setAnswer ({200, body});

    auto host = host_tests::loadPlugin();
    ASSERT_NE (host, nullptr);
    // Waits up to 15 s for the module's first request. The plug-in starts the download on its own
    // after loading.
    ASSERT_TRUE (server.waitForRequests (1, 15000));

    // The cached file is expected with CRLF line ends, so the "\n" in the served body becomes
    // "\r\n".
    const auto expected = juce::String (body).replace ("\n", "\r\n");
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    // Polls every 5 ms for up to 15 s. The file can be written after the request is seen, so the
    // check cannot be made at once.
    while (newsFile().loadFileAsString() != expected && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_EQ (newsFile().loadFileAsString(), expected);
    EXPECT_EQ (server.getRequestLines()[0], "POST /Quorvelin.zbn HTTP/1.1");
}

TEST_F (NotificationsHostTest, SwitchedOffThePluginSendsNothing)
{
    switchNotifications (false);

    auto host = host_tests::loadPlugin();
    ASSERT_NE (host, nullptr);
    juce::Thread::sleep (1500); // three times as long as the download waits before it starts
    // Unloads before counting, so a connection opened at any time the plug-in was loaded is
    // included.
    host.reset();

    EXPECT_EQ (server.getNumConnections(), 0);
    EXPECT_FALSE (newsFile().exists());
}

TEST_F (NotificationsHostTest, UnloadingDoesNotWaitForAServerThatNeverAnswers)
{
    // The third field makes the server hold the request without answering, as the test name says.
    server.setAnswer ({200, {}, true});

    auto host = host_tests::loadPlugin();
    ASSERT_NE (host, nullptr);
    // Waiting for the request means the download is in flight when the host unloads.
    ASSERT_TRUE (server.waitForRequests (1, 15000));

    const auto start = std::chrono::steady_clock::now();
    host.reset();
    const auto waited = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    // Waiting out the download's own time-out would take 3 s and more.
    EXPECT_LT (waited, 2000.0);
}
} // namespace
