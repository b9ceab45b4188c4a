#pragma once

/** The product's fixed names and version, shared by everything that shows or stores them. */
namespace ProductInfo
{
inline constexpr const char* productName = "Quorvelin";
inline constexpr const char* makerName = "Zembrolith";
inline constexpr const char* version = "1.5.5";

/** Settings documents */
inline constexpr const char* productSettingsRoot = "Quorvelin_GLOBAL_SETTINGS";
inline constexpr const char* makerSettingsRoot = "ZEMBROLITH_GLOBAL_SETTINGS";
inline constexpr const char* makerSettingsFileName = "Zembrolith.zbs";
inline constexpr const char* settingsExtension = ".zbs";
inline constexpr const char* notificationsExtension = ".zbn";
inline constexpr const char* presetExtension = ".zbp";

/** Names the product's news document on the maker's server (the identifier followed by ".zbn"). */
inline constexpr const char* notificationsIdentifier = "Quorvelin";

/** Folders beneath the data home, each followed by the product name. */
inline constexpr const char* presetsSubPath = "/Presets/";
inline constexpr const char* samplesSubPath = "/Samples/";
} // namespace ProductInfo

/** Keys of the two settings documents. */
namespace SettingsKeys
{
inline constexpr const char* windowSize = "WindowSize";
inline constexpr const char* brightness = "Brightness";
inline constexpr const char* contrast = "Contrast";
inline constexpr const char* customSamplesPath = "CustomSamplesPath";

/**
    The maker file's three switches. The options menu writes each under the
    same key that its tick, the settings save and the notifications check read,
    so a choice survives the next save and notifications can be switched back on.
*/
inline constexpr const char* leftHandedMouse = "ZB-LHMouse";
inline constexpr const char* accelerateGui = "ZB-AccelerateGUI";
inline constexpr const char* notificationsEnabled = "ZB-pn1";
} // namespace SettingsKeys
