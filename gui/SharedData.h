#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
    The five bitmaps the editor is drawn from (window background, the two knob
    filmstrips, the two switch strips) with the user's brightness and contrast
    applied, held once per process and shared by every processor through
    getSharedData().

    Rendering: render() with a completion re-renders on this object's own
    thread ("QuorvelinGraphicUpdate") and returns at once; without one it
    renders on the calling thread and returns when the images are done.

    Threads and the rules that keep them apart:
    - Renders never overlap: one runs at a time, on the thread or on a caller,
      and each works on images of its own. The finished set of five is
      published in one step, so getImages() always hands out a consistent set
      and never one that a render is replacing.
    - Each render snapshots brightness and contrast once, so the five images
      always share one adjustment. A request whose values differ from the
      render in progress gets one more render after it; a request with the
      same values is answered by the render in progress.
    - Completions belong to their requester: a request never replaces or
      drops anyone else's completion. A window asks through a Requester (see
      below), which can withdraw its completion before the window goes.
    - A completion runs on the render thread with the message-manager lock
      held (when a message manager exists), after the render has released
      everything else, so it may touch components and call getImages(). It
      may take the message-manager lock again (that is re-entrant) and may
      ask for another render.
    - The destructor stops the thread (a render in progress gives up between
      images) before the images go.
*/
class SharedData : public juce::Thread
{
public:
    /** One consistent set of the five images. Images are reference-counted: copies are cheap. */
    struct Images
    {
        juce::Image backgroundImage;
        juce::Image knobImage;
        juce::Image knobBipolarImage;
        juce::Image buttonOnImage;
        juce::Image buttonOffImage;
    };

    class Requester;

    /** Decodes the five embedded images; brightness and contrast 0. */
    SharedData();
    ~SharedData() override;

    /**
        Asks for the images to be rendered again with these values.

        With a completion, the render runs on this object's thread and the
        completion is called once, on that thread under the message-manager
        lock, when images with these values (or newer ones) are published.
        Such a completion cannot be withdrawn, so it must not refer to
        anything that may be destroyed before it runs: windows use a
        Requester instead.

        Without a completion, the render runs on the calling thread (after a
        render in progress has finished) and has been published when this
        returns. Any value is accepted; results are always within 0..255.
    */
    void render (float newBrightness, float newContrast, std::function<void()> onRenderComplete);

    /** A copy of the current images (cheap: the pixels are shared, never changed once published). */
    Images getImages() const;

    /** The values of the latest request. */
    float getBrightness() const;
    float getContrast() const;

    /**
        A copy of the image with every pixel's red, green and blue moved by
        brightness (b * 128) and stretched about 128 by contrast, each channel
        kept within 0..255; alpha is unchanged. A null image gives a null image.
    */
    static juce::Image applyBrightnessContrast (const juce::Image& image, float brightness, float contrast);

    /** The thread's body: renders and calls completions until no request is left. */
    void run() override;

    /** The name of the render thread. */
    static juce::String getRenderThreadName();

private:
    struct Slot;

    struct PendingRequest
    {
        std::shared_ptr<Slot> slot;
        std::uint64_t generation = 0;
    };

    void requestOnThread (const std::shared_ptr<Slot>& slot, float newBrightness, float newContrast,
                          std::function<void()> onRenderComplete);
    std::uint64_t noteRequest (float newBrightness, float newContrast); // caller holds requestLock
    bool renderLatest (bool onRenderThread);
    void deliver (Slot& slot, std::uint64_t renderedGeneration);

    static Images decodeImages (const std::function<bool()>& shouldStop);

    // The published images; replaced as a whole under imageLock.
    mutable std::mutex imageLock;
    Images images;

    // One render at a time, on the thread or on a caller.
    std::mutex renderLock;

    // Requests: the values and the completions waiting for a render.
    mutable std::mutex requestLock;
    float brightness = 0.0f;
    float contrast = 0.0f;
    std::uint64_t requestedGeneration = 0; // raised by every request that needs a render of its own
    std::uint64_t publishedGeneration = 0; // the newest generation whose images are published
    bool threadLoopActive = false;         // the thread runs, or is about to, and will see new requests
    std::vector<PendingRequest> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};

/**
    A window's handle on renders of the shared images.

    A window owns one Requester for its whole life and asks for renders
    through it. Its completion is its own: no other window's or processor's
    request replaces it. Before the window goes, withdraw() (or the
    Requester's destructor, if it is a member destroyed before anything its
    completion touches) guarantees that the completion is not running and
    will never be called:

        // in the window
        SharedData::Requester imageRequests { processor.sharedData };
        ...
        loadingOverlay.setVisible (true);
        loadingOverlay.startTimer (350);
        imageRequests.render (b, c, [this] {
            // render thread, message-manager lock held: components may be touched here
            rebuildTopBarAndPanel (sharedData->getImages());
            loadingOverlay.stopTimer();
            loadingOverlay.setVisible (false);
        });
        ...
        ~Window() { imageRequests.withdraw(); ... }

    withdraw() never waits on the message thread (nor on any thread that holds
    the message-manager lock): there a completion cannot be inside its call,
    since it runs under that lock, and one still waiting for the lock will
    find itself withdrawn and return without calling anything. On another
    thread, withdraw() waits for a completion that is inside its call to
    return.
*/
class SharedData::Requester
{
public:
    explicit Requester (std::shared_ptr<SharedData> sharedImages);
    ~Requester();

    /**
        Asks for a render with these values and sets this requester's
        completion, replacing the one it had set before if that has not run
        yet (the newer request is answered by a render at least as new). An
        empty completion renders on the calling thread, as SharedData::render
        does, and leaves an earlier request of this requester as it is.
    */
    void render (float newBrightness, float newContrast, std::function<void()> onRenderComplete);

    /** After this returns, this requester's completion is not running and is never called. */
    void withdraw();

    /** True while a completion has been asked for and has neither run nor been withdrawn. */
    bool isWaiting() const;

    SharedData& getSharedData() const noexcept { return *owner; }

private:
    std::shared_ptr<SharedData> owner;
    std::shared_ptr<Slot> slot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Requester)
};

/**
    The process's SharedData: the one every living processor holds, or a new
    one when none holds it any more (images decoded again, both values 0).
*/
std::shared_ptr<SharedData> getSharedData();
