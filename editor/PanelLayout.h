#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    Where the plug-in window places its controls and texts, in its 880 x 399
    logical pixels. The editor places its controls from these numbers and the
    resource generator (tools/resgen) draws the panel background around the
    same numbers, so a drawn frame can never sit beside its control.
*/
namespace quorvelin::layout
{
constexpr float windowWidth = 880.0f, windowHeight = 399.0f;
constexpr float topBarHeight = 50.0f;
constexpr float knobSize = 90.0f;   // a 180 x 180 filmstrip frame at scale 2
constexpr float switchSize = 52.0f; // a 104 x 104 switch picture at scale 2

struct Control
{
    const char* caption;
    float x, y;
    bool bipolar;
    const char* parameter; // the parameter's name; empty for MODE I and MODE II, which share "Mode"
};

// In panel order: the window's knob and switch lists hold the controls in this order.
constexpr std::array<Control, 9> knobs{{{"BANDWIDTH", 25, 109, false, "Bandwidth"},
                                        {"DRIVE", 137, 109, false, "Drive"},
                                        {"TIME", 273, 109, false, "Feedback Time"},
                                        {"AMOUNT", 273, 250, false, "Feedback Amount"},
                                        {"SOURCE", 406, 250, true, "Noise Source"},
                                        {"LEVEL", 520, 250, false, "Noise Level"},
                                        {"INPUT", 649, 109, false, "Input"},
                                        {"OUTPUT", 764, 109, false, "Output"},
                                        {"MIX", 764, 250, true, "Mix"}}};

constexpr std::array<Control, 5> switches{{{"MODE I", 44, 274, false, ""},
                                           {"MODE II", 156, 274, false, ""},
                                           {"TRIGGER", 426, 132, false, "Noise Trigger"},
                                           {"ENVELOPE", 539, 132, false, "Noise Envelope"},
                                           {"LIMITER", 669, 274, false, "Limiter"}}};

constexpr int modeOneSwitch = 0, modeTwoSwitch = 1;
constexpr const char* modeParameter = "Mode";

/** The knob whose two ends carry their own small captions. */
constexpr int noiseSourceKnob = 4;

struct Section
{
    const char* title;
    float x, width;
};

// Section titles sit in (x, 53, width, 40).
constexpr std::array<Section, 4> sections{{{"MAIN", 9, 236}, {"FEEDBACK", 255, 127}, {"NOISE", 389, 235}, {"MASTER", 634, 235}}};
constexpr float sectionTitleY = 53.0f, sectionTitleHeight = 40.0f;

/** A caption's box under a control of the given size: 17 below it, 20 wider, 12 high. */
inline juce::Rectangle<float> captionBounds (const Control& c, float size)
{
    return {c.x - 10.0f, c.y + size + 17.0f, size + 20.0f, 12.0f};
}

/** The small captions at the two ends of a knob's travel: "BUTTON" on the left, "BURST" on the right. */
inline juce::Rectangle<float> endCaptionBounds (const Control& c, float size, bool rightEnd)
{
    return {c.x + (rightEnd ? 25.0f : -42.0f), c.y + size - 3.0f, size + 20.0f, 12.0f};
}

// The top bar's two boxes (drawn by the window) and its buttons.
const juce::Rectangle<float> presetBox{282, 13, 322, 29};
const juce::Rectangle<float> rightBox{772, 13, 92, 29};
const juce::Rectangle<float> logoArea{7, 5, 35, 35};
const juce::Rectangle<float> productNameArea{39, 0, 150, 50};

struct TopButton
{
    const char* name; // resource stem: <name>_off_2x.png, <name>_on_2x.png
    float x, y, width, height;
};

constexpr std::array<TopButton, 8> topButtons{{{"prev", 284, 14, 21, 12},
                                               {"next", 284, 28, 21, 12},
                                               {"save", 508, 14, 31, 25},
                                               {"delete", 540, 14, 31, 25},
                                               {"random", 572, 14, 31, 25},
                                               {"bell", 777, 17, 20, 20},
                                               {"more", 807, 17, 20, 20},
                                               {"bypass", 837, 17, 20, 20}}};

constexpr int prevButton = 0, nextButton = 1, saveButton = 2, deleteButton = 3, randomButton = 4, bellButton = 5, moreButton = 6,
              bypassButton = 7;

inline juce::Rectangle<float> topButtonBounds (int index)
{
    const auto& b = topButtons[static_cast<size_t> (index)];
    return {b.x, b.y, b.width, b.height};
}

/** The preset name sits between the arrows and the save button. */
inline juce::Rectangle<float> presetNameBounds()
{
    const auto next = topButtonBounds (nextButton);
    return {next.getRight(), 14, topButtons[saveButton].x - 1.0f - next.getRight(), 25};
}

/** The invisible button over the logo and the product name that opens the links menu. */
const juce::Rectangle<float> linksArea{16, 26, 140, 46};

/** The unread badge over the bell's upper right. */
inline juce::Rectangle<float> badgeBounds()
{
    const auto bell = topButtonBounds (bellButton);
    return {bell.getX() + 12.0f, bell.getY() - 3.0f, 11, 16};
}

/** The notifications box hangs from here: its right edge at x, its top 24 pixels below y. */
inline juce::Point<float> notificationAnchor()
{
    const auto bell = topButtonBounds (bellButton);
    return {bell.getX() + 19.0f, bell.getY() + 3.0f};
}

// Knob geometry inside its 90 x 90 box (centre 45, 45), shared by the filmstrips and the
// background's scale marks.
constexpr float knobRingRadius = 40.5f; // the lit value ring
constexpr float knobRingWidth = 3.4f;
constexpr float knobCapRadius = 30.5f;
constexpr float knobFaceRadius = 24.5f;
constexpr float knobTickRadius = 46.8f;

// Knob travel: 270 degrees, from 7:30 to 4:30, 129 frames.
constexpr int knobFrames = 129;
constexpr float knobStartAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float knobEndAngle = 0.75f * juce::MathConstants<float>::pi;
} // namespace quorvelin::layout
