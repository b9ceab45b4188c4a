/*
 * Tests GlobalSettings against a temporary data home: where its folders and files lie, and how
 * values round-trip through the product and maker files. It also covers files that are missing,
 * empty, malformed, oversized, sparse, a named pipe, a folder, or placed where nothing can be
 * created. Two scoped helpers change process state for a single test and restore it on
 * destruction: ScopedEnvironment for an environment variable, ScopedAddressSpaceLimit for the
 * address-space limit. Each failure case expects default values and, where a save is made, a small
 * file holding only what was set.
 */
#include "processor/GlobalSettings.h"
#include "support/RealtimeGuard.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::ScopedDataHome;
using testing_support::TemporaryFolder;

namespace
{
// Sets one environment variable, or removes it when the value is null, and on destruction puts
// back the earlier value or its absence. Only the name pointer is kept, so the caller's text must
// outlive the object; the tests pass literals.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        // A variable set to an empty text still counts as present and is restored as such.
        if (const char* old = std::getenv (name))
        {
            previous = old;
            hadPrevious = true;
        }

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (hadPrevious)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};

/** Lets the process map at most `headroom` bytes more than it has now, while it lives. */
class ScopedAddressSpaceLimit
{
public:
    explicit ScopedAddressSpaceLimit (std::int64_t headroom)
    {
        ::getrlimit (RLIMIT_AS, &previous);
        // The first field of statm is the process's total size in pages. For example, 100000 pages
        // of 4096 bytes plus 1 GiB of headroom gives a limit of about 1.48 GB.
        std::int64_t pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        const auto bytes = pages * ::sysconf (_SC_PAGESIZE) + headroom;
        rlimit lowered = previous;
        lowered.rlim_cur = static_cast<rlim_t> (bytes);
        // The limit is only ever lowered: an existing finite limit that is already below the
        // computed one stays in place.
        if (previous.rlim_cur == RLIM_INFINITY || lowered.rlim_cur < previous.rlim_cur)
            ::setrlimit (RLIMIT_AS, &lowered);
    }

    // Restores the limit saved in the constructor, whether or not it was changed.
    ~ScopedAddressSpaceLimit() { ::setrlimit (RLIMIT_AS, &previous); }

    // Copying is deleted so that the saved limit is restored exactly once.
    ScopedAddressSpaceLimit (const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator= (const ScopedAddressSpaceLimit&) = delete;

private:
    rlimit previous{};
};

// These are the paths where the tests expect GlobalSettings to put its files, built from the same
// temporary data home. Building these juce::File values creates nothing on disk.
struct SettingsFixture : public ::testing::Test
{
    TemporaryFolder temp;
    ScopedDataHome home{temp.get().getFullPathName()};
    juce::File dataHome = temp.get().getChildFile ("Zembrolith");
    juce::File productFile = dataHome.getChildFile ("Settings/Quorvelin.zbs");
    juce::File makerFile = dataHome.getChildFile ("Settings/Zembrolith.zbs");
};
} // namespace

TEST_F (SettingsFixture, FoldersAndFilesLieUnderTheDataHome)
{
    GlobalSettings settings;
    EXPECT_EQ (settings.getDataHomeFolder(), dataHome);
    EXPECT_TRUE (dataHome.isDirectory());
    EXPECT_EQ (settings.getSettingsFolder(), dataHome.getChildFile ("Settings"));
    EXPECT_EQ (settings.getTempFolder(), dataHome.getChildFile ("Temp"));
    EXPECT_EQ (settings.getNewsFolder(), dataHome.getChildFile ("Temp/News"));
    EXPECT_TRUE (dataHome.getChildFile ("Temp/News").isDirectory());
    EXPECT_EQ (settings.getProductSettingsFile(), productFile);
    EXPECT_EQ (settings.getMakerSettingsFile(), makerFile);
    EXPECT_EQ (settings.getNotificationsFile(), dataHome.getChildFile ("Temp/News/Quorvelin.zbn"));
    EXPECT_EQ (settings.getProductZmlFile(), dataHome.getChildFile ("Settings/Quorvelin.zml"));
    EXPECT_EQ (settings.getProductZcsFile(), dataHome.getChildFile ("Settings/Quorvelin.zcs"));

    const auto presets = settings.getPresetsFolder();
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_TRUE (presets.isAChildOf (dataHome));
    EXPECT_EQ (presets.getFileName(), "Quorvelin");

    EXPECT_FALSE (settings.getDefaultSamplesFolder().exists()); // never made on demand
    // false gives the product's own language folder, true the shared folder above it.
    EXPECT_EQ (settings.getLanguagesFolder (false), dataHome.getChildFile ("Languages/Quorvelin"));
    EXPECT_EQ (settings.getLanguagesFolder (true), dataHome.getChildFile ("Languages"));
    EXPECT_TRUE (settings.getExecutableFile().existsAsFile());
}

TEST (GlobalSettingsDataHome, BlankXdgFallsBackToHome)
{
    TemporaryFolder temp;
    // A value made only of spaces is treated like an unset one, so the data home falls back to
    // .local/share under HOME and is created there.
    ScopedEnvironment xdg ("XDG_DATA_HOME", "   ");
    ScopedEnvironment home ("HOME", temp.get().getFullPathName().toRawUTF8());

    GlobalSettings settings;
    const auto expected = temp.get().getChildFile (".local/share/Zembrolith");
    EXPECT_EQ (settings.getDataHomeFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST (GlobalSettingsDataHome, SymbolicLinkIsResolved)
{
    TemporaryFolder temp;
    const auto target = temp.get().getChildFile ("elsewhere/real-data");
    ASSERT_TRUE (target.createDirectory());
    // The maker's data home itself is a link to a folder elsewhere.
    ASSERT_TRUE (target.createSymbolicLink (temp.get().getChildFile ("Zembrolith"), true));
    // The data home's parent holds the link. GlobalSettings must report the link's target, and the
    // Settings folder it creates must land inside the target.
    ScopedDataHome home (temp.get().getFullPathName());

    GlobalSettings settings;
    EXPECT_EQ (settings.getDataHomeFolder(), target);
    EXPECT_EQ (settings.getSettingsFolder(), target.getChildFile ("Settings"));
    EXPECT_TRUE (target.getChildFile ("Settings").isDirectory());
    EXPECT_EQ (settings.getProductSettingsFile().getParentDirectory(), target.getChildFile ("Settings"));
}

TEST_F (SettingsFixture, MissingFileIsCreatedAndGettersReturnDefaults)
{
    GlobalSettings settings;
    // Reading a missing product file creates it empty, with size 0, instead of writing defaults
    // into it.
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
    EXPECT_TRUE (productFile.existsAsFile());
    EXPECT_EQ (productFile.getSize(), 0);
    // Keys missing from either file fall back to the default passed in.
    EXPECT_TRUE (settings.getMakerBool ("ZB-pn1", true));
    EXPECT_EQ (settings.getMakerString ("nothing", "dflt"), "dflt");
    EXPECT_EQ (settings.getProductInt ("nothing", 7), 7);
}

TEST_F (SettingsFixture, ValuesRoundTripThroughTheFile)
{
    {
        GlobalSettings writer;
        // The product values are set with false and then saved with an explicit call. The maker
        // values pass true and get no separate save call, yet a fresh instance reads all four.
        writer.setProductDouble ("WindowSize", 1.5, false);
        writer.setProductDouble ("Brightness", -0.25, false);
        EXPECT_TRUE (writer.saveProductSettings());
        writer.setMakerInt ("ZB-LHMouse", 1, true);
        writer.setMakerString ("Name", "a b", true);
    }

    GlobalSettings reader;
    EXPECT_EQ (reader.getProductDouble ("WindowSize", 1.0), 1.5);
    EXPECT_EQ (reader.getProductDouble ("Brightness", 0.0), -0.25);
    EXPECT_TRUE (reader.getMakerBool ("ZB-LHMouse", false));
    EXPECT_EQ (reader.getMakerString ("Name", {}), "a b");

    // The maker file itself is checked too: values are attributes of its root, and an int is
    // written as its decimal text.
    const auto xml = juce::XmlDocument::parse (makerFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZEMBROLITH_GLOBAL_SETTINGS");
    EXPECT_EQ (xml->getStringAttribute ("ZB-LHMouse"), "1");
    EXPECT_EQ (juce::XmlDocument::parse (productFile)->getTagName(), "Quorvelin_GLOBAL_SETTINGS");
}

TEST_F (SettingsFixture, AFileWithAByteOrderMarkKeepsItsValuesThroughTheNextSave)
{
    // Written by an editor that puts a byte order mark first; the maker file is shared with other products.
    const std::string text = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<ZEMBROLITH_GLOBAL_SETTINGS ZB-LHMouse=\"1\" OtherProduct=\"kept\"/>\n";
    ASSERT_TRUE (makerFile.getParentDirectory().createDirectory());
    // The text is written as raw bytes so that the byte order mark stays at the very start of the
    // file.
    ASSERT_TRUE (makerFile.replaceWithData (text.data(), text.size()));

    {
        GlobalSettings settings;
        EXPECT_TRUE (settings.getMakerBool ("ZB-LHMouse", false));
        // The save after this change must keep both the existing ZB-LHMouse and the unknown
        // OtherProduct attribute.
        settings.setMakerInt ("ZB-AccelerateGUI", 1, true);
    }

    GlobalSettings reader;
    EXPECT_TRUE (reader.getMakerBool ("ZB-LHMouse", false));
    EXPECT_TRUE (reader.getMakerBool ("ZB-AccelerateGUI", false));
    EXPECT_EQ (reader.getMakerString ("OtherProduct", {}), "kept");
}

TEST_F (SettingsFixture, SortedLoadOrdersKeysAndAppendsNewOnes)
{
    ASSERT_TRUE (productFile.create());
    ASSERT_TRUE (productFile.replaceWithText (
        "<Quorvelin_GLOBAL_SETTINGS Zeta=\"1\" alpha=\"2\" Beta=\"3\"><child/></Quorvelin_GLOBAL_SETTINGS>"));

    GlobalSettings settings;
    // Loading with true sorts attributes by name regardless of case (alpha, then Beta, then Zeta)
    // and drops child elements. The returned pointer is the live document that later setters
    // change.
    auto* doc = settings.loadProductSettings (true);
    ASSERT_EQ (doc->getNumAttributes(), 3);
    EXPECT_EQ (doc->getAttributeName (0), "alpha");
    EXPECT_EQ (doc->getAttributeName (1), "Beta");
    EXPECT_EQ (doc->getAttributeName (2), "Zeta");
    EXPECT_EQ (doc->getNumChildElements(), 0);

    // A new key is appended after the sorted ones, and setting an existing key keeps its place, so
    // Gamma is fourth and Beta stays second.
    settings.setProductInt ("Gamma", 4, false);
    settings.setProductInt ("Beta", 9, false);
    EXPECT_EQ (doc->getAttributeName (3), "Gamma");
    EXPECT_EQ (doc->getAttributeName (1), "Beta");
}

TEST_F (SettingsFixture, ForeignRootNameIsKept)
{
    ASSERT_TRUE (productFile.create());
    ASSERT_TRUE (productFile.replaceWithText ("<OtherRoot WindowSize=\"0.75\"/>"));

    GlobalSettings settings;
    // A root with another name is still read, and saving keeps that name instead of renaming it.
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 0.75);
    settings.setProductDouble ("Contrast", 0.1, true);
    EXPECT_EQ (juce::XmlDocument::parse (productFile)->getTagName(), "OtherRoot");
}

TEST_F (SettingsFixture, UnreadableFilesGiveDefaultsAndAreReplacedOnSave)
{
    struct Case
    {
        const char* description;
        std::function<void (const juce::File&)> write;
    };

    // Each case leaves the product file unusable in its own way, and every one must read as the
    // default 1.0 for WindowSize.
    const Case cases[] = {
        {"empty", [] (const juce::File& f) { f.replaceWithText (""); }},
        {"malformed", [] (const juce::File& f) { f.replaceWithText ("<Quorvelin_GLOBAL_SETTINGS WindowSize=\"2\"><a></b>"); }},
        {"not xml", [] (const juce::File& f) { f.replaceWithText ("WindowSize = 2"); }},
        {"binary",
         [] (const juce::File& f)
         {
             juce::MemoryBlock junk (4096);
             // A fixed seed gives the same bytes on every run.
             juce::Random (7).fillBitsRandomly (junk.getData(), junk.getSize());
             f.replaceWithData (junk.getData(), junk.getSize());
         }},
        {"just over the size limit",
         [] (const juce::File& f)
         {
             // Valid XML, but larger than any settings file: not read at all.
             juce::String text ("<Quorvelin_GLOBAL_SETTINGS WindowSize=\"2\" Pad=\"");
             // The padding alone is maximumSettingsFileBytes long, so the file exceeds the limit
             // by the tag and attribute text around it.
             text << juce::String::repeatedString ("x", static_cast<int> (GlobalSettings::maximumSettingsFileBytes)) << "\"/>";
             f.replaceWithText (text);
         }},
    };

    for (const auto& c : cases)
    {
        productFile.getParentDirectory().createDirectory();
        c.write (productFile);

        // A new instance each round ensures that nothing read in an earlier round carries over.
        GlobalSettings settings;
        EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0) << c.description;
        // Saving replaces the bad content entirely. Afterwards the file parses, holds only
        // Brightness, and is under 1000 bytes, so not even the oversized padding survives.
        settings.setProductDouble ("Brightness", 0.5, true);

        const auto xml = juce::XmlDocument::parse (productFile);
        ASSERT_NE (xml, nullptr) << c.description;
        EXPECT_EQ (xml->getNumAttributes(), 1) << c.description;
        EXPECT_EQ (xml->getDoubleAttribute ("Brightness"), 0.5) << c.description;
        EXPECT_LT (productFile.getSize(), 1000) << c.description;
    }
}

TEST_F (SettingsFixture, HugeFilesAndPipesAreNeverOpened)
{
    // A file that starts like a good settings file but is several gigabytes
    // long (sparse, so it takes no disk space), and a named pipe, whose opening
    // would wait for a writer that never comes. Neither is opened: the read
    // returns at once with the defaults.
    struct Case
    {
        const char* description;
        std::function<void (const juce::File&)> make;
    };

    const Case cases[] = {
        {"sparse file of 6 GiB",
         [] (const juce::File& f)
         {
             f.replaceWithText ("<Quorvelin_GLOBAL_SETTINGS WindowSize=\"2\"/>");
             std::error_code error;
             // 6ull << 30 is 6442450944 bytes. resize_file extends the file with a hole, so the
             // valid settings text stays at its start.
             std::filesystem::resize_file (f.getFullPathName().toStdString(), 6ull << 30, error);
             ASSERT_FALSE (error) << error.message();
         }},
        {"named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        productFile.getParentDirectory().createDirectory();
        // The previous case's file is removed first, because mkfifo fails on a path that already
        // exists.
        productFile.deleteFile();
        c.make (productFile);

        // Were the file read after all, a limit on the address space turns taking
        // gigabytes into memory into a failed allocation. Sanitizer runtimes reserve
        // vast address ranges of their own, so the limit is only set without them.
        std::optional<ScopedAddressSpaceLimit> limit;
        // 1 << 30 is 1 GiB of headroom, well below the 6 GiB that a full read would need.
        if (testing_support::RealtimeGuard::isActive())
            limit.emplace (std::int64_t{1} << 30);

        // The reader task writes this, and it is read here only after get(), which orders the two.
        std::uint64_t opens = 0;
        auto reading = std::async (std::launch::async,
                                   [&opens]
                                   {
                                       // The guard is made inside the task, around the
                                       // construction and the read, and its count of file opens is
                                       // taken before the guard goes.
                                       const testing_support::RealtimeGuard guard;
                                       const double scale = GlobalSettings().getProductDouble ("WindowSize", 1.0);
                                       opens = guard.fileOpens();
                                       return scale;
                                   });

        // Not a speed limit: a reader stuck on the pipe is let go, so that the test fails instead of hanging.
        if (reading.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the read did not return";
            // If the reader is stuck opening the pipe, a non-blocking open for writing releases
            // it. Closing the writer at once gives the reader end of file, so get() below returns
            // instead of waiting forever.
            const int writer = ::open (productFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }

        // get() waits for the task in either outcome, and the read must give the default.
        EXPECT_EQ (reading.get(), 1.0);
        if (testing_support::RealtimeGuard::isActive())
        {
            // Neither the pipe nor the huge file may even be opened; opening and then rejecting is
            // not enough.
            EXPECT_EQ (opens, 0u);
        }
    }
}

TEST (GlobalSettingsFailures, DataHomeThatCannotBeCreatedGivesDefaultsWithoutCrashing)
{
    TemporaryFolder temp;
    // A plain file where the data home's parent should be: nothing can be created below it.
    const auto blocker = temp.get().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The data home lies below a plain file, so no folder can be made there. Reads give defaults,
    // saves report false, and no presets folder appears.
    ScopedDataHome home (blocker.getFullPathName());

    GlobalSettings settings;
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
    EXPECT_TRUE (settings.getMakerBool ("ZB-pn1", true));
    settings.setProductDouble ("WindowSize", 2.0, false);
    EXPECT_FALSE (settings.saveProductSettings());
    EXPECT_FALSE (settings.saveMakerSettings());
    EXPECT_FALSE (settings.getPresetsFolder().isDirectory());
}

TEST_F (SettingsFixture, SettingsFileThatIsAFolderGivesDefaults)
{
    ASSERT_TRUE (productFile.createDirectory());
    ASSERT_TRUE (productFile.getChildFile ("keep").replaceWithText ("x")); // a folder in use is never replaced
    GlobalSettings settings;
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
    // A folder at the file's path is never replaced, so the save fails.
    EXPECT_FALSE (settings.saveProductSettings());
}

TEST_F (SettingsFixture, CustomSamplesPathIsCutAtItsSeparator)
{
    GlobalSettings writer;
    // Whatever follows || is dropped. A fresh instance reads only the folder path through both
    // getCustomSamplesPath and the plain string getter, and the samples folder becomes that
    // folder.
    writer.setProductString ("CustomSamplesPath", temp.get().getFullPathName() + "||junk", true);

    GlobalSettings settings;
    EXPECT_EQ (settings.getCustomSamplesPath(), temp.get().getFullPathName());
    EXPECT_EQ (GlobalSettings().getProductString ("CustomSamplesPath", {}), temp.get().getFullPathName());
    EXPECT_EQ (settings.getSamplesFolder(), temp.get());

    // An empty custom path makes the samples folder the default one.
    writer.setProductString ("CustomSamplesPath", "", true);
    EXPECT_EQ (GlobalSettings().getSamplesFolder(), GlobalSettings().getDefaultSamplesFolder());
}

TEST_F (SettingsFixture, HostileNumbersAndMarkupReadAsDefaults)
{
    struct Case
    {
        const char* description;
        const char* text;
    };

    // The cases: huge exponents and infinities overflow or are not finite; a processing
    // instruction and trailing text surround a valid root; a self-referencing entity would double
    // without end if expanded; the last holds bytes that are not valid UTF-8.
    const Case cases[] = {
        {"huge exponent", "<Quorvelin_GLOBAL_SETTINGS WindowSize=\"1e999999999999\" Count=\"99999999999999999\"/>"},
        {"infinity", "<Quorvelin_GLOBAL_SETTINGS WindowSize=\"inf\" Count=\"-99999999999999999\"/>"},
        {"processing instruction", "<?xml version=\"1.0\"?><Quorvelin_GLOBAL_SETTINGS WindowSize=\"2\"/><?pi x?>text"},
        {"entity definitions", "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><Quorvelin_GLOBAL_SETTINGS WindowSize=\"&e;\"/>"},
        {"invalid UTF-8", "<Quorvelin_GLOBAL_SETTINGS WindowSize=\"\xff\xfe\xc3\"/>"},
    };

    for (const auto& c : cases)
    {
        productFile.getParentDirectory().createDirectory();
        // The text is written as raw bytes, so the invalid UTF-8 reaches the file exactly as
        // given.
        ASSERT_TRUE (productFile.replaceWithData (c.text, std::strlen (c.text)));

        // Only the numeric cases promise the exact default; for the others the value read only
        // needs to be finite.
        if (juce::String (c.description).startsWith ("huge") || juce::String (c.description).startsWith ("infinity"))
        {
            EXPECT_EQ (GlobalSettings().getProductDouble ("WindowSize", 1.0), 1.0) << c.description;
        }

        GlobalSettings settings;
        const double size = settings.getProductDouble ("WindowSize", 1.0);
        EXPECT_TRUE (std::isfinite (size)) << c.description;
        const int count = settings.getProductInt ("Count", 7);
        // 99999999999999999 does not fit in an int, so the getter may give the default or saturate
        // to the int maximum or minimum.
        EXPECT_TRUE (count == 7 || count == std::numeric_limits<int>::max() || count == std::numeric_limits<int>::min())
            << c.description;
    }
}
