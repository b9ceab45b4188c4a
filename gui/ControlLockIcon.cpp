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

    if (auto* parent = control.getParentComponent())
    {
        parent->addChildComponent (icon);
        icon.setBounds (control.getX() + inset, control.getY() + inset, size, size);
    }
    else
    {
        control.addChildComponent (icon);
        icon.setBounds (inset, inset, size, size);
    }
    icon.toFront (false);
}

void updateVisibility (juce::ImageComponent& icon, const juce::Component& control, bool lockEnabled, bool locked)
{
    icon.setVisible (control.isVisible() && lockEnabled && locked);
}
} // namespace korvex::ControlLockIcon
