#pragma once

#include "editors/code/TextDocument.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mcl
{

/** The find bar of the code editor: a text field, the case, regular
    expression and whole-word toggles, a match counter and buttons for the
    previous and next match, selecting all matches and closing. Every change
    of the text or an option searches the whole document again and stores the
    matches as the document's search results.
*/
class SearchBoxComponent : public juce::Component,
                           public juce::KeyListener,
                           public juce::TextEditor::Listener,
                           public juce::Button::Listener,
                           public runa::PathFactory
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void searchItemsChanged() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    SearchBoxComponent(TextDocument& document, float scaleFactor);
    ~SearchBoxComponent() override;

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** Replaces the document's search results with the matches of the text. */
    void search(const juce::String& text);
    void gotoMatch(bool previous);
    void selectAllMatches();

    /** What the counter shows: the number of results followed by " matches",
        or "too complex" after a pattern whose search stopped at its limit. */
    juce::String getCounterText() const;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed(juce::TextEditor&) override {}
    void textEditorFocusLost(juce::TextEditor&) override {}

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void buttonClicked(juce::Button* b) override;

    juce::Path createPath(const juce::String& id) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    TextDocument& document;

public:
    juce::TextEditor searchField;
    runa::RunaShapeButton caseButton, regexButton, wholeButton, nextButton, prevButton, selectAllButton, closeButton;

private:
    void sendSearchItemsChanged();

    /** Sends Escape to the parent, later, as if it had been pressed there. */
    void postEscapeToParent();

    juce::Font getCounterFont() const;

    juce::Array<juce::WeakReference<Listener>> listeners;

    /** Set while the last search was a pattern its limit stopped: the
        counter reads "too complex", not "0 matches". */
    bool searchStopped = false;

    JUCE_DECLARE_NON_COPYABLE(SearchBoxComponent)
};

} // namespace mcl
