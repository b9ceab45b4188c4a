#include "support/WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testing_support
{
bool internWindowManagerAtoms()
{
    // Never destroyed: the connections stay open until the process ends, and a leak
    // checker that looks after static destructors have run still finds them through here.
    struct Connections
    {
        std::mutex mutex;
        std::set<std::string> displaysDone;
        std::vector<void*> displays;
    };
    static auto* const connections = new Connections();
    auto& mutex = connections->mutex;
    auto& displaysDone = connections->displaysDone;

    const char* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
        return false;

    const std::lock_guard<std::mutex> lock (mutex);
    if (displaysDone.count (displayName) != 0)
        return true;

    // Loaded at run time, so that neither the test programs nor the host kit
    // link the X library only for this.
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    const auto sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;

    void* display = openDisplay (displayName);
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
                             "_NET_WM_STATE_FULLSCREEN",
                             "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_ABOVE",
                             "_NET_WM_WINDOW_TYPE_NORMAL",
                             "_NET_WM_WINDOW_TYPE_DIALOG",
                             "_NET_WM_WINDOW_TYPE_COMBO",
                             "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                             "_NET_WM_WINDOW_TYPE_TOOLTIP",
                             "_NET_WM_ALLOWED_ACTIONS",
                             "_NET_FRAME_EXTENTS",
                             "_NET_WORKAREA",
                             "_NET_SUPPORTED",
                             "_MOTIF_WM_HINTS",
                             "_NET_WM_NAME",
                             "_NET_WM_ICON_NAME",
                             "_NET_WM_ICON",
                             "UTF8_STRING"})
        internAtom (display, name, 0);

    sync (display, 0);

    // The connection (and the library) stay open on purpose: see the header.
    connections->displays.push_back (display);
    displaysDone.insert (displayName);
    return true;
}
} // namespace testing_support
