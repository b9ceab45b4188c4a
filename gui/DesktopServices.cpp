/*
 * Routes browser and file-manager requests to the desktop or, while a ScopedOverride is alive,
 * into that override's lists.
 */
#include "gui/DesktopServices.h"

#include <atomic>

namespace korvex
{
namespace
{
std::atomic<DesktopServices::ScopedOverride*> activeOverride{nullptr};
} // namespace

bool DesktopServices::openUrl (const juce::URL& url)
{
    if (auto* recorder = activeOverride.load())
    {
        recorder->openedUrls.push_back (url);
        return recorder->browserAvailable;
    }

    return url.launchInDefaultBrowser();
}

void DesktopServices::revealFolder (const juce::File& folder)
{
    if (auto* recorder = activeOverride.load())
    {
        recorder->revealedFolders.push_back (folder);
        return;
    }

    folder.revealToUser();
}

// Each override saves the one it replaced and restores it on destruction, so nested overrides must
// end in reverse order of creation.
DesktopServices::ScopedOverride::ScopedOverride() : previous (activeOverride.exchange (this)) {}

DesktopServices::ScopedOverride::~ScopedOverride() { activeOverride.store (previous); }
} // namespace korvex
