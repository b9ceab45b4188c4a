/*
 * Opens a bare component as a top-level window at (100, 100) and waits for it to show by running
 * the message loop. It then feeds left-button mouse events into the window's peer, the way the
 * framework receives them from the system.
 */
#include "gui/DesktopWindows.h"

#include "gui/MessageLoop.h"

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
    // press and release dereference the peer without checking it, so a test calls them only after
    // this has returned true; the second argument bounds the wait.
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
