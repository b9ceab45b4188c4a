/*
 * Checks the embedded resource registry against its source files: the order and names of its
 * lists, the bytes of each resource against the file on disk, and how find and getOriginalFilename
 * behave. Helpers rebuild what the registry should hold. resourceNameOf derives a resource name
 * from a file name, hashOf recomputes a base-31 string hash with bytes taken as signed, and
 * sourceFileOf locates the file a resource was made from. The tests show that find matches by hash
 * alone, so a different name with the same hash returns the same data, while getOriginalFilename
 * needs the exact name.
 */
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace
{
// The registry's files in order: source file name, as the rest of the program relies on them.
constexpr std::array<const char*, 58> expectedFiles{"OpenSans-Bold.ttf",
                                                    "OpenSans-Regular.ttf",
                                                    "lock.png",
                                                    "unlock.png",
                                                    "zembrolith-logo.svg",
                                                    "chevron-left.svg",
                                                    "chevron-right.svg",
                                                    "corner.svg",
                                                    "discord.svg",
                                                    "download.svg",
                                                    "envelope.svg",
                                                    "facebook.svg",
                                                    "instagram.svg",
                                                    "key.svg",
                                                    "lock-solid.svg",
                                                    "meh-blank.svg",
                                                    "newspaper.svg",
                                                    "settings.svg",
                                                    "twitter.svg",
                                                    "unlock-solid.svg",
                                                    "youtube.svg",
                                                    "handle1.ogg",
                                                    "handle2.ogg",
                                                    "handle3.ogg",
                                                    "handle4.ogg",
                                                    "handle5.ogg",
                                                    "handle6.ogg",
                                                    "handle7.ogg",
                                                    "handle8.ogg",
                                                    "handle9.ogg",
                                                    "handle10.ogg",
                                                    "handle11.ogg",
                                                    "handle12.ogg",
                                                    "handle13.ogg",
                                                    "quorvelin1.wav",
                                                    "quorvelin2.wav",
                                                    "noise.wav",
                                                    "bell_off_2x.png",
                                                    "bell_on_2x.png",
                                                    "bypass_off_2x.png",
                                                    "bypass_on_2x.png",
                                                    "delete_off_2x.png",
                                                    "delete_on_2x.png",
                                                    "more_off_2x.png",
                                                    "more_on_2x.png",
                                                    "next_off_2x.png",
                                                    "next_on_2x.png",
                                                    "prev_off_2x.png",
                                                    "prev_on_2x.png",
                                                    "random_off_2x.png",
                                                    "random_on_2x.png",
                                                    "save_off_2x.png",
                                                    "save_on_2x.png",
                                                    "background_2x.png",
                                                    "button_2x_off.png",
                                                    "button_2x_on.png",
                                                    "knob_2x.png",
                                                    "knob_bi_2x.png"};

/** Resource name of a source file: characters that cannot stand in an identifier dropped, the
    last '.' replaced by '_'. */
std::string resourceNameOf (const std::string& fileName)
{
    // With no '.', find_last_of gives npos, which no index equals, so the name is just the kept
    // characters.
    const auto dot = fileName.find_last_of ('.');
    std::string name;

    // zembrolith-logo.svg drops the '-' and turns its dot into '_', giving zembrolithlogo_svg;
    // OpenSans-Bold.ttf gives OpenSansBold_ttf.
    for (std::size_t i = 0; i < fileName.size(); ++i)
        if (i == dot)
            name += '_';
        else if (std::isalnum (static_cast<unsigned char> (fileName[i])) != 0 || fileName[i] == '_')
            name += fileName[i];

    return name;
}

std::uint32_t hashOf (const char* text)
{
    // Starting from 0, each byte multiplies the hash by 31 and is then added, so "ab" gives 31 ×
    // 97 + 98 = 3105. Unsigned arithmetic wraps modulo 2^32.
    std::uint32_t h = 0;

    for (; *text != 0; ++text)
        h = 31u * h + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*text)));

    return h;
}

juce::File sourceFileOf (const std::string& fileName)
{
    // Fonts are read from the system font folder and every other file from the source tree's
    // resources folder, so both must exist for the byte comparison to run.
    if (juce::String (fileName).endsWith (".ttf"))
        return juce::File ("/usr/share/fonts/truetype/open-sans").getChildFile (fileName);

    return juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("resources").getChildFile (fileName);
}
} // namespace

TEST (EmbeddedResources, ListsHoldTheFilesInRegistryOrderWithTheirNames)
{
    // Stopping here if the count is not 58 keeps the loop from indexing past expectedFiles.
    ASSERT_EQ (EmbeddedResources::namedResourceListSize, 58);

    // At each index, the registry's file name and resource name must match expectedFiles and the
    // name resourceNameOf derives from it.
    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (expectedFiles[static_cast<std::size_t> (i)]);
        EXPECT_STREQ (EmbeddedResources::originalFilenames[i], expectedFiles[static_cast<std::size_t> (i)]);
        EXPECT_EQ (EmbeddedResources::namedResourceList[i], resourceNameOf (expectedFiles[static_cast<std::size_t> (i)]));
    }

    // These spot checks pin two derived names without relying on resourceNameOf.
    EXPECT_STREQ (EmbeddedResources::namedResourceList[56], "knob_2x_png");
    EXPECT_STREQ (EmbeddedResources::namedResourceList[4], "zembrolithlogo_svg");
}

TEST (EmbeddedResources, EveryResourceHoldsItsFileUnchanged)
{
    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
    {
        const std::string fileName = EmbeddedResources::originalFilenames[i];
        SCOPED_TRACE (fileName);

        int size = -1;
        // Each resource is looked up by the name the registry lists for it, and the size comes
        // back through the reference.
        const char* data = EmbeddedResources::find (EmbeddedResources::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (sourceFileOf (fileName).loadFileAsData (onDisk));
        // The sizes are compared first so that memcmp reads only within both buffers; ASSERT ends
        // the case on a mismatch.
        ASSERT_EQ (static_cast<std::size_t> (size), onDisk.getSize());
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0);
    }
}

// The named pointer and size constants must be exactly what find returns for the same names.
TEST (EmbeddedResources, NamedConstantsMatchTheLookup)
{
    int size = 0;
    EXPECT_EQ (EmbeddedResources::find ("knob_2x_png", size), EmbeddedResources::knob_2x_png);
    EXPECT_EQ (size, EmbeddedResources::knob_2x_pngSize);
    EXPECT_EQ (EmbeddedResources::find ("noise_wav", size), EmbeddedResources::noise_wav);
    EXPECT_EQ (size, EmbeddedResources::noise_wavSize);
    EXPECT_EQ (EmbeddedResources::find ("OpenSansBold_ttf", size), EmbeddedResources::OpenSansBold_ttf);
    EXPECT_EQ (size, EmbeddedResources::OpenSansBold_ttfSize);
}

TEST (EmbeddedResources, FindReturnsPngDataForKnobAndNothingForAFileName)
{
    int size = 0;
    const char* knob = EmbeddedResources::find ("knob_2x_png", size);
    ASSERT_NE (knob, nullptr);
    EXPECT_GT (size, 8);
    // The data must begin with the standard eight-byte PNG signature, which is why size is first
    // checked to exceed 8.
    EXPECT_EQ (std::memcmp (knob, "\x89PNG\r\n\x1a\n", 8), 0);

    // The size is set beforehand so that the check below shows find overwrote it with 0 on a miss.
    size = 123;
    // find expects the resource name, not the file name, so knob_2x.png finds nothing.
    EXPECT_EQ (EmbeddedResources::find ("knob_2x.png", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, EmptyOrNullNamesFindNothing)
{
    // Starting at 7 shows that both the empty and the null name reset the size to 0 as well as
    // returning null.
    int size = 7;
    EXPECT_EQ (EmbeddedResources::find ("", size), nullptr);
    EXPECT_EQ (size, 0);

    size = 7;
    EXPECT_EQ (EmbeddedResources::find (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

// Two fixed values pin the hash itself. Distinct hashes for all 58 names mean no listed name
// shadows another, which matters because find compares only hashes.
TEST (EmbeddedResources, NamesHaveDistinctHashesWithBytesTakenAsSigned)
{
    EXPECT_EQ (hashOf ("knob_2x_png"), 1049547481u);
    EXPECT_EQ (hashOf ("noise_wav"), 1014105159u);

    std::set<std::uint32_t> hashes;

    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
        hashes.insert (hashOf (EmbeddedResources::namedResourceList[i]));

    EXPECT_EQ (hashes.size(), 58u);
}

TEST (EmbeddedResources, FindComparesOnlyTheHash)
{
    // "wbW" and "wav" end the same hash: 31 x 'b' + 'W' = 31 x 'a' + 'v'. A byte of 0xdb counts
    // as -37, so "wf\xdb" does too (31 x 5 = 155 = 118 + 37).
    int size = 0;
    EXPECT_EQ (EmbeddedResources::find ("noise_wbW", size), EmbeddedResources::noise_wav);
    EXPECT_EQ (size, EmbeddedResources::noise_wavSize);
    EXPECT_EQ (EmbeddedResources::find ("noise_wf\xdb", size), EmbeddedResources::noise_wav);

    // getOriginalFilename compares the text itself.
    EXPECT_EQ (EmbeddedResources::getOriginalFilename ("noise_wbW"), nullptr);
}

// getOriginalFilename matches the whole resource name: a file name, a prefix, empty text and null
// all return null.
TEST (EmbeddedResources, OriginalFilenameNeedsTheExactResourceName)
{
    EXPECT_STREQ (EmbeddedResources::getOriginalFilename ("zembrolithlogo_svg"), "zembrolith-logo.svg");
    EXPECT_STREQ (EmbeddedResources::getOriginalFilename ("handle13_ogg"), "handle13.ogg");
    EXPECT_EQ (EmbeddedResources::getOriginalFilename ("zembrolith-logo.svg"), nullptr);
    EXPECT_EQ (EmbeddedResources::getOriginalFilename ("zembrolithlogo_sv"), nullptr);
    EXPECT_EQ (EmbeddedResources::getOriginalFilename (""), nullptr);
    EXPECT_EQ (EmbeddedResources::getOriginalFilename (nullptr), nullptr);
}
