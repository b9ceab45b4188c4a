#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvex
{
/** The rows of the notifications pop-up, 64 pixels each, in display order. */
class NotificationList : public juce::Component
{
public:
    /** One notice: an icon, a bold title, a text and, when it has one, a link that a click opens. */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();
        ~NotificationEntry() override;

        /**
            Fills the entry. The type chooses the icon: the download marker a
            download arrow, the placeholder marker a blank face, anything else a
            newspaper. A link that is empty or "#" is no link.
        */
        void setContent (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        bool hasLink() const;

        /** False for every entry but the last: those draw a separator under them. */
        bool isLast = true;
        bool hovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList();
    ~NotificationList() override;

    void paint (juce::Graphics& g) override;

    juce::OwnedArray<NotificationEntry> entries;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};

/**
    The notifications pop-up: it covers the plug-in window, dims it, and shows
    a rounded box whose top-right corner hangs below the bell, with the entries
    in a scrollable list. A click outside the entries closes it.
*/
class NotificationWindow : public juce::Component
{
public:
    static constexpr int entryHeight = 64;

    explicit NotificationWindow (int width);
    ~NotificationWindow() override;

    /** The point the box hangs from: its right edge sits at x, its top 24 pixels below y. */
    void setAnchor (int x, int y);

    void clearEntries();
    void addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);

    /** Sizes the box for the entries, lays it out and fades the window in; `closeClickLimit` clicks close it. */
    void show (int closeClickLimit);

    /** Fades the window out when it is showing. */
    void dismiss();

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The box as painted, in the window's coordinates. */
    juce::Rectangle<int> getBoxBounds() const { return {boxX, boxY, boxWidth + narrowing, boxHeight}; }

    const NotificationList& getList() const noexcept { return list; }
    NotificationList& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    void updateLayout();

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;
    int boxWidth = 300;
    int boxHeight = 72;
    int narrowing = 0;
    int boxX = 1, boxY = 1;
    int clickCount = 0;
    int closeClickLimit = 1;
    int anchorX = 0, anchorY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace korvex
