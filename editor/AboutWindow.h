#pragma once

#include "gui/KorvexBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The About box: a light rounded panel centred in a transparent component
    that covers the plug-in window, with the maker's logo, the product name,
    the version line and the credits. It fades in when shown and out at the
    first press outside its logo strip; pressing the logo strip again and
    again brings up a bubble whose text changes at fixed counts.
*/
class AboutWindow : public juce::Component
{
public:
    static constexpr int panelWidth = 240;
    static constexpr int panelHeight = 300;

    /** The build of this version, shown in brackets after it. */
    static constexpr const char* buildTag = "Q2611";

    AboutWindow();
    ~AboutWindow() override;

    /** Lays the box out and fades it in; it closes after `closeClickLimit` presses outside the logo strip. */
    void show (int closeClickLimit);

    /** Fades the box out, when it shows. */
    void hide();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The panel's place in this component. */
    juce::Rectangle<int> getPanelBounds() const noexcept { return {panelX, panelY, panelWidth, panelHeight}; }

    // Read access, for tests
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }
    korvex::KorvexBubble& getBubble() noexcept { return bubble; }
    const juce::ComponentAnimator& getAnimator() const noexcept { return animator; }
    int getLogoClickCount() const noexcept { return logoClickCounter; }

    enum Row
    {
        productNameRow,
        versionRow,
        codeHeadingRow,
        designHeadingRow,
        qaHeadingRow,
        codeNameRow,
        designNameRow,
        qaNameRow,
        noticeRow,
        numRows
    };
    const juce::Label& getRow (Row row) const noexcept { return labels[row]; }

private:
    void layoutContent();
    bool isInLogoStrip (juce::Point<int> position) const noexcept;
    void logoClicked();

    std::unique_ptr<juce::Drawable> logo;
    juce::Label labels[numRows];
    korvex::KorvexBubble bubble;
    juce::ComponentAnimator animator;
    int panelX = 0, panelY = 0;
    int closeClickCounter = 0;
    int closeClickLimit = 1;
    int logoClickCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
