#include "processor/SettingsReader.h"

#include "processor/PresetSignature.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace SettingsReader
{
namespace
{
// The framework's binary XML form starts with these four bytes ("VC2!").
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// The framework's number parser accumulates an exponent in an int without a
// check; beyond this many significant digits it would overflow. No value in
// 0..1 needs more than three.
constexpr int maximumExponentDigits = 6;

bool hasOversizedExponent (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c != 'e' && c != 'E')
            continue;

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        int digits = 0;
        while (p.isDigit())
        {
            ++p;
            if (++digits > maximumExponentDigits)
                return true;
        }
    }

    return false;
}

// The parser's handling of references is fragile: an unknown name is taken
// as markup to parse again, and a numeric reference cut short steps past the
// end of the text. A settings document only holds the references that the
// framework's writer makes: the five named ones and numbers for single
// characters.
bool hasOnlyPlainReferences (const juce::String& text)
{
    static const char* const named[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '&')
            continue;

        bool isNamed = false;
        for (const auto* name : named)
            isNamed =
                isNamed || p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), static_cast<int> (std::strlen (name))) == 0;

        if (isNamed)
            continue;

        if (*p != '#')
            return false;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        const int maximumDigits = hex ? 6 : 7;
        juce::uint32 value = 0;
        int digits = 0;

        for (;; ++p)
        {
            const int digit =
                hex ? juce::CharacterFunctions::getHexDigitValue (*p) : (p.isDigit() ? static_cast<int> (*p - '0') : -1);
            if (digit < 0 || digits == maximumDigits)
                break;

            value = value * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);
            ++digits;
        }

        if (digits == 0 || *p != ';' || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseText (const juce::String& untrustedText)
{
    // Text from outside (the clipboard) may hold invalid UTF-8 too.
    const auto size = untrustedText.getNumBytesAsUTF8();
    if (size == 0 || size > static_cast<size_t> (maximumTextBytes))
        return {};

    auto text = textFromBytes (untrustedText.toRawUTF8(), size);

    // Many editors open a UTF-8 file with a byte order mark, and it may come
    // along through any of the carriers; it is no part of the document.
    if (text[0] == 0xfeff)
        text = text.substring (1);

    int markup = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++markup > maximumMarkup)
            return {};

    if (text.containsIgnoreCase ("<!DOCTYPE") || !hasOnlyPlainReferences (text))
        return {};

    // The parser loops for ever on a processing instruction followed by text
    // inside an element. The only one a settings document has is the XML
    // declaration at its very start.
    const auto firstInstruction = text.trimStart().indexOf ("<?");
    if (firstInstruction > 0 || (firstInstruction == 0 && text.trimStart().indexOf (2, "<?") >= 0))
        return {};

    // The parser takes a document cut short as a complete one with fewer
    // attributes, which would half-apply a damaged state. A whole document
    // ends with the close of its element (or of a comment after it), and the
    // element's attribute values never hold a bare '>'.
    if (!text.trimEnd().endsWithChar ('>'))
        return {};

    // Parsed from text, never from a file: the parser then has no source to
    // fetch external entities from.
    return juce::XmlDocument (text).getDocumentElement();
}

juce::String textFromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // Decoded here rather than by the framework: its strings keep invalid
    // UTF-8 as it is, and its XML parser then steps over a cut-off sequence's
    // missing bytes, past the end of the text. Every malformed or cut-off
    // sequence becomes U+FFFD, so what the parser sees is always well formed.
    // The text ends at the first zero byte, as the framework's strings do.
    const auto* bytes = static_cast<const unsigned char*> (data);
    juce::MemoryOutputStream text (numBytes + 1);
    size_t i = 0;

    auto continuation = [&] (size_t at) { return at < numBytes && (bytes[at] & 0xc0) == 0x80; };

    while (i < numBytes && bytes[i] != 0)
    {
        const juce::uint32 lead = bytes[i];

        // How many continuation bytes the lead byte asks for (-1: none can follow it),
        // its own bits of the code point, and the lowest code point that needs this length.
        const int extra = lead < 0x80 ? 0 : lead < 0xc2 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : -1;
        const juce::uint32 lowest = extra == 1 ? 0x80u : extra == 2 ? 0x800u : extra == 3 ? 0x10000u : 0u;
        juce::uint32 c = extra > 0 ? lead & (0x7fu >> (extra + 1)) : lead;

        int taken = 0;
        while (taken < extra && continuation (i + 1 + static_cast<size_t> (taken)))
            c = (c << 6) | (bytes[i + 1 + static_cast<size_t> (taken++)] & 0x3fu);

        const bool valid = extra >= 0 && taken == extra && c >= lowest && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
        text.appendUTF8Char (static_cast<juce::juce_wchar> (valid ? c : 0xfffdu));
        i += 1 + static_cast<size_t> (valid ? extra : taken);
    }

    return text.toUTF8();
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const int textBytes = juce::jmin (sizeInBytes - 8, length);
    if (textBytes > maximumTextBytes)
        return {};

    return parseText (textFromBytes (bytes + 8, static_cast<size_t> (textBytes)));
}

std::unique_ptr<juce::XmlElement> parsePreset (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > static_cast<size_t> (maximumTextBytes))
        return {};

    if (!PresetSignature::passes (data, numBytes, PresetSignature::loadCheckText))
        return {};

    return parseText (textFromBytes (data, numBytes));
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    // The size is checked before opening: a named pipe reports 0 and would block the open.
    if (!file.existsAsFile())
        return {};

    const auto size = file.getSize();
    if (size <= 0 || size > maximumTextBytes)
        return {};

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return {};

    // The signature test looks at the head only; the rest is read once it has passed.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, PresetSignature::headBytes);

    if (!PresetSignature::passes (data.getData(), data.getSize(), PresetSignature::loadCheckText))
        return {};

    // Bounded even when the file has grown since its size was taken.
    stream.readIntoMemoryBlock (data,
                                static_cast<juce::int64> (maximumTextBytes) + 1 - static_cast<juce::int64> (data.getSize()));

    if (data.getSize() > static_cast<size_t> (maximumTextBytes))
        return {};

    return parseText (textFromBytes (data.getData(), data.getSize()));
}

std::optional<double> readFiniteDouble (const juce::XmlElement& element, const juce::String& attribute)
{
    if (!element.hasAttribute (attribute))
        return std::nullopt;

    const auto text = element.getStringAttribute (attribute);
    if (hasOversizedExponent (text))
        return std::nullopt;

    const double value = text.getDoubleValue();
    if (!std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<double> readNormalisedValue (const juce::XmlElement& element, const juce::String& attribute)
{
    if (const auto value = readFiniteDouble (element, attribute))
        return sanitiseNormalised (*value, 0.0);

    return std::nullopt;
}

double sanitiseNormalised (double value, double fallback) noexcept
{
    if (!std::isfinite (value))
        value = std::isfinite (fallback) ? fallback : 0.0;

    // Written this way, -0.0 and everything below 0 become a plain 0.
    return value > 0.0 ? juce::jmin (value, 1.0) : 0.0;
}

int readSaturatedInt (const juce::XmlElement& element, const juce::String& attribute)
{
    const auto text = element.getStringAttribute (attribute);
    auto p = text.getCharPointer().findEndOfWhitespace();

    const bool negative = *p == '-';
    if (negative)
        ++p;

    // One past the magnitude of the lowest int, so both limits can be reached.
    constexpr juce::int64 limit = static_cast<juce::int64> (std::numeric_limits<int>::max()) + 1;
    juce::int64 magnitude = 0;

    while (p.isDigit())
    {
        magnitude = juce::jmin (limit, magnitude * 10 + static_cast<juce::int64> (p.getAndAdvance() - '0'));
    }

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (juce::jlimit (static_cast<juce::int64> (std::numeric_limits<int>::min()),
                                           static_cast<juce::int64> (std::numeric_limits<int>::max()), value));
}
} // namespace SettingsReader
