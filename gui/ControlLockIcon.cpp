#include "gui/ControlLockIcon.h"

#include "resources/EmbeddedResources.h"

namespace korvex::ControlLockIcon
{
juce::Image loadLockImage()
{
    return juce::ImageFileFormat::loadFrom (EmbeddedResources::lock_png, (size_t) EmbeddedResources::lock_pngSize);
}

void attach (juce::ImageComponent& icon, juce::Component& control, const juce::Image& lockImage, bool alwaysOnTop)
{
    icon.setVisible (false);
    icon.setImage (lockImage);
    icon.setInterceptsMouseClicks (false, false);
    icon.setAlwaysOnTop (alwaysOnTop);

    auto& host = control.getParentComponent() != nullptr ? *control.getParentComponent() : control;
    const bool alreadyThere = icon.getParentComponent() == &host;

    if (&host == &control)
        icon.setBounds (inset, inset, size, size);
    else
        icon.setBounds (control.getX() + inset, control.getY() + inset, size, size);

    // Placed again (a control set up anew), the padlock keeps its place among
    // its siblings: brought to the front, it would lie over whatever was put in
    // front of it since (the window's About box, notification list and loading
    // overlay).
    if (alreadyThere)
        return;

    host.addChildComponent (icon);
    icon.toFront (false);
}

void updateVisibility (juce::ImageComponent& icon, const juce::Component& control, bool lockEnabled, bool locked)
{
    icon.setVisible (control.isVisible() && lockEnabled && locked);
}
} // namespace korvex::ControlLockIcon
