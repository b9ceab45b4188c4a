#include "editor/QuorvelinAudioProcessorEditor.h"

#include "editor/PanelPalette.h"
#include "processor/QuorvelinAudioProcessor.h"

QuorvelinAudioProcessorEditor::QuorvelinAudioProcessorEditor (QuorvelinAudioProcessor& processorToUse) :
    juce::AudioProcessorEditor (processorToUse), processor (processorToUse)
{
    setLookAndFeel (processor.lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));

    // Each side is the design size times the scale, truncated. The stored scale is a width
    // divided by the design width, which read back may come out a hair below it: without the
    // small allowance such a window would open a pixel narrower and shrink with every session.
    const double scale = processor.guiScale;
    constexpr double allowance = 1.0e-6;
    setSize (static_cast<int> (scale * designWidth + allowance), static_cast<int> (scale * designHeight + allowance));
    setOpaque (true);

    window = std::make_unique<QuorvelinPluginWindow> (processor, *this);
    addAndMakeVisible (*window);
    resized();
    savedScale = processor.guiScale;

    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener (this, true);
}

QuorvelinAudioProcessorEditor::~QuorvelinAudioProcessorEditor()
{
    setLookAndFeel (nullptr);

    // A size chosen in the last moments before closing is written now, not lost
    // with the timer; an editor opened and closed without a change writes nothing.
    if (isTimerRunning())
    {
        if (getTimerInterval() == resetDelayMs)
            processor.guiScale = 1.0;

        if (processor.guiScale != savedScale)
            processor.saveGlobalSettings();

        stopTimer();
    }

    window.reset();
}

void QuorvelinAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (resizableCorner != nullptr && event.eventComponent == resizableCorner.get() && event.getNumberOfClicks() > 1)
        startTimer (resetDelayMs);
}

void QuorvelinAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (quorvelin::palette::editorBackground); }

void QuorvelinAudioProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    const double scale = juce::jlimit (minimumScale, maximumScale, getWidth() / static_cast<double> (designWidth));
    processor.guiScale = scale;
    window->setTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    window->setTopLeftPosition (0, 0);

    if (!isTimerRunning())
        startTimer (saveDelayMs);
}

void QuorvelinAudioProcessorEditor::timerCallback()
{
    if (getTimerInterval() == resetDelayMs)
    {
        processor.guiScale = 1.0;
        setSize (designWidth, designHeight);
        repaint();
        if (window != nullptr)
            window->repaint();
    }

    processor.saveGlobalSettings();
    savedScale = processor.guiScale;
    stopTimer();
}
