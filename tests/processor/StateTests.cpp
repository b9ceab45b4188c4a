/*
 * Tests how the processor saves and restores its state through binary XML blocks, using the
 * StateTestSupport helpers. Each test builds or edits an element, turns it into a block with
 * binaryOf and feeds it to setStateInformation. It then reads back the parameter values, the mono
 * sum, the preset name, the lock list and the Parameter attribute, which rises by one with each
 * save. The cases cover the save layout, restoring into a new instance, legacy names, foreign
 * tags, malformed or missing values, undecodable or cut blocks, the SettingsReader decoder, and
 * saves that run on another thread. Each fixture runs in its own data home, so presets and locks
 * never carry over between tests.
 */
#include "processor/SettingsReader.h"
#include "tests/processor/StateTestSupport.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace state_testing;

namespace
{
// These are the parameter attributes in getParameters order, which is also the order a default
// save writes them; each is the parameter name with its spaces removed, the same key stateIsSound
// looks up.
const juce::StringArray parameterAttributes{"Mode",         "Bandwidth",   "Drive",         "FeedbackTime", "FeedbackAmount",
                                            "NoiseTrigger", "NoiseLevel",  "Input",         "Output",       "Mix",
                                            "Bypass",       "NoiseSource", "NoiseEnvelope", "Limiter"};

// There is one value per entry of parameterAttributes: Drive (index 2) is 0.8, Bypass (index 10)
// is 1 and NoiseEnvelope (index 12) is 0.
std::vector<float> sampleValues()
{
    return {1.0f, 0.25f, 0.8f, 0.33f, 0.61f, 1.0f, 0.12f, 0.7f, 0.4f, 0.9f, 1.0f, 0.05f, 0.0f, 1.0f};
}

// The names are collected in stored order, so comparing them with a StringArray also checks the
// order of the attributes.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

/** The state's attributes but "Parameter", which every save raises. */
juce::StringPairArray withoutCounter (const juce::XmlElement& element)
{
    // Every attribute except the save counter is kept, so two saves taken at different counts
    // compare equal when nothing else changed.
    juce::StringPairArray pairs;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) != "Parameter")
            pairs.set (element.getAttributeName (i), element.getAttributeValue (i));
    return pairs;
}

using StateTest = ProcessorTest;
} // namespace

// On a fresh instance the first save carries counter 1 and the next carries 2, so every
// getStateInformation call raises the counter, not only a change.
TEST_F (StateTest, DefaultInstanceSavesEveryAttributeInOrder)
{
    const auto first = elementOf (stateOf (*processor));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getTagName(), "Quorvelin_SETTINGS");

    auto expected = parameterAttributes;
    // The attributes that are not parameters follow all the parameters, in this fixed order.
    expected.addArray (juce::StringArray{"Mono", "Version", "Preset", "Parameter", "ParameterLock"});
    EXPECT_EQ (attributeNames (*first), expected);

    EXPECT_EQ (first->getStringAttribute ("Mono"), "0");
    EXPECT_EQ (first->getStringAttribute ("Version"), "1.5.5");
    EXPECT_EQ (first->getStringAttribute ("Parameter"), "1");
    // An empty lock list is still written, as an empty attribute rather than an absent one.
    EXPECT_EQ (first->getStringAttribute ("ParameterLock"), "");
    EXPECT_EQ (first->getStringAttribute ("Bypass"), "0.0");

    const auto second = elementOf (stateOf (*processor));
    EXPECT_EQ (second->getStringAttribute ("Parameter"), "2");
}

// The preset, locks, mono flag and values set here must all reach a second instance made in the
// same data home.
TEST_F (StateTest, SavedStateRestoresIntoNewInstance)
{
    setValues (*processor, sampleValues());
    processor->monoSum = true;
    processor->setCurrentPresetName ("/some/where/Shout.zbp");
    processor->setLockedParameterNames ({"Drive", "Feedback Time"});

    const auto saved = stateOf (*processor);
    // This second save moves the counter one past saved (saved carries 1, expectedNext 2), and it
    // is the reference for the restored instance's next save.
    const auto expectedNext = elementOf (stateOf (*processor));

    auto restored = makeProcessor();
    restore (*restored, saved);

    EXPECT_EQ (valuesOf (*restored), valuesOf (*processor));
    EXPECT_TRUE (restored->monoSum.load());
    EXPECT_EQ (restored->getCurrentPresetName(), "/some/where/Shout.zbp");
    EXPECT_EQ (restored->getLockedParameterNames(), (juce::StringArray{"Drive", "Feedback Time"}));

    // The next save is the same state, one count further.
    const auto next = elementOf (stateOf (*restored));
    EXPECT_EQ (withoutCounter (*next), withoutCounter (*expectedNext));
    // Restoring adopts the stored counter and the next save adds one, so the restored instance
    // saves 2 again.
    EXPECT_EQ (next->getIntAttribute ("Parameter"), elementOf (saved)->getIntAttribute ("Parameter") + 1);
}

// When a state holds both the current names and the older InputVolume and OutputVolume names, the
// older values are applied.
TEST_F (StateTest, LegacyVolumesWinOverCurrentNames)
{
    auto element = processor->createStateXml();
    element->setAttribute ("Input", 0.5);
    element->setAttribute ("InputVolume", 0.25);
    element->setAttribute ("Output", 0.5);
    element->setAttribute ("OutputVolume", 0.75);
    restore (*processor, binaryOf (*element));

    EXPECT_FLOAT_EQ (processor->inputParameter->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (processor->outputParameter->getValue(), 0.75f);

    // Never written back.
    const auto saved = elementOf (stateOf (*processor));
    EXPECT_FALSE (saved->hasAttribute ("InputVolume"));
    EXPECT_FALSE (saved->hasAttribute ("OutputVolume"));
}

// A block with another tag changes no parameter and ignores Mono=1, yet it still takes Preset,
// ParameterLock and the counter: 41 is restored, so the next save writes 42.
TEST_F (StateTest, ForeignTagAppliesNoValueButKeepsSharedAttributes)
{
    setValues (*processor, sampleValues());
    const auto before = valuesOf (*processor);

    juce::XmlElement foreign ("OtherProduct_SETTINGS");
    foreign.setAttribute ("Drive", 0.0);
    foreign.setAttribute ("Mono", 1);
    foreign.setAttribute ("Preset", "elsewhere");
    foreign.setAttribute ("Parameter", 41);
    foreign.setAttribute ("ParameterLock", "Drive|Feedback Time");
    restore (*processor, binaryOf (foreign));

    EXPECT_EQ (valuesOf (*processor), before);
    EXPECT_FALSE (processor->monoSum.load());
    EXPECT_EQ (processor->getCurrentPresetName(), "elsewhere");
    EXPECT_EQ (processor->getLockedParameterNames(), (juce::StringArray{"Drive", "Feedback Time"}));
    EXPECT_EQ (elementOf (stateOf (*processor))->getIntAttribute ("Parameter"), 42);
    // The processor must not be left suspended after a restore that applied no values.
    EXPECT_FALSE (processor->isSuspended());
}

// Locks travel as names joined by '|'. Empty text restores an empty list, not a list holding one
// empty name, and a single lock saves with no separator.
TEST_F (StateTest, LockListRestoresEachNameAndEmptyTextRestoresNone)
{
    auto element = processor->createStateXml();
    element->setAttribute ("ParameterLock", "Drive|Feedback Time");
    restore (*processor, binaryOf (*element));
    EXPECT_EQ (processor->getLockedParameterNames(), (juce::StringArray{"Drive", "Feedback Time"}));

    element->setAttribute ("ParameterLock", "");
    restore (*processor, binaryOf (*element));
    EXPECT_TRUE (processor->getLockedParameterNames().isEmpty());

    processor->setLockedParameterNames ({"Drive"});
    EXPECT_EQ (elementOf (stateOf (*processor))->getStringAttribute ("ParameterLock"), "Drive");
}

// An element with the right tag and no attributes resets every parameter to its default and mono
// sum to off, so a missing attribute means the default, not the current value.
TEST_F (StateTest, MissingAttributesGiveDefaults)
{
    setValues (*processor, sampleValues());
    processor->monoSum = true;

    restore (*processor, binaryOf (juce::XmlElement ("Quorvelin_SETTINGS")));

    for (auto* parameter : processor->getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (50);

    EXPECT_FALSE (processor->monoSum.load());
}

TEST_F (StateTest, StoredValuesAreClampedAndNonFiniteOnesGiveDefaults)
{
    // Each case holds one stored text and the value each of two parameters must hold after that
    // text is restored into both.
    struct Case
    {
        const char* text;
        float drive;   // a float parameter, default 0.5
        float limiter; // a switch, default 0
    };

    // In range values pass unchanged and out of range ones clamp, so 7 gives 1 and -3.5 gives 0.
    // Non-finite text or text that overflows a double gives the default, while 1e-400 reads as 0.
    // An exponent too long to read, even the negative 1e-99999999999999, gives the default. Text
    // with no leading number, including empty text, reads as 0, and 0.75abc reads its leading
    // 0.75.
    const Case cases[] = {
        {"0.3", 0.3f, 0.3f},
        {"nan", 0.5f, 0.0f},
        {"-NaN", 0.5f, 0.0f},
        {"inf", 0.5f, 0.0f},
        {"-inf", 0.5f, 0.0f},
        {"1e400", 0.5f, 0.0f},
        {"-1e400", 0.5f, 0.0f},
        {"1e99999999999999", 0.5f, 0.0f},
        {"1e-99999999999999", 0.5f, 0.0f},
        {"7", 1.0f, 1.0f},
        {"-3.5", 0.0f, 0.0f},
        {"-0.0", 0.0f, 0.0f},
        {"1e-400", 0.0f, 0.0f},
        {"0.75abc", 0.75f, 0.75f},
        {"loud", 0.0f, 0.0f},
        {"", 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        // The values are reset before each case, so a value left by the previous case cannot pass
        // for the expected one.
        setValues (*processor, sampleValues());

        auto element = processor->createStateXml();
        element->setAttribute ("Drive", c.text);
        element->setAttribute ("Limiter", c.text);
        restore (*processor, binaryOf (*element));

        EXPECT_FLOAT_EQ (processor->driveParameter->getValue(), c.drive) << c.text;
        EXPECT_FLOAT_EQ (processor->limiterParameter->getValue(), c.limiter) << c.text;
        // Beyond the two edited values, the live parameters and the next save must all stay finite
        // and within 0..1.
        EXPECT_TRUE (allValuesSound (*processor)) << c.text;
        EXPECT_TRUE (stateIsSound (*processor)) << c.text;
    }
}

// The counter text is read as an int that stops at the int limits instead of wrapping. Leading
// spaces are skipped, and text with no number gives 0.
TEST_F (StateTest, CounterSaturatesInsteadOfOverflowing)
{
    const std::pair<const char*, int> cases[] = {
        {"17", 17},
        {"  -4", -4},
        {"2147483647", std::numeric_limits<int>::max()},
        {"99999999999999999999999", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"-99999999999999999999999", std::numeric_limits<int>::min()},
        {"twelve", 0},
    };

    for (const auto& [text, expected] : cases)
    {
        auto element = processor->createStateXml();
        element->setAttribute ("Parameter", text);
        restore (*processor, binaryOf (*element));
        EXPECT_EQ (processor->stateCounter.load(), expected) << text;
    }
}

// None of these blocks yields a usable state, and each must leave the values, mono sum, preset,
// locks and counter exactly as set here.
TEST_F (StateTest, UndecodableStatesChangeNothing)
{
    setValues (*processor, sampleValues());
    processor->monoSum = true;
    processor->setCurrentPresetName ("kept");
    processor->setLockedParameterNames ({"Mix"});
    const auto before = valuesOf (*processor);
    const int counter = processor->stateCounter.load();

    // This builds a block from a fixed header word, then a length field, then the text; the
    // lengths either disagree with the text that follows or far exceed it.
    auto withMagic = [] (juce::uint32 length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (length));
        out << text;
        return out.getMemoryBlock();
    };

    // The fixed seed gives the same noise block on every run.
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // The blocks are: empty, shorter than a header, seeded random bytes, a zero length, a length
    // with its top bit set, text that is not XML, XML cut off before its end, an entity defined
    // through itself, 30000 unclosed nested tags, and a length running past a few bytes.
    const juce::MemoryBlock blocks[] = {
        {},
        juce::MemoryBlock ("VC2!", 4),
        noise,
        withMagic (0, "<Quorvelin_SETTINGS Drive=\"0\"/>"),
        withMagic (0x80000000u, "<Quorvelin_SETTINGS Drive=\"0\"/>"),
        withMagic (20, "not xml at all, not even close"),
        withMagic (100, "<Quorvelin_SETTINGS Drive=\"0\""),
        withMagic (1000, "<!DOCTYPE x [<!ENTITY a \"&a;\">]><Quorvelin_SETTINGS Drive=\"&a;\"/>"),
        withMagic (100000, juce::String::repeatedString ("<a>", 30000)),
        withMagic (8, "\xf0\x9f\x98"),
    };

    for (const auto& block : blocks)
    {
        restore (*processor, block);
        EXPECT_EQ (valuesOf (*processor), before);
        EXPECT_TRUE (processor->monoSum.load());
        EXPECT_EQ (processor->getCurrentPresetName(), "kept");
        EXPECT_EQ (processor->getLockedParameterNames(), juce::StringArray{"Mix"});
        EXPECT_EQ (processor->stateCounter.load(), counter);
        EXPECT_FALSE (processor->isSuspended());
    }

    // Null data or a negative size must also return without changing any value.
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (noise.getData(), -5);
    EXPECT_EQ (valuesOf (*processor), before);
}

// Every prefix of a good save, from zero bytes to the whole block, must apply fully or not at all:
// the values end as start or as target, never a mix.
TEST_F (StateTest, TruncatedStateIsAppliedWholeOrNotAtAll)
{
    setValues (*processor, sampleValues());
    const auto full = stateOf (*processor);
    const auto target = valuesOf (*processor);

    // All zeros differ from every sample value except NoiseEnvelope's, so a partial apply would
    // show.
    setValues (*processor, std::vector<float> (14, 0.0f));
    const auto start = valuesOf (*processor);

    for (size_t length = 0; length <= full.getSize(); ++length)
    {
        setValues (*processor, start);
        processor->setStateInformation (full.getData(), static_cast<int> (length));
        const auto after = valuesOf (*processor);
        EXPECT_TRUE (after == start || after == target) << "cut at " << length;
    }
}

TEST_F (StateTest, BinaryReaderAgreesWithTheFrameworkOnSoundStates)
{
    setValues (*processor, sampleValues());
    processor->setCurrentPresetName (juce::CharPointer_UTF8 ("/presets/M\xc3\xa9gaphone \xe2\x80\x94 1.zbp"));
    const auto block = stateOf (*processor);

    const auto ours = SettingsReader::parseBinary (block.getData(), static_cast<int> (block.getSize()));
    const auto framework = elementOf (block);
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (framework, nullptr);
    // Passing false makes the attribute order count as well, so both decoders must keep the saved
    // order.
    EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false));
}

// With 300-character names, a torn read would show a preset or lock text that is neither of the
// two allowed values.
TEST_F (StateTest, SavesDuringPresetAndLockChangesSeeOldOrNewNeverTorn)
{
    const juce::String names[] = {"/presets/" + juce::String::repeatedString ("a", 300) + ".zbp",
                                  "/presets/" + juce::String::repeatedString ("b", 300) + ".zbp"};
    const juce::StringArray locks[] = {{"Drive", "Feedback Time"}, {"Mix", "Input", "Output"}};
    processor->setCurrentPresetName (names[0]);
    processor->setLockedParameterNames (locks[0]);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};

    // The host's thread saves while this thread, as the message thread would, changes both.
    std::thread host (
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                const auto element = elementOf (stateOf (*processor));
                const auto preset = element->getStringAttribute ("Preset");
                const auto lockText = element->getStringAttribute ("ParameterLock");

                // This counts any save whose preset or lock text matches neither allowed value.
                if ((preset != names[0] && preset != names[1]) ||
                    (lockText != locks[0].joinIntoString ("|") && lockText != locks[1].joinIntoString ("|")))
                    ++torn;
            }

            done = true;
        });

    // Changes keep coming until the host thread finishes its 300 saves. The locks flip every third
    // turn, so preset changes and lock changes fall out of step.
    for (int i = 0; !done; ++i)
    {
        processor->setCurrentPresetName (names[i % 2]);
        processor->setLockedParameterNames (locks[(i / 3) % 2]);
    }

    host.join();
    EXPECT_EQ (torn.load(), 0);
}
