/*
 * Tests recognising and reading preset and settings documents. PresetSignature turns bytes into a
 * hex check text and tests whether a buffer's first headBytes hold it. SettingsReader turns bytes
 * into well-formed UTF-8 text, parses it under strict rules and returns null on anything it
 * refuses. The last test feeds the same documents through the settings file, preset file, host
 * state and clipboard paths, so all four must agree on what they accept.
 */
#include "processor/GlobalSettings.h"
#include "processor/PresetSignature.h"
#include "processor/SettingsReader.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

TEST (PresetSignature, WritesEachByteAsSignedHexWithoutLeadingZeros)
{
    // Traced through toHex: 0x3c gives "3c", 0x0a gives "a", 0xe2 read as a signed char gives
    // "ffffffe2", 0x00 gives "0", 0x7f gives "7f" and 0x80 gives "ffffff80", joined with no
    // separator.
    const unsigned char bytes[] = {0x3c, 0x0a, 0xe2, 0x00, 0x7f, 0x80};
    EXPECT_EQ (PresetSignature::toHex (bytes, sizeof (bytes)), "3caffffffe207fffffff80");
}

TEST (PresetSignature, LooksAtTheFirst4096BytesOnly)
{
    // A zero-filled block of exactly headBytes, so only the copied tag can match.
    juce::MemoryBlock data (PresetSignature::headBytes, true);
    const juce::String tag ("<Quorvelin_SETTINGS");

    // The tag is placed so its last byte is the head's final byte, the latest position that still
    // passes.
    data.copyFrom (tag.toRawUTF8(), PresetSignature::headBytes - static_cast<int> (tag.length()), tag.length());
    EXPECT_TRUE (PresetSignature::passes (data.getData(), data.getSize(), PresetSignature::loadCheckText));

    // One byte later the tag's last letter falls outside the head.
    data.setSize (PresetSignature::headBytes + 1, true);
    // Clears the first copy, which would otherwise still lie inside the head and let the second
    // check pass.
    data.fillWith (0);
    data.copyFrom (tag.toRawUTF8(), PresetSignature::headBytes - static_cast<int> (tag.length()) + 1, tag.length());
    EXPECT_FALSE (PresetSignature::passes (data.getData(), data.getSize(), PresetSignature::loadCheckText));
}

TEST (PresetSignature, CheckTextsAreTheFormOfWhatEveryPresetBeginsWith)
{
    const juce::String opening ("<Quorvelin_SETTINGS");
    const juce::String beginning = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n") + opening;

    // toHex maps each byte on its own, so the opening's hex is a suffix of the beginning's hex,
    // which is why the contains check on the next lines must hold.
    EXPECT_EQ (PresetSignature::toHex (opening.toRawUTF8(), opening.getNumBytesAsUTF8()), PresetSignature::loadCheckText);
    EXPECT_EQ (PresetSignature::toHex (beginning.toRawUTF8(), beginning.getNumBytesAsUTF8()), PresetSignature::saveCheckText);
    EXPECT_TRUE (juce::String (PresetSignature::saveCheckText).contains (PresetSignature::loadCheckText));
}

TEST (SettingsReader, TextFromBytesIsAlwaysWellFormed)
{
    // Each pair is raw bytes and the expected text. A sequence cut short becomes one replacement,
    // while bytes that never form a valid sequence (stray, overlong) become one replacement each.
    // An embedded zero ends the text.
    const std::pair<std::string, juce::String> cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa2", juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa2")},
        {"ab\xf0", juce::CharPointer_UTF8 ("ab\xef\xbf\xbd")},                             // cut off at the very end
        {"a\xf0\x9f!", juce::CharPointer_UTF8 ("a\xef\xbf\xbd!")},                         // cut off inside
        {"\xff\xfe\x80", juce::CharPointer_UTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd")}, // never valid
        {"\xc0\xaf", juce::CharPointer_UTF8 ("\xef\xbf\xbd\xef\xbf\xbd")},                 // overlong
        {"\xed\xa0\x80", juce::CharPointer_UTF8 ("\xef\xbf\xbd")},                         // a surrogate
        {std::string ("up to\0 here", 11), "up to"},
    };

    for (const auto& [bytes, expected] : cases)
    {
        const auto text = SettingsReader::textFromBytes (bytes.data(), bytes.size());
        // Streaming the bytes names the failing case in the output.
        EXPECT_EQ (text, expected) << bytes;
        // Checks well-formedness apart from the expected value, so a wrong expectation cannot hide
        // invalid output.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8())));
    }
}

TEST (SettingsReader, InvalidUtf8TextCannotTakeTheParserPastItsEnd)
{
    // A declaration whose end is hidden behind lead bytes without their continuation
    // bytes (found by the fuzzer): the framework's parser stepped past the text's end.
    std::string bytes ("<?xml version=\"1.0\"? ");
    // Two hundred lead bytes with no continuation bytes hide the declaration's closing "?>" placed
    // after them.
    bytes.append (200, '\xff');
    bytes += "\x07\xff?>\r";

    // fromUTF8 is given the raw bytes as they are, so the text reaching parseText can still hold
    // invalid sequences.
    const auto raw = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
    EXPECT_EQ (SettingsReader::parseText (raw), nullptr);

    // By contrast, invalid bytes inside an attribute do not refuse the text: they are read as
    // replacement characters.
    const auto valid = juce::String::fromUTF8 ("<Quorvelin_SETTINGS Preset=\"\xff\xfe\"/>");
    const auto element = SettingsReader::parseText (valid);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("Preset"), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd\xef\xbf\xbd")));
}

TEST (SettingsReader, RefusesWhatTheParserCannotTakeSafely)
{
    EXPECT_NE (SettingsReader::parseText ("<Quorvelin_SETTINGS Drive=\"0.5\"/>"), nullptr);
    EXPECT_NE (SettingsReader::parseText ("<?xml version=\"1.0\"?><!-- note --><Quorvelin_SETTINGS/>"), nullptr);

    // Refused cases in order: empty text, an unclosed start tag, an unclosed end tag, an entity
    // declaration, an external doctype, 100000 nested open elements, a processing instruction
    // inside content and a second declaration.
    EXPECT_EQ (SettingsReader::parseText (""), nullptr);
    EXPECT_EQ (SettingsReader::parseText ("<Quorvelin_SETTINGS Drive=\"0.5\""), nullptr);
    EXPECT_EQ (SettingsReader::parseText ("<Quorvelin_SETTINGS Drive=\"0.5\"></Quorvelin_SETTINGS"), nullptr);
    EXPECT_EQ (SettingsReader::parseText ("<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a x=\"&e;\"/>"), nullptr);
    EXPECT_EQ (SettingsReader::parseText ("<!doctype a SYSTEM \"/etc/passwd\"><a/>"), nullptr);
    EXPECT_EQ (SettingsReader::parseText (juce::String::repeatedString ("<a>", 100000)), nullptr);
    EXPECT_EQ (SettingsReader::parseText ("<Quorvelin_SETTINGS>.<?pi?>.</Quorvelin_SETTINGS>"), nullptr); // found by the fuzzer
    EXPECT_EQ (SettingsReader::parseText ("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><Quorvelin_SETTINGS/>"), nullptr);

    // References: the ones the framework writes are read, anything else refuses the text.
    const auto withReferences =
        SettingsReader::parseText ("<Quorvelin_SETTINGS Preset=\"&amp;&LT;&gt;&quot;&apos;M&#233;&#x1F4E2;\"/>");
    // Named references are matched without regard to case here, since "&LT;" reads as "<", and
    // both decimal and hexadecimal character references are decoded.
    ASSERT_NE (withReferences, nullptr);
    EXPECT_EQ (withReferences->getStringAttribute ("Preset"),
               juce::String (juce::CharPointer_UTF8 ("&<>\"'M\xc3\xa9\xf0\x9f\x93\xa2")));

    // Refused: an unknown name, numeric references with no digits or no terminator, zero, values
    // beyond the character range or in the surrogate range, and a lone ampersand.
    const char* const badReferences[] = {
        "<Quorvelin_SETTINGS>&<a><!--;</Quorvelin_SETTINGS>", // an unknown name that is markup (found by the fuzzer)
        "<Quorvelin_SETTINGS Preset=\"&unknown;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#x\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#x;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#0;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#99999999;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#x110000;\"/>",
        "<Quorvelin_SETTINGS Preset=\"&#xD800;\"/>",
        "<Quorvelin_SETTINGS Preset=\"& \"/>",
    };

    for (const auto* text : badReferences)
        EXPECT_EQ (SettingsReader::parseText (text), nullptr) << text;
    // Attribute content alone is maximumTextBytes long, and the markup around it adds 9 bytes, so
    // the whole text exceeds the limit and must come back null.
    EXPECT_EQ (
        SettingsReader::parseText ("<a x=\"" + juce::String::repeatedString ("x", SettingsReader::maximumTextBytes) + "\"/>"),
        nullptr);
}

TEST (SettingsReader, ReadsPresetBytesOnlyWithTheSignature)
{
    const juce::String preset ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quorvelin_SETTINGS Drive=\"0.25\"/>\r\n");
    const auto element = SettingsReader::parsePreset (preset.toRawUTF8(), preset.getNumBytesAsUTF8());
    ASSERT_NE (element, nullptr);
    EXPECT_DOUBLE_EQ (element->getDoubleAttribute ("Drive"), 0.25);

    const juce::String withBom = juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + preset;
    // A byte order mark before the declaration must not hide the signature.
    EXPECT_NE (SettingsReader::parsePreset (withBom.toRawUTF8(), withBom.getNumBytesAsUTF8()), nullptr);

    const juce::String other ("<?xml version=\"1.0\"?><Other_SETTINGS Drive=\"0.25\"/>");
    EXPECT_EQ (SettingsReader::parsePreset (other.toRawUTF8(), other.getNumBytesAsUTF8()), nullptr);
    // Zero length refuses even though the pointer holds a valid preset.
    EXPECT_EQ (SettingsReader::parsePreset (preset.toRawUTF8(), 0), nullptr);
}

namespace
{
// One document as each of the four readers meets it; the value of "Drive" it read, or -1 when it refused it.
double readAsSettingsFile (const juce::MemoryBlock& bytes)
{
    testing_support::TemporaryFolder temp;
    const testing_support::ScopedDataHome home (temp.get().getFullPathName());
    GlobalSettings settings;
    settings.getProductSettingsFile().replaceWithData (bytes.getData(), bytes.getSize());
    // The default of -1 is what comes back when the document is refused or has no Drive.
    return settings.getProductDouble ("Drive", -1.0);
}

double readAsPresetFile (const juce::MemoryBlock& bytes)
{
    testing_support::TemporaryFolder temp;
    const auto file = temp.get().getChildFile ("preset.zbp");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    const auto element = SettingsReader::readPresetFile (file);
    // A refused file yields null, mapped to -1 like the other readers.
    return element != nullptr ? element->getDoubleAttribute ("Drive", -1.0) : -1.0;
}

double readAsHostState (const juce::MemoryBlock& bytes)
{
    // The framework's binary XML form: magic number, text length, text, a zero byte.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length counts the text plus the zero byte written after it.
    out.writeInt (static_cast<int> (bytes.getSize()) + 1);
    out.write (bytes.getData(), bytes.getSize());
    out.writeByte (0);
    const auto element = SettingsReader::parseBinary (out.getData(), static_cast<int> (out.getDataSize()));
    return element != nullptr ? element->getDoubleAttribute ("Drive", -1.0) : -1.0;
}

double readAsClipboardText (const juce::MemoryBlock& bytes)
{
    // The system clipboard hands over text; a byte order mark arrives as its character.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
    // parseText itself must skip the byte order mark, which here is a character at the start of
    // the text.
    const auto element = SettingsReader::parseText (text);
    return element != nullptr ? element->getDoubleAttribute ("Drive", -1.0) : -1.0;
}
} // namespace

TEST (SettingsReader, EveryReaderTakesAByteOrderMarkAndWhatMayFollowTheElementButNoCutOffDocument)
{
    const std::string bom = "\xef\xbb\xbf";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    const std::string element = "<Quorvelin_SETTINGS Mode=\"0.0\" Drive=\"0.25\"/>";
    const std::string document = declaration + element;

    struct Case
    {
        const char* what;
        std::string bytes;
        bool read;
    };

    // Cutting 8 bytes from the document removes "\"0.25\"/>", leaving the element open after
    // "Drive=". The declaration's first 20 bytes end just after version="1.0".
    const Case cases[] = {
        {"plain", document, true},
        {"byte order mark", bom + document, true},
        {"byte order mark, no declaration", bom + element, true},
        {"trailing white space", document + "\r\n \t\n", true},
        {"trailing comment", document + "\r\n<!-- saved by hand -->\n", true},
        {"byte order mark and trailing comment", bom + document + "<!-- a -->  <!-- b -->\r\n", true},
        {"cut off inside the element", document.substr (0, document.size() - 8), false},
        {"byte order mark, cut off", bom + document.substr (0, document.size() - 8), false},
        {"cut off inside a trailing comment", document + "\r\n<!-- saved by", false},
        {"cut off inside the declaration", declaration.substr (0, 20), false},
        {"open element, cut off before its end", declaration + "<Quorvelin_SETTINGS Drive=\"0.25\">", false},
        {"byte order mark alone", bom, false},
    };

    using Reader = double (*) (const juce::MemoryBlock&);
    // Every case goes through every reader, and each must return 0.25 when the case is read and -1
    // when it is not.
    const std::pair<const char*, Reader> readers[] = {
        {"settings file", readAsSettingsFile},
        {"preset file", readAsPresetFile},
        {"host state", readAsHostState},
        {"clipboard text", readAsClipboardText},
    };

    for (const auto& c : cases)
    {
        // A fresh block per case keeps one reader from seeing what another wrote.
        const juce::MemoryBlock bytes (c.bytes.data(), c.bytes.size());
        for (const auto& [name, read] : readers)
            EXPECT_EQ (read (bytes), c.read ? 0.25 : -1.0) << name << ": " << c.what;
    }
}
