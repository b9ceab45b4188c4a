#pragma once

#include "gui/KorvexButton.h"

namespace korvex
{
/**
    A round push button drawn by code, with a glyph: 0 a power symbol, 1 a
    filled dot, 2 an S-shaped drive curve, 3 two filled bars, 4 a play
    triangle (off) or a rounded square (on); other numbers draw no glyph.
*/
class KorvexCircularButton : public KorvexButton
{
public:
    enum Glyph
    {
        powerGlyph = 0,
        dotGlyph = 1,
        driveCurveGlyph = 2,
        barsGlyph = 3,
        playStopGlyph = 4
    };

    KorvexCircularButton();

    /** A button bound to a two-state parameter (may be null); the diameter in picture pixels. */
    void setupWithParameter (juce::AudioProcessorParameter* parameterToUse, int x, int y, int glyphToShow,
                             int diameterInPixels = 40);
    void setup (int x, int y, int glyphToShow, juce::Button::Listener* listener, int diameterInPixels = 40);
    /** At least 18 and odd, so the glyph has a centre pixel. */
    void setDiameter (int diameterInPixels, bool relayoutNow);
    void setGlyph (int glyphToShow);

    int getDiameter() const noexcept { return diameter; }
    int getGlyph() const noexcept { return glyph; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void storeDiameter (int diameterInPixels);
    juce::Image makeBlankPicture() const;

    int diameter = 40;
    int glyph = powerGlyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvexCircularButton)
};
} // namespace korvex
