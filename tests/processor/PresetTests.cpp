/*
 * Exercises the saving and loading of preset files through the processor. savePresetWith sets the
 * fixture's processor to a value vector, writes a file into presetsFolder() and puts the earlier
 * values back, so a test can then load that file over different values and compare. Loading must
 * skip Bypass and any parameter named as locked, fill a missing attribute with its default, and on
 * a bad path leave every value and monoSum as they were while still recording the path as the
 * current preset name. A failed save is reported as a non-empty message and leaves existing files
 * alone. An Init.zbp file is read by each newly made processor and sets both its values and its
 * defaults.
 */
#include "processor/PresetSignature.h"
#include "processor/SettingsReader.h"
#include "tests/processor/StateTestSupport.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace state_testing;

namespace
{
// There is one value per parameter index, with Mix at 9 and Bypass at 10. The two vectors differ
// at every index, so any value that fails to load shows up in a comparison.
const std::vector<float> presetValues{1.0f, 0.2f, 0.9f, 0.4f, 0.3f, 1.0f, 0.6f, 0.35f, 0.65f, 0.25f, 1.0f, 0.75f, 1.0f, 1.0f};
const std::vector<float> otherValues{0.0f, 0.7f, 0.1f, 0.8f, 0.9f, 0.0f, 0.2f, 0.55f, 0.45f, 0.6f, 0.0f, 0.15f, 0.0f, 0.0f};

// The fixture adds a scratch folder for files kept outside the presets folder.
class PresetTest : public ProcessorTest
{
protected:
    /** A preset saved from the given values; the processor's own values are restored afterwards. */
    juce::File savePresetWith (const std::vector<float>& values, const juce::String& name)
    {
        // The processor's values are kept so that saving leaves them exactly as the test set them.
        const auto kept = valuesOf (*processor);
        setValues (*processor, values);
        const auto file = presetsFolder().getChildFile (name);
        // savePreset returns an empty string on success and a message on failure.
        EXPECT_EQ (processor->savePreset (file), "");
        setValues (*processor, kept);
        return file;
    }

    testing_support::TemporaryFolder scratch;
};

// Picks a parameter's entry out of a fourteen-value vector by the parameter's index.
float valueOf (const std::vector<float>& values, const korvex::KorvexParameterFloat* parameter)
{
    return values[static_cast<size_t> (parameter->getParameterIndex())];
}
} // namespace

// A save and load round trip restores every value except Bypass and names the loaded file as the
// current preset.
TEST_F (PresetTest, SavedPresetLoadsBackAndBeginsWithDeclaration)
{
    const auto file = savePresetWith (presetValues, "Shout.zbp");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The saved file passes the signature check with both the load text and the save text.
    EXPECT_TRUE (PresetSignature::filePasses (file, PresetSignature::loadCheckText));
    EXPECT_TRUE (PresetSignature::filePasses (file, PresetSignature::saveCheckText));

    setValues (*processor, otherValues);
    processor->loadPreset (file.getFullPathName());

    auto expected = presetValues;
    expected[10] = otherValues[10]; // "Bypass" is never loaded from a preset
    EXPECT_EQ (valuesOf (*processor), expected);
    EXPECT_EQ (processor->getCurrentPresetName(), file.getFullPathName());
    // Loading must not leave the processor suspended.
    EXPECT_FALSE (processor->isSuspended());

    // The file holds the element without the host's three attributes.
    const auto element = juce::parseXML (file);
    ASSERT_NE (element, nullptr);
    EXPECT_FALSE (element->hasAttribute ("Preset"));
    EXPECT_FALSE (element->hasAttribute ("Parameter"));
    EXPECT_FALSE (element->hasAttribute ("ParameterLock"));
}

// Over 200 rounds of random values, names and mono-sum settings, every saved file passes both
// signature checks and is accepted by the settings reader.
TEST_F (PresetTest, EveryPresetThisCodeWritesPassesBothChecks)
{
    juce::Random random (1234);
    // The names include UTF-8 accents and a dash, subfolders, spaces and brackets; round % 5
    // cycles through them.
    const juce::String names[] = {"a.zbp", "Init.zbp", juce::CharPointer_UTF8 ("M\xc3\xa9gaphone \xe2\x80\x94 rue.zbp"),
                                  "sub/folder/deep.zbp", "spaces and (brackets).zbp"};

    for (int round = 0; round < 200; ++round)
    {
        std::vector<float> values;
        // One time in four a value is exactly 0 or 1 and otherwise a random float, so the ends of
        // the range are covered.
        for (int i = 0; i < 14; ++i)
            values.push_back (random.nextInt (4) == 0 ? static_cast<float> (random.nextInt (2)) : random.nextFloat());

        // monoSum is not a parameter, but it is varied too so that its attribute is part of the
        // files checked.
        processor->monoSum = random.nextBool();
        const auto file = savePresetWith (values, names[round % 5]);

        ASSERT_TRUE (PresetSignature::filePasses (file, PresetSignature::saveCheckText)) << file.getFullPathName();
        ASSERT_TRUE (PresetSignature::filePasses (file, PresetSignature::loadCheckText)) << file.getFullPathName();
        ASSERT_NE (SettingsReader::readPresetFile (file), nullptr);
    }
}

// The locked Drive and Feedback Time keep their values through a preset load, while an unlocked
// parameter such as Mix takes the file's value.
TEST_F (PresetTest, LoadingKeepsBypassAndLockedParametersButApplyingWithoutLocksDoesNot)
{
    const auto file = savePresetWith (otherValues, "Locks.zbp");

    setValues (*processor, presetValues);
    processor->setLockedParameterNames ({"Drive", "Feedback Time"});
    processor->loadPreset (file.getFullPathName());

    // Bypass stays at the 1.0 that presetValues set before the load.
    EXPECT_EQ (processor->bypassParameter->getValue(), 1.0f);
    EXPECT_EQ (processor->driveParameter->getValue(), valueOf (presetValues, processor->driveParameter));
    EXPECT_EQ (processor->feedbackTimeParameter->getValue(), valueOf (presetValues, processor->feedbackTimeParameter));
    EXPECT_EQ (processor->mixParameter->getValue(), valueOf (otherValues, processor->mixParameter));

    // The same element applied without locks (as a paste does) changes both.
    const auto element = SettingsReader::readPresetFile (file);
    processor->loadStateXml (element.get(), false);
    EXPECT_EQ (valuesOf (*processor), otherValues);
}

// When the Mix attribute is deleted from the file, Mix falls back to its default while Drive still
// loads from the file.
TEST_F (PresetTest, MissingAttributeTakesTheDefault)
{
    const auto file = savePresetWith (otherValues, "NoMix.zbp");
    auto element = juce::parseXML (file);
    element->removeAttribute ("Mix");
    ASSERT_TRUE (element->writeTo (file));

    setValues (*processor, presetValues);
    processor->loadPreset (file.getFullPathName());
    EXPECT_EQ (processor->mixParameter->getValue(), processor->mixParameter->getDefaultValue());
    EXPECT_EQ (processor->driveParameter->getValue(), valueOf (otherValues, processor->driveParameter));
}

// Each malformed, unreachable or unusual path leaves all values and monoSum unchanged. The path
// still becomes the current preset name, and the processor does not stay suspended.
TEST_F (PresetTest, BadFilesApplyNothingButStillNameTheCurrentPreset)
{
    const auto folder = scratch.get();
    const auto good = savePresetWith (otherValues, "Good.zbp");
    const auto goodText = good.loadFileAsString();

    auto write = [&] (const juce::String& name, const juce::MemoryBlock& data)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    };

    auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };

    // 3000 random bytes, seeded so that the file is the same on every run.
    juce::MemoryBlock garbage (3000);
    juce::Random (99).fillBitsRandomly (garbage.getData(), garbage.getSize());

    // The element's opening just past the first 4096 bytes.
    const auto lateSignature =
        write ("late.zbp", text (juce::String::repeatedString (" ", PresetSignature::headBytes) + goodText));

    // A preset followed by padding past the size limit.
    auto oversized = text (goodText);
    // The block is resized to one byte past maximumTextBytes, filled with spaces, and then has the
    // good text copied to its front: a valid preset that is one byte too long.
    oversized.setSize (static_cast<size_t> (SettingsReader::maximumTextBytes) + 1, true);
    oversized.fillWith (' ');
    oversized.copyFrom (goodText.toRawUTF8(), 0, goodText.getNumBytesAsUTF8());

    // A sparse file of several gigabytes that starts like a preset: refused without reading it.
    const auto huge = write ("huge.zbp", text (goodText));
    std::error_code error;
    // 8 << 30 bytes is 8 GiB. The error-code overload reports a failure instead of throwing.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 8ull << 30, error);

    const auto unreadable = write ("unreadable.zbp", text (goodText));
    unreadable.setExecutePermission (false);
    ::chmod (unreadable.getFullPathName().toRawUTF8(), 0);

    // The two symbolic links point at each other, so resolving either one never reaches a file.
    const auto loop = folder.getChildFile ("loop.zbp");
    loop.createSymbolicLink (folder.getChildFile ("loop2.zbp"), true);
    folder.getChildFile ("loop2.zbp").createSymbolicLink (loop, true);

    // A named pipe: opening it for reading blocks until a writer appears.
    const auto pipe = folder.getChildFile ("pipe.zbp");
    ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644);

    // The bare name Good.zbp and the empty string are tried as well. Even though a Good.zbp exists
    // in the presets folder, neither may change any value.
    const juce::String paths[] = {
        write ("empty.zbp", {}).getFullPathName(),
        write ("garbage.zbp", garbage).getFullPathName(),
        write ("other.zbp", text ("<?xml version=\"1.0\"?>\n<Other_SETTINGS Drive=\"0.1\"/>")).getFullPathName(),
        write ("notxml.zbp", text ("<Quorvelin_SETTINGS is not how this ends")).getFullPathName(),
        write ("cut.zbp", text (goodText.substring (0, goodText.length() / 2))).getFullPathName(),
        lateSignature.getFullPathName(),
        write ("oversized.zbp", oversized).getFullPathName(),
        huge.getFullPathName(),
        folder.getChildFile ("a folder.zbp").getFullPathName(),
        unreadable.getFullPathName(),
        loop.getFullPathName(),
        folder.getChildFile ("missing.zbp").getFullPathName(),
        pipe.getFullPathName(),
        "Good.zbp",
        "",
    };
    // The folder is created after its path has been taken, so loading a directory is among the
    // cases.
    folder.getChildFile ("a folder.zbp").createDirectory();

    const testing_support::ScopedOrdinaryUser ordinaryUser;
    setValues (*processor, presetValues);
    processor->monoSum = true;

    for (const auto& path : paths)
    {
        processor->loadPreset (path);
        EXPECT_EQ (valuesOf (*processor), presetValues) << path;
        EXPECT_TRUE (processor->monoSum.load()) << path;
        EXPECT_EQ (processor->getCurrentPresetName(), path);
        EXPECT_FALSE (processor->isSuspended());
    }
}

// A file of exactly maximumTextBytes still loads, while oversized.zbp, one byte longer, is
// refused.
TEST_F (PresetTest, PresetPaddedUpToTheSizeLimitStillLoads)
{
    const auto good = savePresetWith (otherValues, "Padded.zbp");
    // Spaces are appended and the text is cut back to exactly the limit, so the element is
    // followed only by padding.
    auto data = good.loadFileAsString() + juce::String::repeatedString (" ", SettingsReader::maximumTextBytes);
    data = data.substring (0, SettingsReader::maximumTextBytes);
    ASSERT_TRUE (good.replaceWithText (data));
    ASSERT_EQ (good.getSize(), SettingsReader::maximumTextBytes);

    setValues (*processor, presetValues);
    processor->loadPreset (good.getFullPathName());
    EXPECT_EQ (processor->driveParameter->getValue(), valueOf (otherValues, processor->driveParameter));
}

// In a folder made read-only, both a new save and an overwrite fail, and nothing on disk or in the
// processor changes.
TEST_F (PresetTest, SavingToReadOnlyFolderReportsFailureAndChangesNothing)
{
    const auto folder = scratch.get().getChildFile ("read-only");
    folder.createDirectory();
    const auto older = folder.getChildFile ("Older.zbp");
    setValues (*processor, otherValues);
    // The older preset is written before the folder's mode is set to 0555.
    ASSERT_EQ (processor->savePreset (older), "");
    const auto olderText = older.loadFileAsString();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    setValues (*processor, presetValues);
    processor->setCurrentPresetName ("current");

    {
        const testing_support::ScopedOrdinaryUser ordinaryUser;

        // A failed save returns a non-empty message and creates no file.
        EXPECT_NE (processor->savePreset (folder.getChildFile ("New.zbp")), "");
        EXPECT_FALSE (folder.getChildFile ("New.zbp").exists());

        // An older preset at the path still passes the check; the failed write must be reported all the same.
        EXPECT_NE (processor->savePreset (older), "");
    }

    // The older file's text, the values and the preset name are all unchanged, and the folder
    // still holds only Older.zbp.
    EXPECT_EQ (older.loadFileAsString(), olderText);
    EXPECT_EQ (valuesOf (*processor), presetValues);
    EXPECT_EQ (processor->getCurrentPresetName(), "current");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetTest, SavingOverAFolderFailsAndSavingIntoNewFoldersWorks)
{
    // A folder with something in it is never replaced by a preset.
    const auto folder = scratch.get().getChildFile ("taken.zbp");
    // A folder named taken.zbp with a file in it stands at the save path.
    folder.getChildFile ("keep.txt").create();
    EXPECT_NE (processor->savePreset (folder), "");
    EXPECT_TRUE (folder.getChildFile ("keep.txt").existsAsFile());

    // The missing parent folders new/folders are created by the save.
    const auto nested = scratch.get().getChildFile ("new/folders/here.zbp");
    EXPECT_EQ (processor->savePreset (nested), "");
    EXPECT_TRUE (nested.existsAsFile());
}

//==============================================================================
namespace
{
using InitPresetTest = PresetTest;
}

// With no Init.zbp present, each parameter sits at its default and the current preset name is
// "Init".
TEST_F (InitPresetTest, WithoutInitFileTheConstructorDefaultsHold)
{
    for (auto* parameter : processor->getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (50);

    EXPECT_EQ (processor->getCurrentPresetName(), "Init");
}

// The second save overwrites the first with Bypass set to 1. The new processor still expects
// Bypass at 0, because loading skips Bypass.
TEST_F (InitPresetTest, InitFileSetsValuesAndRedefinesDefaults)
{
    const auto init = savePresetWith (otherValues, "Init.zbp");
    auto withBypass = otherValues;
    withBypass[10] = 1.0f;
    savePresetWith (withBypass, "Init.zbp");

    // The new processor reads Init.zbp while being constructed and names its full path as the
    // current preset.
    const auto fresh = makeProcessor();
    EXPECT_EQ (fresh->getCurrentPresetName(), init.getFullPathName());

    const auto& parameters = fresh->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const float expected = i == 10 ? 0.0f : otherValues[static_cast<size_t> (i)];
        EXPECT_NEAR (parameters[i]->getValue(), expected, 1.0e-6f) << parameters[i]->getName (50);
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expected, 1.0e-6f) << parameters[i]->getName (50);
    }

    // A host state or preset without "Mix" now gives the Init preset's Mix.
    auto element = fresh->createStateXml();
    element->removeAttribute ("Mix");
    fresh->mixParameter->setValueNotifyingHost (1.0f);
    restore (*fresh, binaryOf (*element));
    EXPECT_NEAR (fresh->mixParameter->getValue(), otherValues[9], 1.0e-6f);
}

// An Init file whose root element fails the signature still names the current preset, but the
// values and defaults remain those of the constructor.
TEST_F (InitPresetTest, InitFileFailingTheSignatureKeepsConstructorDefaults)
{
    const auto init = presetsFolder().getChildFile ("Init.zbp");
    ASSERT_TRUE (init.replaceWithText ("<?xml version=\"1.0\"?>\n<Other_SETTINGS Drive=\"0.1\" Mix=\"0.9\"/>\n"));

    const auto fresh = makeProcessor();
    EXPECT_EQ (fresh->getCurrentPresetName(), init.getFullPathName());

    for (auto* parameter : fresh->getParameters())
    {
        // The fixture's processor serves as the reference for the constructor's defaults.
        auto* reference = processor->getParameters()[parameter->getParameterIndex()];
        EXPECT_EQ (parameter->getValue(), reference->getDefaultValue()) << parameter->getName (50);
        EXPECT_EQ (parameter->getDefaultValue(), reference->getDefaultValue()) << parameter->getName (50);
    }
}
