// The developer host program, run as a user would run it.

#include "HostTestSupport.h"
#include "host/WavIO.h"
#include "support/GoldenImage.h"
#include "support/TestHelpers.h"

namespace
{
struct Run
{
    // Stays -1 when the process cannot be started, so a run that never happened does not report
    // exit code 0 or the usage code 2.
    int exitCode = -1;
    // Standard output and standard error together; assertions print it when they fail.
    juce::String output;
};

// Starts the host program with the given arguments, collects everything it prints, then waits up
// to 60 s for it to end before reading its exit code.
Run runHost (const juce::StringArray& arguments)
{
    juce::StringArray command{QUORVELIN_HOST_PROGRAM};
    command.addArray (arguments);

    juce::ChildProcess process;
    Run run;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Output is read before waiting, so a program that fills its pipe is not left blocked while
    // the test waits for it.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // The exit code is read only after the wait, so it comes from the finished process.
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}
} // namespace

TEST (HostProgram, InfoPrintsIdentityAndParameters)
{
    // The info command takes only the bundle path and prints identity lines, then one row per
    // parameter.
    const auto run = runHost ({"info", host_tests::bundle().getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("name: Quorvelin"));
    EXPECT_TRUE (run.output.contains ("vendor: Zembrolith"));
    EXPECT_TRUE (run.output.contains ("version: 1.5.5"));
    EXPECT_TRUE (run.output.contains ("  13\t13\tLimiter\t"));
    // A parameter row is two spaces, then index, ID, name, normalized value and value text,
    // separated by tabs; Input's default of 0.5 reads as 0.0 dB.
    EXPECT_TRUE (run.output.contains ("  7\t7\tInput\t0.5000\t0.0 dB"));
}

TEST (HostProgram, RendersAFileAndMovesStateThroughFiles)
{
    testing_support::TemporaryFolder temp;
    const auto in = temp.get().getChildFile ("in.wav");
    const auto out = temp.get().getChildFile ("out.wav");
    const auto stateFile = temp.get().getChildFile ("state.bin");
    juce::String error;
    // Half a second of mono 440 Hz at 44.1 kHz is 22050 samples; the rendered file must keep both
    // that length and that rate.
    ASSERT_TRUE (hostkit::writeWavFile (in, testing_support::makeSine (1, 22050, 440.0, 44100.0, 0.5f), 44100.0, error)) << error;

    // Uses blocks of 100 samples (22050 is no multiple of 100), two outputs from a mono input,
    // parameter 9 set to 0.25, and the resulting state written to a file.
    auto run = runHost ({"render", host_tests::bundle().getFullPathName(), in.getFullPathName(), out.getFullPathName(), "--block",
                         "100", "--outputs", "2", "--set", "9=0.25", "--save-state", stateFile.getFullPathName()});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    hostkit::AudioFile rendered;
    ASSERT_TRUE (hostkit::readAudioFile (out, rendered, error)) << error;
    EXPECT_EQ (rendered.buffer.getNumChannels(), 2);
    EXPECT_EQ (rendered.buffer.getNumSamples(), 22050);
    EXPECT_EQ (rendered.sampleRate, 44100.0);
    EXPECT_TRUE (testing_support::allFinite (rendered.buffer));
    ASSERT_TRUE (stateFile.existsAsFile());

    // The saved state restores Mix = 0.25 in a new instance.
    juce::MemoryBlock state;
    ASSERT_TRUE (stateFile.loadFileAsData (state));
    auto host = host_tests::loadPlugin();
    ASSERT_NE (host, nullptr);
    host->setState (state);
    // Index 9 is Mix in the parameter order checked by the module tests; the restored value must
    // match within float rounding.
    EXPECT_NEAR (host->getParameters()[9].value, 0.25f, 1.0e-6f);

    // A second run loads that file, so the program must accept state it wrote itself; out.wav is
    // overwritten.
    run = runHost ({"render", host_tests::bundle().getFullPathName(), in.getFullPathName(), out.getFullPathName(), "--load-state",
                    stateFile.getFullPathName()});
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

TEST (HostProgram, ReportsErrorsWithoutCrashing)
{
    testing_support::TemporaryFolder temp;
    const auto missing = temp.get().getChildFile ("missing.wav");

    // A bundle path that does not exist must end with a non-zero code.
    EXPECT_NE (runHost ({"info", temp.get().getChildFile ("nothing.vst3").getFullPathName()}).exitCode, 0);
    EXPECT_NE (runHost ({"render", host_tests::bundle().getFullPathName(), missing.getFullPathName(),
                         temp.get().getChildFile ("o.wav").getFullPathName()})
                   .exitCode,
               0);
    // With no arguments at all the program exits with 2, which keeps a usage error apart from
    // other failures.
    EXPECT_EQ (runHost ({}).exitCode, 2);
}

TEST (HostProgram, ScreenshotWritesWhatTheEditorShows)
{
    testing_support::TemporaryFolder temp;

    struct Case
    {
        const char* scale;
        int width, height;
    };

    // Scale 2 doubles both sides of the 880 by 399 picture taken at scale 1.
    for (const auto& c : {Case{"1", 880, 399}, Case{"2", 1760, 798}})
    {
        SCOPED_TRACE (c.scale);
        const auto png = temp.get().getChildFile (juce::String ("editor-") + c.scale + ".png");
        const auto run =
            runHost ({"screenshot", host_tests::bundle().getFullPathName(), png.getFullPathName(), "--scale", c.scale});
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto picture = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), c.width);
        EXPECT_EQ (picture.getHeight(), c.height);

        // The same picture as the editor tests' reference of that size: the program shows the
        // editor as the host tests do, in a fresh data home.
        const auto reference = testing_support::goldenFolder().getChildFile (juce::String ("host/editor_") + c.scale + "x.png");
        const auto expected = juce::ImageFileFormat::loadFrom (reference);
        ASSERT_TRUE (expected.isValid()) << reference.getFullPathName();
        // Counts pixels whose ARGB values differ; any difference fails, so the picture must match
        // the reference exactly, with no tolerance.
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (picture.getPixelAt (x, y).getARGB() != expected.getPixelAt (x, y).getARGB())
                    ++differing;
        EXPECT_EQ (differing, 0);
    }

    // Errors are reported, not crashed on.
    EXPECT_NE (runHost ({"screenshot", host_tests::bundle().getFullPathName(),
                         temp.get().getChildFile ("x.png").getFullPathName(), "--scale", "0"})
                   .exitCode,
               0);
    // A bundle that does not exist must fail too, here with no --scale given.
    EXPECT_NE (runHost ({"screenshot", temp.get().getChildFile ("nothing.vst3").getFullPathName(),
                         temp.get().getChildFile ("y.png").getFullPathName()})
                   .exitCode,
               0);
    // The scale-0 run must fail before it writes anything, so x.png is never created.
    EXPECT_FALSE (temp.get().getChildFile ("x.png").exists());
}
