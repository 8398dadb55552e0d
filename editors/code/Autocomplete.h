#pragma once

#include "editors/code/Selection.h"
#include "editors/code/TokenCollection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

class TextEditor;

/** The list of completions the code editor opens under the caret: the
    tokens of a snapshot of its collection that match the typed input,
    ordered for that input. The editor registers it as key listener, so it
    sees the keys first; Return or a click inserts the selected token
    through the editor's closeAutocomplete.
*/
class Autocomplete : public juce::Component, public juce::KeyListener
{
public:
    /** The placeholder of one argument of an inserted call: two positions the
        code document keeps up to date, and the text between them when made. */
    class ParameterSelection : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ParameterSelection>;
        using List = juce::ReferenceCountedArray<ParameterSelection>;

        ParameterSelection(juce::CodeDocument& doc, int startOffset, int endOffset);

        /** From (line, column) of start to (line, column) of end. */
        Selection getSelection() const;

        juce::Path outline;
        juce::CodeDocument::Position start, end;
        juce::String parameterText;
    };

    static constexpr int maxNumRows = 8192;
    static constexpr int numVisibleRows = 7;

    Autocomplete(TokenCollection::Ptr collection, const juce::String& input, const juce::String& previousToken,
                 int lineNumber, TextEditor* editor);
    ~Autocomplete() override;

    /** Refills the rows; closes the popup when none is left or the input is the only one. */
    void setInput(const juce::String& input, const juce::String& previousToken, int lineNumber);

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    int getNumRows() const noexcept { return rows.size(); }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::Range<int> getDisplayedRange() const noexcept { return displayedRange; }
    TokenCollection::Token* getToken(int row) const { return rows[row].get(); }
    TokenCollection::Token* getSelectedToken() const { return getToken(selectedIndex); }

    /** The selected token's text to insert for the input, empty without one. */
    juce::String getCurrentText() const;
    juce::Array<juce::Range<int>> getSelectedParameterRanges() const;

    void selectNextItem(bool down, int delta);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    int getRowHeight() const;
    juce::Font getRowFont() const;
    void updateDisplayedRange();

    /** Empties the popup and closes it through the editor later. */
    void dismiss();

    TokenCollection::Ptr collection;
    TokenCollection::List allTokens, rows;
    juce::Component::SafePointer<TextEditor> editor;
    juce::String currentInput;
    int selectedIndex = 0;
    juce::Range<int> displayedRange;

    JUCE_DECLARE_NON_COPYABLE(Autocomplete)
};

} // namespace mcl
