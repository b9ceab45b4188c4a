// The framework looks the window manager's atoms up without creating them; a
// bare virtual display has no window manager to create them, and the first
// window then fails. Creating them here, on a connection of our own that stays
// open for the life of the test program, lets real windows open.

// gtest first: the X headers define macros (None, Bool) that its own names use.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/gui/GuiTestSupport.h"

namespace gui_testing
{
void ensureWindowAtoms()
{
    static const bool done = []
    {
        auto* x11 = juce::X11Symbols::getInstance();
        if (!x11->loadAllSymbols())
            return false;

        ::Display* display = x11->xOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        for (const char* name : {"WM_PROTOCOLS",
                                 "WM_TAKE_FOCUS",
                                 "WM_DELETE_WINDOW",
                                 "_NET_WM_PING",
                                 "WM_CHANGE_STATE",
                                 "WM_STATE",
                                 "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_WINDOW_TYPE_NORMAL",
                                 "_NET_WM_WINDOW_TYPE_DIALOG",
                                 "_NET_WM_WINDOW_TYPE_COMBO",
                                 "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                 "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                 "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_ABOVE",
                                 "_NET_WM_STATE_FULLSCREEN",
                                 "_NET_FRAME_EXTENTS",
                                 "_NET_WORKAREA",
                                 "_MOTIF_WM_HINTS",
                                 "_NET_WM_NAME",
                                 "_NET_WM_ICON_NAME",
                                 "_NET_WM_ICON",
                                 "UTF8_STRING",
                                 "_NET_SUPPORTED"})
            x11->xInternAtom (display, name, False);

        x11->xSync (display, False);
        // The connection stays open: atoms live while any client is connected.
        return true;
    }();
    juce::ignoreUnused (done);
}

namespace
{
// Runs before any test, so that no test's first window sees missing atoms,
// whichever test program order runs them in.
class WindowAtomsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ensureWindowAtoms(); }
};

[[maybe_unused]] auto* const windowAtomsEnvironment = ::testing::AddGlobalTestEnvironment (new WindowAtomsEnvironment);
} // namespace
} // namespace gui_testing
