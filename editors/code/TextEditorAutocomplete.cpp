/*
 * Drives the completion popup, the parameter placeholders a completion leaves behind, and the
 * token collection that supplies the entries. showAutocomplete reads the word and the expression
 * before the caret, stores the word in tokenRange and opens or updates the popup.
 * closeAutocomplete removes it and hands a chosen entry to insertCompletion, which replaces
 * tokenRange; the range is cleared only after that. The placeholders go through
 * setParameterSelections as undoable steps, and selectNextParameter walks them. In points, x is
 * the line and y the column.
 */
#include "editors/code/TextEditor.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"

namespace mcl
{

//==============================================================================
// autocomplete and parameter selections

juce::Component* TextEditor::getAutocompleteHost()
{
    // A component is clipped to its parent, so the popup prefers a window-level ancestor, where it
    // can reach past the editor's edge. The editor itself is the last resort.
    if (auto* root = runa::TopLevelWindowWithOptionalOpenGL::findRoot(this))
        return root;

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<runa::TopLevelWindowWithKeyMappings*>(p) != nullptr)
            return p;

    return this;
}

void TextEditor::showAutocomplete(bool explicitly)
{
    if (!autocompleteEnabled)
        return;

    if (document.getNumSelections() != 1)
    {
        closeAutocomplete(true, {}, {});
        return;
    }

    const auto e = document.getSelection(0).getEnd();

    if (e == juce::Point<int>())
        return;

    auto lineStart = e;
    document.navigate(lineStart, Target::firstNonWhitespace, Direction::backwardCol);
    const auto lineText = document.getSelectionContent(Selection(e, lineStart));

    // Only the text from the first code character up to the caret counts, so a caret before the
    // slashes of a trailing comment still gets completions.
    if (lineText.contains("//") || lineText.startsWith("/*"))
    {
        closeAutocomplete(true, {}, {});
        return;
    }

    auto wordStart = e, wordEnd = e;
    document.navigate(wordStart, Target::subword, Direction::backwardCol);
    document.navigate(wordEnd, Target::subword, Direction::forwardCol);
    // The range covers the word on both sides of the caret, so accepting an entry also replaces
    // the letters after it. Head is the end of the word and tail its start.
    tokenRange = Selection(wordEnd, wordStart);
    const auto word = document.getSelectionContent(tokenRange);

    auto prefixStart = wordStart;
    document.navigate(prefixStart, Target::expression, Direction::backwardCol);
    const auto prefix = document.getSelectionContent(Selection(wordStart, prefixStart)).removeCharacters("!");
    // A prefix such as 1. is a number being typed, so its dot doesn't force the popup open. For an
    // empty prefix, prefix[0] is 0 and both flags are false.
    const bool startsWithDigit = juce::CharacterFunctions::isDigit(prefix[0]);
    const bool dotted = !startsWithDigit && prefix.endsWith(".");

    if (tokenCollection != nullptr && !tokenCollection->useBackgroundThread)
    {
        tokenCollection->setDirty();
        tokenCollection->rebuild();
    }

    if (!explicitly)
    {
        // never waits for a rebuild: a collection being rebuilt counts as no match
        const bool found =
            word.isNotEmpty() && tokenCollection != nullptr && tokenCollection->hasEntries(word, prefix, e.x);

        if (!found && !dotted)
        {
            if (currentAutocomplete != nullptr)
            {
                // The listener goes first, as the editor would otherwise keep a pointer to a
                // deleted popup.
                removeKeyListener(currentAutocomplete.get());
                currentAutocomplete.reset();
            }

            repaint();
            return;
        }
    }

    if (hasKeyboardFocus(true))
    {
        if (currentAutocomplete != nullptr)
        {
            currentAutocomplete->setInput(word, prefix, e.x);
        }
        else if (tokenCollection != nullptr)
        {
            currentAutocomplete = std::make_unique<Autocomplete>(tokenCollection, word, prefix, e.x, this);
            getAutocompleteHost()->addAndMakeVisible(*currentAutocomplete);
            addKeyListener(currentAutocomplete.get());
        }
    }
    else if (currentAutocomplete != nullptr)
    {
        removeKeyListener(currentAutocomplete.get());
        currentAutocomplete.reset();
    }

    if (currentAutocomplete != nullptr)
        placeAutocomplete(word.isEmpty() ? juce::Point<int>(e.x, e.y + 1) : wordStart, word);
}

void TextEditor::placeAutocomplete(juce::Point<int> anchor, const juce::String&)
{
    auto* host = currentAutocomplete->getParentComponent();

    if (host == nullptr)
        return;

    const auto glyph = document.getGlyphBounds(anchor, GlyphArrangementArray::afterLastCharacter);
    auto topLeft = juce::Point<float>((float)juce::roundToInt(glyph.getX()), (float)juce::roundToInt(glyph.getBottom()))
                       .transformedBy(viewTransform);

    if (host != this)
        topLeft = host->getLocalPoint(this, topLeft);

    currentAutocomplete->setTopLeftPosition(topLeft.toInt());

    // A popup that would leave the host at the bottom flips above the line. With a glyph from 180
    // to 200, scale 1, a popup height of 150 and a host height of 300, 200 + 150 is too low, so y
    // becomes 200 - 150 - 20 = 30 and the popup ends at 180.
    if (currentAutocomplete->getBottom() > host->getHeight())
        currentAutocomplete->setTopLeftPosition(currentAutocomplete->getX(),
                                                currentAutocomplete->getY() - currentAutocomplete->getHeight() -
                                                    juce::roundToInt(glyph.getHeight() * viewScale));
}

void TextEditor::closeAutocomplete(bool asynchronously, const juce::String& insertion,
                                   const juce::Array<juce::Range<int>>& parameterRanges)
{
    if (!autocompleteEnabled)
        return;

    // The lambda holds copies and takes the editor as an argument, since a deferred call runs when
    // the caller's references may be gone. Of two queued closes, the second finds no popup and
    // does nothing.
    const auto close = [insertion, parameterRanges](TextEditor& e)
    {
        if (e.currentAutocomplete == nullptr)
            return;

        auto* popup = e.currentAutocomplete.get();
        e.removeKeyListener(popup);
        // The fade animates a proxy component, so the popup can be deleted right away, but it has
        // to start while the popup still has its parent.
        juce::Desktop::getInstance().getAnimator().fadeOut(popup, 300);

        if (auto* host = popup->getParentComponent())
            host->removeChildComponent(popup);

        e.currentAutocomplete.reset();

        if (insertion.isNotEmpty())
            e.insertCompletion(insertion, parameterRanges);

        e.tokenRange = {};
        e.repaint();
    };

    if (currentAutocomplete != nullptr)
    {
        if (asynchronously)
            runa::SafeAsyncCall::callAsyncIfAlive(*this, close);
        else
            close(*this);
    }

    repaint();
}

void TextEditor::insertCompletion(const juce::String& completion, juce::Array<juce::Range<int>> ranges)
{
    auto text = completion;
    const int line = tokenRange.head.x;

    for (auto* r : document.getFoldableLineRangeHolder().all)
    {
        if (!r->getLineRange().contains(line))
            continue;

        // Inside its own scope a name needs no qualifier. In namespace Foo, name is "Foo." with
        // length 4, so Foo.bar(x) becomes bar(x) and the range 8 to 9 of x becomes 4 to 5. Only
        // the first foldable range that holds the line is looked at.
        const auto name =
            r->getBookmark().first.replace("namespace ", "").upToFirstOccurrenceOf("(", false, false) + ".";

        if (text.startsWith(name))
        {
            text = text.substring(name.length());

            for (auto& range : ranges)
            {
                const int s = range.getStart() - name.length();
                range = {s, juce::jmax(s, range.getEnd() - name.length())};
            }
        }

        break;
    }

    if (text.containsChar('\n'))
    {
        const auto indent = getLineIndentation(line);

        if (indent.isNotEmpty())
        {
            // The added indentation shifts the offsets after each line break, so the parameter
            // ranges no longer fit and are dropped.
            text = text.replace("\n", "\n" + indent);
            ranges.clear();
        }
    }

    juce::Point<int> q;

    {
        const juce::ScopedValueSetter<bool> svs(suspendRefresh, true);
        document.setSelections({tokenRange}, false);
        insert(text);
        q = document.getSelection(0).getEnd();
    }

    refreshLineBreakWidth();
    document.invalidate({});
    refreshViewTransform();
    moveViewBy(0.0f, 0.0f);

    if (parameterSelections.isEmpty())
        setParameterSelections({}, nullptr, true);

    // A completion accepted inside an active parameter keeps the outer list, so Tab goes on
    // through the outer call; a new list is made only when none is active.
    if (currentParameterSelection == nullptr)
    {
        setParameterSelections({}, nullptr, true);
        const int c = juce::CodeDocument::Position(codeDocument, q.x, q.y).getPosition();
        const int n = text.length();
        Autocomplete::ParameterSelection::List list;

        // c is the end of the inserted text and c - n its start. With bar(x) put in at 100, c is
        // 106 and n is 6, so the range 4 to 5 becomes 104 to 105.
        for (auto r : ranges)
            list.add(new Autocomplete::ParameterSelection(codeDocument, c + r.getStart() - n, c + r.getEnd() - n));

        if (!list.isEmpty())
            setParameterSelections(list, list.getFirst(), true);

        // Maintained, so it moves along while the parameters before it are filled in;
        // selectNextParameter puts the caret here at the end.
        postInsertPosition = std::make_unique<juce::CodeDocument::Position>(codeDocument, q.x, q.y);
        postInsertPosition->setPositionMaintained(true);
    }

    if (currentParameterSelection != nullptr)
        document.setSelections({currentParameterSelection->getSelection()}, false);
}

void TextEditor::setParameterSelections(const Autocomplete::ParameterSelection::List& list,
                                        Autocomplete::ParameterSelection::Ptr current, bool useUndo)
{
    if (useUndo)
    {
        // The undo manager takes ownership of the action and performs it at once. Sharing the
        // manager with the text edits keeps both in one history.
        codeDocument.getUndoManager().perform(new Action(*this, list, current));
        return;
    }

    parameterSelections = list;
    currentParameterSelection = current;

    if (current != nullptr)
        document.setSelections({current->getSelection()}, false);

    highlight.setVisible(currentParameterSelection == nullptr);
    grabKeyboardFocus();
    repaint();
}

void TextEditor::setCurrentParameter(int index, bool useUndo)
{
    setParameterSelections(parameterSelections, parameterSelections[index], useUndo);
}

bool TextEditor::selectNextParameter(bool useUndo)
{
    if (currentParameterSelection == nullptr)
        return false;

    const int index = parameterSelections.indexOf(currentParameterSelection);

    if (index < parameterSelections.size() - 1)
    {
        setParameterSelections(parameterSelections, parameterSelections[index + 1], useUndo);
    }
    else
    {
        // After the last parameter the list stays but nothing in it is current; the next insert()
        // finds that state and clears the list.
        setParameterSelections(parameterSelections, nullptr, useUndo);

        if (postInsertPosition != nullptr)
            document.setSelections({Selection(*postInsertPosition)}, true);
    }

    return true;
}

void TextEditor::setTokenCollectionForEditors(juce::Component& anyComponent, const juce::Identifier& languageId,
                                              TokenCollection::Ptr& collection)
{
    if (collection == nullptr)
        collection = new TokenCollection(languageId);

    juce::Array<TextEditor*> editors;
    std::function<void(juce::Component*)> collect = [&](juce::Component* c)
    {
        for (auto* child : c->getChildren())
        {
            if (auto* e = dynamic_cast<TextEditor*>(child))
                editors.add(e);

            collect(child);
        }
    };

    auto* top = anyComponent.getTopLevelComponent();

    if (auto* e = dynamic_cast<TextEditor*>(top))
        editors.add(e);

    collect(top);

    for (auto* e : editors)
    {
        if (e->languageManager == nullptr || e->languageManager->languageId() != languageId)
            continue;

        e->setTokenCollection(collection);
    }

    if (collection->useBackgroundThread && collection->hasTokenProviders() && !collection->isThreadRunning())
        collection->signalRebuild();
}

void TextEditor::setTokenCollection(TokenCollection::Ptr collection)
{
    if (collection == nullptr || collection == tokenCollection)
        return;

    if (tokenCollection != nullptr)
        tokenCollection->removeListener(this);

    tokenCollection = collection;
    collection->addListener(this);

    // A shared collection gets its providers from the first editor that joins, so later ones don't
    // add them again.
    if (!collection->hasTokenProviders() && languageManager != nullptr)
        languageManager->registerTokenProviders(collection.get());

    if (collection->useBackgroundThread && collection->hasTokenProviders() && !collection->isThreadRunning())
        collection->signalRebuild();
}

} // namespace mcl
