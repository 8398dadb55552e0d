#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{
class FullEditor;
} // namespace mcl

namespace runa
{

/** Read and write the framework's full code editor from any component that
    is, contains or lies inside one, without knowing where it sits. Without
    an editor every read gives an empty answer and every write does nothing. */
struct EditorAccess
{
    /** The component itself, else the nearest parent, else the first direct
        child that is a full editor; null for none. */
    static mcl::FullEditor* findFullEditor(juce::Component* c);

    /** The editor's code document, else one shared empty document. */
    static juce::CodeDocument& getDocument(juce::Component* c);

    /** The head of the first selection. */
    static juce::CodeDocument::Position getCaretPosition(juce::Component* c);

    /** The first selection widened to the tokens at both its ends. */
    static juce::String getCurrentToken(juce::Component* c);

    /** Inserts at every caret, undoable. */
    static void insertTextAtCarets(juce::Component* c, const juce::String& text);

    static juce::String getSelectedText(juce::Component* c);

    /** One caret at the position, as one undoable selection change. */
    static void placeCaret(juce::Component* c, const juce::CodeDocument::Position& pos);

    EditorAccess() = delete;
};

} // namespace runa
