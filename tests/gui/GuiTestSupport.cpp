/*
 * Provides the helpers the GUI tests drive controls with: a processor that owns parameters and
 * reports them to listeners, recorders that log listener callbacks in order, a mouse driver that
 * sends synthesised events straight into one component's handlers, message-loop pumps, popup-menu
 * inspectors, embedded image loading and a pixel comparison. The recorders only append, and tests
 * read or clear their public vectors and strings themselves. MouseDriver::press has to come before
 * drag or release, because it stores the down position and time that every later event carries.
 * Both pumps step the message loop one message at a time, sleeping 1 ms between steps.
 */
#include "tests/gui/GuiTestSupport.h"

#include "resources/EmbeddedResources.h"

namespace juce
{
// The framework's own step of the Linux message loop: handles one pending message or event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gui_testing
{
ParameterHost::ParameterHost() : juce::AudioProcessor (BusesProperties()) {}

korvex::KorvexParameterFloat& ParameterHost::addFloat (const juce::String& name, int unitType, float defaultPosition, float start,
                                                       float end)
{
    // The index is the count before adding, so it matches the slot addParameter appends to. For
    // example, with two parameters already added the third gets index 2, which is the index
    // HostRecorder later reports for it.
    const int index = getParameters().size();
    auto parameter = std::make_unique<korvex::KorvexParameterFloat> (juce::ParameterID{name, 1}, index, nullptr, unitType, false,
                                                                     defaultPosition, std::make_pair (start, end));
    // The reference is taken before release hands ownership to the processor. It then stays valid
    // for as long as the host lives.
    auto& result = *parameter;
    addParameter (parameter.release());
    return result;
}

korvex::KorvexParameterBool& ParameterHost::addBool (const juce::String& name, bool defaultState)
{
    // Same index rule and ownership handoff as addFloat, with "off" and "on" as the two state
    // texts.
    const int index = getParameters().size();
    auto parameter = std::make_unique<korvex::KorvexParameterBool> (juce::ParameterID{name, 1}, index, defaultState, nullptr,
                                                                    juce::StringArray{"off", "on"});
    auto& result = *parameter;
    addParameter (parameter.release());
    return result;
}

korvex::KorvexParameterChoice& ParameterHost::addChoice (const juce::String& name, const juce::StringArray& choices,
                                                         int defaultIndex)
{
    // Same index rule and ownership handoff as addFloat and addBool.
    const int index = getParameters().size();
    auto parameter =
        std::make_unique<korvex::KorvexParameterChoice> (juce::ParameterID{name, 1}, index, choices, defaultIndex, nullptr);
    auto& result = *parameter;
    addParameter (parameter.release());
    return result;
}

//==============================================================================
HostRecorder::HostRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    // Registering here and removing in the destructor ties the recording to the recorder's
    // lifetime, so the watched processor must outlive the recorder.
    processor.addListener (this);
}

HostRecorder::~HostRecorder() { processor.removeListener (this); }

void HostRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Value changes carry the new normalised value; the gesture events below store 0 because they
    // have none.
    events.push_back ({Event::valueChange, index, value});
}

void HostRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    events.push_back ({Event::gestureBegin, index, 0.0f});
}

void HostRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ({Event::gestureEnd, index, 0.0f});
}

// Maps each event to one letter in recorded order. For example, a begin, two value changes and an
// end give "BVVE".
juce::String HostRecorder::pattern() const
{
    juce::String result;
    for (const auto& e : events)
        result << (e.kind == Event::gestureBegin ? "B" : e.kind == Event::gestureEnd ? "E" : "V");
    return result;
}

void SliderRecorder::sliderValueChanged (juce::Slider* slider)
{
    // "V" joins the "S" and "E" appended by the inline drag callbacks, so calls keeps the listener
    // order while values keeps the slider value at each change.
    calls += "V";
    values.push_back (slider->getValue());
}

void ButtonRecorder::buttonClicked (juce::Button* button)
{
    ++clicks;
    // The toggle state is read inside the callback, so it is the state the click was reported
    // with.
    statesAtClick.push_back (button->getToggleState());
}

//==============================================================================
juce::MouseEvent MouseDriver::event (juce::Point<float> position, int modifierFlags, int clicks, bool dragged) const
{
    // Both the event and originator components are the target, so positions are used as given
    // without conversion. Pressure is 1 and orientation, rotation and tilt are 0; the down
    // position and time come from the last press.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, position, juce::ModifierKeys (modifierFlags), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, juce::Time::getCurrentTime(), downPosition, downTime, clicks, dragged);
}

void MouseDriver::press (juce::Point<float> position, int modifierFlags)
{
    // Stored before mouseDown, so this event and every later drag or release report this press as
    // their start.
    downPosition = position;
    downTime = juce::Time::getCurrentTime();
    component.mouseDown (event (position, modifierFlags));
}

void MouseDriver::drag (juce::Point<float> position, int modifierFlags)
{
    component.mouseDrag (event (position, modifierFlags, 1, true));
}

void MouseDriver::release (juce::Point<float> position, int modifierFlags)
{
    // The release counts as dragged only when it ends away from where the press began.
    component.mouseUp (event (position, modifierFlags, 1, position != downPosition));
}

void MouseDriver::doubleClick (juce::Point<float> position)
{
    // A full single click comes first, then a second press and release with a click count of 2,
    // and finally the double-click callback.
    press (position);
    release (position);
    // Renewed so the second press's events start at the second press, not the first.
    downTime = juce::Time::getCurrentTime();
    component.mouseDown (event (position, leftButton, 2));
    component.mouseUp (event (position, 0, 2));
    component.mouseDoubleClick (event (position, 0, 2));
}

void MouseDriver::wheel (float deltaY, float deltaX, bool reversed)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    // Each wheel event has its own time: the slider drops a repeat of the same event.
    juce::Thread::sleep (2);
    // Always delivered at the centre of the local bounds with no modifiers held.
    component.mouseWheelMove (event (component.getLocalBounds().getCentre().toFloat(), 0), details);
}

//==============================================================================
void pumpMessages (int milliseconds)
{
    // The end is computed once from the unsigned millisecond counter, and each pass handles at
    // most one pending message.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    // The condition is checked before each step, so it returns at once without pumping when the
    // condition already holds.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
    return true;
}

bool closeOpenMenus()
{
    const bool anyOpen = juce::PopupMenu::dismissAllActiveMenus();
    // Menus close asynchronously, so dismissal is repeated until a call reports none active; each
    // call also dismisses any menu still there. The default 3000 ms limit applies and its result
    // is ignored.
    pumpUntil ([] { return !juce::PopupMenu::dismissAllActiveMenus(); });
    return anyOpen;
}

juce::StringArray describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are tested first, then submenu headers, then plain items.
        if (item.isSeparator)
            result.add ("-");
        else if (item.subMenu != nullptr)
            result.add (item.text + ">");
        else
            result.add (item.text);
    }
    return result;
}

const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    // The iterator is not recursive here, so only the top level is searched; the first submenu
    // whose text matches exactly wins.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int itemId)
{
    // Passing true makes the iterator descend into submenus, so nested items are found too.
    // Separators and submenu headers never match even if their id does.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (!it.getItem().isSeparator && it.getItem().subMenu == nullptr && it.getItem().itemID == itemId)
            return &it.getItem();
    return nullptr;
}

// Decodes whatever format ImageFileFormat recognises; data it cannot decode yields an invalid
// image.
juce::Image loadEmbeddedImage (const char* data, int size) { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }

const juce::Image& knobFilmstrip()
{
    // Function-local static: decoded on the first call, then shared by every later test in the
    // process.
    static const auto image = loadEmbeddedImage (EmbeddedResources::knob_2x_png, EmbeddedResources::knob_2x_pngSize);
    return image;
}

const juce::Image& bipolarKnobFilmstrip()
{
    static const auto image = loadEmbeddedImage (EmbeddedResources::knob_bi_2x_png, EmbeddedResources::knob_bi_2x_pngSize);
    return image;
}

int maxPixelDifference (const juce::Image& a, const juce::Image& b)
{
    // -1 marks a size mismatch, which no real difference can produce, since channel differences
    // run from 0 to 255.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;

    // Converting both to ARGB lets images stored in different pixel formats be compared channel by
    // channel.
    const auto ca = a.convertedToFormat (juce::Image::ARGB);
    const auto cb = b.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData da (ca, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (cb, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (x, y).getARGB();
            const auto pb = db.getPixelColour (x, y).getARGB();
            // Shifts 0, 8, 16 and 24 pick the blue, green, red and alpha bytes of each packed ARGB
            // value. For example, pixels 0xff102030 and 0xff10202a differ by 6 in blue, and the
            // largest such difference over all pixels is kept.
            for (int shift = 0; shift < 32; shift += 8)
                worst = juce::jmax (worst, std::abs ((int) ((pa >> shift) & 0xff) - (int) ((pb >> shift) & 0xff)));
        }
    return worst;
}
} // namespace gui_testing
