#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex
{
/**
    Drawing parameters of the knob's vector style. Lengths are proportions of
    the side of the square the knob is drawn into; angles are radians measured
    clockwise from three o'clock.
*/
struct KorvexKnobStyle
{
    float size = 70.0f; // logical pixels
    float startAngle = 2.3561945f;
    float endAngle = 7.0685835f;

    bool ticks = true;
    int numTicks = 25;
    bool tickPadding = true;
    float extraTickPadding = 0.0f;
    float tickOuterRadius = 0.49f;
    float tickLength = 0.048f;
    float tickWidth = 0.014f;
    float tickBlend = 0.0f;
    juce::Colour tickColour{0xfff4f0e9};
    juce::Colour tickShadowColour{0x28000000};

    bool endMarkers = true;
    float endMarkerSize = 0.028f;
    float endMarkerRadius = 0.47f;
    juce::Colour endMarkerColour{0xffb9aea0};
    juce::Colour endMarkerShadowColour{0x30000000};

    float bodyDiameter = 0.78f;
    float bodyShadowOffset = 0.055f;
    float bodyRimWidth = 0.028f;
    juce::Colour bodyShadowColour{0x66000000};
    juce::Colour bodyTopColour{0xffd8cfc1};
    juce::Colour bodyBottomColour{0xffb0a496};
    juce::Colour bodyEdgeColour{0xff49433d};
    juce::Colour bodyOutlineColour{0x82000000};
    juce::Colour bodyHighlightColour{0x28ffffff};
    juce::Colour bodyInnerRingColour{0xb0000000};
    juce::Colour bodyInnerHighlightColour{0x36ffffff};

    bool ring = true;
    float ringInset = 0.19f;
    float ringWidth = 0.044f;
    juce::Colour ringColour{0xff151513};
    juce::Colour accentColour{0xff156694};
    juce::Colour ringShadowColour{0x99000000};
    juce::Colour ringHighlightColour{0x60d6eeff};

    float capInset = 0.245f;
    juce::Colour capTopColour{0xffb7ab9c};
    juce::Colour capMiddleColour{0xff9d9183};
    juce::Colour capBottomColour{0xff7c7267};
    juce::Colour capShadeColour{0x22000000};
    juce::Colour capShadowColour{0x52000000};
    juce::Colour capOutlineColour{0x70000000};
    juce::Colour capHighlightColour{0x2bffffff};

    float pointerInnerRadius = 0.12f;
    float pointerLength = 0.28f;
    float pointerWidth = 0.062f;
    float pointerTickGap = 0.022f;
    juce::Colour pointerColour{0xff156694};
    juce::Colour pointerShadowColour{0x99000000};
    juce::Colour pointerCoreColour{0xff181816};

    bool centreDot = true;
    float centreDotRadius = 0.072f;
    juce::Colour centreDotColour{0xff156694};
    juce::Colour centreDotRimColour{0xff4c463f};
    juce::Colour centreDotInnerColour{0xff242320};
    juce::Colour centreDotShadowColour{0x80000000};
    juce::Colour centreDotOutlineColour{0xaa000000};
};

/**
    Draws a shaded rotary knob into the largest square that fits the area less
    one pixel on each side. A disabled knob is drawn at half opacity; a pressed
    one with its accent and pointer a little brighter.
*/
void drawVectorKnob (juce::Graphics& g, const KorvexKnobStyle& style, bool enabled, bool pressed, float x, float y, float w,
                     float h, float proportion);
} // namespace korvex
