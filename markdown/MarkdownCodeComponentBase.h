#pragma once

#include "core/gui/PathFactory.h"
#include "markdown/MarkdownLink.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace runa
{

class MarkdownParser;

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

    /** Plain code shown at once (editor made, children added). */
    MarkdownCodeComponentBase(const juce::String& code, float fontSize);

    /** Code of a block's language (0 to 8); the creator calls createEditor()
        and addChildren(). */
    MarkdownCodeComponentBase(int language, const juce::String& code, float width, float fontSize,
                              MarkdownParser* parser);
    ~MarkdownCodeComponentBase() override;

    virtual void addImageLinks(juce::Array<MarkdownLink>&) {}
    virtual juce::String generateHtml() const;

    /** Makes the read-only editor on the document, under the message-manager
        lock. */
    virtual void createEditor();
    virtual int getPreferredHeight() const;

    /** True until expanded while the code has more than 20 lines. */
    virtual bool isCollapsed() const;

    /** The editor, overlay and expand button become children. */
    void addChildren();

    /** Where the character at the index of the document's text is drawn. */
    juce::Rectangle<float> getCharacterBounds(int index) const;

    juce::CodeTokeniser* getTokeniser() const noexcept { return tokeniser.get(); }

    /** The HTML of code of a language; the code is inserted as it is. */
    static juce::String createHtmlForCode(int language, const juce::String& code);
    static juce::String createHtmlForCodeBlock(int language, const juce::String& code);

    void resized() override;
    void buttonClicked(juce::Button* b) override;

    juce::CodeEditorComponent& getEditor() noexcept { return *editor; }
    const Overlay& getOverlay() const noexcept { return overlay; }
    const juce::TextButton& getExpandButton() const noexcept { return *expandButton; }

protected:
    Overlay overlay;
    int language = 0;
    float fontSize = 14.0f;
    juce::CodeDocument document;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    MarkdownParser* parser = nullptr;

private:
    AlertWindowLookAndFeel laf;
    std::unique_ptr<juce::TextButton> expandButton;
    bool expanded = false;

    JUCE_DECLARE_NON_COPYABLE(MarkdownCodeComponentBase)
};

} // namespace runa
