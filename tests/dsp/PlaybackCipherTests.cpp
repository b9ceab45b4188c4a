// Enciphered ".zbw" recordings: every test makes its own key and files.

#include "SourceTestSupport.h"
#include "dsp/Playback.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using korvex::Playback;
using Status = Playback::LoadStatus;

namespace
{
// The random 64-bit hex suffix gives each call a different key, so no test can pass with another
// test's key.
juce::String makeKey() { return "test key " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()); }

juce::AudioBuffer<float> testRecording()
{
    // The sawtooth runs from -0.5 up to just under 0.5 with a period of 300 samples. A float WAV
    // must return these values exactly.
    return source_tests::makeSignal (3000, [] (int i) { return static_cast<float> (i % 300) / 300.0f - 0.5f; });
}

juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    const auto file = folder.getChildFile (name);
    // replaceWithData deletes the file for empty data; an empty file must exist.
    EXPECT_TRUE (data.isEmpty() ? file.create().wasOk() : file.replaceWithData (data.getData(), data.getSize()));
    return file;
}

/** Loads `file` with `key` on the player's own thread; returns the status and the first `count` reads. */
Status loadAndRead (Playback& player, const juce::File& file, const juce::String& key, std::vector<float>& reads, int count)
{
    player.setSampleRate (44100.0);
    player.setKey (key);
    player.setFile (file);
    player.setLooping (true);
    player.requestStart();
    // The load runs on the player's thread, so reads wait for it to finish, for up to 10 seconds.
    EXPECT_TRUE (player.waitForThreadToExit (10000));

    // Reads are cleared first so a reused vector holds only this load's samples. With looping on,
    // counts longer than the file wrap around.
    reads.clear();
    for (int i = 0; i < count; ++i)
        reads.push_back (player.getNextSample());
    return player.getLoadStatus();
}
} // namespace

TEST (PlaybackCipher, EncipheredWavAndOggRecordingsRoundTrip)
{
    testing_support::TemporaryFolder folder;
    const auto key = makeKey();
    const auto recording = testRecording();

    // Float WAV: sample for sample.
    {
        const auto file =
            writeFile (folder.get(), "handle.zbw", source_tests::encipher (source_tests::makeWav (recording, 44100.0), key));
        Playback player;
        std::vector<float> reads;
        // Deciphering must be lossless: each of the 3000 samples is compared with == against the
        // source.
        ASSERT_EQ (loadAndRead (player, file, key, reads, 3000), Status::loaded);
        EXPECT_FALSE (player.hasKeyError());
        for (size_t i = 0; i < reads.size(); ++i)
            ASSERT_EQ (reads[i], recording.getSample (0, static_cast<int> (i))) << i;
    }

    // Ogg Vorbis inside: lossy, so compared by its frequency.
    {
        const auto sine = testing_support::makeSine (1, 44100, 1000.0, 44100.0, 0.5f);
        const auto file =
            writeFile (folder.get(), "noise.zbw", source_tests::encipher (source_tests::makeOgg (sine, 44100.0), key));
        Playback player;
        std::vector<float> reads;
        // 44000 samples, just under one second of a 1000 Hz sine at 0.5 amplitude, must measure
        // within 0.5 Hz of 1000.
        ASSERT_EQ (loadAndRead (player, file, key, reads, 44000), Status::loaded);
        EXPECT_NEAR (source_tests::measuredFrequency (reads, 44100.0), 1000.0, 0.5);
    }
}

TEST (PlaybackCipher, BadFilesAndKeysFailClearlyAndStaySilent)
{
    testing_support::TemporaryFolder folder;
    const auto key = makeKey();
    const auto enciphered = source_tests::encipher (source_tests::makeWav (testRecording(), 44100.0), key);

    // cut removes bytes from the end of the enciphered data, leaving the front unchanged.
    auto cut = [&] (size_t bytes) { return juce::MemoryBlock (enciphered.getData(), enciphered.getSize() - bytes); };
    auto padded = enciphered;
    padded.append ("xyz", 3);

    struct Case
    {
        const char* name;
        juce::String fileName;
        juce::MemoryBlock data;
        juce::String key;
        Status status;
    };
    const Case cases[] = {
        {"wrong key", "a.zbw", enciphered, key + "!", Status::cipherRejected},
        {"truncated inside a block", "b.zbw", cut (5), key, Status::badCipherLength},
        {"truncated by a whole block", "c.zbw", cut (8), key, Status::cipherRejected},
        {"not a whole number of blocks", "d.zbw", padded, key, Status::badCipherLength},
        {"empty", "e.zbw", juce::MemoryBlock(), key, Status::badCipherLength},
        {"enciphered text, no recording", "f.zbw",
         source_tests::encipher (juce::MemoryBlock ("just some words, not a recording", 32), key), key, Status::cipherRejected},
        {"no key", "g.zbw", enciphered, juce::String(), Status::missingKey},
        {"extension in capitals is not deciphered", "h.ZBW", enciphered, key, Status::unreadable},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFile (folder.get(), c.fileName, c.data);

        // A reader handed over earlier must not play in place of the file that failed.
        const auto earlier = source_tests::makeWav (testRecording(), 44100.0);
        Playback player;
        // The reader installed beforehand must give way: after a failed load, reads are zero and
        // the player is not playing.
        player.setReader (source_tests::wavReaderFor (earlier));

        std::vector<float> reads;
        EXPECT_EQ (loadAndRead (player, file, c.key, reads, 100), c.status);
        EXPECT_EQ (reads, std::vector<float> (100, 0.0f));
        EXPECT_FALSE (player.isPlaying());
        // Only a missing key sets the key error; a wrong key gives cipherRejected without setting
        // it.
        EXPECT_EQ (player.hasKeyError(), c.status == Status::missingKey);
    }
}

TEST (PlaybackCipher, AHugeFileIsRefusedWithoutBeingRead)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("huge.zbw");
    ASSERT_TRUE (file.create());
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  static_cast<std::uintmax_t> (Playback::maxEncipheredFileBytes + 8)); // sparse

    Playback player;
    std::vector<float> reads;
    // The load is refused on size alone, and reads stay silent.
    EXPECT_EQ (loadAndRead (player, file, makeKey(), reads, 100), Status::fileTooLarge);
    EXPECT_EQ (reads, std::vector<float> (100, 0.0f));
}

TEST (PlaybackCipher, TheRightKeyAfterAFailureLoads)
{
    testing_support::TemporaryFolder folder;
    const auto key = makeKey();
    const auto file =
        writeFile (folder.get(), "x.zbw", source_tests::encipher (source_tests::makeWav (testRecording(), 44100.0), key));

    Playback player;
    std::vector<float> reads;
    // The same player is reused so the test shows that a failed load leaves it able to load again.
    EXPECT_EQ (loadAndRead (player, file, {}, reads, 10), Status::missingKey);
    EXPECT_TRUE (player.hasKeyError());

    EXPECT_EQ (loadAndRead (player, file, key, reads, 10), Status::loaded);
    // A successful load clears the key error left by the earlier failure.
    EXPECT_FALSE (player.hasKeyError());
    EXPECT_EQ (reads[1], testRecording().getSample (0, 1));
}

TEST (PlaybackCipher, APlainRecordingFileLoadsByItsPath)
{
    testing_support::TemporaryFolder folder;
    const auto recording = testRecording();
    const auto file = writeFile (folder.get(), "plain.wav", source_tests::makeWav (recording, 44100.0));

    Playback player;
    std::vector<float> reads;
    // A plain .wav loads by its path with an empty key.
    EXPECT_EQ (loadAndRead (player, file, {}, reads, 10), Status::loaded);
    EXPECT_EQ (reads[5], recording.getSample (0, 5));

    const auto notAudio = writeFile (folder.get(), "words.wav", juce::MemoryBlock ("words", 5));
    // A .wav file holding only 5 bytes of text is unreadable and leaves the output silent.
    EXPECT_EQ (loadAndRead (player, notAudio, {}, reads, 10), Status::unreadable);
    EXPECT_EQ (reads, std::vector<float> (10, 0.0f));
}
