// quorvelin-host: loads a VST3 bundle with the framework's VST3 hosting and
// prints it, renders an audio file through it offline, or takes a picture of
// its editor as the X server shows it.

#include "host/EditorWindow.h"
#include "host/OwnXServer.h"
#include "host/PluginHost.h"
#include "host/WavIO.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage:\n"
                              "  quorvelin-host info <bundle.vst3>\n"
                              "  quorvelin-host render <bundle.vst3> <in.wav> <out.wav> [options]\n"
                              "  quorvelin-host screenshot <bundle.vst3> <out.png> [--scale <S>]\n"
                              "options:\n"
                              "  --rate <Hz>            sample rate (default: the input file's)\n"
                              "  --block <samples>      block size (default 512)\n"
                              "  --inputs <1|2>         main input channels (default: the input file's, at most 2)\n"
                              "  --outputs <1|2>        main output channels (default 2)\n"
                              "  --set <index>=<value>  set a parameter (normalised 0..1) before rendering; repeatable\n"
                              "  --load-state <file>    restore a saved state before rendering\n"
                              "  --save-state <file>    save the state after rendering\n"
                              "screenshot:\n"
                              "  opens the editor in a virtual X server of its own, with a fresh data home\n"
                              "  (the defaults; your settings are neither read nor changed), asks for the\n"
                              "  design size times S (default 1) as a host's window would, and writes what\n"
                              "  the server shows as a PNG file\n";

// Writes the message to standard error and returns 1, so that each caller can return it as the
// exit code. main's own usage exit is 2, which keeps a bad command apart from a failed one.
int fail (const juce::String& message)
{
    std::cerr << message << "\n";
    return 1;
}

// The rate and block size here are only what loading needs; nothing is rendered, and the
// description goes to standard output.
int runInfo (const juce::File& bundle)
{
    juce::String error;
    auto host = hostkit::PluginHost::load (bundle, 44100.0, 512, error);
    if (host == nullptr)
        return fail (error);

    std::cout << hostkit::describe (*host);
    return 0;
}

// args[0] is "render"; args[1..3] are the bundle, input and output, each resolved against the
// working directory. Everything from args[4] on is taken as option/value pairs.
int runRender (const juce::StringArray& args)
{
    if (args.size() < 4)
        return fail (usage);

    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    const juce::File inFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[3]);

    // A rate or input count of 0 means "take it from the input file"; both are settled only after
    // the file has been read.
    double rate = 0.0;
    int block = 512;
    int inputs = 0;
    int outputs = 2;
    juce::StringArray settings;
    juce::File loadState, saveState;

    // Each pass consumes an option and its value: the increment below plus the loop's own step.
    // For example, "--block 256 --set 3=0.5" handles --block at i = 4 and --set at i = 6.
    for (int i = 4; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto value = args[i + 1];

        if (i + 1 >= args.size())
            return fail ("missing value for " + option);

        if (option == "--rate")
            rate = value.getDoubleValue();
        else if (option == "--block")
            block = value.getIntValue();
        else if (option == "--inputs")
            inputs = value.getIntValue();
        else if (option == "--outputs")
            outputs = value.getIntValue();
        else if (option == "--set")
            settings.add (value);
        else if (option == "--load-state")
            loadState = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--save-state")
            saveState = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
            return fail ("unknown option " + option + "\n" + usage);

        ++i;
    }

    juce::String error;
    hostkit::AudioFile input;
    if (!hostkit::readAudioFile (inFile, input, error))
        return fail (error);

    // For a 44100 Hz stereo file with no options, this gives rate 44100 and 2 inputs. A mono file
    // gives 1 input, and a six-channel file is still capped at 2.
    if (rate <= 0.0)
        rate = input.sampleRate;
    if (inputs <= 0)
        inputs = juce::jmin (2, input.buffer.getNumChannels());
    // Checked before loading, so a bad block size fails without starting the plug-in.
    if (block < 1)
        return fail ("the block size must be at least 1");

    auto host = hostkit::PluginHost::load (bundle, rate, block, error);
    if (host == nullptr)
        return fail (error);

    // The layout is fixed before any state or parameter is applied, so both land on the bus
    // arrangement that will render.
    if (!host->setLayout (inputs, outputs))
        return fail ("the plug-in refuses " + juce::String (inputs) + " in, " + juce::String (outputs) + " out");

    // The saved state is restored before the --set values, so a --set for the same parameter wins
    // over the restored one.
    if (loadState != juce::File())
    {
        juce::MemoryBlock state;
        if (!loadState.loadFileAsData (state))
            return fail ("cannot read " + loadState.getFullPathName());
        host->setState (state);
    }

    for (const auto& setting : settings)
    {
        // "3=0.25" splits into index 3 and value 0.25; the value is passed on as a normalised 0..1
        // number.
        const int index = setting.upToFirstOccurrenceOf ("=", false, false).getIntValue();
        const float value = setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        if (!host->setParameter (index, value))
            return fail ("no parameter " + juce::String (index));
    }

    // Prepared with the same rate and block size the plug-in was loaded with, right before the
    // render.
    host->prepare (rate, block);
    const auto output = host->render (input.buffer, block);

    // A WAV file holds whole rates from 1 Hz up; a render at a rate below that is written at the input's rate.
    if (!hostkit::writeWavFile (outFile, output, rate >= 1.0 ? rate : input.sampleRate, error))
        return fail (error);

    // The state is saved after the render, so it holds whatever processing left in the plug-in.
    if (saveState != juce::File())
    {
        const auto state = host->getState();
        if (!saveState.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write " + saveState.getFullPathName());
    }

    std::cout << "rendered " << output.getNumSamples() << " samples, " << output.getNumChannels() << " channels at " << rate
              << " Hz in blocks of " << block << "\n";
    return 0;
}
// args[1] is the bundle and args[2] the PNG to write. After those, only "--scale <S>" is taken,
// checked in pairs.
int runScreenshot (const juce::StringArray& args)
{
    if (args.size() < 3)
        return fail (usage);

    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    double scale = 1.0;

    for (int i = 3; i < args.size(); i += 2)
    {
        if (i + 1 >= args.size())
            return fail ("missing value for " + args[i]);

        if (args[i] == "--scale")
            scale = args[i + 1].getDoubleValue();
        else
            return fail ("unknown option " + args[i] + "\n" + usage);
    }

    // A non-numeric scale reads as 0 and is refused here along with negative ones.
    if (scale <= 0.0)
        return fail ("the scale must be above 0");

    // Before anything connects to an X server: the picture must not depend on the
    // desktop (a window manager's frame, another window in front).
    juce::String error;
    if (!hostkit::useOwnXServer (error))
        return fail ("cannot start a virtual X server: " + error);

    // A data home of its own: the defaults, and the user's settings left alone (the
    // editor stores its size when the window is resized).
    const auto dataHome = juce::File::createTempFile ("quorvelin-host-home");
    // The unique temporary file name is used as a directory name instead, giving a fresh, empty
    // data home.
    dataHome.createDirectory();
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
    // No news request leaves the machine while the picture is taken.
    setenv ("QUORVELIN_NOTIFICATIONS_URL", "http://127.0.0.1:1/", 0);

    // The capture runs inside a lambda so that every return, failures included, still reaches the
    // data home's removal below.
    const auto result = [&]() -> int
    {
        auto host = hostkit::PluginHost::load (bundle, 48000.0, 512, error);
        if (host == nullptr)
            return fail (error);

        auto* editor = host->openEditor (error);
        if (editor == nullptr)
            return fail (error);

        // For an 800 x 500 editor at scale 1.5, this asks for 1200 x 750. The plug-in's size
        // constraints may give it something else, and the picture shows what it took.
        if (scale != 1.0)
            editor->requestSize (juce::roundToInt (editor->getWidth() * scale), juce::roundToInt (editor->getHeight() * scale));

        // No hover state, and time for what an editor does in its first second.
        editor->movePointerAway();
        // After this fixed wait, captureSettled still waits until the picture has stayed unchanged
        // for its quiet time.
        hostkit::runMessageLoop (1500);
        const auto picture = editor->captureSettled();

        if (!picture.isValid())
            return fail ("the editor's window shows nothing");

        // The old file is removed first, because the framework's file stream writes after any
        // existing contents.
        outFile.deleteFile();
        juce::FileOutputStream stream (outFile);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (picture, stream))
            return fail ("cannot write " + outFile.getFullPathName());

        std::cout << "wrote " << outFile.getFullPathName() << " (" << picture.getWidth() << " x " << picture.getHeight() << ")\n";
        return 0;
    }();

    dataHome.deleteRecursively();
    return result;
}
} // namespace

// The framework stays initialised for the whole run: loading, rendering and the editor's window
// all need its message manager.
int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    // "info" needs its bundle argument here. "render" and "screenshot" check their own counts and
    // exit 1 with the usage text; anything else exits 2.
    if (args.size() >= 2 && args[0] == "info")
        return runInfo (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (args.size() >= 1 && args[0] == "render")
        return runRender (args);

    if (args.size() >= 1 && args[0] == "screenshot")
        return runScreenshot (args);

    std::cerr << usage;
    return 2;
}
