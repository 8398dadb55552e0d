#pragma once

#include <functional>
#include <memory>

namespace juce
{
class String;
class Component;
class CodeDocument;
} // namespace juce

namespace runa
{

/** A code editor that takes text at its caret. Editors of the layers above
    implement it, so that panels below them can insert into them. */
class TextInsertTarget
{
public:
    virtual ~TextInsertTarget();

    virtual void insertTextAtCaret(const juce::String& text) = 0;

    /** Makes the full code editor over a code document the caller owns and
        keeps alive longer than the editor; the component is a TextInsertTarget. */
    using FullEditorCreator = std::function<std::unique_ptr<juce::Component>(juce::CodeDocument&)>;

    /** Set once by the process set-up of the editors layer. */
    static void setFullEditorCreator(FullEditorCreator creator);

    /** The full editor over the document, or null before a creator is installed. */
    static std::unique_ptr<juce::Component> createFullEditor(juce::CodeDocument& document);
};

} // namespace runa
