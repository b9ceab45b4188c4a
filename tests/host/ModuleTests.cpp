// The built module as a VST3 host sees it: factory, identity, parameters,
// bus layouts, programs and processing.

#include "HostTestSupport.h"
#include "support/TestHelpers.h"

#include <dlfcn.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

using namespace host_tests;

// COM-style interfaces have no virtual destructor: objects release themselves.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

// The compatibility interface of the VST3 SDK, declared here from its published
// identifier under the SDK's own name: the module's object is of that type, and
// a call through an interface of another name is a call through the wrong type
// (the undefined-behaviour checker says so). Not in an anonymous namespace: its
// implementation lives in the module, and a compiler that saw none in this
// program could take the calls for calls of the pure function.
namespace Steinberg
{
// The compatibility interface: one pure method that writes the compatibility description into a
// stream, and the identifier used with createInstance.
class IPluginCompatibility : public FUnknown
{
public:
    // Fills stream with the description; the test passes a WriteStream and expects kResultOk back.
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
    static const FUID iid;
};
// DECLARE_CLASS_IID builds the identifier from four 32-bit words, and DEF_CLASS_IID defines the
// static iid member; createInstance with PluginCompatibility::iid only succeeds if these words
// match the identifier the module answers to.
DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
DEF_CLASS_IID (IPluginCompatibility)
} // namespace Steinberg

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using PluginCompatibility = Steinberg::IPluginCompatibility;

namespace
{
// One factory class as PClassInfo2 reports it; its C strings are copied into std::string so they
// outlive the module, which withFactory closes before the list is used.
struct ClassInfo
{
    std::string category, name, vendor, version, subCategories, sdkVersion;
    // Built from the 16-byte cid as uppercase hex with no separators.
    juce::String classId; // 32 hex digits
};

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

/** A stream into memory that only takes writes. */
class WriteStream : public Steinberg::IBStream
{
public:
    // The stream offers no interface beyond itself; obj is cleared so a caller that ignores the
    // result still finds no pointer.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Reference counting does nothing: the stream lives on the test's stack, and returning 1 keeps
    // a caller's release from freeing it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Reads and seeks are refused, so the stream suits only a writer that appends.
    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        // Negative sizes are refused before the cast to size_t, which would turn them into huge
        // counts.
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // Every write appends at the end; no position is kept, since seek is refused.
        data.append (buffer, static_cast<size_t> (numBytes));
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        // Reports the number of bytes written so far as the position, which matches append-only
        // writing.
        if (pos != nullptr)
            *pos = static_cast<Steinberg::int64> (data.getSize());
        return Steinberg::kResultOk;
    }

    // Holds every write in order; the test copies it out after the call returns.
    juce::MemoryBlock data;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/** The module opened as a host opens it; `visit` sees its factory between ModuleEntry and ModuleExit. */
bool withFactory (const std::function<void (Steinberg::IPluginFactory2&)>& visit, std::string& error)
{
    // RTLD_NOW resolves all symbols at load, so an unresolved dependency fails here with dlerror
    // text instead of later; RTLD_LOCAL keeps the module's symbols private to it.
    void* module = dlopen (moduleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = dlerror();
        return false;
    }

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*) ();

    // All three exports must exist; if any is absent, the module is closed without calling any of
    // them.
    const auto entry = reinterpret_cast<ModuleEntry> (dlsym (module, "ModuleEntry"));
    const auto exit = reinterpret_cast<ModuleExit> (dlsym (module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));

    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
    {
        error = "missing module exports";
        dlclose (module);
        return false;
    }

    // ModuleEntry takes the dlopen handle and runs before the factory is requested; ModuleExit
    // runs only after every object taken from the factory is released.
    entry (module);

    if (auto* factory = getFactory())
    {
        Steinberg::IPluginFactory2* factory2 = nullptr;
        // visit is called only when the factory offers IPluginFactory2, whose PClassInfo2 adds
        // vendor, version, subcategories and SDK version.
        if (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) ==
            Steinberg::kResultOk)
        {
            visit (*factory2);
            // Each interface obtained here is released before ModuleExit, so nothing from the
            // module is held when it unloads.
            factory2->release();
        }
        else
        {
            error = "the factory does not offer IPluginFactory2";
        }

        factory->release();
    }
    else
    {
        error = "no factory";
    }

    exit();
    dlclose (module);
    // Success means no error was set; a missing factory or missing IPluginFactory2 still reaches
    // ModuleExit and dlclose, then returns false.
    return error.empty();
}

// Collects class info in factory order; a class whose getClassInfo2 fails is skipped, so the list
// can be shorter than countClasses, which the size check in the test catches.
std::vector<ClassInfo> listFactoryClasses (std::string& error)
{
    std::vector<ClassInfo> result;
    withFactory (
        [&result] (Steinberg::IPluginFactory2& factory)
        {
            for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
            {
                Steinberg::PClassInfo2 info{};
                if (factory.getClassInfo2 (i, &info) == Steinberg::kResultOk)
                    result.push_back ({info.category, info.name, info.vendor, info.version, info.subCategories, info.sdkVersion,
                                       juce::String::toHexString (info.cid, sizeof (info.cid), 0).toUpperCase()});
            }
        },
        error);
    return result;
}
} // namespace

TEST (Module, FactoryListsTheProcessorItsControllerAndTheCompatibilityClass)
{
    std::string error;
    const auto classes = listFactoryClasses (error);
    ASSERT_TRUE (error.empty()) << error;
    // Expected order is processor, controller, then compatibility class, matching the categories
    // array.
    ASSERT_EQ (classes.size(), 3u);

    const char* const categories[] = {"Audio Module Class", "Component Controller Class", "Plugin Compatibility Class"};
    for (size_t i = 0; i < classes.size(); ++i)
    {
        EXPECT_EQ (classes[i].category, categories[i]);
        EXPECT_EQ (classes[i].name, "Quorvelin") << categories[i];
        EXPECT_EQ (classes[i].vendor, "Zembrolith") << categories[i];
        EXPECT_EQ (classes[i].version, "1.5.5") << categories[i];
        // Every class must carry the same SDK version string as the first.
        EXPECT_EQ (classes[i].sdkVersion, classes[0].sdkVersion) << categories[i];
    }

    EXPECT_EQ (classes[0].subCategories, "Fx|Distortion|Dynamics|EQ");
    EXPECT_EQ (classes[1].subCategories, "Fx|Distortion|Dynamics|EQ");
    EXPECT_EQ (classes[2].subCategories, "") << "the compatibility class is no audio class";

    // Every class ID is the framework's first word, one word of the class's own,
    // then the manufacturer code "ZbRl" and the plug-in code "QvLn".
    const juce::String codes = juce::String::toHexString ("ZbRlQvLn", 8, 0).toUpperCase();
    EXPECT_EQ (classes[0].classId, "ABCDEF019182FAEB" + codes);
    EXPECT_EQ (classes[1].classId, "ABCDEF011234ABCD" + codes);
    EXPECT_EQ (classes[2].classId, "ABCDEF01C0DEF00D" + codes);
}

TEST (Module, CompatibilityClassNamesNoOlderClass)
{
    // The description is a UTF-8 JSON array of {"New": class ID, "Old": [class IDs]};
    // this product replaces no older plug-in, so the array is empty.
    std::string error;
    juce::MemoryBlock json;
    // Starts as a failure, so a run that finds no compatibility class cannot pass the kResultOk
    // check.
    Steinberg::tresult answer = Steinberg::kResultFalse;

    const bool opened = withFactory (
        [&] (Steinberg::IPluginFactory2& factory)
        {
            for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
            {
                Steinberg::PClassInfo2 info{};
                // Skips every class but the compatibility class, so createInstance is tried only
                // for that one.
                if (factory.getClassInfo2 (i, &info) != Steinberg::kResultOk ||
                    std::string (info.category) != "Plugin Compatibility Class")
                    continue;

                PluginCompatibility* compatibility = nullptr;
                // The pointer is checked as well as the result, so an object that reports success
                // without returning a pointer is never called.
                if (factory.createInstance (info.cid, PluginCompatibility::iid, reinterpret_cast<void**> (&compatibility)) !=
                        Steinberg::kResultOk ||
                    compatibility == nullptr)
                {
                    error = "the class does not offer the compatibility interface";
                    // Leaves the lambda; withFactory still runs ModuleExit and dlclose, and the
                    // error set here makes it return false.
                    return;
                }

                WriteStream stream;
                answer = compatibility->getCompatibilityJSON (&stream);
                // Copied out before release and before the module is closed.
                json = stream.data;
                compatibility->release();
            }
        },
        error);

    ASSERT_TRUE (opened) << error;
    ASSERT_TRUE (error.empty()) << error;
    EXPECT_EQ (answer, Steinberg::kResultOk);

    // The bytes have no terminator, so their size is passed explicitly.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (json.getData()), static_cast<int> (json.getSize()));
    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << text;
    ASSERT_TRUE (parsed.isArray()) << text;
    // The stream must hold a valid JSON array with no entries, not merely nothing.
    EXPECT_EQ (parsed.size(), 0) << text;
}

TEST (Module, DescriptionAsTheHostScansIt)
{
    juce::String error;
    const auto descriptions = hostkit::PluginHost::scan (bundle(), error);
    // Exactly one description is expected from the bundle, although its factory lists three
    // classes.
    ASSERT_EQ (descriptions.size(), 1) << error;
    const auto& d = *descriptions[0];
    EXPECT_EQ (d.name, "Quorvelin");
    EXPECT_EQ (d.manufacturerName, "Zembrolith");
    EXPECT_EQ (d.version, "1.5.5");
    EXPECT_EQ (d.category, "Fx|Distortion|Dynamics|EQ");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Module, ParametersAsTheHostSeesThem)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    struct Expected
    {
        const char* name;
        const char* defaultText;
        bool boolean;
    };

    const Expected expected[] = {
        {"Mode", "Mode I", true},          {"Bandwidth", "50%", false},
        {"Drive", "50%", false},           {"Feedback Time", "50ms", false},
        {"Feedback Amount", "50%", false}, {"Noise Trigger", "off", true},
        {"Noise Level", "50%", false},     {"Input", "0.0 dB", false},
        {"Output", "0.0 dB", false},       {"Mix", "50%", false},
        {"Bypass", "off", true},           {"Noise Source", "50%", false},
        {"Noise Envelope", "off", true},   {"Limiter", "off", true},
    };

    const auto parameters = host->getParameters();
    ASSERT_EQ (parameters.size(), 15u); // the 14 of the plug-in, then the framework's bypass

    for (int i = 0; i < 14; ++i)
    {
        const auto& p = parameters[static_cast<size_t> (i)];
        // Parameter IDs are the decimal indices, 0 to 13.
        EXPECT_EQ (p.id, juce::String (i)) << i;
        EXPECT_EQ (p.name, expected[i].name) << i;
        EXPECT_EQ (p.text, expected[i].defaultText) << expected[i].name;
        EXPECT_TRUE (p.automatable) << expected[i].name;
        // Two steps marks an on/off or two-choice parameter; Mode counts as one with its two
        // modes.
        EXPECT_EQ (p.numSteps == 2, expected[i].boolean) << expected[i].name;
    }

    EXPECT_EQ (parameters[14].id, "14");
    EXPECT_EQ (parameters[14].name, "Bypass");

    // Texts of values other than the defaults come from the plug-in as well.
    auto& input = *host->getInstance().getParameters()[7];
    // getText takes a normalized value and a maximum length; for Input, 1.0 reads as 12.0 dB and
    // 0.0 as -inf.
    EXPECT_EQ (input.getText (1.0f, 64), "12.0 dB");
    EXPECT_EQ (input.getText (0.0f, 64), "-inf");
    auto& time = *host->getInstance().getParameters()[3];
    EXPECT_EQ (time.getText (0.0f, 64), "0ms");
    EXPECT_EQ (time.getText (1.0f, 64), "100ms");
    EXPECT_EQ (host->getInstance().getParameters()[0]->getText (1.0f, 64), "Mode II");
}

TEST (Module, OneNamedProgram)
{
    auto host = loadPlugin();
    ASSERT_NE (host, nullptr);

    // Ask the component's unit information directly, as a validator does.
    struct ComponentFinder : public juce::ExtensionsVisitor
    {
        // Called by getExtensions only for a VST3 instance; for any other format, component stays
        // null and the assertion below stops the test.
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
        }

        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    host->getInstance().getExtensions (finder);
    auto* component = finder.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface adds a reference to units, which is released at the end.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);

    // One program list holding one program, which must be named "Default".
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 holds UTF-16 characters and is read up to its terminator.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release();
}

TEST (Module, BusLayoutsAcceptedAndRefused)
{
    struct Case
    {
        int in, out;
        bool accepted;
    };

    // Mono or stereo input to mono or stereo output is accepted, except stereo in to mono out;
    // six-channel layouts are refused.
    for (const auto c :
         {Case{1, 1, true}, Case{1, 2, true}, Case{2, 2, true}, Case{2, 1, false}, Case{6, 6, false}, Case{2, 6, false}})
    {
        // A fresh instance for each case, so no layout carries over from the case before.
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        EXPECT_EQ (host->setLayout (c.in, c.out), c.accepted) << c.in << " in, " << c.out << " out";
    }
}

TEST (Module, ProcessesEveryLayoutWithFiniteOutput)
{
    const auto input = testing_support::makeNoise (2, 48000, 0.5f, 11);

    for (const auto& layout : {std::pair<int, int>{1, 1}, {1, 2}, {2, 2}})
    {
        auto host = loadPlugin();
        ASSERT_NE (host, nullptr);
        ASSERT_TRUE (host->setLayout (layout.first, layout.second));
        host->prepare (48000.0, 256);
        // Mixed sizes, including a single sample and 17, run the processing across uneven block
        // boundaries.
        const auto output = host->renderWithBlockSizes (input, {256, 1, 17, 200});
        EXPECT_EQ (output.getNumChannels(), layout.second);
        EXPECT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (testing_support::allFinite (output));
    }
}

TEST (Module, StateRoundTripRestoresEveryParameter)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    // Each listed parameter gets a value away from its default; indices 5, 6, 10, 11 and 12 keep
    // theirs, so Bypass at 10 stays off.
    const std::vector<std::pair<int, float>> changes{{0, 1.0f}, {1, 0.2f}, {2, 0.9f}, {3, 0.05f}, {4, 0.7f},
                                                     {7, 0.3f}, {8, 0.8f}, {9, 1.0f}, {13, 1.0f}};
    for (const auto& [index, value] : changes)
        ASSERT_TRUE (first->setParameter (index, value));

    const auto state = first->getState();
    ASSERT_GT (state.getSize(), 0u);
    const auto before = first->getParameters();
    // Destroying the first instance before the second loads means nothing held by a live instance
    // can make the round trip pass.
    first.reset(); // the plug-in is destroyed before the project is reopened

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->setState (state);
    const auto after = second->getParameters();

    // Only the 14 parameters of the plug-in are compared; the framework's bypass at index 14 is
    // left out.
    for (size_t i = 0; i < 14; ++i)
        EXPECT_NEAR (after[i].value, before[i].value, 1.0e-6f) << before[i].name;
}
