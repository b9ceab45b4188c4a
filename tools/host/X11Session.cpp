/*
 * Gives the host X11 queries and XTEST pointer input on whichever server DISPLAY names at the
 * moment of each call. Every public function first takes the one mutex, then gets the connection
 * from display(), which reopens it when DISPLAY has changed. As a result the connection, its name,
 * the XTEST flag and the error counter are only touched under that lock. Requests that can fail
 * because a window vanished or is unmapped run inside withErrorsTrapped, turning X errors into a
 * false or shortened result. capture converts a window's pixels to packed ARGB.
 */
#include "host/X11Session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace hostkit::x11
{
namespace
{
// Guards every variable below and every use of the connection; no Xlib call here runs without it.
std::mutex mutex;
::Display* connection = nullptr;
// The DISPLAY value the current connection was opened for; empty with a null connection means
// DISPLAY was unset.
std::string connectedTo;
bool hasTestExtension = false;

/** The connection to the server that DISPLAY names now; null when there is none. */
::Display* display()
{
    const char* name = std::getenv ("DISPLAY");
    const std::string wanted = name != nullptr ? name : "";

    // The connection is reused only while DISPLAY still names the same server. When it changes,
    // for example after useOwnXServer sets it, the old connection is closed and a new one opened.
    if (connection != nullptr && wanted == connectedTo)
        return connection;

    if (connection != nullptr)
        XCloseDisplay (connection);

    // An unset or empty DISPLAY gives no connection instead of letting XOpenDisplay choose one. A
    // failed open also leaves null, while connectedTo keeps the name for the error text.
    connection = wanted.empty() ? nullptr : XOpenDisplay (wanted.c_str());
    connectedTo = wanted;
    hasTestExtension = false;

    if (connection != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // XTEST is checked once per connection and cached for available, movePointer and
        // pointerButton.
        hasTestExtension = XTestQueryExtension (connection, &eventBase, &errorBase, &major, &minor) != 0;
    }

    return connection;
}

// Counted by the handler below, and read and reset only inside withErrorsTrapped while the mutex
// is held.
int errorsTrapped = 0;
int trapError (::Display*, XErrorEvent*)
{
    ++errorsTrapped;
    return 0;
}

/**
    Runs requests whose failure is an answer (a window that has gone, one not
    viewable) rather than a fault: a failed request is counted, instead of
    reaching the process-wide handler, which may be the library's default
    that ends the process.
*/
bool withErrorsTrapped (::Display* d, const std::function<void()>& requests)
{
    // The first sync sends earlier requests, so their errors reach the previous handler and are
    // not counted. The second waits for every answer to these requests before the handler is
    // restored.
    XSync (d, False);
    errorsTrapped = 0;
    const auto previous = XSetErrorHandler (trapError);
    requests();
    XSync (d, False);
    XSetErrorHandler (previous);
    return errorsTrapped == 0;
}

// Gives the position of a colour mask's lowest set bit: 0xff00 gives 8, and a zero mask gives 0.
int channelShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Depth-first: each child is listed before its own descendants, and the starting window itself is
// not included. A failed query, such as on a window that has gone, adds nothing below it.
void collectChildren (::Display* d, ::Window parent, std::vector<unsigned long>& result)
{
    ::Window root = 0, parentOfParent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (d, parent, &root, &parentOfParent, &children, &count) == 0)
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        result.push_back (children[i]);
        collectChildren (d, children[i], result);
    }

    if (children != nullptr)
        XFree (children);
}
} // namespace

bool available (std::string& error)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // The error text tells an unset DISPLAY apart from one that could not be opened.
    if (display() == nullptr)
    {
        error = connectedTo.empty() ? "no X display (DISPLAY is not set)" : "cannot open the X display " + connectedTo;
        return false;
    }

    if (!hasTestExtension)
    {
        error = "the X server " + connectedTo + " has no XTEST extension for pointer input";
        return false;
    }

    return true;
}

bool capture (unsigned long window, Pixels& result, int x, int y, int width, int height)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto* d = display();
    if (d == nullptr)
        return false;

    XImage* image = nullptr;
    const bool ok =
        withErrorsTrapped (d,
                           [&]
                           {
                               XWindowAttributes attributes{};
                               // A window that is gone or not viewable leaves image null, so
                               // capture returns false.
                               if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.map_state != IsViewable)
                                   return;

                               // A non-positive width or height asks for the whole window from its
                               // origin.
                               if (width <= 0 || height <= 0)
                               {
                                   x = y = 0;
                                   width = attributes.width;
                                   height = attributes.height;
                               }

                               // A rectangle not lying wholly inside the window is refused. For
                               // example, x 100 with width 50 on a 120-wide window fails.
                               if (x < 0 || y < 0 || x + width > attributes.width || y + height > attributes.height)
                                   return;

                               image =
                                   XGetImage (d, window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
                           });

    // An image may exist even when an error was trapped, so it is destroyed on that path too.
    if (!ok || image == nullptr)
    {
        if (image != nullptr)
            XDestroyImage (image);
        return false;
    }

    const int redShift = channelShift (image->red_mask);
    const int greenShift = channelShift (image->green_mask);
    const int blueShift = channelShift (image->blue_mask);

    result.width = image->width;
    result.height = image->height;
    result.argb.resize ((size_t) image->width * (size_t) image->height);

    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column)
        {
            const unsigned long pixel = XGetPixel (image, column, row);
            // Each channel is shifted down by its mask's offset, kept to 8 bits and packed as
            // opaque ARGB. Red 0x12, green 0x34 and blue 0x56 give 0xff123456.
            const auto r = (std::uint32_t) ((pixel & image->red_mask) >> redShift) & 0xffu;
            const auto g = (std::uint32_t) ((pixel & image->green_mask) >> greenShift) & 0xffu;
            const auto b = (std::uint32_t) ((pixel & image->blue_mask) >> blueShift) & 0xffu;
            result.argb[(size_t) row * (size_t) image->width + (size_t) column] = 0xff000000u | (r << 16) | (g << 8) | b;
        }

    XDestroyImage (image);
    return true;
}

bool screenPosition (unsigned long window, int& x, int& y)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto* d = display();
    if (d == nullptr)
        return false;

    bool found = false;
    const bool ok =
        withErrorsTrapped (d,
                           [&]
                           {
                               ::Window child = 0;
                               // Translating the window's origin into root coordinates gives its
                               // position on the screen.
                               found = XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child) != 0;
                           });
    return ok && found;
}

bool isViewable (unsigned long window)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto* d = display();
    if (d == nullptr)
        return false;

    XWindowAttributes attributes{};
    bool got = false;
    const bool ok = withErrorsTrapped (d, [&] { got = XGetWindowAttributes (d, window, &attributes) != 0; });
    // In X, viewable means the window and all of its ancestors are mapped, not just the window
    // itself.
    return ok && got && attributes.map_state == IsViewable;
}

int viewableDescendants (unsigned long window)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto* d = display();
    if (d == nullptr)
        return 0;

    int count = 0;
    // The trap's result is not used: a descendant that vanishes mid-walk just goes uncounted, and
    // the window itself is never counted.
    withErrorsTrapped (d,
                       [&]
                       {
                           std::vector<unsigned long> below;
                           collectChildren (d, window, below);
                           for (const auto w : below)
                           {
                               XWindowAttributes attributes{};
                               if (XGetWindowAttributes (d, w, &attributes) != 0 && attributes.map_state == IsViewable)
                                   ++count;
                           }
                       });
    return count;
}

std::vector<unsigned long> allWindows()
{
    const std::lock_guard<std::mutex> lock (mutex);
    std::vector<unsigned long> result;
    auto* d = display();
    if (d == nullptr)
        return result;

    // A window may go while the tree is walked; such a failure only shortens the list.
    withErrorsTrapped (d, [&] { collectChildren (d, DefaultRootWindow (d), result); });
    return result;
}

std::string describe (unsigned long window)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto* d = display();
    if (d == nullptr)
        return {};

    std::string text;
    withErrorsTrapped (d,
                       [&]
                       {
                           XWindowAttributes attributes{};
                           if (XGetWindowAttributes (d, window, &attributes) == 0)
                               return;

                           ::Window root = 0, parent = 0;
                           ::Window* children = nullptr;
                           unsigned int count = 0;
                           // The tree query serves only to learn the parent and root; the child
                           // list is freed at once.
                           if (XQueryTree (d, window, &root, &parent, &children, &count) != 0 && children != nullptr)
                               XFree (children);

                           char* name = nullptr;
                           XFetchName (d, window, &name);
                           XClassHint hint{};
                           XGetClassHint (d, window, &hint);

                           // The ids a client may give its resources, on a server for up to 256 clients.
                           constexpr unsigned long ownIds = 0x1fffff;
                           char buffer[160];
                           // Masking off the client-owned bits leaves the id base of the client
                           // that made the window: 0x3a00005 gives 0x3a00000.
                           std::snprintf (buffer, sizeof (buffer), "0x%lx (client 0x%lx): ", window, window & ~ownIds);
                           text += buffer;
                           text += std::string ("name \"") + (name != nullptr ? name : "") + "\", class \"" +
                                   (hint.res_class != nullptr ? hint.res_class : "") + "\"";
                           std::snprintf (buffer, sizeof (buffer), ", %dx%d at %d,%d, %s, %s%s, parent 0x%lx%s", attributes.width,
                                          attributes.height, attributes.x, attributes.y,
                                          attributes.c_class == InputOnly ? "input only" : "input-output",
                                          attributes.map_state == IsViewable   ? "viewable"
                                          : attributes.map_state == IsUnmapped ? "unmapped"
                                                                               : "unviewable",
                                          attributes.override_redirect ? ", override-redirect" : "", parent,
                                          parent == root ? " (the root)" : "");
                           text += buffer;

                           // Strings from XFetchName and XGetClassHint come from Xlib and are
                           // given back with XFree.
                           if (name != nullptr)
                               XFree (name);
                           if (hint.res_name != nullptr)
                               XFree (hint.res_name);
                           if (hint.res_class != nullptr)
                               XFree (hint.res_class);
                       });
    return text;
}

void movePointer (int screenX, int screenY)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // With no display or no XTEST the call does nothing; available reports which of the two is
    // missing.
    if (auto* d = display(); d != nullptr && hasTestExtension)
    {
        XTestFakeMotionEvent (d, DefaultScreen (d), screenX, screenY, CurrentTime);
        // Syncing makes the server handle the fake event before returning, so a following query
        // sees the new pointer position.
        XSync (d, False);
    }
}

void pointerButton (int button, bool down)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto* d = display(); d != nullptr && hasTestExtension)
    {
        // The button uses X's numbering, where 1 is the primary button; down true presses it and
        // false releases it.
        XTestFakeButtonEvent (d, (unsigned int) button, down ? True : False, CurrentTime);
        XSync (d, False);
    }
}

void sync()
{
    // Returns once the server has handled every request sent so far.
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto* d = display())
        XSync (d, False);
}
} // namespace hostkit::x11
