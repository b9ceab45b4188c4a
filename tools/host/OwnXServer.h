#pragma once

#include <juce_core/juce_core.h>

namespace hostkit
{
/**
    Starts a virtual X server of this process's own (Xvfb, one 1920 x 1080
    screen of 24 bits, no network listener) and points DISPLAY at it, once per
    process; later calls return the first answer.

    Windows that a host opens there are seen and touched by nobody else:
    another program's window cannot cover them, and the pointer that this
    process moves wanders over no other program's window. Its display number
    is never 0, where a program started without DISPLAY goes (the framework
    falls back to it). The server ends by itself when the process's last
    connection to it closes, which is when the process ends.

    It must come before anything connects to the X server named by DISPLAY
    (the framework, or a plug-in's framework once a module is scanned): it
    refuses afterwards, since the two would then be on different servers.
    False with an error text when it refuses or the server does not start.
*/
bool useOwnXServer (juce::String& error);

/** True once a module has been scanned or loaded in this process (see useOwnXServer). */
bool anyModuleTouched() noexcept;

/** Records that a module was scanned or loaded (called by the host kit). */
void noteModuleTouched() noexcept;
} // namespace hostkit
