#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace hostkit
{
/**
    A hosted plug-in's editor in a real top-level window, as a host shows it.

    The framework's VST3 hosting gives an editor that wraps the plug-in's view
    and embeds the plug-in's own window as an X11 child window. The plug-in
    has its own copy of the framework, so the host cannot reach its
    components: it sees the pixels that the X server shows and acts through
    real pointer events, sent through the server as a mouse would send them.

    The top-level window has no decoration and follows the editor's size:
    when the plug-in resizes its view, the window follows; when the host asks
    for a size (as when a user drags a host window's edge), the plug-in's size
    constraints decide what it gets.

    Message thread only. Mouse positions are in the editor's pixels, (0, 0)
    at its top-left corner.
*/
class EditorWindow
{
public:
    /**
        Opens the instance's editor with its top-left corner at `topLeft` on
        the screen; null with an error text when the plug-in has no editor, no
        X display answers, or the window does not show. Returns once the window
        is viewable and the plug-in's view attached.
    */
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& instance, juce::String& error,
                                               juce::Point<int> topLeft = {});

    /** Closes the editor: the plug-in's view goes first, then the window. */
    ~EditorWindow();

    int getWidth() const;
    int getHeight() const;

    /**
        The size the plug-in's view asked for when it was made, before the
        window showed and the host checked it against the view's size
        constraints (which may move it onto a fixed aspect ratio).
    */
    juce::Rectangle<int> getInitialViewSize() const noexcept { return initialViewSize; }

    /** Asks for a size as a host does when its window is resized; returns the size the plug-in accepted. */
    juce::Rectangle<int> requestSize (int width, int height);

    /** What the X server shows of the editor now, with the plug-in's embedded window; invalid when not showing. */
    juce::Image capture() const;

    /** What the X server shows of one area of the editor now; invalid when not showing or outside. */
    juce::Image capture (juce::Rectangle<int> area) const;

    /**
        Runs the message loop until what the server shows has not changed for
        `quietMs` (painting has settled), at most `timeoutMs`; returns the
        last picture.
    */
    juce::Image captureSettled (int quietMs = 300, int timeoutMs = 10000) const;

    /** The top-level window's X id. */
    unsigned long getNativeWindow() const;

    /** Where the editor's top-left corner is on the screen. */
    juce::Point<int> getScreenPosition() const;

    // Real pointer input through the X server. Each call runs the message loop
    // for `settleMs` afterwards, so the plug-in has handled the event before the next.
    void mouseMove (juce::Point<int> position, int settleMs = 20) const;
    void mouseDown (juce::Point<int> position, int button = 1, int settleMs = 20) const;
    void mouseUp (juce::Point<int> position, int button = 1, int settleMs = 20) const;
    void click (juce::Point<int> position, int button = 1) const;
    void doubleClick (juce::Point<int> position) const;

    /** Presses at `from`, moves to `to` in `steps` equal steps, releases there. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps) const;

    /** Moves the pointer off the editor (below and to the right of it), so that nothing shows a hover state. */
    void movePointerAway() const;

private:
    class Window;
    EditorWindow (std::unique_ptr<Window>, juce::Rectangle<int> initialViewSize);

    std::unique_ptr<Window> window;
    juce::Rectangle<int> initialViewSize;
};

/**
    Runs the host's message loop on this thread for a while. The plug-in's
    editor lives on the host's message thread too (the host hands the plug-in
    its run loop), so this also runs the editor's timers, painting and mouse
    handling. Returns the number of events handled.
*/
int runMessageLoop (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);
} // namespace hostkit
