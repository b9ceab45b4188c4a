#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/**
    Bounded readers for the settings element in its three carriers: the host
    state (the framework's binary XML form), preset files and clipboard text.
    All of them come from outside and may be damaged or hostile, so every read
    is limited in size and refuses what the XML parser cannot take safely;
    whatever is refused reads as "no element".
*/
namespace SettingsReader
{
/**
    The largest settings text, host state or preset file accepted. A settings
    element is under one kilobyte; anything past a megabyte is not one, and
    refusing it keeps every read and parse bounded.
*/
inline constexpr int maximumTextBytes = 1024 * 1024;

/**
    The most '<' characters a settings text may hold. The element has none
    inside it (attribute values escape them), and the parser nests once per
    element, so a limit here bounds its recursion.
*/
inline constexpr int maximumMarkup = 256;

/**
    Parses a settings text (preset file contents or clipboard text) into its
    document element. A leading byte order mark, and white space and comments
    after the element, are taken. Null for text that is not XML, too long, too deeply
    marked up, cut short (not ending in '>'), that declares a document type
    (entity definitions can make the parser recurse without end), holds a
    processing instruction other than the leading XML declaration (the
    parser can loop on one without end) or a character reference other than
    the five named ones and single-character numbers (the parser re-parses
    unknown ones as markup and can step past the end of a cut-off one).
*/
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

/**
    Decodes UTF-8 bytes into well-formed text without reading past numBytes:
    malformed and cut-off sequences become U+FFFD, and the text ends at the
    first zero byte.
*/
juce::String textFromBytes (const void* data, size_t numBytes);

/**
    Reads the element from a host state in the framework's binary XML form
    (a magic number, the text length, the text), as
    juce::AudioProcessor::getXmlFromBinary does, but never reads outside the
    given bytes.
*/
std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes);

/**
    Reads a preset from the bytes of a file: null unless the first bytes pass
    the load signature test and the whole is a settings text.
*/
std::unique_ptr<juce::XmlElement> parsePreset (const void* data, size_t numBytes);

/**
    Reads a preset file: null unless it exists as a file, is longer than 0
    bytes and at most maximumTextBytes, opens, passes the load signature test
    on its first bytes and parses. Never reads more than maximumTextBytes + 1.
*/
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

/**
    A parameter value stored in an attribute: the number that
    juce::XmlElement::getDoubleAttribute reads, clamped to 0..1. Empty when the
    attribute is missing or the number is not finite (so the caller falls back
    to the parameter's default).
*/
std::optional<double> readNormalisedValue (const juce::XmlElement& element, const juce::String& attribute);

/**
    A number stored in an attribute, read as juce::XmlElement::getDoubleAttribute
    does, but empty when the attribute is missing, the number is not finite, or
    its exponent is too large for the framework's number reader to take safely.
*/
std::optional<double> readFiniteDouble (const juce::XmlElement& element, const juce::String& attribute);

/** A stored value made safe to apply or store again: non-finite gives fallback, the rest is clamped to 0..1. */
double sanitiseNormalised (double value, double fallback) noexcept;

/**
    An integer attribute read like juce::XmlElement::getIntAttribute (default
    0), but saturated at the limits of int instead of overflowing.
*/
int readSaturatedInt (const juce::XmlElement& element, const juce::String& attribute);
} // namespace SettingsReader
