#include "gui/SharedData.h"

#include "processor/ProductInfo.h"
#include "resources/EmbeddedResources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <sys/prctl.h>

/**
    One requester's completion. Its own lock is held while the completion is
    called (recursive, so the completion may ask again or withdraw itself);
    the lock order is: message-manager lock, then a slot's lock, then
    SharedData::requestLock.
*/
struct SharedData::Slot
{
    juce::CriticalSection lock;
    std::function<void()> completion;   // guarded by lock
    std::uint64_t wantedGeneration = 0; // guarded by lock: the render that answers the request
    bool withdrawn = false;             // guarded by lock

    // Looked at before waiting for the message-manager lock, so a withdrawn
    // completion does not keep the render thread waiting for the message thread.
    std::atomic<bool> withdrawnHint{false};
};

namespace
{
juce::Image decode (const char* data, int size) { return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)); }
} // namespace

//==============================================================================
SharedData::SharedData() : juce::Thread (getRenderThreadName()), images (decodeImages ({})) {}

SharedData::~SharedData()
{
    // A render in progress gives up between images; wait for it before the images and completions go.
    stopThread (-1);
}

juce::String SharedData::getRenderThreadName() { return juce::String (ProductInfo::productName) + "GraphicUpdate"; }

SharedData::Images SharedData::decodeImages (const std::function<bool()>& shouldStop)
{
    using namespace EmbeddedResources;
    const std::array<std::pair<const char*, int>, 5> sources{{{background_2x_png, background_2x_pngSize},
                                                              {knob_2x_png, knob_2x_pngSize},
                                                              {knob_bi_2x_png, knob_bi_2x_pngSize},
                                                              {button_2x_on_png, button_2x_on_pngSize},
                                                              {button_2x_off_png, button_2x_off_pngSize}}};
    Images result;
    const std::array<juce::Image*, 5> targets{&result.backgroundImage, &result.knobImage, &result.knobBipolarImage,
                                              &result.buttonOnImage, &result.buttonOffImage};

    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (shouldStop && shouldStop())
            break;

        *targets[i] = decode (sources[i].first, sources[i].second);
    }

    return result;
}

//==============================================================================
SharedData::Images SharedData::getImages() const
{
    const std::lock_guard<std::mutex> lock (imageLock);
    return images;
}

float SharedData::getBrightness() const
{
    const std::lock_guard<std::mutex> lock (requestLock);
    return brightness;
}

float SharedData::getContrast() const
{
    const std::lock_guard<std::mutex> lock (requestLock);
    return contrast;
}

//==============================================================================
void SharedData::render (float newBrightness, float newContrast, std::function<void()> onRenderComplete)
{
    if (onRenderComplete)
    {
        requestOnThread (std::make_shared<Slot>(), newBrightness, newContrast, std::move (onRenderComplete));
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (requestLock);
        noteRequest (newBrightness, newContrast);
    }

    // Renders the latest values, which are these or newer ones asked meanwhile.
    renderLatest (false);
}

std::uint64_t SharedData::noteRequest (float newBrightness, float newContrast)
{
    // The same values as a render that is still to come (or in progress) are
    // answered by that render; anything else needs one of its own.
    const bool awaitedAlready =
        requestedGeneration > publishedGeneration && newBrightness == brightness && newContrast == contrast;

    brightness = newBrightness;
    contrast = newContrast;

    if (!awaitedAlready)
        ++requestedGeneration;

    return requestedGeneration;
}

void SharedData::requestOnThread (const std::shared_ptr<Slot>& slot, float newBrightness, float newContrast,
                                  std::function<void()> onRenderComplete)
{
    bool mustStart = false;

    {
        // Held until the completion is in place, so a render that ends meanwhile
        // cannot call the slot's previous completion for this newer request.
        const juce::ScopedLock slotLock (slot->lock);

        std::uint64_t generation = 0;
        {
            const std::lock_guard<std::mutex> lock (requestLock);
            generation = noteRequest (newBrightness, newContrast);

            const auto existing =
                std::find_if (pending.begin(), pending.end(), [&] (const PendingRequest& p) { return p.slot == slot; });
            if (existing != pending.end())
                existing->generation = generation;
            else
                pending.push_back ({slot, generation});

            if (!threadLoopActive)
            {
                threadLoopActive = true;
                mustStart = true;
            }
        }

        slot->wantedGeneration = generation;
        slot->completion = std::move (onRenderComplete);
    }

    if (mustStart)
    {
        // The previous run may still be returning after it found nothing left to do.
        waitForThreadToExit (-1);
        startThread (juce::Thread::Priority::normal);
    }
}

bool SharedData::renderLatest (bool onRenderThread)
{
    const std::lock_guard<std::mutex> renderGuard (renderLock);

    float b = 0.0f, c = 0.0f;
    std::uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock (requestLock);
        if (publishedGeneration >= requestedGeneration)
            return true; // a render that ended while this one waited already used these values

        b = brightness;
        c = contrast;
        generation = requestedGeneration;
    }

    const auto shouldStop = [this, onRenderThread] { return onRenderThread && threadShouldExit(); };

    Images fresh = decodeImages (shouldStop);

    // A value that is not a number counts as not 0.
    if (!(b == 0.0f && c == 0.0f))
    {
        for (auto* image :
             {&fresh.backgroundImage, &fresh.knobImage, &fresh.knobBipolarImage, &fresh.buttonOnImage, &fresh.buttonOffImage})
        {
            if (shouldStop())
                break;

            *image = applyBrightnessContrast (*image, b, c);
        }
    }

    if (shouldStop())
        return false;

    {
        const std::lock_guard<std::mutex> lock (imageLock);
        std::swap (images, fresh);
    }

    {
        const std::lock_guard<std::mutex> lock (requestLock);
        publishedGeneration = std::max (publishedGeneration, generation);
    }

    return true; // the replaced images are released here, outside every lock
}

//==============================================================================
void SharedData::run()
{
    // The framework's naming of its threads fails for names longer than the 15
    // characters Linux keeps, so this thread would show under the host process's
    // name. The kernel takes the first 15 characters of a longer name itself.
    prctl (PR_SET_NAME, getRenderThreadName().toRawUTF8(), 0, 0, 0);

    for (;;)
    {
        std::vector<PendingRequest> answered;
        {
            const std::lock_guard<std::mutex> lock (requestLock);

            if (threadShouldExit() || pending.empty())
            {
                threadLoopActive = false;
                return;
            }

            const auto firstAnswered = std::stable_partition (
                pending.begin(), pending.end(), [this] (const PendingRequest& p) { return p.generation > publishedGeneration; });
            answered.assign (std::make_move_iterator (firstAnswered), std::make_move_iterator (pending.end()));
            pending.erase (firstAnswered, pending.end());
        }

        if (answered.empty())
        {
            if (!renderLatest (true))
            {
                const std::lock_guard<std::mutex> lock (requestLock);
                threadLoopActive = false;
                return;
            }

            continue;
        }

        for (const auto& request : answered)
            deliver (*request.slot, request.generation);
    }
}

void SharedData::deliver (Slot& slot, std::uint64_t renderedGeneration)
{
    if (slot.withdrawnHint.load())
        return;

    // Completions touch components: they run while the message thread is held.
    // Waiting for it gives up when this thread is told to stop.
    std::optional<juce::MessageManagerLock> messageLock;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        messageLock.emplace (this);
        if (!messageLock->lockWasGained())
            return;
    }

    const juce::ScopedLock lock (slot.lock);

    // Withdrawn, or asked again for a render still to come: not this time.
    if (slot.withdrawn || slot.wantedGeneration > renderedGeneration || !slot.completion)
        return;

    // Moved out, so the completion may replace or withdraw the slot's completion while it runs.
    auto completion = std::move (slot.completion);
    slot.completion = nullptr;
    completion();
    completion = nullptr;
}

//==============================================================================
juce::Image SharedData::applyBrightnessContrast (const juce::Image& image, float b, float c)
{
    if (image.isNull())
        return {};

    juce::Image result = image.createCopy();
    if (result.getWidth() <= 0 || result.getHeight() <= 0)
        return result;

    // Every channel value maps through the same function: tabulate it once.
    const float shift = b * 128.0f;
    const float stretch = c * 100.0f;
    const float factor = (259.0f * (stretch + 255.0f)) / (255.0f * (259.0f - stretch));

    std::array<juce::uint8, 256> table{};
    for (int v = 0; v < 256; ++v)
    {
        const float t = ((static_cast<float> (v) - 128.0f) * factor + 128.0f) + shift;
        if (!(t > 0.0f))
            table[static_cast<size_t> (v)] = 0;
        else if (t > 255.0f)
            table[static_cast<size_t> (v)] = 255;
        else
            table[static_cast<size_t> (v)] = static_cast<juce::uint8> (static_cast<int> (t));
    }

    const auto map = [&table] (juce::uint8 v) { return table[v]; };

    // Single-channel images store only alpha, and alpha never changes.
    const auto format = result.getFormat();
    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return result;

    // The same steps as reading each pixel as an unpremultiplied colour and
    // writing it back, without building a colour per pixel.
    const juce::Image::BitmapData data (result, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        juce::uint8* pixel = data.getLinePointer (y);

        if (format == juce::Image::ARGB)
        {
            for (int x = 0; x < data.width; ++x, pixel += data.pixelStride)
            {
                auto* argb = reinterpret_cast<juce::PixelARGB*> (pixel);
                const juce::PixelARGB straight = argb->getUnpremultiplied();
                juce::PixelARGB adjusted (straight.getAlpha(), map (straight.getRed()), map (straight.getGreen()),
                                          map (straight.getBlue()));
                adjusted.premultiply();
                *argb = adjusted;
            }
        }
        else
        {
            for (int x = 0; x < data.width; ++x, pixel += data.pixelStride)
            {
                auto* rgb = reinterpret_cast<juce::PixelRGB*> (pixel);
                rgb->setARGB (255, map (rgb->getRed()), map (rgb->getGreen()), map (rgb->getBlue()));
            }
        }
    }

    return result;
}

//==============================================================================
SharedData::Requester::Requester (std::shared_ptr<SharedData> sharedImages) :
    owner (std::move (sharedImages)), slot (std::make_shared<Slot>())
{
    jassert (owner != nullptr);
}

SharedData::Requester::~Requester() { withdraw(); }

void SharedData::Requester::render (float newBrightness, float newContrast, std::function<void()> onRenderComplete)
{
    if (!onRenderComplete)
    {
        owner->render (newBrightness, newContrast, {});
        return;
    }

    {
        // A withdrawn slot stays withdrawn (a render may still hold it); later requests get a new one.
        const juce::ScopedLock lock (slot->lock);
        if (slot->withdrawn)
            slot = std::make_shared<Slot>();
    }

    owner->requestOnThread (slot, newBrightness, newContrast, std::move (onRenderComplete));
}

void SharedData::Requester::withdraw()
{
    slot->withdrawnHint = true;

    // Waits only for a completion inside its call on a thread that does not
    // hold the message-manager lock: completions run under that lock, so on
    // the message thread none can be inside its call now.
    const juce::ScopedLock lock (slot->lock);
    slot->withdrawn = true;
    slot->completion = nullptr;
}

bool SharedData::Requester::isWaiting() const
{
    const juce::ScopedLock lock (slot->lock);
    return !slot->withdrawn && slot->completion != nullptr;
}

//==============================================================================
std::shared_ptr<SharedData> getSharedData()
{
    struct Holder
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedData> current;
    };

    static Holder holder;

    const juce::SpinLock::ScopedLockType lock (holder.lock);

    if (auto existing = holder.current.lock())
        return existing;

    // Not make_shared: the weak reference would keep the object's memory until the next creation.
    std::shared_ptr<SharedData> created (new SharedData());
    holder.current = created;
    return created;
}
