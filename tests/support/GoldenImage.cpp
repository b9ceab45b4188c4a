/*
 * Compares a drawn picture with a reference PNG under the source tree's tests/golden folder, and
 * renders components into pictures for that comparison. An environment variable switches
 * compareWithGolden into update mode, where it overwrites the reference and passes. Otherwise it
 * checks the size and counts the pixels that are off by more than a tolerance. A failure saves the
 * drawing as name.actual.png beside the reference, and a success deletes that file.
 */
#include "support/GoldenImage.h"

#include <cstdlib>

namespace testing_support
{
juce::File goldenFolder() { return juce::File (QUORVELIN_SOURCE_DIR).getChildFile ("tests").getChildFile ("golden"); }

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The old file is deleted first because a JUCE FileOutputStream opened on an existing file
    // writes from its end and would append to the previous PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

bool updating()
{
    const char* value = std::getenv ("QUORVELIN_UPDATE_GOLDENS");
    // Only the exact value 1 turns on update mode.
    return value != nullptr && juce::String (value) == "1";
}
} // namespace

GoldenResult compareWithGolden (const juce::Image& actualIn, const juce::String& name, int channelTolerance,
                                int maxMismatchedPixels)
{
    const auto reference = goldenFolder().getChildFile (name + ".png");
    const auto actualFile = goldenFolder().getChildFile (name + ".actual.png");
    // Both pictures are converted to ARGB so their pixels are read in the same format, whatever
    // the source image type.
    const auto actual = actualIn.convertedToFormat (juce::Image::ARGB);

    if (updating())
    {
        actualFile.deleteFile();
        if (!writePng (actual, reference))
            return {false, "could not write " + reference.getFullPathName()};
        return {true, {}};
    }

    const auto expected = juce::ImageFileFormat::loadFrom (reference).convertedToFormat (juce::Image::ARGB);
    auto fail = [&] (const juce::String& why)
    {
        writePng (actual, actualFile);
        return GoldenResult{false, why + "; the drawing is in " + actualFile.getFullPathName()};
    };

    if (!expected.isValid())
        return fail ("no reference picture " + reference.getFullPathName() +
                     " (run with QUORVELIN_UPDATE_GOLDENS=1 to make it, then look at it)");

    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight())
        return fail ("size " + juce::String (actual.getWidth()) + " x " + juce::String (actual.getHeight()) +
                     " differs from the reference's " + juce::String (expected.getWidth()) + " x " +
                     juce::String (expected.getHeight()));

    int mismatched = 0, worst = 0;
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto pa = a.getPixelColour (x, y).getARGB();
            const auto pe = e.getPixelColour (x, y).getARGB();
            int pixelWorst = 0;
            // Takes the largest difference over the four 8-bit channels of the packed ARGB value.
            // With a tolerance of 2, a pixel off by 3 in green alone counts as mismatched.
            for (int shift = 0; shift < 32; shift += 8)
            {
                const int da = std::abs ((int) ((pa >> shift) & 0xff) - (int) ((pe >> shift) & 0xff));
                pixelWorst = juce::jmax (pixelWorst, da);
            }
            worst = juce::jmax (worst, pixelWorst);
            if (pixelWorst > channelTolerance)
                ++mismatched;
        }

    if (mismatched > maxMismatchedPixels)
        return fail (juce::String (mismatched) + " pixels differ from " + reference.getFullPathName() + " by more than " +
                     juce::String (channelTolerance) + " (largest difference " + juce::String (worst) + ")");

    actualFile.deleteFile();
    return {true, {}};
}

juce::Image snapshot (juce::Component& component, float scale)
{
    const int w = juce::roundToInt ((float) component.getWidth() * scale);
    const int h = juce::roundToInt ((float) component.getHeight() * scale);
    // The scaled size is rounded and kept at least 1 × 1, so a zero-sized component still yields a
    // valid, fully transparent image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace testing_support
