// Random text through the code editor's three fold builders (C-like, XML,
// markdown) and the fold-range holder: no crash, every range and every
// folded line inside the document, every child inside its parent's list.

#include "editors/code/MarkdownLanguageManager.h"
#include "editors/code/XmlLanguageManager.h"
#include "tests/editors/code/ScriptLanguage.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

void checkRanges(const mcl::FoldableLineRange::List& list, const mcl::FoldableLineRange* parent, int numLines)
{
    for (auto* r : list)
    {
        FUZZ_CHECK(r->parent.get() == parent);

        const int first = r->start.getLineNumber();
        const int last = r->end.getLineNumber();
        FUZZ_CHECK(first >= 0 && first < numLines);
        FUZZ_CHECK(last >= 0 && last < numLines);

        const auto lines = r->getLineRange();
        FUZZ_CHECK(lines.getStart() >= 0 && lines.getEnd() <= numLines);

        checkRanges(r->children, r, numLines);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // the first byte picks the builder and the line to fold
    const int choice = data[0];
    juce::CodeDocument doc;
    doc.replaceAllContent(fuzztext::toText(data + 1, size - 1));
    const int numLines = doc.getNumLines();

    std::unique_ptr<mcl::LanguageManager> managers[] = {std::make_unique<mcl::test::ScriptLanguage>(),
                                                        std::make_unique<mcl::XmlLanguageManager>(),
                                                        std::make_unique<mcl::MarkdownLanguageManager>()};

    for (int i = 0; i < 3; ++i)
    {
        auto& m = *managers[(choice + i) % 3];
        m.hashLinesAreDirectives = (choice & 8) == 0;

        auto roots = m.buildFoldRanges(doc);
        checkRanges(roots, nullptr, numLines);

        mcl::FoldableLineRange::Holder holder(doc);
        holder.setRanges(roots);
        checkRanges(holder.roots, nullptr, numLines);

        for (auto* r : holder.all)
            FUZZ_CHECK(r->getLineRange().getEnd() <= numLines);

        holder.toggleFoldState(numLines > 0 ? (choice / 16) % numLines : 0);
        holder.toggleFoldState(0);

        // each query walks every range, as the gutter asks for the lines it shows: some lines spread over
        // the document, not every line of a long one
        const int step = juce::jmax(1, numLines / 1024);

        for (int line = 0; line < numLines; line += step)
            juce::ignoreUnused(holder.getLineType(line), holder.getRangeForLine(line));

        FUZZ_CHECK(holder.foldedLines.getHighestBit() < numLines);
    }

    return 0;
}
