// quorvelin-contact-sheet: draws every bitmap of resources/ onto one PNG for review: the whole
// window put together as the editor draws it (at 0.5x, 1x and 2x, with the texts the window
// adds), the filmstrips frame by frame, the switches, the top-bar pictures, the padlocks and the
// vector icons.
//
//   quorvelin-contact-sheet <resources-dir> <open-sans-font-dir> <out.png>

#include "tools/resgen/PngFile.h"
#include "tools/resgen/SharedLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
namespace layout = resgen::layout;

// Colours of the sheet's background and of its headings and frame numbers.
const juce::Colour sheetColour (0xff3a3d41);
const juce::Colour sheetText (0xffe0e0e0);

// Holds the resources folder and the two Open Sans faces. Each image or drawable request reads its
// file again, since nothing is cached.
struct Resources
{
    juce::File folder;
    juce::Typeface::Ptr regular, bold;

    juce::Image image (const juce::String& name) const
    {
        juce::MemoryBlock data;
        // A missing file leaves data empty, and that empty block goes to decodePng as it is.
        folder.getChildFile (name).loadFileAsData (data);
        return resgen::decodePng (data);
    }

    std::unique_ptr<juce::Drawable> drawable (const juce::String& name) const
    {
        juce::MemoryBlock data;
        folder.getChildFile (name).loadFileAsData (data);
        // JUCE returns null when the data cannot be parsed, which is why callers test the pointer
        // before drawing.
        return juce::Drawable::createFromImageData (data.getData(), data.getSize());
    }

    juce::Font font (bool isBold, float height, float horizontalScale = 1.0f) const
    {
        // Built from the typefaces loaded off disk rather than by family name, so text uses the
        // font files given on the command line.
        return juce::Font (isBold ? bold : regular).withHeight (height).withHorizontalScale (horizontalScale);
    }
};

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Loads the font from memory, so it need not be installed on the system.
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** Draws a picture made at scale 2 into its logical rectangle. */
void drawAt2x (juce::Graphics& g, const juce::Image& image, float x, float y, juce::Rectangle<int> source = {})
{
    // An empty source rectangle means the whole image.
    if (source.isEmpty())
        source = image.getBounds();

    // The destination is half the source size, so a 180 × 180 filmstrip frame fills 90 × 90
    // logical pixels. x and y are rounded to whole pixels.
    g.drawImage (image, juce::roundToInt (x), juce::roundToInt (y), source.getWidth() / 2, source.getHeight() / 2, source.getX(),
                 source.getY(), source.getWidth(), source.getHeight());
}

/** The window as the editor shows it, in logical units: background, controls at sample values,
    the top bar's boxes and texts, and two padlocks. */
void drawWindow (juce::Graphics& g, const Resources& r)
{
    // The 2x pictures are shrunk by half, and the higher resampling quality keeps them smooth.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawAt2x (g, r.image ("background_2x.png"), 0, 0);

    const auto knob = r.image ("knob_2x.png"), knobBipolar = r.image ("knob_bi_2x.png");
    // One sample value per knob, used in the order of layout::knobs. index advances once per knob,
    // so this array needs at least as many entries as there are knobs.
    const float values[] = {0.62f, 0.35f, 0.5f, 0.81f, 0.3f, 0.45f, 0.5f, 0.5f, 1.0f};
    int index = 0;

    for (const auto& k : layout::knobs)
    {
        // Maps a value to a frame. With 129 frames, 0.62 gives floor(79.36) = 79. The tiny offset
        // stops a product that falls just short of a whole number from losing a frame.
        const int frame = static_cast<int> (std::floor ((layout::knobFrames - 1) * values[index++] + 0.000001f));
        // Frames are stacked vertically, 180 pixels each in the 2x strip, so frame f starts at y =
        // 180 × f.
        drawAt2x (g, k.bipolar ? knobBipolar : knob, k.x, k.y, {0, frame * 180, 180, 180});
    }

    const auto on = r.image ("button_2x_on.png"), off = r.image ("button_2x_off.png");
    // One on/off state per switch, in the order of layout::switches. As with values, there must be
    // at least as many entries as switches.
    const bool states[] = {true, false, true, false, false};
    index = 0;

    for (const auto& s : layout::switches)
        drawAt2x (g, states[index++] ? on : off, s.x, s.y);

    // Texts the window draws over the panel.
    g.setColour (resgen::palette::caption);

    for (const auto& section : layout::sections)
    {
        g.setFont (r.font (true, 15.0f, 1.1f));
        g.drawText (section.title,
                    juce::Rectangle<float> (section.x, layout::sectionTitleY, section.width, layout::sectionTitleHeight),
                    juce::Justification::centred);
    }

    g.setFont (r.font (false, 14.0f, 0.95f));

    for (const auto& k : layout::knobs)
        g.drawText (k.caption, layout::captionBounds (k, layout::knobSize), juce::Justification::centred);

    for (const auto& s : layout::switches)
        g.drawText (s.caption, layout::captionBounds (s, layout::switchSize), juce::Justification::centred);

    // The fifth knob carries two small end captions, one at each end, placed by endCaptionBounds
    // with false and true.
    const auto& source = layout::knobs[4];
    g.setFont (r.font (false, 10.0f, 0.97f));
    g.drawText ("BUTTON", layout::endCaptionBounds (source, layout::knobSize, false), juce::Justification::centred);
    g.drawText ("BURST", layout::endCaptionBounds (source, layout::knobSize, true), juce::Justification::centred);

    // Top bar: logo, product name, the two boxes with their buttons and the preset name.
    if (auto logo = r.drawable ("zembrolith-logo.svg"))
    {
        // The logo's black parts take the ink colour. An unreadable logo file is skipped and the
        // rest still draws.
        logo->replaceColour (juce::Colours::black, resgen::palette::ink);
        logo->drawWithin (g, layout::logoArea, juce::RectanglePlacement::centred, 1.0f);
    }

    g.setColour (resgen::palette::ink);
    g.setFont (r.font (true, 27.0f));
    g.drawText ("QUORVELIN", layout::productNameArea.withTrimmedLeft (5), juce::Justification::centredLeft);

    for (const auto& box : {layout::presetBox, layout::rightBox})
    {
        g.setColour (resgen::palette::boxFill);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (resgen::palette::boxOutline);
        // The outline is inset by half a unit so the 1-unit stroke stays inside the fill. The
        // highlight sits 1.5 below the top edge and 3 in from each side, clear of the 3-unit
        // corners.
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (resgen::palette::boxHighlight);
        g.drawLine (box.getX() + 3, box.getY() + 1.5f, box.getRight() - 3, box.getY() + 1.5f, 1.0f);
    }

    for (const auto& b : layout::topButtons)
    {
        const juce::String name (b.name);
        // Only the bypass button shows its "on" picture; every other top button shows "off".
        const bool showOn = name == "bypass"; // the effect runs: its "on" picture
        drawAt2x (g, r.image (name + (showOn ? "_on_2x.png" : "_off_2x.png")), b.x, b.y);
    }

    g.setColour (juce::Colour (0xffd2d2d2));
    g.setFont (r.font (false, 14.0f));
    g.drawText ("Init", layout::presetNameBounds(), juce::Justification::centred);

    // Two locked controls show their padlocks.
    const auto lock = r.image ("lock.png");
    // 13 × 13 padlocks, 2 units in from the top-left corner of the second knob and of the fifth
    // switch.
    g.drawImage (lock, juce::Rectangle<float> (layout::knobs[1].x + 2, layout::knobs[1].y + 2, 13, 13));
    g.drawImage (lock, juce::Rectangle<float> (layout::switches[4].x + 2, layout::switches[4].y + 2, 13, 13));
}

// Stacks sections down a tall canvas. Each section method takes the current top y and returns
// where the next section begins, so the calls in render set the vertical order.
class Sheet
{
public:
    explicit Sheet (const Resources& res) : r (res) {}

    juce::Image render()
    {
        // A cleared canvas 1800 wide and 3600 tall, cropped in the last step to the height
        // actually used.
        auto image = juce::Image (juce::Image::ARGB, width, 3600, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (sheetColour);
        float y = 16;

        y = windowAt (g, y, 1.0f, "Window at 1x (880 x 399)");
        y = windowAt (g, y, 0.5f, "Window at 0.5x");
        y = windowAt (g, y, 2.0f, "Window at 2x (the panel's own resolution)");
        y = filmstrip (g, y, "knob_2x.png", "Unipolar knob: every 8th frame, frame 0 to 128");
        y = filmstrip (g, y, "knob_bi_2x.png", "Bipolar knob: every 8th frame (frame 64 is the centre)");
        y = smallPictures (g, y);
        y = icons (g, y);

        // Keeps a 16-pixel margin below the last section.
        return image.getClippedImage ({0, 0, width, juce::roundToInt (y) + 16});
    }

private:
    static constexpr int width = 1800;
    const Resources& r;

    // A bold 16-point heading in a 22-high row. It returns y + 28, which leaves a 6-pixel gap
    // before the content.
    float heading (juce::Graphics& g, float y, const juce::String& text) const
    {
        g.setColour (sheetText);
        g.setFont (r.font (true, 16.0f));
        g.drawText (text, juce::Rectangle<float> (16, y, 1200, 22), juce::Justification::centredLeft);
        return y + 28;
    }

    float windowAt (juce::Graphics& g, float y, float scale, const juce::String& title) const
    {
        y = heading (g, y, title);
        g.saveState();
        // Scaling comes before the translation, so the window's origin lands at exactly (16, y) on
        // the sheet whatever the scale.
        g.addTransform (juce::AffineTransform::scale (scale).translated (16, y));
        // The clip is in window units, so nothing drawn past 880 × 399 reaches the sheet.
        g.reduceClipRegion (0, 0, 880, 399);
        drawWindow (g, r);
        g.restoreState();
        // Advances by the scaled height plus a 20 gap. At 0.5x that is 199.5 + 20.
        return y + 399 * scale + 20;
    }

    float filmstrip (juce::Graphics& g, float y, const juce::String& file, const juce::String& title) const
    {
        y = heading (g, y, title);
        const auto strip = r.image (file);

        for (int i = 0; i <= 16; ++i)
        {
            // Seventeen tiles, i = 0..16, showing frames 0, 8, …, 128. The last frame is clamped
            // to knobFrames - 1, so a shorter strip shows its final frame instead.
            const int frame = std::min (i * 8, layout::knobFrames - 1);
            const float x = 16.0f + static_cast<float> (i) * 100.0f;
            g.setColour (juce::Colour (0xff24272a));
            g.fillRect (x, y, 90.0f, 90.0f);
            // Each tile is 90 square and 100 apart, with the frame number in a 14-high row just
            // below it. That makes the section 124 tall.
            drawAt2x (g, strip, x, y, {0, frame * 180, 180, 180});
            g.setColour (sheetText);
            g.setFont (r.font (false, 11.0f));
            g.drawText (juce::String (frame), juce::Rectangle<float> (x, y + 92, 90, 14), juce::Justification::centred);
        }

        return y + 124;
    }

    float smallPictures (juce::Graphics& g, float y) const
    {
        y = heading (g, y,
                     "Switches (1x and 2x), padlocks (13 px as shown, 26 px, 64 px), top-bar pictures off and on (1x and 2x)");
        float x = 16;

        for (const auto* name : {"button_2x_off.png", "button_2x_on.png"})
        {
            const auto img = r.image (name);
            g.setColour (juce::Colour (0xff25282c));
            g.fillRect (x, y, 170.0f, 110.0f);
            drawAt2x (g, img, x + 4, y + 29);
            // Next to the halved copy, the 2x picture is drawn at its own pixel size so both
            // resolutions can be compared.
            g.drawImageAt (img, juce::roundToInt (x + 62), juce::roundToInt (y + 3));
            x += 180;
        }

        for (const auto background : {juce::Colour (0xff25282c), juce::Colour (0xffdcd9d2)})
        {
            g.setColour (background);
            g.fillRect (x, y, 130.0f, 110.0f);

            for (const auto* name : {"lock.png", "unlock.png"})
            {
                const auto img = r.image (name);
                g.drawImage (img, juce::Rectangle<float> (x + 6, y + 8, 13, 13));
                g.drawImage (img, juce::Rectangle<float> (x + 24, y + 8, 26, 26));
                // Each padlock appears at 13 px, at 26 px and at its file's own size. Each picture
                // moves y down 54, and the y -= 108 after both puts the top of the row back.
                g.drawImageAt (img, juce::roundToInt (x + 56), juce::roundToInt (y + 2));
                y += 54;
            }

            y -= 108;
            x += 140;
        }

        float iconX = x;

        for (const auto& b : layout::topButtons)
        {
            const juce::String name (b.name);
            g.setColour (juce::Colour (0xff232323));
            // A cell is 3 × b.width + 22 wide: the halved picture (b.width) plus the full-size one
            // (2 × b.width), with padding.
            g.fillRect (iconX, y, b.width * 3 + 22, 110.0f);

            for (const bool on : {false, true})
            {
                const auto img = r.image (name + (on ? "_on_2x.png" : "_off_2x.png"));
                // The "off" pictures go in the upper half of the cell and the "on" pictures 52
                // units lower.
                const float oy = on ? y + 56 : y + 4;
                drawAt2x (g, img, iconX + 4, oy);
                g.drawImageAt (img, juce::roundToInt (iconX + b.width + 12), juce::roundToInt (oy));
            }

            iconX += b.width * 3 + 30;
        }

        return y + 124;
    }

    float icons (juce::Graphics& g, float y) const
    {
        y = heading (g, y, "Vector icons: as drawn (black), at 16 px and 48 px, and recoloured as the menus show them");
        const char* names[] = {"zembrolith-logo.svg", "chevron-left.svg", "chevron-right.svg", "corner.svg",    "discord.svg",
                               "download.svg",        "envelope.svg",     "facebook.svg",      "instagram.svg", "key.svg",
                               "lock-solid.svg",      "meh-blank.svg",    "newspaper.svg",     "settings.svg",  "twitter.svg",
                               "unlock-solid.svg",    "youtube.svg"};
        float x = 16;

        for (const auto* name : names)
        {
            g.setColour (juce::Colour (0xffd2d2d2));
            g.fillRect (x, y, 96.0f, 96.0f);

            // An unreadable icon leaves only its tile and label.
            if (auto d = r.drawable (name))
            {
                d->drawWithin (g, {x + 4, y + 4, 48, 48}, juce::RectanglePlacement::centred, 1.0f);
                d->drawWithin (g, {x + 60, y + 4, 16, 16}, juce::RectanglePlacement::centred, 1.0f);
                // Together the two replacements turn black into 0xffd2d2d2 for the 24-pixel copy
                // on the dark patch. The second one matches the colour the first has just set.
                d->replaceColour (juce::Colours::black, juce::Colour (0xff26292d).brighter (0.2f));
                g.setColour (juce::Colour (0xff202020));
                g.fillRect (x + 56, y + 52, 40.0f, 44.0f);
                d->replaceColour (juce::Colour (0xff26292d).brighter (0.2f), juce::Colour (0xffd2d2d2));
                d->drawWithin (g, {x + 62, y + 62, 24, 24}, juce::RectanglePlacement::centred, 1.0f);
            }

            g.setColour (juce::Colour (0xff202020));
            g.setFont (r.font (false, 9.0f));
            // The file name without its extension labels the tile.
            g.drawText (juce::String (name).upToLastOccurrenceOf (".", false, false),
                        juce::Rectangle<float> (x + 2, y + 80, 54, 14), juce::Justification::centredLeft);
            x += 104;
        }

        return y + 110;
    }
};
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 for a write failure, 0 on success.
    if (argc != 4)
    {
        std::cerr << "usage: quorvelin-contact-sheet <resources-dir> <open-sans-font-dir> <out.png>\n";
        return 2;
    }

    // The JUCE GUI framework stays set up for all of main, because fonts, images and drawables are
    // used throughout.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto fonts = cwd.getChildFile (argv[2]);

    Resources resources{cwd.getChildFile (argv[1]), loadTypeface (fonts.getChildFile ("OpenSans-Regular.ttf")),
                        loadTypeface (fonts.getChildFile ("OpenSans-Bold.ttf"))};

    const auto sheet = Sheet (resources).render();
    const auto png = resgen::encodePng (sheet);
    const auto out = cwd.getChildFile (argv[3]);

    // Fails when encoding yields nothing or the file cannot be replaced.
    if (png.isEmpty() || !out.replaceWithData (png.getData(), png.getSize()))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << out.getFullPathName() << " (" << sheet.getWidth() << " x " << sheet.getHeight() << ")\n";
    return 0;
}
