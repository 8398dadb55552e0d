#pragma once

#include "ui/laf/PathFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** The markdown editor panel. Its editor component holds the code editor
    (which implements TextInsertTarget); the code editor lives in a layer
    above this one, so the panel's owner hands the editor component in. */
class MarkdownEditorPanel : public juce::Component
{
public:
    /** The toolbar icons; a name is compared as its link slug. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "Markdown Editor"; }
        juce::Path createPath(const juce::String& name) override;
    };

    MarkdownEditorPanel();
    ~MarkdownEditorPanel() override;

    /** Takes ownership of the editor component and shows it. */
    void setEditor(std::unique_ptr<juce::Component> newEditor);
    juce::Component* getEditor() const noexcept { return editor.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Component> editor;

    JUCE_DECLARE_NON_COPYABLE(MarkdownEditorPanel)
};

} // namespace runa
