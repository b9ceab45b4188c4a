/*
 * Exercises the notifications reader end to end against a local HTTP server and a private data
 * home, and its version comparison and cache freshness rule as plain functions. A check reads a
 * fresh cache at once, creates an empty cache file when none exists, and starts a download thread
 * that POSTs for the news file. A usable answer is written to the cache with CRLF line ends and
 * becomes a record when its version is newer; unusable or error answers leave the cache alone.
 * Most tests read results only after waitForThreadToExit, while a settings switch, cancelling on
 * destruction and concurrent cache writes are covered separately.
 */
#include "editor/PluginNotifications.h"
#include "support/LocalHttpServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace
{
using korvex::PluginNotifications;
using testing_support::LocalHttpServer;

constexpr int threadEndMs = 15000; // far beyond the download's own limits: only a hang reaches it

// Builds a news document holding one empty root element with version and type attributes. Anything
// in extra is placed inside the tag after them, so " note=\"Server Error\"" adds a third
// attribute.
std::string newsDocument (const std::string& version, const std::string& type, const std::string& extra = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZembrolithNews version=\"" + version + "\" type=\"" + type + "\"" +
           extra + "/>\n";
}

/** The text as the cache stores it: every line feed written as "\r\n". */
juce::String withCrLf (const std::string& text) { return juce::String (text).replace ("\n", "\r\n"); }

/** A private data home and a local server that the reader's requests go to. */
class NotificationsTest : public ::testing::Test
{
protected:
    // Declared in this order because each initialiser uses the member before it: the data home
    // points into the folder and the variable carries the server's address. Destruction runs in
    // reverse, so the variable and the data home are restored before the server and the folder go.
    testing_support::TemporaryFolder folder;
    testing_support::ScopedDataHome home{folder.get().getFullPathName()};
    LocalHttpServer server;
    testing_support::ScopedEnvironmentVariable address{"QUORVELIN_NOTIFICATIONS_URL", server.getBaseAddress()};

    // The paths every instance of the maker's products shares, spelled out.
    juce::File makerSettingsFile() const { return folder.get().getChildFile ("Zembrolith/Settings/Zembrolith.zbs"); }
    juce::File newsFile() const { return folder.get().getChildFile ("Zembrolith/Temp/News/Quorvelin.zbn"); }

    void switchNotifications (bool on) const
    {
        // In a fresh data home the settings folder does not exist yet.
        makerSettingsFile().getParentDirectory().createDirectory();
        // Replaces the whole settings file with a single attribute, so any other setting a test
        // wrote earlier is lost.
        makerSettingsFile().replaceWithText (juce::String ("<ZEMBROLITH_GLOBAL_SETTINGS ZB-pn1=\"") + (on ? "1" : "0") + "\"/>");
    }

    // Freshness is judged by the file's modification time, so the age is set by back-dating it; an
    // age of 37 hours moves it 133200 seconds into the past.
    void writeCache (const std::string& text, double ageHours) const
    {
        newsFile().getParentDirectory().createDirectory();
        // With no Unicode header, the file holds the text's bytes only, which is what the later
        // loadFileAsString comparisons expect.
        newsFile().replaceWithText (withCrLf (text), false, false, "\r\n");
        newsFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (ageHours * 3600.0));
    }

    /** Runs one instance's check and its download to the end. */
    std::unique_ptr<PluginNotifications> checkAndFinish()
    {
        auto reader = std::make_unique<PluginNotifications> ("Quorvelin");
        reader->checkForNotifications();
        // EXPECT rather than ASSERT, so a hung thread is reported and the reader is still returned
        // for the caller's checks.
        EXPECT_TRUE (reader->waitForThreadToExit (threadEndMs));
        return reader;
    }
};

//==============================================================================
TEST (PluginNotificationsVersions, NewerOnlyWhenTheFirstDifferingPartIsLarger)
{
    struct Case
    {
        const char* remote;
        bool newer;
    };

    // Against 1.5.5, each part read as its leading number and the shorter padded with zeros.
    const Case cases[] = {
        {"1.5.10", true},
        {"1.6", true},
        {"1.5", false},
        {"1.5.5", false},
        {"1.5.4", false},
        {"", false},
        {"1.5.5.1", true},
        {"1.5.5.0", false},
        {"2", true},
        {"v2.0.0", false},
        {"1.5.6-beta", true},
        {"1..9", false},
        {"01.005.006", true},
        {"1.5.5.-1", false},
        {"0.9.99", false},
        {"1.5.x", false},
        // Parts too large for an int count as the largest one, never as a wrapped-round small number.
        {"99999999999.0.0", true},
        {"4294967297.0", true},
    };

    // Traced against 1.5.5: "1.5.10" is newer because 10 > 5 in the third part. "1.5" pads to
    // 1.5.0 and is not. "v2.0.0" has no leading number in its first part, which reads as 0. "1..9"
    // has an empty second part, read as 0 < 5. "1.5.6-beta" reads as 1.5.6, and "01.005.006" also
    // as 1.5.6.
    for (const auto& c : cases)
        EXPECT_EQ (PluginNotifications::isNewerVersion (c.remote, "1.5.5"), c.newer) << "remote \"" << c.remote << "\"";
}

TEST (PluginNotificationsCache, AFileUpToThirtySixHoursOldIsFresh)
{
    // A fixed moment, so the cases do not depend on the clock.
    const auto now = juce::Time (2026, 5, 14, 12, 0, 0);
    const struct
    {
        double ageSeconds;
        bool fresh;
    } cases[] = {
        {0.0, true},    {35.0 * 3600.0, true}, {36.0 * 3600.0, true}, {36.0 * 3600.0 + 1.0, false}, {37.0 * 3600.0, false},
        {-3600.0, true}};

    // The 36-hour bound is inclusive (36 h is fresh, one second more is not), and a modification
    // time an hour in the future still counts as fresh.
    for (const auto& c : cases)
        EXPECT_EQ (PluginNotifications::isCacheFresh (now - juce::RelativeTime::seconds (c.ageSeconds), now), c.fresh)
            << c.ageSeconds << " s old";
}

//==============================================================================
TEST_F (NotificationsTest, AFreshCacheIsReadAtOnceAndAStaleOneIsNotWhileTheDownloadStartsInBoth)
{
    // The server never answers, so whatever the records hold comes from the cache.
    server.setAnswer ({200, {}, true});

    // 35 and 37 hours fall on either side of the 36-hour limit.
    for (const double ageHours : {35.0, 37.0})
    {
        writeCache (newsDocument ("1.6.0", "news"), ageHours);

        const int before = server.getNumRequests();
        PluginNotifications reader ("Quorvelin");
        // Records are read as soon as the check returns, while the download still waits on a
        // server that never answers, so only the cache can have filled them.
        reader.checkForNotifications();

        const bool fresh = ageHours <= 36.0;
        EXPECT_EQ (reader.getNumRecords(), fresh ? 1 : 0) << ageHours << " hours";
        if (fresh)
        {
            // The title is built from the cached version as "New Version Available: v." followed
            // by that version.
            EXPECT_EQ (reader.getRecords()[0].title, "New Version Available: v.1.6.0");
        }

        // The server's request count runs on across iterations, so each wait is counted from its
        // value before this reader.
        EXPECT_TRUE (server.waitForRequests (before + 1, threadEndMs)) << "no download after a " << ageHours << " hour cache";
    }
}

TEST_F (NotificationsTest, ADownloadedNewerVersionIsCachedAndBecomesTheRecord)
{
    // The comment after the element, with its own line feed, shows that the whole answer is
    // cached, not just the element that was read.
    const auto body = newsDocument ("1.6.0", "update download") + "<!-- more news\nfor later -->\n";
    server.setAnswer ({200, body});

    PluginNotifications reader ("Quorvelin");
    reader.checkForNotifications();

    // Meanwhile the message thread reads what the download thread is about to replace.
    while (reader.isThreadRunning())
    {
        // The test thread reads the records while the download thread replaces them; every record
        // seen must be whole, never one with an empty title.
        for (const auto& record : reader.getRecords())
            EXPECT_FALSE (record.title.isEmpty());
        (void) reader.hasUnread();
    }

    ASSERT_EQ (reader.getNumRecords(), 1);
    const auto record = reader.getRecords()[0];
    EXPECT_EQ (record.title, "New Version Available: v.1.6.0");
    EXPECT_EQ (record.text, "Log in to your account to download the new version.");
    EXPECT_EQ (record.link, "https://www.zembrolith.invalid/account");
    EXPECT_EQ (record.type, "update download");
    // hasUnread returns a count, not a flag.
    EXPECT_EQ (reader.hasUnread(), 1);

    // The cache holds the answer with each line feed written as CRLF.
    EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (body));
    const auto lines = server.getRequestLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0], "POST /Quorvelin.zbn HTTP/1.1");

    // Clearing resets the unread count but keeps the record.
    reader.clearUnread();
    EXPECT_EQ (reader.hasUnread(), 0);
    EXPECT_EQ (reader.getNumRecords(), 1);
}

TEST_F (NotificationsTest, OnlyANewerVersionMarkedAsUpdateRaisesTheUnreadCount)
{
    const struct
    {
        const char* version;
        const char* type;
        int records;
        int unread;
    } cases[] = {
        {"1.6.0", "update", 1, 1}, {"1.6.0", "news", 1, 0},   {"1.6.0", "Update", 1, 0}, // the marker's case counts
        {"1.5.5", "update", 0, 0}, {"1.5.4", "update", 0, 0}, {"", "update", 0, 0},
    };

    for (const auto& c : cases)
    {
        // Each case starts with no cache, so any record can only come from the download.
        newsFile().deleteFile();
        server.setAnswer ({200, newsDocument (c.version, c.type)});

        const auto reader = checkAndFinish();
        EXPECT_EQ (reader->getNumRecords(), c.records) << c.version << " " << c.type;
        // "update download" in the previous test raised the count, but "Update" here does not;
        // equal, older or empty versions make no record at all.
        EXPECT_EQ (reader->hasUnread(), c.unread) << c.version << " " << c.type;
    }
}

TEST_F (NotificationsTest, AnAnswerThatReportsAnErrorIsNeitherCachedNorRead)
{
    const auto cached = newsDocument ("1.6.0", "news");
    // An hour-old cache is fresh, so its 1.6.0 news record is read at once.
    writeCache (cached, 1.0);
    server.setAnswer ({200, newsDocument ("2.0.0", "update", " note=\"Server Error\"")});

    const auto reader = checkAndFinish();

    // The download happened; its answer, newer and marked update but carrying an error note, was
    // dropped, so the cache and the news record stay and nothing is unread.
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (cached));
    ASSERT_EQ (reader->getNumRecords(), 1);
    EXPECT_EQ (reader->getRecords()[0].title, "New Version Available: v.1.6.0");
    EXPECT_EQ (reader->hasUnread(), 0);
}

TEST_F (NotificationsTest, AnUnusableAnswerChangesNothing)
{
    const auto cached = newsDocument ("1.6.0", "news");
    const auto newer = newsDocument ("9.0.0", "update");

    // The explicit length of 16 keeps the embedded zero bytes, which construction from a plain C
    // string would cut off at the first zero.
    std::string binary ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Appends 4000 more bytes that are not text.
    for (int i = 0; i < 4000; ++i)
        binary.push_back (static_cast<char> ((i * 7919) & 0xff));

    struct Case
    {
        const char* name;
        LocalHttpServer::Answer answer;
    };

    const Case cases[] = {
        {"empty", {200, ""}},
        {"malformed", {200, "<ZembrolithNews version=\"9.0.0\" type=\"upd"}},
        {"binary", {200, binary}},
        {"another document", {200, "<html><body>Welcome to the hotel network</body></html>\n"}},
        // A real news document, but larger than a news document can be.
        {"just over the size limit", {200, newer + std::string (70 * 1024, ' ')}},
        {"10 MB", {200, newer + std::string (10 * 1024 * 1024, ' ')}},
        {"server failure", {500, newer}},
        {"not found", {404, newer}},
        // The whole element arrives, then the connection breaks before the announced end.
        {"cut off", {200, newer + "<!-- " + std::string (2000, '-') + " -->", false, -1, static_cast<int> (newer.size())}},
    };

    for (const auto& c : cases)
    {
        // The cache is rewritten and its time noted for each case, so a rewrite with identical
        // content would still show up in the modification time.
        writeCache (cached, 1.0);
        const auto modified = newsFile().getLastModificationTime();
        server.setAnswer (c.answer);
        const int requestsBefore = server.getNumRequests();

        const auto reader = checkAndFinish();

        // One new request per case shows each answer was received and then rejected, not merely
        // never fetched.
        EXPECT_EQ (server.getNumRequests(), requestsBefore + 1) << c.name;
        EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (cached)) << c.name;
        EXPECT_EQ (newsFile().getLastModificationTime(), modified) << c.name;
        ASSERT_EQ (reader->getNumRecords(), 1) << c.name;
        EXPECT_EQ (reader->getRecords()[0].title, "New Version Available: v.1.6.0") << c.name;
        EXPECT_EQ (reader->hasUnread(), 0) << c.name;
    }
}

TEST_F (NotificationsTest, SwitchedOffNoRequestIsSentAndNoFileIsMade)
{
    switchNotifications (false);

    {
        // Scoped so the reader is destroyed before the file system and the server are checked.
        PluginNotifications reader ("Quorvelin");
        reader.checkForNotifications();
        EXPECT_FALSE (reader.isThreadRunning());
        EXPECT_EQ (reader.getNumRecords(), 0);
    }

    EXPECT_FALSE (newsFile().exists());
    // Switched off, not even the news folder is created, and the server sees no connection at all.
    EXPECT_FALSE (newsFile().getParentDirectory().exists());
    EXPECT_EQ (server.getNumConnections(), 0);

    // Switched back on, the next instance fetches again.
    switchNotifications (true);
    server.setAnswer ({200, newsDocument ("1.6.0", "update")});
    const auto reader = checkAndFinish();
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (reader->getNumRecords(), 1);
}

TEST_F (NotificationsTest, WithoutACacheAnEmptyOneIsMadeBeforeTheDownload)
{
    server.setAnswer ({200, {}, true});

    PluginNotifications reader ("Quorvelin");
    // The server never answers, so the empty file seen next was made by checkForNotifications
    // itself, before the download.
    reader.checkForNotifications();

    EXPECT_TRUE (newsFile().existsAsFile());
    EXPECT_EQ (newsFile().getSize(), 0);
    EXPECT_EQ (reader.getNumRecords(), 0);
}

TEST_F (NotificationsTest, DestroyingDuringAStalledAnswerEndsTheThreadPromptly)
{
    const auto body = newsDocument ("1.6.0", "update") + std::string (4000, ' ');
    const struct
    {
        const char* name;
        LocalHttpServer::Answer answer;
    } cases[] = {
        {"accepts and never answers", {200, body, true}},
        {"sends part of the answer, then nothing", {200, body, false, 20}},
    };

    for (const auto& c : cases)
    {
        server.setAnswer (c.answer);
        const int before = server.getNumRequests();
        auto reader = std::make_unique<PluginNotifications> ("Quorvelin");
        reader->checkForNotifications();
        // Waiting for the request ensures the thread is already inside the download when the
        // reader is destroyed.
        ASSERT_TRUE (server.waitForRequests (before + 1, threadEndMs)) << c.name;
        juce::Thread::sleep (50); // let the thread settle into its wait

        const auto start = std::chrono::steady_clock::now();
        // Destruction must cancel the download and end the thread.
        reader.reset();
        const auto waited = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        // Without the cancel the wait lasts the download's full time-out (3 s and more).
        EXPECT_LT (waited, 2000.0) << c.name;
        // The empty file made before the download is never filled.
        EXPECT_EQ (newsFile().getSize(), 0) << c.name;
    }
}

TEST_F (NotificationsTest, AStalledServerIsGivenUpOnWithinTheTimeOut)
{
    server.setAnswer ({200, {}, true});

    PluginNotifications reader ("Quorvelin");
    reader.checkForNotifications();
    // With the server silent, the thread still ends on its own within the wait, and no record
    // appears.
    EXPECT_TRUE (reader.waitForThreadToExit (threadEndMs));
    EXPECT_EQ (reader.getNumRecords(), 0);
}

TEST_F (NotificationsTest, ManyInstancesAtOnceLeaveTheWholeAnswerInTheCache)
{
    // The 30000-character comment makes each cache write long enough for eight downloads finishing
    // together to overlap.
    const auto body = newsDocument ("1.6.0", "update") + "<!--" + std::string (30000, 'x') + "-->\n";
    server.setAnswer ({200, body});

    std::vector<std::unique_ptr<PluginNotifications>> readers;
    for (int i = 0; i < 8; ++i)
    {
        readers.push_back (std::make_unique<PluginNotifications> ("Quorvelin"));
        readers.back()->checkForNotifications();
    }

    for (auto& reader : readers)
    {
        EXPECT_TRUE (reader->waitForThreadToExit (threadEndMs));
        EXPECT_EQ (reader->getNumRecords(), 1);
    }

    EXPECT_EQ (server.getNumRequests(), 8);
    // Whichever reader writes last, the cache holds one whole copy of the answer.
    EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (body));
}

//==============================================================================
TEST (PluginNotificationsCacheWrites, ConcurrentWritersNeverLeaveATornFile)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("Quorvelin.zbn");

    // Each writer's document is distinct all through, and larger than one
    // write of the file stream's buffer, so a mix of two is seen anywhere in it.
    constexpr int writers = 6, writesEach = 12;
    std::vector<juce::String> documents;
    std::set<std::string> expected;
    for (int w = 0; w < writers; ++w)
    {
        // Writer w repeats one letter (the first writer uses a, the next b) in 40-character lines,
        // so each writer's document differs from every other's all the way through.
        const auto line = std::string (40, static_cast<char> ('a' + w)) + "\n";
        std::string text = newsDocument ("1.6." + std::to_string (w), "news");
        // 600 lines of 41 bytes come to 24600 bytes, or 25200 once the line feeds become CRLF,
        // plus the element line.
        for (int i = 0; i < 600; ++i)
            text += line;

        documents.push_back (text);
        // The set holds the CRLF forms, since those are the exact bytes a whole write leaves.
        expected.insert (withCrLf (text).toStdString());
    }

    // Plain bytes, read with the C library: the reader loops fast and does nothing but look.
    auto readBytes = [&file]
    {
        std::string bytes;
        // Binary mode, so the C library translates no line ends on any platform.
        if (auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "rb"))
        {
            char buffer[8192];
            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), stream)) > 0;)
                bytes.append (buffer, n);
            std::fclose (stream);
        }
        return bytes;
    };

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                const auto bytes = readBytes();
                // A read that finds no bytes is counted neither as a read nor as torn.
                if (!bytes.empty())
                {
                    ++reads;
                    // Any content that is not exactly one writer's whole document counts as torn.
                    if (expected.count (bytes) == 0)
                        ++torn;
                }
            }
        });

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back (
            [&, w]
            {
                for (int i = 0; i < writesEach; ++i)
                    EXPECT_TRUE (PluginNotifications::writeNewsFile (file, documents[static_cast<size_t> (w)]));
            });

    for (auto& thread : threads)
        thread.join();
    // Set only after every writer has joined, so the reader looks throughout the whole writing
    // period.
    done = true;
    reader.join();

    // At least one non-empty read, so a zero torn count means something.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0) << "of " << reads.load() << " reads";
    // The last write leaves one whole document.
    EXPECT_EQ (expected.count (readBytes()), 1u);

    // Nothing is left beside the cache, hidden temporary files included.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
} // namespace
