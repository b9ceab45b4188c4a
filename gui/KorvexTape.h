#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvex
{
/**
    A draggable strip of text that sizes itself to its text: the font is as
    high as the strip minus its margins (10 to 50 pixels), and the strip
    takes the text's width and the font's height plus the margins. A press
    and drag in the inner area (away from the 10-pixel margin) moves it.
*/
class KorvexTape : public juce::Component
{
public:
    KorvexTape();
    ~KorvexTape() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Font font;
    juce::String text;
    juce::int32 margin = 10;
    juce::Rectangle<float> textArea;

    std::unique_ptr<juce::ResizableBorderComponent> resizer;
    juce::ComponentDragger dragger;

private:
    void fitToText();
    bool isInInnerArea (const juce::MouseEvent& e) const;
};
} // namespace korvex
