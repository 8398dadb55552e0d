#pragma once

#include "editors/code/FullEditor.h"

namespace mcl
{

/** A full editor for one XML text with its own document, the XML language
    and a resize corner; 600 x 400 to start with. */
class XmlEditor : public juce::Component
{
public:
    /** Shows content, or the file's text (named after the file) when content is empty. */
    XmlEditor(const juce::File& file, const juce::String& content);
    ~XmlEditor() override;

    FullEditor& getEditor() noexcept { return editor; }
    juce::CodeDocument& getCodeDocument() noexcept { return codeDocument; }

    void resized() override;

private:
    juce::CodeDocument codeDocument;
    TextDocument document{codeDocument};
    FullEditor editor{document};
    juce::ResizableCornerComponent resizer{this, nullptr};

    JUCE_DECLARE_NON_COPYABLE(XmlEditor)
};

} // namespace mcl
