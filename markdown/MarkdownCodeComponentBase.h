#pragma once

#include "ui/laf/AlertWindowLookAndFeel.h"
#include "ui/laf/PathFactory.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace runa
{

/** Shows a fenced code block of a markdown page in a read-only code editor.
    Long code starts collapsed behind a dimmed overlay with an "Expand this
    code" button. */
class MarkdownCodeComponentBase : public juce::Component, public juce::Button::Listener
{
public:
    /** The "copy" icon of code blocks. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "Copy Icon"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** The translucent layer over collapsed code. */
    class Overlay : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
    };

    MarkdownCodeComponentBase(const juce::String& code, float fontSize);
    ~MarkdownCodeComponentBase() override;

    /** True until expanded while the code has more than 20 lines. */
    virtual bool isCollapsed() const;

    void resized() override;
    void buttonClicked(juce::Button* b) override;

    juce::CodeEditorComponent& getEditor() noexcept { return *editor; }
    const Overlay& getOverlay() const noexcept { return overlay; }
    const juce::TextButton& getExpandButton() const noexcept { return *expandButton; }

private:
    Overlay overlay;
    juce::CodeDocument document;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    AlertWindowLookAndFeel laf;
    std::unique_ptr<juce::TextButton> expandButton;
    bool expanded = false;

    JUCE_DECLARE_NON_COPYABLE(MarkdownCodeComponentBase)
};

} // namespace runa
