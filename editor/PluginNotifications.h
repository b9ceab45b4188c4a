#pragma once

#include "processor/GlobalSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace korvex
{
/** One notice for the bell's list. */
struct NotificationRecord
{
    juce::String title;
    juce::String text;
    juce::String link;
    juce::String type;
};

/**
    Tells the user when a newer version of the product exists.

    The maker's server keeps one small news document per product. The reader
    keeps a copy of it in the data home (Temp/News/<product>.zbn), fetches a
    new copy once per instance on its own thread, and turns a document that
    names a newer version than this one into a record for the bell, raising the
    unread count when the document marks it as an update.

    The download is bounded: it gives up after a few seconds, refuses answers
    larger than maximumAnswerBytes, and is cancelled when the reader is
    destroyed, so destroying an instance never waits long for a server that
    has stopped answering. Records are handed from the download thread to the
    message thread under a lock; the unread count is atomic.
*/
class PluginNotifications : public juce::Thread
{
public:
    /** The news document: its root element and the two attributes read from it. */
    static constexpr const char* rootTag = "ZembrolithNews";
    static constexpr const char* versionAttribute = "version";
    static constexpr const char* typeAttribute = "type";

    /**
        Texts looked for in a notice's type: the update marker (exact case)
        raises the unread count, the download and placeholder markers (any
        case) choose the entry's icon. The bell's own entries, shown when there
        is no notice, carry the placeholder marker.
    */
    static constexpr const char* updateMarker = "update";
    static constexpr const char* downloadMarker = "download";
    static constexpr const char* placeholderMarker = "placeholder";

    /** A news document is a few hundred bytes; an answer larger than this is not one. */
    static constexpr int maximumAnswerBytes = 64 * 1024;

    /** Connecting, and any stretch without data, gives up after this long. */
    static constexpr int connectionTimeoutMs = 3000;

    /** The whole download gives up after this long. */
    static constexpr int downloadTimeLimitMs = 5000;

    /**
        The download waits this long after the check before it starts: a host
        makes instances only to ask them something and destroys them at once,
        and those never reach the network nor wait for it when they go.
    */
    static constexpr int startDelayMs = 500;

    /** A cached document at most this old is read at once when an instance starts. */
    static constexpr double cacheLifetimeHours = 36.0;

    /** The thread object only: nothing is read, fetched or started yet. */
    explicit PluginNotifications (const juce::String& identifier);

    /** Cancels a download in progress and waits for the thread to end. */
    ~PluginNotifications() override;

    /**
        Called once when the instance is built: clears the records, reads the
        settings and, unless notifications are switched off, reads a fresh
        cached document at once and starts the download thread. Switched off,
        no file is touched and no thread starts.
    */
    void checkForNotifications();

    /** Rebuilds the records from the cached document; may raise the unread count. */
    void parseNotificationsFile();

    int getNumRecords() const;

    /** A copy of the records, in order; safe to call from any thread. */
    juce::Array<NotificationRecord> getRecords() const;

    /** The unread count for the bell's badge: 0 or 1. */
    int hasUnread() const noexcept { return unreadCount.load(); }

    void clearUnread() noexcept { unreadCount.store (0); }

    /** The address the download asks, as the last check built it (empty before a check). */
    juce::String getRequestAddress() const { return requestAddress; }

    //==============================================================================
    /**
        True when the dotted version `remote` is newer than `current`: both are
        split at ".", the shorter padded with zeros, and compared part by part
        as the leading decimal integer of each part (0 without one).
    */
    static bool isNewerVersion (const juce::String& remote, const juce::String& current);

    /** True when a cache modified at `modified` is fresh enough to read at `now`. */
    static bool isCacheFresh (juce::Time modified, juce::Time now);

    /**
        Replaces the cache with the text (line feeds written as "\r\n"). The
        text goes to a temporary file of its own and is then renamed over the
        cache, so a reader, or another instance writing at the same moment,
        never sees a file that is partly one answer and partly another.
    */
    static bool writeNewsFile (const juce::File& file, const juce::String& text);

private:
    void run() override;

    /** The answer's text, or nothing when there is none to use (no connection, refused, cancelled, too large). */
    std::optional<juce::String> download();

    const juce::String identifier;

    mutable juce::CriticalSection recordsLock;
    juce::Array<NotificationRecord> records; // guarded by recordsLock
    std::atomic<int> unreadCount{0};

    GlobalSettings settings;

    // Set by the check before the thread starts, read-only afterwards.
    juce::File newsFile;
    juce::String requestAddress;

    // The download in progress, so that the destructor can cancel it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr; // guarded by streamLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace korvex
