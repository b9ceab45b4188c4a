// Thousands of damaged host states, preset files and clipboard texts, made by
// mutating sound ones with fixed seeds (so every run, in CI too, sees the same
// inputs). QUORVELIN_MUTATION_SEED and QUORVELIN_MUTATION_ROUNDS pick other
// seeds or more rounds when exploring locally.

#include "processor/SettingsReader.h"
#include "tests/processor/StateTestSupport.h"

#include <cstdlib>

using namespace state_testing;

namespace
{
// Damages sound saved states with a few random byte edits and checks that the processor comes
// through every one intact. A fixture prepares a processor with non-default values, locks, mono
// sum and a preset name, so a partly applied state would show in valuesOf. Each test draws from
// its own fixed-seed juce::Random, feeds a mutated host state, preset file or clipboard text
// through the matching reader and loader, then calls checkSound. Where the reader rejects the
// bytes, the values taken before the load must be unchanged. The environment variables are read as
// 64-bit integers and cast to 32 bits, so larger numbers wrap.
std::uint32_t environmentNumber (const char* name, std::uint32_t fallback)
{
    if (const char* text = std::getenv (name))
        return static_cast<std::uint32_t> (juce::String (text).getLargeIntValue());
    return fallback;
}

// The three tests seed with this, this plus 1 and this plus 2, so each walks its own sequence of
// edits.
const std::uint32_t baseSeed = environmentNumber ("QUORVELIN_MUTATION_SEED", 20240611);
const int rounds = static_cast<int> (environmentNumber ("QUORVELIN_MUTATION_ROUNDS", 3000));

/** Applies one to four random edits of the kinds that damaged files show. */
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    static const char* const tokens[] = {"nan",
                                         "-inf",
                                         "1e400",
                                         "1e-400",
                                         "-1",
                                         "99999999999",
                                         "\"",
                                         "'",
                                         "<",
                                         ">",
                                         "/>",
                                         "&",
                                         "&#x0;",
                                         "&#2147483648;",
                                         "<!--",
                                         "-->",
                                         "<![CDATA[",
                                         "]]>",
                                         "\xff",
                                         "\xc3",
                                         "\xf0\x9f",
                                         "\x00",
                                         "<a>",
                                         "</a>",
                                         "=",
                                         " ",
                                         "Mode=\"",
                                         "InputVolume=\"7\" ",
                                         "<!DOCTYPE a>",
                                         "|",
                                         "1e99999999999"};

    juce::MemoryBlock data (original);
    // nextInt (4) gives 0 to 3, so each call makes one to four edits.
    const int edits = 1 + random.nextInt (4);

    for (int edit = 0; edit < edits; ++edit)
    {
        const auto size = static_cast<int> (data.getSize());
        // nextInt needs a positive bound, so an emptied block edits at position 0.
        const int at = size > 0 ? random.nextInt (size) : 0;
        auto* bytes = static_cast<unsigned char*> (data.getData());

        switch (random.nextInt (7))
        {
            case 0: // flip bits
                if (size > 0)
                    bytes[at] ^= static_cast<unsigned char> (1 << random.nextInt (8));
                break;

            case 1: // overwrite a run with noise
                // Overwrites with random bytes from at onwards, never past the current end.
                for (int i = at; i < juce::jmin (size, at + 1 + random.nextInt (8)); ++i)
                    bytes[i] = static_cast<unsigned char> (random.nextInt (256));
                break;

            case 2: // insert a token
            {
                const char* token = tokens[random.nextInt (static_cast<int> (std::size (tokens)))];
                // The NUL token has strlen 0, so jmax makes it insert one zero byte.
                data.insert (token, juce::jmax<size_t> (1, std::strlen (token)), static_cast<size_t> (at));
                break;
            }

            case 3: // delete a run
                data.removeSection (static_cast<size_t> (at), static_cast<size_t> (1 + random.nextInt (16)));
                break;

            case 4: // cut the end off
                // Can leave the block empty; later edits in the same call then see size 0.
                data.setSize (static_cast<size_t> (at));
                break;

            case 5: // repeat a run
            {
                // With size 0 or at the last byte the run shrinks to fit, and an empty run is
                // skipped.
                const int length = juce::jmin (size - at, 1 + random.nextInt (32));
                if (length > 0)
                {
                    // The run is copied out first because inserting into data may move its
                    // storage, which would leave bytes pointing at freed memory.
                    const juce::MemoryBlock run (bytes + at, static_cast<size_t> (length));
                    data.insert (run.getData(), run.getSize(), static_cast<size_t> (at));
                }
                break;
            }

            // Draw 6, from 1 to 400 nines, enough to overflow any integer or float the reader
            // parses.
            default: // a number written with many digits
            {
                const auto digits = juce::String::repeatedString ("9", 1 + random.nextInt (400));
                data.insert (digits.toRawUTF8(), digits.getNumBytesAsUTF8(), static_cast<size_t> (at));
                break;
            }
        }
    }

    return data;
}

class StateMutationTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // Preparation comes first, so the values below are set on a processor that is already
        // playing.
        processor->setPlayConfigDetails (2, 2, 44100.0, 256);
        processor->prepareToPlay (44100.0, 256);

        // Non-default values everywhere, so a state applied even in part shows up as a change.
        setValues (*processor, {1.0f, 0.25f, 0.8f, 0.33f, 0.61f, 1.0f, 0.12f, 0.7f, 0.4f, 0.9f, 0.0f, 0.05f, 0.0f, 1.0f});
        processor->monoSum = true;
        // Drive is locked, so no preset load may change it; the preset test relies on this.
        processor->setLockedParameterNames ({"Drive", "Feedback Time"});
        processor->setCurrentPresetName ("/presets/Shout.zbp");
    }

    /** After every input: nothing non-finite or out of range anywhere, processing not left suspended. */
    void checkSound (int round)
    {
        ASSERT_TRUE (allValuesSound (*processor)) << "round " << round;
        ASSERT_FALSE (processor->isSuspended()) << "round " << round;

        // Every fiftieth round, including round 0, also checks the whole state and processes a
        // noise block to catch non-finite output.
        if (round % 50 == 0)
        {
            ASSERT_TRUE (stateIsSound (*processor)) << "round " << round;

            auto buffer = testing_support::makeNoise (2, 256, 0.5f, static_cast<std::uint32_t> (round));
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            ASSERT_TRUE (testing_support::allFinite (buffer)) << "round " << round;
        }
    }

    static juce::MemoryBlock textOf (const juce::XmlElement& element)
    {
        const auto text = element.toString();
        return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
    }

    // Keeps the framing valid, a leading int, the text's byte length, the text and a closing zero,
    // so that only the XML inside is damaged.
    static juce::MemoryBlock wrapAsBinary (const juce::MemoryBlock& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.getSize()));
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    }
};
} // namespace

TEST_F (StateMutationTest, DamagedHostStatesApplyWholeOrNothing)
{
    const auto sound = stateOf (*processor);
    const auto soundText = [&]
    {
        const auto element = elementOf (sound);
        return textOf (*element);
    }();

    juce::Random random (static_cast<juce::int64> (baseSeed));
    int decoded = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // Half damage the whole block, half only the text inside a sound header,
        // so the XML reader sees as much damage as the framing does.
        const auto block = random.nextBool() ? mutate (sound, random) : wrapAsBinary (mutate (soundText, random));

        // Taken before each restore, so a rejected state can be shown to change nothing.
        const auto before = valuesOf (*processor);
        restore (*processor, block);

        // Only the states the reader rejects are checked for no change; accepted ones are counted
        // and then only need to pass checkSound.
        if (SettingsReader::parseBinary (block.getData(), static_cast<int> (block.getSize())) == nullptr)
        {
            ASSERT_EQ (valuesOf (*processor), before) << "round " << round;
        }
        else
        {
            ++decoded;
        }

        checkSound (round);
    }

    // The damage must leave enough states readable for the applying path to be exercised too.
    EXPECT_GT (decoded, rounds / 10);
    // Stores the count in the test report, to show how much of the applying path ran.
    RecordProperty ("decoded", decoded);
}

TEST_F (StateMutationTest, DamagedPresetFilesNeverApplyBypassLocksOrNonsense)
{
    const auto presetFile = presetsFolder().getChildFile ("Sound.zbp");
    // savePreset returns an empty string on success.
    ASSERT_EQ (processor->savePreset (presetFile), "");
    const auto sound = [&]
    {
        juce::MemoryBlock data;
        presetFile.loadFileAsData (data);
        return data;
    }();

    const auto damagedFile = presetsFolder().getChildFile ("Damaged.zbp");
    juce::Random random (static_cast<juce::int64> (baseSeed) + 1);

    for (int round = 0; round < rounds; ++round)
    {
        const auto data = mutate (sound, random);
        // Bypass must never come from a preset, and Drive is locked, so a preset load of any kind
        // must leave both as they were.
        const float bypass = processor->bypassParameter->getValue();
        const float drive = processor->driveParameter->getValue();

        // Most rounds read the bytes directly; some go through a real file.
        if (round % 10 == 0)
        {
            damagedFile.replaceWithData (data.getData(), data.getSize());
            processor->loadPreset (damagedFile.getFullPathName());
            ASSERT_EQ (processor->getCurrentPresetName(), damagedFile.getFullPathName());
        }
        else
        {
            const auto element = SettingsReader::parsePreset (data.getData(), data.getSize());
            processor->loadStateXml (element.get(), true);
        }

        ASSERT_EQ (processor->bypassParameter->getValue(), bypass) << "round " << round;
        ASSERT_EQ (processor->driveParameter->getValue(), drive) << "round " << round;
        checkSound (round);
    }
}

TEST_F (StateMutationTest, DamagedClipboardTextsApplyWholeOrNothing)
{
    const auto sound = textOf (*processor->createStateXml());
    juce::Random random (static_cast<juce::int64> (baseSeed) + 2);
    int parsed = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const auto data = mutate (sound, random);
        // Bytes go through the same conversion to text and the same parser that clipboard text
        // takes.
        const auto element = SettingsReader::parseText (SettingsReader::textFromBytes (data.getData(), data.getSize()));
        parsed += element != nullptr ? 1 : 0;

        const auto before = valuesOf (*processor);
        // Called with a null element too, which must leave every value unchanged.
        processor->loadStateXml (element.get(), false);

        if (element == nullptr)
        {
            ASSERT_EQ (valuesOf (*processor), before) << "round " << round;
        }

        checkSound (round);
    }

    // At least a tenth of the damaged texts must still parse, so the applying path is exercised as
    // well.
    EXPECT_GT (parsed, rounds / 10);
    RecordProperty ("parsed", parsed);
}
