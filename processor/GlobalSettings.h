#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Where the product keeps its data on disk, and the two XML settings
    documents: one for this product and one shared by all of the maker's
    products. Every owner embeds its own instance; instances meet only through
    the files, and each re-reads a file before it changes and saves it.
*/
class GlobalSettings
{
public:
    GlobalSettings();
    ~GlobalSettings();

    GlobalSettings (const GlobalSettings&) = delete;
    GlobalSettings& operator= (const GlobalSettings&) = delete;

    // Folders (created when missing, symbolic links resolved)
    juce::File getDataHomeFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getPresetsFolder() const;
    juce::File getDefaultSamplesFolder() const; // not created
    juce::File getLanguagesFolder (bool shared) const;

    // Files
    juce::File getProductSettingsFile() const;
    juce::File getMakerSettingsFile() const;
    juce::File getNotificationsFile() const;
    juce::File getProductZmlFile() const;
    juce::File getProductZcsFile() const;
    juce::File getExecutableFile() const;

    /** Reads the file anew; the returned document is never null. */
    juce::XmlElement* loadProductSettings (bool sortAttributes);
    juce::XmlElement* loadMakerSettings (bool sortAttributes);

    bool saveProductSettings();
    bool saveMakerSettings();

    juce::String getProductString (const juce::String& key, const juce::String& defaultValue);
    bool getProductBool (const juce::String& key, bool defaultValue);
    int getProductInt (const juce::String& key, int defaultValue);
    double getProductDouble (const juce::String& key, double defaultValue);
    void setProductString (const juce::String& key, const juce::String& value, bool save);
    void setProductInt (const juce::String& key, int value, bool save);
    void setProductDouble (const juce::String& key, double value, bool save);

    juce::String getMakerString (const juce::String& key, const juce::String& defaultValue);
    bool getMakerBool (const juce::String& key, bool defaultValue);
    int getMakerInt (const juce::String& key, int defaultValue);
    double getMakerDouble (const juce::String& key, double defaultValue);
    void setMakerString (const juce::String& key, const juce::String& value, bool save);
    void setMakerInt (const juce::String& key, int value, bool save);
    void setMakerDouble (const juce::String& key, double value, bool save);

    // Samples folders (offered for products that play user samples)
    juce::String getCustomSamplesPath();
    juce::File getSamplesFolder();

    const juce::String productName;
    const juce::String makerName;

    /** Settings files larger than this are not settings files: they are treated as unreadable. */
    static constexpr juce::int64 maximumSettingsFileBytes = 1024 * 1024;

private:
    juce::XmlElement& productDocument();
    juce::XmlElement& makerDocument();

    std::unique_ptr<juce::XmlElement> productSettings;
    std::unique_ptr<juce::XmlElement> makerSettings;
};
