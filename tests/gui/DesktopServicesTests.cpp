/*
 * Checks that DesktopServices::ScopedOverride objects nest. While inner is alive it records the
 * URL and the folder. Once inner ends, outer records again. Because outer set browserAvailable to
 * false, openUrl then returns false, yet the URL is still recorded.
 */
#include "gui/DesktopServices.h"

#include <gtest/gtest.h>

namespace
{
using korvex::DesktopServices;

TEST (DesktopServices, TheNewestOverrideRecordsAndTheOneBeforeItReturns)
{
    DesktopServices::ScopedOverride outer;
    outer.browserAvailable = false;

    {
        DesktopServices::ScopedOverride inner;
        EXPECT_TRUE (DesktopServices::openUrl (juce::URL ("https://www.zembrolith.invalid/a")));
        DesktopServices::revealFolder (juce::File ("/tmp/presets"));

        // ASSERT stops the test before an empty list is indexed.
        ASSERT_EQ (inner.openedUrls.size(), 1u);
        EXPECT_EQ (inner.openedUrls[0].toString (false), "https://www.zembrolith.invalid/a");
        ASSERT_EQ (inner.revealedFolders.size(), 1u);
        EXPECT_EQ (inner.revealedFolders[0], juce::File ("/tmp/presets"));
    }

    // A browser that cannot start is reported as such.
    EXPECT_FALSE (DesktopServices::openUrl (juce::URL ("https://www.zembrolith.invalid/b")));
    ASSERT_EQ (outer.openedUrls.size(), 1u);
    EXPECT_EQ (outer.openedUrls[0].toString (false), "https://www.zembrolith.invalid/b");
    EXPECT_TRUE (outer.revealedFolders.empty());
}
} // namespace
