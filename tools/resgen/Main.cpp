// quorvelin-resgen: writes the product's embedded files into resources/ (all but the two fonts,
// which the build copies from fonts-open-sans). Everything is computed from fixed seeds, so
// running it again gives the same samples and pixels.
//
//   quorvelin-resgen <resources-dir>          write every file
//   quorvelin-resgen --check <resources-dir>  compare the files there with a fresh generation

#include "tools/resgen/AudioFiles.h"
#include "tools/resgen/HandleSounds.h"
#include "tools/resgen/ImpulseResponses.h"
#include "tools/resgen/Knobs.h"
#include "tools/resgen/NoiseRecording.h"
#include "tools/resgen/Panel.h"
#include "tools/resgen/PngFile.h"
#include "tools/resgen/SharedLayout.h"
#include "tools/resgen/SvgIcons.h"
#include "tools/resgen/Switches.h"
#include "tools/resgen/TopBarIcons.h"

#include <future>
#include <iostream>

namespace
{
using resgen::makeOggVorbis;
using resgen::makeWav24;

// One generated file: the name it gets inside the resources folder and its bytes. generateAll
// builds the whole list in a fixed order, and write and check both walk that list.
struct Output
{
    juce::String fileName;
    juce::MemoryBlock data;
};

// Copies the string's UTF-8 bytes without a terminating zero, so each SVG icon file holds exactly
// its text.
juce::MemoryBlock text (const juce::String& s) { return {s.toRawUTF8(), s.getNumBytesAsUTF8()}; }

// Builds every resource in memory. Both write and check call this, so a check compares against
// exactly what a write would save.
std::vector<Output> generateAll()
{
    // The slow pictures are drawn while the sounds are made.
    auto knob = std::async (std::launch::async, [] { return resgen::encodeIndexedPng (resgen::makeKnobStrip (false)); });
    // The two knob strips and the panel background each start on their own thread through
    // std::launch::async. Their get() calls come only at the end of the list, so this drawing
    // overlaps with making the sounds below.
    auto knobBipolar = std::async (std::launch::async, [] { return resgen::encodeIndexedPng (resgen::makeKnobStrip (true)); });
    auto background = std::async (std::launch::async, [] { return resgen::encodePng (resgen::makePanelBackground()); });

    std::vector<Output> out;
    out.push_back ({"lock.png", resgen::encodePng (resgen::makeLock (true))});
    out.push_back ({"unlock.png", resgen::encodePng (resgen::makeLock (false))});

    for (const auto& svg : resgen::makeSvgIcons())
        out.push_back ({svg.fileName, text (svg.text)});

    // File names count from 1, so sound index 0 is saved as handle1.ogg.
    for (int i = 0; i < resgen::numHandleSounds; ++i)
        out.push_back ({"handle" + juce::String (i + 1) + ".ogg", makeOggVorbis (resgen::makeHandleSound (i), 0.4f)});

    // Mode 0 becomes quorvelin1.wav and mode 1 becomes quorvelin2.wav. The wet-path gain is
    // printed to two decimals on every run, so the loudness match can be read without opening the
    // files.
    for (int mode = 0; mode < 2; ++mode)
    {
        const auto response = resgen::makeHornResponse (mode);
        std::cout << "quorvelin" << mode + 1 << ".wav: wet path at Mix 1 " << juce::String (resgen::wetPathGainDb (response), 2)
                  << " dB against the input (K-weighted speech-shaped noise)\n";
        out.push_back ({"quorvelin" + juce::String (mode + 1) + ".wav", makeWav24 (response)});
    }

    out.push_back ({"noise.wav", makeWav24 (resgen::makeAmplifierNoise())});

    for (const auto& button : resgen::layout::topButtons)
        for (const bool on : {false, true})
            out.push_back ({juce::String (button.name) + (on ? "_on_2x.png" : "_off_2x.png"),
                            resgen::encodePng (resgen::makeTopBarIcon (button, on))});

    // get() blocks until the background thread has finished. The same holds for the knob futures
    // below.
    out.push_back ({"background_2x.png", background.get()});
    out.push_back ({"button_2x_off.png", resgen::encodePng (resgen::makeSwitch (false))});
    out.push_back ({"button_2x_on.png", resgen::encodePng (resgen::makeSwitch (true))});
    out.push_back ({"knob_2x.png", knob.get()});
    out.push_back ({"knob_bi_2x.png", knobBipolar.get()});
    return out;
}

// Two PNGs match when both decode, have the same bounds and agree pixel by pixel. A file whose
// bytes differ but whose image is the same still passes.
bool samePixels (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto ia = resgen::decodePng (a), ib = resgen::decodePng (b);

    if (!ia.isValid() || !ib.isValid() || ia.getBounds() != ib.getBounds())
        return false;

    for (int y = 0; y < ia.getHeight(); ++y)
        for (int x = 0; x < ia.getWidth(); ++x)
            if (ia.getPixelAt (x, y) != ib.getPixelAt (x, y))
                return false;

    return true;
}

// Two sound files match only if their decoded samples, sample rate and channel count are all
// equal. An empty decode never matches, so two unreadable files do not pass as the same.
bool sameSamples (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    double rateA = 0, rateB = 0;
    int channelsA = 0, channelsB = 0;
    const auto sa = resgen::decodeAudio (a, rateA, channelsA);
    const auto sb = resgen::decodeAudio (b, rateB, channelsB);
    return !sa.empty() && sa == sb && rateA == rateB && channelsA == channelsB;
}

// Returns 0 only when every file matches, and 1 otherwise. A file that cannot be loaded is
// reported as missing, adds one difference and is not compared.
int check (const juce::File& folder)
{
    int differences = 0;

    for (const auto& output : generateAll())
    {
        juce::MemoryBlock existing;
        const auto file = folder.getChildFile (output.fileName);

        if (!file.loadFileAsData (existing))
        {
            std::cout << "missing   " << output.fileName << "\n";
            ++differences;
            continue;
        }

        const auto extension = file.getFileExtension();
        const char* verdict = "different";

        // The bytes are compared first. Only when they differ is a decoded comparison tried,
        // picked by extension. Any other extension with different bytes counts as a difference.
        if (existing == output.data)
            verdict = "identical";
        else if (extension == ".png" && samePixels (existing, output.data))
            verdict = "same pixels";
        else if ((extension == ".wav" || extension == ".ogg") && sameSamples (existing, output.data))
            verdict = "same samples";
        else
            ++differences;

        // The verdict is padded to 14 columns so the file names line up.
        std::cout << juce::String (verdict).paddedRight (' ', 14) << output.fileName << "\n";
    }

    std::cout << (differences == 0 ? "resources/ matches the generator\n" : "resources/ differs from the generator\n");
    return differences == 0 ? 0 : 1;
}

// Stops at the first file it cannot write and returns 1. Files written before that point are left
// in place.
int write (const juce::File& folder)
{
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::int64 total = 0;

    for (const auto& output : generateAll())
    {
        const auto file = folder.getChildFile (output.fileName);

        if (!file.replaceWithData (output.data.getData(), output.data.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        total += static_cast<juce::int64> (output.data.getSize());
        std::cout << juce::String (static_cast<juce::int64> (output.data.getSize())).paddedLeft (' ', 9) << "  "
                  << output.fileName << "\n";
    }

    std::cout << juce::String (total).paddedLeft (' ', 9) << "  bytes in all\n";
    return 0;
}
} // namespace

// Relative paths are resolved against the working directory. A lone "--check" with no folder, or
// any other argument count, falls through to the usage text and exit code 2.
int main (int argc, char** argv)
{
    if (argc == 2 && juce::String (argv[1]) != "--check")
        return write (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (argc == 3 && juce::String (argv[1]) == "--check")
        return check (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::cerr << "usage: quorvelin-resgen <resources-dir>\n"
                 "       quorvelin-resgen --check <resources-dir>\n";
    return 2;
}
