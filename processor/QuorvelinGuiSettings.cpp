/*
 * Reads and writes the editor's global settings. Loading clamps the window scale to 0.5..2 and
 * brightness and contrast to -0.5..0.5, then hands any non-zero adjustment to the shared data for
 * rendering. Saving first refreshes two maker-level switches, then stores the clamped scale and
 * both adjustments among the product settings.
 */
#include "processor/ProductInfo.h"
#include "processor/QuorvelinAudioProcessor.h"

namespace
{
/** Brightness and contrast are kept within -0.5..0.5: beyond, the images wash out or go flat. */
double limitAdjustment (double value) { return value < -0.5 ? -0.5 : (value > 0.5 ? 0.5 : value); }
} // namespace

void QuorvelinAudioProcessor::loadGlobalSettings()
{
    // Non-numbers and infinities read as the default.
    globalSettings.loadProductSettings (true);

    const double scale = globalSettings.getProductDouble (SettingsKeys::windowSize, 1.0);
    // Out-of-range stored scales are pulled in: 3.0 becomes 2.0, and 0.2 becomes 0.5.
    guiScale = scale < 0.5 ? 0.5 : std::min (scale, 2.0);

    brightness = static_cast<float> (limitAdjustment (globalSettings.getProductDouble (SettingsKeys::brightness, 0.0)));
    contrast = static_cast<float> (limitAdjustment (globalSettings.getProductDouble (SettingsKeys::contrast, 0.0)));

    // With both adjustments at zero, no render is requested.
    if (brightness == 0.0f && contrast == 0.0f)
        return;

    sharedData->render (brightness, contrast, {});
}

void QuorvelinAudioProcessor::saveGlobalSettings()
{
    // The maker-level settings are read before the product-level ones are written.
    globalSettings.loadMakerSettings (true);
    leftHandedMouse = globalSettings.getMakerBool (SettingsKeys::leftHandedMouse, false);
    accelerateGui = globalSettings.getMakerBool (SettingsKeys::accelerateGui, false);

    globalSettings.loadProductSettings (true);
    // The same clamp as on loading, so a scale outside 0.5..2 is never stored.
    globalSettings.setProductDouble (SettingsKeys::windowSize, guiScale < 0.5 ? 0.5 : std::min (guiScale, 2.0), false);
    globalSettings.setProductDouble (SettingsKeys::brightness, static_cast<double> (brightness), false);
    globalSettings.setProductDouble (SettingsKeys::contrast, static_cast<double> (contrast), false);
    globalSettings.saveProductSettings();
}
