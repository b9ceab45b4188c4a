#include "gui/KorvexTopNotificationAmount.h"

namespace korvex
{
KorvexTopNotificationAmount::KorvexTopNotificationAmount() { setInterceptsMouseClicks (false, false); }

void KorvexTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    g.setColour (badgeColour);
    g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat(), static_cast<float> (cornerSize));

    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.setColour (textColour);
    g.drawFittedText (juce::String (count), getLocalBounds().reduced (2), juce::Justification::centred, 1);
}
} // namespace korvex
