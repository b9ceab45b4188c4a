#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    The host's own connection to the X server, beside the framework's: what a
    person sees (the pixels the server shows, across every process's windows)
    and what a person does (pointer movement and button presses through the
    server's test extension, indistinguishable from a real mouse for every
    client). A plug-in has its own copy of the framework and its own windows,
    so pixels and real input events are the only interface a host has to it.

    Everything runs on the calling thread; the connection follows DISPLAY and
    is opened again when DISPLAY names another server.
*/
namespace hostkit::x11
{
/** Opaque pixels, 0xffRRGGBB, row by row. */
struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

/** True when the server answers (and offers the test extension). */
bool available (std::string& error);

/**
    What the server shows of a window, its child windows included: the
    rectangle (x, y, width, height) of the window, or the whole window when
    width or height is 0. False when the window is not viewable or the
    rectangle lies outside it.
*/
bool capture (unsigned long window, Pixels& result, int x = 0, int y = 0, int width = 0, int height = 0);

/** A window's top-left corner in screen coordinates; false when the window does not exist. */
bool screenPosition (unsigned long window, int& x, int& y);

/** True when the window exists and is mapped with all its ancestors. */
bool isViewable (unsigned long window);

/** How many windows below this one (at any depth) are viewable: a plug-in's embedded window among them. */
int viewableDescendants (unsigned long window);

/** Every window below the root, at any depth (the windows that any client of the server has open). */
std::vector<unsigned long> allWindows();

/**
    A window in one line: its id and the id range of the connection that made
    it (the server gives each connection its own range; the client's number
    is in the bits above the lowest 21 on a server for up to 256 clients),
    its name and class, size, position, kind, whether it is mapped, and its
    parent. Empty when the window does not exist.
*/
std::string describe (unsigned long window);

/** Moves the pointer to a screen position, as a mouse does. */
void movePointer (int screenX, int screenY);

/** Presses or releases a pointer button (1 left, 2 middle, 3 right), as a mouse does. */
void pointerButton (int button, bool down);

/** Waits until the server has handled every request sent so far. */
void sync();
} // namespace hostkit::x11
