#include "ui/display_panels/MarkdownEditorPanel.h"

namespace runa
{

MarkdownEditorPanel::MarkdownEditorPanel() = default;

MarkdownEditorPanel::~MarkdownEditorPanel() = default;

void MarkdownEditorPanel::setEditor(std::unique_ptr<juce::Component> newEditor)
{
    if (editor != nullptr)
        removeChildComponent(editor.get());

    editor = std::move(newEditor);

    if (editor != nullptr)
    {
        addAndMakeVisible(editor.get());
        resized();
    }
}

void MarkdownEditorPanel::resized()
{
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

} // namespace runa
