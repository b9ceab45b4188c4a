#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_testing
{
/**
    A real top-level window under the test display, for what only happens to
    components that are showing (fade-outs through a proxy image, mouse events
    dispatched by the framework from the window's peer). The window-manager
    atoms that a bare X server lacks are interned when the test program
    starts (support/WindowManagerAtoms.h), before the framework first opens
    its display.
*/
class DesktopWindow
{
public:
    DesktopWindow (int width, int height);
    ~DesktopWindow();

    juce::Component& content() noexcept { return window; }

    /** True once the window shows (waits for it, running the message loop). */
    bool waitUntilShowing();

    /** A press (or release) of the left button at a point of the window, dispatched by the framework. */
    void press (juce::Point<float> position);
    void release (juce::Point<float> position);

private:
    juce::Component window;
};
} // namespace gui_testing
