#include "host/EditorWindow.h"

#include "host/X11Session.h"

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace hostkit
{
namespace
{
/**
    Runs the loop as a host's message thread does: asleep until an event
    comes, here at the latest after `maxWaitMs` (a timer of the host's own
    wakes it), so that waiting costs no processor time of its own.
*/
int runLoopUntil (juce::uint32 deadline, int maxWaitMs, const std::function<bool()>& condition)
{
    struct WakeUp : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } wakeUp;

    int handled = 0;

    for (;;)
    {
        if (condition && condition())
            break;

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            break;

        // Started again only once it has fired: starting a timer costs more than most events.
        if (!wakeUp.isTimerRunning())
            wakeUp.startTimer (juce::jlimit (1, maxWaitMs, (int) (deadline - now)));

        // Blocks until it has handled an event: another's, or the wake-up.
        if (juce::dispatchNextMessageOnSystemQueue (false))
            ++handled;
    }

    wakeUp.stopTimer();
    return handled;
}

/**
    Handles everything already waiting: events, and the messages that handling
    them posts. The framework's embedding component posts a callback to itself
    (without any guard) for each configure event of the plug-in's window; one
    still queued when the component goes would run on freed memory, so a host
    lets the queue run dry before it closes an editor.
*/
void drainPendingMessages()
{
    for (int round = 0; round < 3; ++round)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        // What is in flight from the X server and the plug-in arrives meanwhile.
        juce::Thread::sleep (1);
    }
}

juce::uint32 deadlineIn (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
}
} // namespace

int runMessageLoop (int milliseconds) { return runLoopUntil (deadlineIn (milliseconds), milliseconds, {}); }

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // The condition may change without an event here (another process's window, a thread):
    // it is asked again at least every few milliseconds.
    runLoopUntil (deadlineIn (timeoutMilliseconds), 5, condition);
    return condition();
}

//==============================================================================
/** The top-level window: the editor at its top-left corner, the window always its size. */
class EditorWindow::Window : public juce::Component, private juce::ComponentListener
{
public:
    explicit Window (std::unique_ptr<juce::AudioProcessorEditor> hosted) : editor (std::move (hosted))
    {
        setOpaque (true);
        setName ("plug-in editor");
        addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
        setSize (editor->getWidth(), editor->getHeight());
        editor->addComponentListener (this);
    }

    ~Window() override
    {
        editor->removeComponentListener (this);
        // The plug-in's view (and its window inside ours) goes while our window still exists.
        editor.reset();
        removeFromDesktop();
    }

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (component.getWidth(), component.getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& instance, juce::String& error,
                                                  juce::Point<int> topLeft)
{
    std::string xError;
    if (!x11::available (xError))
    {
        error = xError;
        return nullptr;
    }

    // (Not hasEditor first: for a VST3 plug-in it makes and drops a view of its own.)
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    // The hosted editor takes the view's own size when it is made; the constraint check comes when it shows.
    const auto initialViewSize = editor->getLocalBounds();
    auto window = std::make_unique<Window> (std::move (editor));
    window->setTopLeftPosition (topLeft);
    window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window->setVisible (true);

    auto* peer = window->getPeer();
    if (peer == nullptr)
    {
        error = "the editor's window has no peer";
        return nullptr;
    }

    const auto handle = (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    // Viewable, and the plug-in's own window mapped inside ours (in the framework's
    // embedding window, so two windows below ours).
    const bool showing =
        runMessageLoopUntil ([handle] { return x11::isViewable (handle) && x11::viewableDescendants (handle) >= 2; }, 10000);

    if (!showing)
    {
        error = "the editor's window did not show";
        return nullptr;
    }

    return std::unique_ptr<EditorWindow> (new EditorWindow (std::move (window), initialViewSize));
}

EditorWindow::EditorWindow (std::unique_ptr<Window> w, juce::Rectangle<int> initialSize) :
    window (std::move (w)), initialViewSize (initialSize)
{
}

EditorWindow::~EditorWindow()
{
    drainPendingMessages();
    window.reset();
    // Lets the server and the plug-in finish with the windows that went.
    x11::sync();
    runMessageLoop (10);
}

int EditorWindow::getWidth() const { return window->getWidth(); }
int EditorWindow::getHeight() const { return window->getHeight(); }

juce::Rectangle<int> EditorWindow::requestSize (int width, int height)
{
    window->getEditor().setSize (width, height);
    runMessageLoop (30);
    return window->getEditor().getLocalBounds();
}

unsigned long EditorWindow::getNativeWindow() const
{
    auto* peer = window->getPeer();
    return peer != nullptr ? (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}

juce::Point<int> EditorWindow::getScreenPosition() const
{
    int x = 0, y = 0;
    x11::screenPosition (getNativeWindow(), x, y);
    return {x, y};
}

juce::Image EditorWindow::capture() const { return capture ({}); }

juce::Image EditorWindow::capture (juce::Rectangle<int> area) const
{
    x11::Pixels pixels;
    if (!x11::capture (getNativeWindow(), pixels, area.getX(), area.getY(), area.getWidth(), area.getHeight()))
        return {};

    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));

    return image;
}

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}
} // namespace

juce::Image EditorWindow::captureSettled (int quietMs, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto last = capture();
    auto lastChange = juce::Time::getMillisecondCounter();

    for (;;)
    {
        runMessageLoop (25);
        auto now = capture();
        const auto time = juce::Time::getMillisecondCounter();

        const bool sizeMatches = now.getWidth() == getWidth() && now.getHeight() == getHeight();

        if (!samePixels (now, last) || !sizeMatches)
            lastChange = time;

        last = now;

        if (time - lastChange >= (juce::uint32) quietMs || time >= deadline)
            return last;
    }
}

void EditorWindow::mouseMove (juce::Point<int> position, int settleMs) const
{
    const auto origin = getScreenPosition();
    x11::movePointer (origin.x + position.x, origin.y + position.y);
    runMessageLoop (settleMs);
}

void EditorWindow::mouseDown (juce::Point<int> position, int button, int settleMs) const
{
    mouseMove (position, 0);
    x11::pointerButton (button, true);
    runMessageLoop (settleMs);
}

void EditorWindow::mouseUp (juce::Point<int> position, int button, int settleMs) const
{
    mouseMove (position, 0);
    x11::pointerButton (button, false);
    runMessageLoop (settleMs);
}

void EditorWindow::click (juce::Point<int> position, int button) const
{
    mouseDown (position, button);
    mouseUp (position, button);
}

void EditorWindow::doubleClick (juce::Point<int> position) const
{
    // Well inside the framework's double-click time between the two presses.
    mouseDown (position, 1, 10);
    mouseUp (position, 1, 10);
    mouseDown (position, 1, 10);
    mouseUp (position, 1, 20);
}

void EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps) const
{
    mouseDown (from);
    steps = juce::jmax (1, steps);

    for (int i = 1; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        mouseMove (from + ((to - from).toFloat() * t).roundToInt());
    }

    mouseUp (to);
}

void EditorWindow::movePointerAway() const
{
    const auto origin = getScreenPosition();
    x11::movePointer (origin.x + getWidth() + 40, origin.y + getHeight() + 40);
    runMessageLoop (20);
}
} // namespace hostkit
