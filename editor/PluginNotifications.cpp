#include "editor/PluginNotifications.h"

#include "editor/WebAddresses.h"
#include "processor/ProductInfo.h"
#include "processor/SettingsReader.h"

#include <cstdio>
#include <limits>
#include <unistd.h>

namespace korvex
{
namespace
{
// The cache holds an answer with its line feeds written as "\r\n", so up to twice its size.
constexpr juce::int64 maximumCacheBytes = 2 * static_cast<juce::int64> (PluginNotifications::maximumAnswerBytes);

/** The leading decimal integer of a version part (0 without one), saturated instead of wrapping. */
juce::int64 leadingInteger (const juce::String& part)
{
    constexpr juce::int64 limit = std::numeric_limits<int>::max();
    auto p = part.getCharPointer().findEndOfWhitespace();

    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::int64 value = 0;
    for (; p.isDigit(); ++p)
        value = juce::jmin (limit, value * 10 + static_cast<juce::int64> (*p - '0'));

    return negative ? -value : value;
}

/** The cached document, read without trusting its size or its contents. */
std::unique_ptr<juce::XmlElement> readNewsDocument (const juce::File& file)
{
    // The size is checked before opening: a named pipe reports 0 and would block the open.
    if (!file.existsAsFile())
        return {};

    const auto size = file.getSize();
    if (size <= 0 || size > maximumCacheBytes)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, maximumCacheBytes + 1); // bounded even if the file grew meanwhile
    if (data.getSize() > static_cast<size_t> (maximumCacheBytes))
        return {};

    return SettingsReader::parseText (SettingsReader::textFromBytes (data.getData(), data.getSize()));
}

/** The address the download asks: the news folder (or the developer's replacement for it), the identifier, ".zbn". */
juce::String buildRequestAddress (const juce::String& identifier)
{
    auto base = juce::SystemStats::getEnvironmentVariable (WebAddresses::notificationsOverrideVariable, {}).trim();
    if (base.isEmpty())
        base = WebAddresses::notifications;

    return base + identifier + ProductInfo::notificationsExtension;
}

/**
    The framework's web streams load libcurl when they are first used and
    cannot work without it (they would dereference the missing library). A
    machine without it simply gets no news.
*/
bool networkLibraryLoads()
{
    juce::DynamicLibrary library;
    for (const auto* name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"})
        if (library.open (name))
            return true;

    return false;
}
} // namespace

PluginNotifications::PluginNotifications (const juce::String& identifierToUse) :
    juce::Thread ("ZembrolithPN"), identifier (identifierToUse)
{
}

PluginNotifications::~PluginNotifications()
{
    signalThreadShouldExit();

    // A stalled server would otherwise hold the thread until the time-outs
    // end; the host may be destroying instances while it scans, and must not
    // freeze. Cancelling ends the wait within the stream's next poll.
    {
        const juce::ScopedLock sl (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    stopThread (-1);
}

void PluginNotifications::checkForNotifications()
{
    {
        const juce::ScopedLock sl (recordsLock);
        records.clear();
    }

    // One download per instance: the thread reads what is set below.
    if (isThreadRunning())
        return;

    settings.loadMakerSettings (true);
    settings.loadProductSettings (true);

    if (!settings.getMakerBool (SettingsKeys::notificationsEnabled, true))
        return;

    newsFile = settings.getNotificationsFile();
    requestAddress = buildRequestAddress (identifier);

    if (newsFile.existsAsFile())
    {
        if (isCacheFresh (newsFile.getLastModificationTime(), juce::Time::getCurrentTime()))
            parseNotificationsFile();
    }
    else
    {
        newsFile.create();
    }

    startThread();
}

void PluginNotifications::parseNotificationsFile()
{
    juce::Array<NotificationRecord> parsed;
    bool markedAsUpdate = false;

    const auto document = readNewsDocument (newsFile);
    if (document != nullptr && document->hasTagName (rootTag))
    {
        const auto remote = document->getStringAttribute (versionAttribute);
        const auto type = document->getStringAttribute (typeAttribute);

        if (isNewerVersion (remote, ProductInfo::version))
        {
            parsed.add ({"New Version Available: v." + remote, "Log in to your account to download the new version.",
                         WebAddresses::account, type});
            markedAsUpdate = type.contains (updateMarker);
        }
    }

    {
        const juce::ScopedLock sl (recordsLock);
        records.swapWith (parsed);
    }

    if (markedAsUpdate)
        unreadCount.store (1);
}

int PluginNotifications::getNumRecords() const
{
    const juce::ScopedLock sl (recordsLock);
    return records.size();
}

juce::Array<NotificationRecord> PluginNotifications::getRecords() const
{
    const juce::ScopedLock sl (recordsLock);
    return records;
}

//==============================================================================
void PluginNotifications::run()
{
    wait (startDelayMs); // the destructor's stop wakes it at once
    if (threadShouldExit())
        return;

    const auto answer = download();
    if (!answer.has_value() || threadShouldExit())
        return;

    // The server reports its failures in the text of its answer.
    if (answer->containsIgnoreCase ("error"))
        return;

    // Only a news document replaces the cache: an empty, damaged or foreign
    // answer (a proxy's page, a cut-off transfer) would otherwise wipe a good
    // copy and the notice it holds.
    const auto document = SettingsReader::parseText (*answer);
    if (document == nullptr || !document->hasTagName (rootTag))
        return;

    writeNewsFile (newsFile, *answer);
    parseNotificationsFile();
}

std::optional<juce::String> PluginNotifications::download()
{
    if (!networkLibraryLoads())
        return {};

    juce::WebInputStream stream (juce::URL (requestAddress), true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);
        if (threadShouldExit())
            return {};

        activeStream = &stream;
    }

    // Withdrawn before the stream goes, so the destructor never cancels a stream that no longer exists.
    const juce::ScopeGuard withdraw{[this]
                                    {
                                        const juce::ScopedLock sl (streamLock);
                                        activeStream = nullptr;
                                    }};

    const auto started = juce::Time::getMillisecondCounter();

    if (!stream.connect (nullptr) || threadShouldExit())
        return {};

    const int status = stream.getStatusCode();
    if (status < 200 || status > 299)
        return {};

    // Small reads, so that the time limit is looked at often even when the data trickles in.
    juce::MemoryBlock answer;
    char chunk[256];

    for (;;)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() - started > static_cast<juce::uint32> (downloadTimeLimitMs))
            return {};

        const int numRead = stream.read (chunk, static_cast<int> (sizeof (chunk)));
        if (numRead <= 0)
            break;

        answer.append (chunk, static_cast<size_t> (numRead));
        if (answer.getSize() > static_cast<size_t> (maximumAnswerBytes))
            return {};
    }

    // A transfer that broke off is not an answer.
    if (threadShouldExit() || stream.isError())
        return {};

    return SettingsReader::textFromBytes (answer.getData(), answer.getSize());
}

//==============================================================================
bool PluginNotifications::isNewerVersion (const juce::String& remote, const juce::String& current)
{
    juce::StringArray remoteParts, currentParts;
    remoteParts.addTokens (remote, ".", "");
    currentParts.addTokens (current, ".", "");

    while (remoteParts.size() < currentParts.size())
        remoteParts.add ("0");
    while (currentParts.size() < remoteParts.size())
        currentParts.add ("0");

    for (int i = 0; i < remoteParts.size(); ++i)
    {
        const auto r = leadingInteger (remoteParts[i]);
        const auto c = leadingInteger (currentParts[i]);

        if (r != c)
            return r > c;
    }

    return false;
}

bool PluginNotifications::isCacheFresh (juce::Time modified, juce::Time now)
{
    return (now - modified).inHours() <= cacheLifetimeHours;
}

bool PluginNotifications::writeNewsFile (const juce::File& file, const juce::String& text)
{
    // A name no other writer can pick: this process's id and a count of its own writes.
    static std::atomic<juce::uint32> writeCount{0};
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + "." + juce::String (::getpid()) + "-" +
                                                juce::String (++writeCount) + ".tmp");

    bool written = false;
    {
        juce::FileOutputStream stream (temporary);
        written = stream.openedOk() && stream.setPosition (0) && stream.truncate().wasOk() &&
                  stream.writeText (text, false, false, "\r\n");
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    // rename() replaces the cache in one step.
    if (written && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace korvex
