#pragma once

// A text document over a code document for the code editor's tests, with
// the product's code font ("Consolas", embedded DejaVu Sans Mono) when asked.

#include "editors/code/TextDocument.h"
#include "frontend/MainController.h"
#include "tests/ProductFonts.h"

#include <gtest/gtest.h>

#include <memory>

namespace mcl
{

inline void PrintTo(const Selection& s, std::ostream* os)
{
    *os << s.toString();
}

namespace test
{

using Pos = juce::Point<int>;
using Target = TextDocument::Target;
using Direction = TextDocument::Direction;
using Metric = TextDocument::Metric;

/** The code document's lines as the cache keeps them: without line breaks. */
inline juce::StringArray codeDocumentLines(const juce::CodeDocument& doc)
{
    juce::StringArray result;

    for (int i = 0; i < doc.getNumLines(); ++i)
        result.add(doc.getLine(i).removeCharacters("\r\n"));

    return result;
}

inline juce::StringArray cachedLines(const TextDocument& doc)
{
    juce::StringArray result;

    for (int i = 0; i < doc.getLines().size(); ++i)
        result.add(doc.getLine(i));

    return result;
}

/** Empty when every selection end lies inside the document, else the first one outside. */
inline juce::String selectionOutside(const TextDocument& doc)
{
    for (const auto& s : doc.getSelections())
        for (auto p : {s.head, s.tail})
            if (doc.clampToDocument(p) != p)
                return s.toString();

    return {};
}

/** The text at every caret, one transaction per selection in list order, as
    the editor types: each caret ends after its text. */
inline void insertAtEveryCaret(TextDocument& doc, const juce::String& text)
{
    for (int i = 0; i < doc.getNumSelections(); ++i)
    {
        Transaction t;
        t.selection = doc.getSelection(i);
        t.content = text;

        t.on(doc,
             [&doc, i](const Transaction& r)
             {
                 auto& s = doc.getSelection(i);
                 s = r.direction == Transaction::Direction::forward ? r.selection : Selection(r.selection.tail);
                 doc.sendSelectionChangeMessage();
             })
            ->perform();
    }
}

class DocumentTest : public ::testing::Test
{
protected:
    /** A fresh document holding the text. */
    void load(const juce::String& text)
    {
        doc.reset();
        codeDoc = std::make_unique<juce::CodeDocument>();
        codeDoc->replaceAllContent(text);
        codeDoc->clearUndoHistory();
        doc = std::make_unique<TextDocument>(*codeDoc);
    }

    /** The embedded code font at the height; skips the test without the font file. */
    bool useCodeFont(float height = 19.0f)
    {
        if (!runa::test::loadProductFonts(mc))
            return false;

        font = juce::Font(mc.getFont("Consolas")).withHeight(height);
        doc->setFont(font);
        doc->invalidate({});
        return true;
    }

    void caretsAt(std::initializer_list<Pos> carets)
    {
        juce::Array<Selection> list;

        for (auto p : carets)
            list.add(Selection(p));

        doc->setSelections(list, false);
    }

    runa::MainController mc;
    std::unique_ptr<juce::CodeDocument> codeDoc;
    std::unique_ptr<TextDocument> doc;
    juce::Font font;
};

} // namespace test
} // namespace mcl
