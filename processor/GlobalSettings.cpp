/*
 * Finds the product's data folders under the user's data home and keeps the product and maker
 * settings as XML documents. These are read on first use, changed in memory and written back on
 * request. Every folder getter builds its path from getDataHomeFolder() and creates the folder if
 * missing; the file getters only build paths. readDocument loads each document and falls back to
 * an empty root for any unreadable file. The setters save through saveProductSettings or
 * saveMakerSettings when asked, and every read and write here takes one lock shared by all
 * instances.
 */
#include "processor/GlobalSettings.h"

#include "processor/ProductInfo.h"
#include "processor/SettingsReader.h"

namespace
{
// Every settings object of the process reads and writes the same two files;
// one lock keeps a reader from meeting a half-replaced file of another thread.
juce::CriticalSection& settingsFileLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// A symbolic link is followed to its target before the folder is created, so a linked folder is
// used where it points. The File is returned whether or not creating the folder succeeded.
juce::File makeOnDemand (const juce::String& path)
{
    juce::File folder (path);

    if (folder.isSymbolicLink())
        folder = folder.getLinkedTarget();

    if (!folder.exists())
        folder.createDirectory();

    return folder;
}

// The product name also forms the XML root tag in loadProductSettings, which cannot hold spaces.
juce::String withoutSpaces (const char* text) { return juce::String (text).removeCharacters (" "); }

// Never returns null: it gives the parsed file, or a fresh element named rootName when the file is
// missing, empty, oversized or unparsable. A missing file is created empty first.
std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, const juce::String& rootName, bool sortAttributes)
{
    const juce::ScopedLock sl (settingsFileLock());

    if (!file.existsAsFile())
        file.create();

    std::unique_ptr<juce::XmlElement> document;

    // A settings file is a few hundred bytes; anything huge is not ours and is
    // treated as unreadable. An empty size also covers a named pipe, which
    // would block the reader. The text goes through the same bounded parser
    // as presets, which refuses what the framework's parser cannot take safely.
    const auto size = file.existsAsFile() ? file.getSize() : 0;
    juce::MemoryBlock bytes;

    // The size is checked before loading, so an oversized file is never read into memory.
    if (size > 0 && size <= GlobalSettings::maximumSettingsFileBytes && file.loadFileAsData (bytes))
        document = SettingsReader::parseText (SettingsReader::textFromBytes (bytes.getData(), bytes.getSize()));

    if (document == nullptr)
        return std::make_unique<juce::XmlElement> (rootName);

    // Rebuilds the root with its attributes in case-insensitive name order, so a saved file lists
    // its keys alphabetically. Only the root's attributes are carried over; any child elements are
    // dropped.
    if (sortAttributes)
    {
        juce::StringArray names;
        for (int i = 0; i < document->getNumAttributes(); ++i)
            names.add (document->getAttributeName (i));

        names.sort (true);

        auto sorted = std::make_unique<juce::XmlElement> (document->getTagName());
        for (const auto& attributeName : names)
            sorted->setAttribute (juce::Identifier (attributeName), document->getStringAttribute (attributeName));

        return sorted;
    }

    return document;
}

// Numbers read back from a file that anyone may have edited: saturated, never overflowing.
int readInt (const juce::XmlElement& document, const juce::String& key, int defaultValue)
{
    return document.hasAttribute (key) ? SettingsReader::readSaturatedInt (document, key) : defaultValue;
}

bool writeDocument (const juce::XmlElement& document, const juce::File& file)
{
    const juce::ScopedLock sl (settingsFileLock());
    // Its result is the success flag that each save method passes back to its caller.
    return document.writeTo (file, juce::XmlElement::TextFormat());
}
} // namespace

GlobalSettings::GlobalSettings() :
    productName (withoutSpaces (ProductInfo::productName)), makerName (withoutSpaces (ProductInfo::makerName))
{
}

GlobalSettings::~GlobalSettings() = default;

// Tries XDG_DATA_HOME, then HOME plus /.local/share, then a literal ~/.local/share path, each
// followed by the maker name. A variable that is set but only whitespace counts as unset.
juce::File GlobalSettings::getDataHomeFolder() const
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (dataHome.trim().isNotEmpty())
        return makeOnDemand (dataHome + "/" + makerName);

    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    if (home.trim().isNotEmpty())
        return makeOnDemand (home + "/.local/share/" + makerName);

    return makeOnDemand ("~/.local/share/" + makerName);
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return makeOnDemand (getDataHomeFolder().getFullPathName() + "/Settings");
}

juce::File GlobalSettings::getTempFolder() const { return makeOnDemand (getDataHomeFolder().getFullPathName() + "/Temp"); }

juce::File GlobalSettings::getNewsFolder() const { return makeOnDemand (getTempFolder().getFullPathName() + "/News"); }

juce::File GlobalSettings::getPresetsFolder() const
{
    // No separator is added between the data home path and presetsSubPath, nor between that and
    // the product name.
    return makeOnDemand (getDataHomeFolder().getFullPathName() + ProductInfo::presetsSubPath + productName);
}

juce::File GlobalSettings::getDefaultSamplesFolder() const
{
    // Unlike the other folder getters, this one does not create the folder; getSamplesFolder
    // creates it when it falls back here.
    return juce::File (getDataHomeFolder().getFullPathName() + ProductInfo::samplesSubPath + productName);
}

juce::File GlobalSettings::getLanguagesFolder (bool shared) const
{
    // shared gives the Languages folder itself; otherwise a subfolder named after the product.
    return makeOnDemand (getDataHomeFolder().getFullPathName() + "/Languages/" + (shared ? juce::String() : productName));
}

juce::File GlobalSettings::getProductSettingsFile() const
{
    // Building this path creates the Settings folder but never the file; readDocument creates the
    // file on its first load.
    return juce::File (getSettingsFolder().getFullPathName() + "/" + productName + ProductInfo::settingsExtension);
}

juce::File GlobalSettings::getMakerSettingsFile() const
{
    return juce::File (getSettingsFolder().getFullPathName() + "/" + ProductInfo::makerSettingsFileName);
}

juce::File GlobalSettings::getNotificationsFile() const
{
    return juce::File (getNewsFolder().getFullPathName() + "/" + productName + ProductInfo::notificationsExtension);
}

juce::File GlobalSettings::getProductZmlFile() const
{
    return juce::File (getSettingsFolder().getFullPathName() + "/" + productName + ".zml");
}

juce::File GlobalSettings::getProductZcsFile() const
{
    return juce::File (getSettingsFolder().getFullPathName() + "/" + productName + ".zcs");
}

juce::File GlobalSettings::getExecutableFile() const
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

// Replaces the in-memory document with what is on disk, discarding unsaved changes. The returned
// pointer stays valid only until the next load.
juce::XmlElement* GlobalSettings::loadProductSettings (bool sortAttributes)
{
    productSettings = readDocument (getProductSettingsFile(), productName + "_GLOBAL_SETTINGS", sortAttributes);
    return productSettings.get();
}

juce::XmlElement* GlobalSettings::loadMakerSettings (bool sortAttributes)
{
    makerSettings = readDocument (getMakerSettingsFile(), ProductInfo::makerSettingsRoot, sortAttributes);
    return makerSettings.get();
}

bool GlobalSettings::saveProductSettings()
{
    // With nothing loaded, the disk contents are loaded first, so a save before any change writes
    // back the file as read, sorted, or an empty root if it was unreadable.
    if (productSettings == nullptr)
        loadProductSettings (true);
    return productSettings != nullptr && writeDocument (*productSettings, getProductSettingsFile());
}

bool GlobalSettings::saveMakerSettings()
{
    if (makerSettings == nullptr)
        loadMakerSettings (true);
    return makerSettings != nullptr && writeDocument (*makerSettings, getMakerSettingsFile());
}

juce::XmlElement& GlobalSettings::productDocument()
{
    // Loads on first use with sorted attributes; readDocument never yields null, so the
    // dereference always has a document.
    if (productSettings == nullptr)
        loadProductSettings (true);
    return *productSettings;
}

juce::XmlElement& GlobalSettings::makerDocument()
{
    if (makerSettings == nullptr)
        loadMakerSettings (true);
    return *makerSettings;
}

juce::String GlobalSettings::getProductString (const juce::String& key, const juce::String& defaultValue)
{
    return productDocument().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getProductBool (const juce::String& key, bool defaultValue)
{
    return productDocument().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getProductInt (const juce::String& key, int defaultValue)
{
    return readInt (productDocument(), key, defaultValue);
}

double GlobalSettings::getProductDouble (const juce::String& key, double defaultValue)
{
    // When readFiniteDouble yields no value, defaultValue is returned.
    return SettingsReader::readFiniteDouble (productDocument(), key).value_or (defaultValue);
}

void GlobalSettings::setProductString (const juce::String& key, const juce::String& value, bool save)
{
    // With save false the change lives only in memory until a later save; a later
    // loadProductSettings or getCustomSamplesPath call discards it.
    productDocument().setAttribute (key, value);
    if (save)
        saveProductSettings();
}

void GlobalSettings::setProductInt (const juce::String& key, int value, bool save)
{
    productDocument().setAttribute (key, value);
    if (save)
        saveProductSettings();
}

void GlobalSettings::setProductDouble (const juce::String& key, double value, bool save)
{
    productDocument().setAttribute (key, value);
    if (save)
        saveProductSettings();
}

juce::String GlobalSettings::getMakerString (const juce::String& key, const juce::String& defaultValue)
{
    return makerDocument().getStringAttribute (key, defaultValue);
}

bool GlobalSettings::getMakerBool (const juce::String& key, bool defaultValue)
{
    return makerDocument().getBoolAttribute (key, defaultValue);
}

int GlobalSettings::getMakerInt (const juce::String& key, int defaultValue)
{
    return readInt (makerDocument(), key, defaultValue);
}

double GlobalSettings::getMakerDouble (const juce::String& key, double defaultValue)
{
    return SettingsReader::readFiniteDouble (makerDocument(), key).value_or (defaultValue);
}

void GlobalSettings::setMakerString (const juce::String& key, const juce::String& value, bool save)
{
    // Same rules as the product setters, applied to the maker file, whose name does not include
    // the product name.
    makerDocument().setAttribute (key, value);
    if (save)
        saveMakerSettings();
}

void GlobalSettings::setMakerInt (const juce::String& key, int value, bool save)
{
    makerDocument().setAttribute (key, value);
    if (save)
        saveMakerSettings();
}

void GlobalSettings::setMakerDouble (const juce::String& key, double value, bool save)
{
    makerDocument().setAttribute (key, value);
    if (save)
        saveMakerSettings();
}

juce::String GlobalSettings::getCustomSamplesPath()
{
    // Always re-reads the product file, so unsaved product changes are lost here.
    loadProductSettings (true);
    auto path = productSettings->getStringAttribute (SettingsKeys::customSamplesPath);

    // A stored value containing "||" is cut at its first occurrence and saved back shortened:
    // "/a/b||/c" becomes "/a/b".
    if (path.contains ("||"))
    {
        path = path.upToFirstOccurrenceOf ("||", false, false);
        productSettings->setAttribute (SettingsKeys::customSamplesPath, path);
        saveProductSettings();
    }

    return path;
}

juce::File GlobalSettings::getSamplesFolder()
{
    // An absolute custom path is returned with any symbolic link followed, and is not created. A
    // relative custom path, or none, gives the default samples folder, created if missing.
    const auto custom = getCustomSamplesPath();

    if (custom.isNotEmpty())
    {
        // A relative or otherwise unusable path gives the default folder rather than a framework assertion.
        if (!juce::File::isAbsolutePath (custom))
            return makeOnDemand (getDefaultSamplesFolder().getFullPathName());

        juce::File folder (custom);
        return folder.isSymbolicLink() ? folder.getLinkedTarget() : folder;
    }

    return makeOnDemand (getDefaultSamplesFolder().getFullPathName());
}
