// Host state through the built module, as a VST3 host moves it: the state
// leaves one instance, the instance goes, a new one takes it back. And
// damaged component state blocks, above all ones whose framework trailer
// (the "JUCEPrivateData" section at the end) names a size that does not fit.

#include "host/PluginHost.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int byps = 14; // the framework's own bypass parameter, after the product's 14
constexpr const char* privateDataIdentifier = "JUCEPrivateData";

std::unique_ptr<hostkit::PluginHost> loadModule()
{
    juce::String error;
    auto host = hostkit::PluginHost::load (juce::File (QUORVELIN_VST3_BUNDLE), 44100.0, 256, error);
    EXPECT_NE (host, nullptr) << error;

    if (host != nullptr)
        host->prepare (44100.0, 256);

    return host;
}

std::vector<float> valuesOf (const hostkit::PluginHost& host)
{
    std::vector<float> values;
    for (const auto& parameter : host.getParameters())
        values.push_back (parameter.value);
    return values;
}

/** The component's own state inside a host state (the hosting layer's XML with base64 blocks). */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    if (head != nullptr)
        if (auto* child = head->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

juce::MemoryBlock hostStateWith (const juce::MemoryBlock& component)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (head, hostState);
    return hostState;
}

/** The product's settings element at the start of a component state. */
std::unique_ptr<juce::XmlElement> settingsOf (const juce::MemoryBlock& component)
{
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
}

/** A component block: the payload, then the framework's trailer with these private bytes and this size field. */
juce::MemoryBlock withTrailer (const juce::MemoryBlock& payload, const juce::MemoryBlock& privateData, juce::uint64 sizeField)
{
    juce::MemoryOutputStream out;
    out.write (payload.getData(), payload.getSize());
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 (static_cast<juce::int64> (sizeField));
    out << privateDataIdentifier;
    return out.getMemoryBlock();
}

/** The product's part of a component state (its binary XML), without the framework's trailer. */
juce::MemoryBlock payloadOf (const juce::MemoryBlock& component)
{
    const auto element = settingsOf (component);
    juce::MemoryBlock payload;
    juce::AudioProcessor::copyXmlToBinary (*element, payload);
    return payload;
}

class StateThroughModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = loadModule();
        ASSERT_NE (host, nullptr);

        const std::vector<float> values{1.0f, 0.25f, 0.8f, 0.33f, 0.61f, 1.0f, 0.12f, 0.7f, 0.4f, 0.9f, 0.0f, 0.05f, 0.0f, 1.0f};
        for (size_t i = 0; i < values.size(); ++i)
            host->setParameter (static_cast<int> (i), values[i]);
    }

    /** Gives the module a component block; afterwards nothing has changed and audio stays finite. */
    void expectHarmless (const juce::MemoryBlock& component, const juce::String& what)
    {
        const auto before = valuesOf (*host);
        host->setState (hostStateWith (component));
        EXPECT_EQ (valuesOf (*host), before) << what;

        const auto input = testing_support::makeNoise (2, 1024, 0.5f, 3);
        const auto output = host->render (input, 256);
        EXPECT_TRUE (testing_support::allFinite (output)) << what;
    }

    testing_support::TemporaryFolder home;
    testing_support::ScopedDataHome dataHome{home.get().getFullPathName()};
    std::unique_ptr<hostkit::PluginHost> host;
};
} // namespace

TEST_F (StateThroughModule, SavedStateRestoresIntoNewInstance)
{
    host->setParameter (byps, 1.0f);
    const auto saved = host->getState();
    const auto values = valuesOf (*host);
    host.reset();

    auto restored = loadModule();
    ASSERT_NE (restored, nullptr);
    restored->setState (saved);
    EXPECT_EQ (valuesOf (*restored), values);

    const auto before = settingsOf (componentStateOf (saved));
    const auto after = settingsOf (componentStateOf (restored->getState()));
    ASSERT_NE (before, nullptr);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getIntAttribute ("Parameter"), before->getIntAttribute ("Parameter") + 1);

    before->removeAttribute ("Parameter");
    after->removeAttribute ("Parameter");
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString() << before->toString();
}

TEST_F (StateThroughModule, TrailerSizesThatDoNotFitAreIgnored)
{
    const auto own = componentStateOf (host->getState());
    const auto payload = payloadOf (own);
    const juce::MemoryBlock noPrivateData;
    const auto blockSize = static_cast<juce::uint64> (withTrailer (payload, noPrivateData, 0).getSize());

    const std::pair<const char*, juce::uint64> sizes[] = {
        {"zero", 0},
        {"equal to the block", blockSize},
        {"one more than the block", blockSize + 1},
        {"the block minus the trailer, plus one", blockSize - 30},
        {"far larger than the block", 1ull << 40},
        {"largest", std::numeric_limits<juce::uint64>::max() - 1},
        {"negative as signed (-1)", static_cast<juce::uint64> (-1)},
        {"negative as signed (lowest)", 1ull << 63},
        {"negative as a 32-bit int", 0x80000000ull},
    };

    for (const auto& [what, size] : sizes)
        expectHarmless (withTrailer (payload, noPrivateData, size), what);

    juce::Random random (8);
    for (int round = 0; round < 300; ++round)
    {
        const auto size = static_cast<juce::uint64> (random.nextInt64());
        juce::MemoryBlock privateData (static_cast<size_t> (random.nextInt (64)));
        random.fillBitsRandomly (privateData.getData(), privateData.getSize());
        expectHarmless (withTrailer (payload, privateData, round % 3 == 0 ? size % (blockSize + 64) : size),
                        "random trailer " + juce::String (round));
    }
}

TEST_F (StateThroughModule, HostilePrivateDataThatFitsIsReadWithinBounds)
{
    const auto payload = payloadOf (componentStateOf (host->getState()));

    auto section = [] (std::initializer_list<int> bytes, const char* prefix = privateDataIdentifier)
    {
        juce::MemoryOutputStream out;
        out.write (prefix, std::strlen (prefix) + 1);
        for (int b : bytes)
            out.writeByte (static_cast<char> (b));
        return out.getMemoryBlock();
    };

    // Array inside array inside array..., as deep as the bytes allow.
    juce::MemoryOutputStream nested;
    nested.write (privateDataIdentifier, std::strlen (privateDataIdentifier) + 1);
    nested.writeCompressedInt (1);
    nested.write ("Bypass", 7);
    for (int i = 0; i < 300; ++i)
    {
        nested.writeCompressedInt (100000); // the element's length
        nested.writeByte (5);               // an array
        nested.writeCompressedInt (1);      // of one element
    }

    juce::MemoryBlock oversized (4000);
    juce::Random (11).fillBitsRandomly (oversized.getData(), oversized.getSize());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"two billion properties", section ({4, 0xff, 0xff, 0xff, 0x7f})},
        {"two billion children", section ({0, 4, 0xff, 0xff, 0xff, 0x7f})},
        {"a two-gigabyte binary value", section ({1, 'B', 0, 4, 0xff, 0xff, 0xff, 0x7f, 4})},
        {"a negative property count", section ({0x84, 0xff, 0xff, 0xff, 0x7f})},
        {"nested arrays", nested.getMemoryBlock()},
        {"larger than the framework ever writes", oversized},
    };

    for (const auto& [what, privateData] : cases)
        expectHarmless (withTrailer (payload, privateData, privateData.getSize()), what);
}

TEST_F (StateThroughModule, DamagedComponentStatesChangeNothing)
{
    const auto own = componentStateOf (host->getState());

    expectHarmless ({}, "empty");

    juce::Random random (5);
    for (int size : {1, 8, 9, 23, 31, 100, 4096})
    {
        juce::MemoryBlock noise (static_cast<size_t> (size));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        expectHarmless (noise, "noise of " + juce::String (size) + " bytes");
    }

    // The product's own state cut short at many points, trailer and all.
    for (size_t length = 1; length < own.getSize(); length += 7)
        expectHarmless (juce::MemoryBlock (own.getData(), length), "cut at " + juce::String (static_cast<int> (length)));
}
