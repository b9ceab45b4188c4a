#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The panel's colours, shared by the editor (its captions and texts) and the
    resource generator (the pictures it draws).
*/
namespace quorvelin::palette
{
// One amber accent, as on a loud-hailer's housing, over graphite and a light enamel top bar.
const juce::Colour accent{0xffffb02e};
const juce::Colour accentDeep{0xffe88a0c};
const juce::Colour accentPale{0xffffd27a};

const juce::Colour enamelTop{0xffe7e4dd};
const juce::Colour enamelBottom{0xffd1cdc4};
const juce::Colour ink{0xff26292d}; // the product name and the logo are drawn in it

const juce::Colour bodyTop{0xff1c1e21};
const juce::Colour bodyBottom{0xff121315};
const juce::Colour plateTop{0xff2a2d31};
const juce::Colour plateBottom{0xff212327};
const juce::Colour headerFill{0xff1d1f22};
const juce::Colour edgeDark{0xff0b0c0d};
const juce::Colour edgeLight{0xff3d4146};
const juce::Colour caption{0xff989ea3}; // the labels the window draws
const juce::Colour tick{0xff5b6066};

const juce::Colour iconIdle{0xffa9afb5};
const juce::Colour iconDim{0xff6d7379};
const juce::Colour boxFill{0xff232323}; // the top bar's boxes behind the icons
const juce::Colour boxOutline{0xff0a0a0b};
const juce::Colour boxHighlight = juce::Colour (0xff333535).withAlpha (0.7f);

const juce::Colour editorBackground{0xff2c2c2d}; // shows wherever the scaled window leaves the editor uncovered
const juce::Colour menuIcon{0xff202020};         // the links menu's icons
} // namespace quorvelin::palette
