#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testing_support
{
/**
    A desktop peer without a native window: it keeps the areas that the
    components inside it ask to have repainted, so a test or benchmark can see
    exactly what a change makes the host window draw again.
*/
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& owner, int flags) : juce::ComponentPeer (owner, flags) { bounds = owner.getBounds(); }

    std::vector<juce::Rectangle<int>> repaints;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>& area) override { repaints.push_back (area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    juce::Rectangle<int> bounds;
};

/** A top-level holder for one component whose peer is a RecordingPeer. */
class RepaintHarness : public juce::Component
{
public:
    explicit RepaintHarness (juce::Component& content)
    {
        setBounds (content.getBounds().withZeroOrigin());
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        setVisible (true);
        addToDesktop (0);
    }

    ~RepaintHarness() override
    {
        removeFromDesktop();
        removeAllChildren(); // the content belongs to the caller
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        recorder = new RecordingPeer (*this, styleFlags);
        return recorder;
    }

    /** The areas asked for since the last call, and forgets them. */
    std::vector<juce::Rectangle<int>> takeRepaints()
    {
        std::vector<juce::Rectangle<int>> result;
        if (recorder != nullptr)
            std::swap (result, recorder->repaints);
        return result;
    }

private:
    RecordingPeer* recorder = nullptr; // owned by the component's desktop registration
};
} // namespace testing_support
