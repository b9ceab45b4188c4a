// libFuzzer target for every reader of outside settings data: the host state
// restore, preset files (bytes and real files) and clipboard text. Each input
// is applied to one long-lived processor, after which nothing may be
// non-finite or outside 0..1, processing may not be left suspended, and the
// next saved state must read back. Built by scripts/fuzz.sh.

#include "processor/PresetSignature.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "processor/SettingsReader.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct FuzzWorld
{
    FuzzWorld()
    {
        // The processor keeps its data in a fresh folder, never in the user's.
        char pattern[] = "/tmp/quorvelin-fuzz-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            std::abort();

        dataHome = juce::File (pattern);
        ::setenv ("XDG_DATA_HOME", pattern, 1);
        // Its news request goes to a local port where nothing listens.
        ::setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 1);

        processor = std::make_unique<QuorvelinAudioProcessor>();
        presetFile = dataHome.getChildFile ("fuzzed.zbp");
    }

    ~FuzzWorld()
    {
        processor.reset();
        dataHome.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    juce::File dataHome;
    std::unique_ptr<QuorvelinAudioProcessor> processor;
    juce::File presetFile;
};

FuzzWorld* world = nullptr;

void check (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkProcessor (QuorvelinAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "a parameter value is non-finite or outside 0..1");
    }

    check (!processor.isSuspended(), "processing was left suspended");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto element = SettingsReader::parseBinary (saved.getData(), static_cast<int> (saved.getSize()));
    check (element != nullptr, "the next saved state does not read back");

    for (auto* parameter : processor.getParameters())
    {
        const auto value = element->getDoubleAttribute (parameter->getName (50).removeCharacters (" "), -1.0);
        check (std::isfinite (value) && value >= 0.0 && value <= 1.0, "the next saved state holds a bad value");
    }
}

juce::MemoryBlock withBinaryHeader (const std::uint8_t* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (size));
    out.write (data, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

const char presetOpening[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quorvelin_SETTINGS ";

// The committed seeds in tools/fuzz/seeds are written by this (see scripts/fuzz.sh).
void writeSeeds (const juce::File& folder)
{
    if (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles) > 0)
        return;

    auto& processor = *world->processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto text = processor.createStateXml()->toString();
    const auto body = text.fromFirstOccurrenceOf ("<Quorvelin_SETTINGS ", false, false);

    auto seed = [&folder] (int mode, const void* data, size_t size, const char* name)
    {
        juce::MemoryBlock block;
        block.append (&mode, 1);
        block.append (data, size);
        folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    };

    seed (0, state.getData(), state.getSize(), "host-state");
    seed (1, text.toRawUTF8(), text.getNumBytesAsUTF8(), "host-state-text");
    seed (2, text.toRawUTF8(), text.getNumBytesAsUTF8(), "preset");
    seed (3, body.toRawUTF8(), body.getNumBytesAsUTF8(), "preset-body");
    seed (4, text.toRawUTF8(), text.getNumBytesAsUTF8(), "clipboard");
    seed (5, text.toRawUTF8(), text.getNumBytesAsUTF8(), "preset-file");

    // Forms every reader takes as well: a byte order mark before, a comment after the element.
    const auto withBom = juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + text;
    const auto withComment = text + "\r\n<!-- a note after the element -->\r\n";
    seed (2, withBom.toRawUTF8(), withBom.getNumBytesAsUTF8(), "preset-bom");
    seed (4, withComment.toRawUTF8(), withComment.getNumBytesAsUTF8(), "clipboard-comment");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    world = new FuzzWorld();
    std::atexit ([] { delete world; });

    if (const char* seeds = std::getenv ("QUORVELIN_FUZZ_SEEDS"))
        writeSeeds (juce::File (seeds));

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& processor = *world->processor;
    const auto mode = data[0] % 6;
    ++data;
    --size;

    switch (mode)
    {
        case 0: // the host's block as it arrives
            processor.setStateInformation (data, static_cast<int> (size));
            break;

        case 1: // text inside a sound binary header, so the XML reader gets the damage
        {
            const auto block = withBinaryHeader (data, size);
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            break;
        }

        case 2: // preset file contents
            processor.loadStateXml (SettingsReader::parsePreset (data, size).get(), true);
            break;

        case 3: // preset contents behind an opening that passes the signature test
        {
            juce::MemoryBlock file (presetOpening, std::strlen (presetOpening));
            file.append (data, size);
            processor.loadStateXml (SettingsReader::parsePreset (file.getData(), file.getSize()).get(), true);
            break;
        }

        case 4: // clipboard text
            processor.loadStateXml (SettingsReader::parseText (SettingsReader::textFromBytes (data, size)).get(), false);
            break;

        default: // a real preset file
            world->presetFile.replaceWithData (data, size);
            processor.loadPreset (world->presetFile.getFullPathName());
            break;
    }

    checkProcessor (processor);
    return 0;
}
