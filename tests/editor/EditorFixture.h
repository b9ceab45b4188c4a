#pragma once

#include "editor/QuorvelinAudioProcessorEditor.h"
#include "editor/QuorvelinPluginWindow.h"
#include "processor/QuorvelinAudioProcessor.h"
#include "support/TestHelpers.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace editor_testing
{
/**
    Dialogs that never open: each request is kept until the test answers it,
    as the desktop's dialogs answer later on the message thread.
*/
class AnsweringDialogs : public QuorvelinWindowDialogs
{
public:
    struct Log
    {
        struct SaveRequest
        {
            juce::String title;
            juce::File startFile;
            juce::String patterns;
            std::function<void (const juce::File&)> answer;
        };

        struct Question
        {
            juce::String title, text;
            std::function<void (bool)> answer;
        };

        struct Message
        {
            juce::String title, text;
        };

        std::vector<SaveRequest> saves;
        std::vector<Question> questions;
        std::vector<Message> messages;
    };

    explicit AnsweringDialogs (std::shared_ptr<Log> logToUse) : log (std::move (logToUse)) {}

    void chooseFileToSave (const juce::String& title, const juce::File& startFile, const juce::String& filePatterns,
                           std::function<void (const juce::File&)> onChosen) override
    {
        log->saves.push_back ({title, startFile, filePatterns, std::move (onChosen)});
    }

    void askOkCancel (const juce::String& title, const juce::String& question, std::function<void (bool)> onAnswer) override
    {
        log->questions.push_back ({title, question, std::move (onAnswer)});
    }

    void showMessage (const juce::String& title, const juce::String& message) override
    {
        log->messages.push_back ({title, message});
    }

private:
    std::shared_ptr<Log> log;
};

/** A processor in a data home of its own with its editor open, as a host opens it. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<QuorvelinAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        window().setDialogs (std::make_unique<AnsweringDialogs> (dialogs));
    }

    void closeEditor() { editor.reset(); }

    QuorvelinPluginWindow& window() { return *editor->getWindow(); }

    juce::File productSettingsFile() const { return processor->globalSettings.getProductSettingsFile(); }
    juce::File makerSettingsFile() const { return processor->globalSettings.getMakerSettingsFile(); }
    juce::File presetsFolder() const { return processor->globalSettings.getPresetsFolder(); }

    /** The parameter the processor knows by that name. */
    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        for (auto* p : processor->getParameters())
            if (p->getName (50) == name)
                return *p;

        ADD_FAILURE() << "no parameter " << name;
        return *processor->getParameters()[0];
    }

    /** The product settings file's attribute, or an empty string when it has none. */
    juce::String storedProductSetting (const juce::String& key) const
    {
        const auto element = juce::parseXML (productSettingsFile());
        return element != nullptr ? element->getStringAttribute (key) : juce::String();
    }

    /** Closes the editor, builds a new processor over a product settings file with these attributes, opens the editor. */
    void reopenWithProductSettings (const juce::StringPairArray& attributes)
    {
        closeEditor();
        processor.reset();

        juce::XmlElement root ("Quorvelin_GLOBAL_SETTINGS");
        for (const auto& key : attributes.getAllKeys())
            root.setAttribute (key, attributes[key]);

        const auto file = home.get().getChildFile ("Zembrolith/Settings/Quorvelin.zbs");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (file));

        processor = std::make_unique<QuorvelinAudioProcessor>();
        openEditor();
    }

    testing_support::TemporaryFolder home;
    testing_support::ScopedDataHome dataHome{home.get().getFullPathName()};
    std::unique_ptr<QuorvelinAudioProcessor> processor = std::make_unique<QuorvelinAudioProcessor>();
    std::shared_ptr<AnsweringDialogs::Log> dialogs = std::make_shared<AnsweringDialogs::Log>();
    std::unique_ptr<QuorvelinAudioProcessorEditor> editor;
};
} // namespace editor_testing
