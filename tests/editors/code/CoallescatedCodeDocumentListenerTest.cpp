/*
 * Applies edits to code documents and checks what the listeners hear: line ranges exact enough to
 * rebuild the text, one range before its change callback, and the newest listener first. The
 * reference model keeps its own copy of the lines, patches it from each range and compares it with
 * the document in the callback that follows. A table of edits runs this model beside a text
 * document's line cache, covering mixed line breaks, undo and redo. The last test checks the
 * breakpoint list and its notifications separately.
 */
#include "editors/code/BreakpointManager.h"
#include "editors/code/LambdaCodeDocumentListener.h"
#include "tests/editors/code/DocumentFixture.h"

#include <functional>

namespace mcl
{
namespace
{

using test::codeDocumentLines;

/** Keeps the lines of the code document only from the reported ranges, and
    checks them against the document after every change. */
struct ReferenceModel : public CoallescatedCodeDocumentListener
{
    // Copies the lines present at construction, so the starting text has to be in the document
    // before the model is made.
    explicit ReferenceModel(juce::CodeDocument& d) : CoallescatedCodeDocumentListener(d), model(codeDocumentLines(d)) {}

    void lineRangeChanged(juce::Range<int> r, bool linesAdded) override
    {
        ++rangesSeen;
        // The document already holds the new text here, while the model still holds the old lines.
        const auto now = codeDocumentLines(doc);
        juce::StringArray next;

        for (int i = 0; i < juce::jmin(r.getStart(), model.size()); ++i)
            next.add(model[i]);

        if (linesAdded)
        {
            for (int i = r.getStart(); i < r.getEnd(); ++i)
                next.add(now[i]);
        }
        else if (r.getStart() < now.size())
        {
            // Skipped when the range starts past the last remaining line, as there is no merged
            // line to fetch.
            next.add(now[r.getStart()]);
        }

        // an insertion replaced its first line, a removal merged the range with the line after it
        const int rest = linesAdded ? r.getStart() + 1 : r.getEnd() + 1;

        for (int i = rest; i < model.size(); ++i)
            next.add(model[i]);

        model = next;
    }

    void codeChanged(bool, int, int) override
    {
        // Counted after the range, so equal counters prove that each change had its own range
        // first. Edits made of several changes are checked at every intermediate state, not only
        // at the end.
        ++changes;
        EXPECT_EQ(rangesSeen, changes) << "a change without its line range";
        EXPECT_EQ(model, codeDocumentLines(doc)) << "after change " << changes;
    }

    juce::StringArray model;
    int rangesSeen = 0, changes = 0;
};

TEST(CoallescatedCodeDocumentListener, LineRangesFollowEveryKindOfChange)
{
    using Edit = std::function<void(juce::CodeDocument&)>;

    struct Case
    {
        const char* name;
        const char* text;
        Edit edit;
    };

    const Case cases[] = {
        {"insert inside a line", "abc\ndef", [](auto& d) { d.insertText(1, "x"); }},
        {"insert a line break", "abc\ndef\nghi", [](auto& d) { d.insertText(5, "\n"); }},
        {"insert lines at the end", "abc", [](auto& d) { d.insertText(3, "\nx\ny\n"); }},
        {"insert into an empty document", "", [](auto& d) { d.insertText(0, "a\nb"); }},
        {"insert CR LF text", "abc\r\ndef", [](auto& d) { d.insertText(2, "1\r\n2\r\n"); }},
        {"insert lone CR text", "abc\rdef", [](auto& d) { d.insertText(5, "1\r2"); }},
        {"insert between CR and LF", "ab\r\ncd", [](auto& d) { d.insertText(3, "X"); }},
        {"insert LF after a lone CR", "ab\r", [](auto& d) { d.insertText(3, "\n"); }},
        {"delete inside a line", "abcdef\nx", [](auto& d) { d.deleteSection(1, 4); }},
        {"delete three whole lines", "a\nb\nc\nd\ne", [](auto& d) { d.deleteSection(2, 8); }},
        {"delete the last line break", "abc\n", [](auto& d) { d.deleteSection(3, 4); }},
        {"delete everything", "ab\ncd\n", [](auto& d) { d.deleteSection(0, 6); }},
        {"delete a CR LF", "ab\r\ncd\r\nef", [](auto& d) { d.deleteSection(2, 4); }},
        {"delete from between CR and LF", "ab\r\ncd", [](auto& d) { d.deleteSection(3, 5); }},
        {"replace across lines", "one\ntwo\nthree", [](auto& d) { d.replaceSection(2, 9, "X\nY\nZ\n"); }},
        {"replace all content", "one\ntwo", [](auto& d) { d.replaceAllContent("a\r\nb\rc\nd\n"); }},
        {"undo and redo", "one\ntwo\nthree",
         [](auto& d)
         {
             // Separates the edit from the initial content in the undo history. The first edit
             // gives "o\n\nree" and the second "\nree"; as separate transactions, they are taken
             // back and repeated one at a time.
             d.newTransaction();
             d.replaceSection(1, 10, "\n\n");
             d.newTransaction();
             d.deleteSection(0, 2);
             d.undo();
             d.undo();
             d.redo();
             d.redo();
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::CodeDocument doc;
        doc.replaceAllContent(c.text);
        ReferenceModel model(doc);
        TextDocument textDoc(doc);

        c.edit(doc);

        // Only a lower bound, because a single edit such as a replacement can arrive as more than
        // one change.
        EXPECT_GT(model.changes, 0);
        EXPECT_EQ(model.model, codeDocumentLines(doc));
        EXPECT_EQ(test::cachedLines(textDoc), codeDocumentLines(doc));
    }
}

TEST(CoallescatedCodeDocumentListener, ReportsOneChangePerCallback)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("0123456789abcdef");
    juce::Array<juce::Range<int>> lines;
    juce::StringArray calls;

    struct Recorder : public LambdaCodeDocumentListener
    {
        using LambdaCodeDocumentListener::LambdaCodeDocumentListener;

        void lineRangeChanged(juce::Range<int> r, bool added) override
        {
            calls->add("lines " + juce::String(r.getStart()) + "-" + juce::String(r.getEnd()) + (added ? "+" : "-"));
        }

        // A local struct can't use the test's local variables, so it gets a pointer. It must be
        // set before the first edit, since lineRangeChanged() dereferences it unchecked.
        juce::StringArray* calls = nullptr;
    } recorder(doc);

    recorder.calls = &calls;
    recorder.setCallback([&](bool inserted, int start, int end)
                         { calls.add((inserted ? "ins " : "del ") + juce::String(start) + " " + juce::String(end)); });

    doc.insertText(10, "ab\ncd");
    doc.deleteSection(3, 8);

    EXPECT_EQ(calls, juce::StringArray({"lines 0-2+", "ins 10 15", "lines 0-0-", "del 3 8"}));
}

TEST(CoallescatedCodeDocumentListener, LastRegisteredHearsFirst)
{
    // the document model relies on this order to update before the editor that registered earlier
    juce::CodeDocument doc;
    juce::StringArray order;
    LambdaCodeDocumentListener first(doc), second(doc);
    first.setCallback([&](bool, int, int) { order.add("first"); });
    second.setCallback([&](bool, int, int) { order.add("second"); });

    doc.insertText(0, "x");
    EXPECT_EQ(order, juce::StringArray({"second", "first"}));
}

TEST(BreakpointManager, KeepsSortedLinesWithoutDuplicates)
{
    struct Counter : public BreakpointManager::Listener
    {
        void breakpointsChanged() override { ++calls; }
        int calls = 0;
    };

    BreakpointManager m;
    Counter counter;
    auto gone = std::make_unique<Counter>();
    m.addListener(&counter);
    m.addListener(&counter);
    m.addListener(gone.get());
    // Destroyed while still registered: the notifications below must skip it rather than call a
    // dead object.
    gone.reset();

    m.addBreakpoint(5, true);
    m.addBreakpoint(5, true);
    m.addBreakpoint(9, false);
    m.addBreakpoint(2, true);

    EXPECT_EQ(m.getBreakpoints(), juce::Array<int>({2, 5, 9}));
    // Only the first 5 and the 2 notify. The repeated 5 changes nothing and the 9 is added with
    // false. A listener registered twice but called twice per change would have counted 4.
    EXPECT_EQ(counter.calls, 2);
}

} // namespace
} // namespace mcl
