#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvex
{
/**
    The desktop's browser and file manager, as the plug-in reaches them. Every
    link, manual and folder the GUI opens goes through here, so a test can put
    a recorder in the desktop's place and no browser or file manager ever
    starts from a test.
*/
class DesktopServices
{
public:
    /** Opens the address in the default web browser; false when none could be started. */
    static bool openUrl (const juce::URL& url);

    /** Shows the folder in the desktop's file manager. */
    static void revealFolder (const juce::File& folder);

    /**
        While one exists, the two calls above are recorded here instead of
        reaching the desktop (the newest one wins; the previous one returns when
        it goes). Use it on the message thread, where the GUI makes these calls.
    */
    class ScopedOverride
    {
    public:
        ScopedOverride();
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

        std::vector<juce::URL> openedUrls;
        std::vector<juce::File> revealedFolders;

        /** What openUrl reports while this override is in place. */
        bool browserAvailable = true;

    private:
        ScopedOverride* previous = nullptr;
    };
};
} // namespace korvex
