#include "host/OwnXServer.h"

#include "support/WindowManagerAtoms.h"

// The framework's own X declarations, to ask whether it has opened its display yet.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hostkit
{
namespace
{
std::atomic<bool> moduleTouched{false};

/** Reads the display number that the server writes once it accepts connections. */
juce::String readDisplayNumber (int fd, int timeoutMs)
{
    juce::String text;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!text.containsChar ('\n'))
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return {};

        pollfd p{fd, POLLIN, 0};
        if (poll (&p, 1, (int) (deadline - now)) <= 0)
        {
            if (errno == EINTR)
                continue;
            return {};
        }

        char buffer[32];
        const auto n = read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            return {}; // the server ended before it was ready
        text += juce::String (buffer, (size_t) n);
    }

    return text.trim();
}

/**
    The display numbers this host's servers take. Not 0: the framework (the
    host's copy and every plug-in's) falls back to display 0 when DISPLAY is
    not set, so a program started that way anywhere on the machine (a host
    benchmark, an offline render) would open its windows on a server there,
    among the windows a test counts. Not the low numbers a desktop uses either,
    and below 99, from where xvfb-run looks for free numbers by lock files,
    which a server told to report its number on a descriptor does not write.
*/
constexpr int firstDisplay = 20, lastDisplay = 98;

enum class Started
{
    yes,
    numberTaken,
    cannotRun
};

/** Starts Xvfb on display `number`; numberTaken when another server has it (this one then ends at once). */
Started startOn (int number, juce::String& error)
{
    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
    {
        error = "cannot make a pipe for the X server";
        return Started::cannotRun;
    }

    // The server writes its display number to descriptor 3 once it accepts connections (dup2
    // leaves the copy open in the child, unless the pipe's end already is 3: then it is moved
    // out of the way first).
    if (fds[1] == 3)
    {
        const int moved = fcntl (fds[1], F_DUPFD_CLOEXEC, 4);
        close (fds[1]);
        fds[1] = moved;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    // -terminate: the server ends when its last client leaves (this process holds one
    // connection open for its whole life), so no server outlives the process.
    const auto display = ":" + juce::String (number);
    const char* arguments[] = {"Xvfb",         display.toRawUTF8(), "-displayfd", "3",          "-screen", "0",
                               "1920x1080x24", "-nolisten",         "tcp",        "-terminate", nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char* const*> (arguments), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    if (spawned != 0)
    {
        close (fds[0]);
        error = "cannot start Xvfb (install it: ./scripts/setup.sh)";
        return Started::cannotRun;
    }

    // A server that cannot listen on the number ends at once, and the pipe with it.
    const auto reported = readDisplayNumber (fds[0], 20000);
    close (fds[0]);

    if (reported == juce::String (number))
        return Started::yes;

    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
    return Started::numberTaken;
}

bool start (juce::String& error)
{
    if (anyModuleTouched() || juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
    {
        error = "this process is already connected to the X server " + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        return false;
    }

    // Processes starting side by side begin at different numbers, so that they seldom
    // try the same ones.
    constexpr int count = lastDisplay - firstDisplay + 1;
    const int offset = (int) (getpid() % count);
    int number = -1;

    for (int i = 0; i < count && number < 0; ++i)
    {
        const int candidate = firstDisplay + (offset + i) % count;
        const auto started = startOn (candidate, error);

        if (started == Started::cannotRun)
            return false;

        if (started == Started::yes)
            number = candidate;
    }

    if (number < 0)
    {
        error = "Xvfb did not start on any display from :" + juce::String (firstDisplay) + " to :" + juce::String (lastDisplay);
        return false;
    }

    setenv ("DISPLAY", (":" + juce::String (number)).toRawUTF8(), 1);

    // The first connection, held for the life of the process: it keeps the server (and the
    // window manager's atoms, which a bare server lacks) alive.
    if (!testing_support::internWindowManagerAtoms())
    {
        error = "cannot connect to the new X server :" + juce::String (number);
        return false;
    }

    return true;
}
} // namespace

bool useOwnXServer (juce::String& error)
{
    static juce::String firstError;
    static const bool started = start (firstError);
    error = firstError;
    return started;
}

bool anyModuleTouched() noexcept { return moduleTouched.load(); }

void noteModuleTouched() noexcept { moduleTouched = true; }
} // namespace hostkit
