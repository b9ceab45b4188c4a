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

    // Plain, in the installed look-and-feel's typeface like every other text of the window.
    const auto typeface = getLookAndFeel().getTypefaceForFont (juce::Font());
    g.setFont (typeface != nullptr ? juce::Font (typeface).withHeight (12.0f) : juce::Font (12.0f));
    g.setColour (textColour);
    g.drawFittedText (juce::String (count), getLocalBounds().reduced (2), juce::Justification::centred, 1);
}
} // namespace korvex
