#include "gui/DesktopWindows.h"

#include "gui/MessageLoop.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
/**
    A bare X server (no window manager) has none of the window-manager atoms
    that the framework looks up without creating them, and the framework then
    fails with BadAtom when a window opens. Interning them before main() runs
    precedes the framework's first look. The connection stays open: the
    server forgets its atoms when its last client leaves.
*/
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        void* display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                 "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO"})
            internAtom (display, name, 0);
    }
};

const WindowManagerAtoms atomsInterned;
} // namespace

namespace gui_testing
{
DesktopWindow::DesktopWindow (int width, int height)
{
    window.setOpaque (true);
    window.setBounds (100, 100, width, height);
    window.addToDesktop (0);
    window.setVisible (true);
}

DesktopWindow::~DesktopWindow()
{
    window.removeFromDesktop();
    pumpMessagesFor (20);
}

bool DesktopWindow::waitUntilShowing()
{
    return pumpMessagesUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }, 10000);
}

void DesktopWindow::press (juce::Point<float> position)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                        juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

void DesktopWindow::release (juce::Point<float> position)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
}
} // namespace gui_testing
