#pragma once

namespace testing_support
{
/**
    Makes the window manager's atoms (WM_PROTOCOLS, _NET_WM_STATE, ...) exist
    on the X display named by DISPLAY.

    The framework looks these atoms up without creating them and fails with
    BadAtom when a window opens on a bare X server, where no window manager
    has created them. Interning them on a connection of our own that stays
    open for the life of the process keeps them alive: the server forgets its
    atoms when its last client leaves.

    Call it before the framework first opens the display (the test programs
    do so in main, the host kit when it starts an X server of its own). It
    needs no X library at build time and does nothing without a display;
    calling it again for the same display does nothing. False when no display
    could be opened.
*/
bool internWindowManagerAtoms();
} // namespace testing_support
