// Untrusted markdown page text: it parses (an error is a result, never a
// crash), lays out at widths from 0 to 5000 with heights that are finite and
// not negative, answers searches and link look-ups, writes its HTML, ends
// with a footer, colours in the editor
// tokenisers, and its lines read as links under a temporary root never name
// a file outside that root.

#include "markdown/MarkdownElement.h"
#include "markdown/MarkdownParserTokeniser.h"
#include "markdown/MarkdownRenderer.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

float fixedMeasure(const juce::Font&, const juce::String& s)
{
    return 7.0f * (float)s.length();
}

const juce::File& tempRoot()
{
    static const juce::File root = []
    {
        auto f = fuzzfolder::makeProcessFolder("fuzz_markdown_root_");
        f.getChildFile("sub").createDirectory();
        f.getChildFile("sub/page.md").replaceWithText("# Page");
        return f;
    }();

    return root;
}

template <typename T>
void tokenise(const juce::String& text)
{
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    juce::CodeDocument::Iterator it(doc);
    T t;

    for (int guard = 0; !it.isEOF() && guard < 100000; ++guard)
    {
        const auto before = it.getPosition();
        const auto type = t.readNextToken(it);
        FUZZ_CHECK(type >= 0 && type < t.getDefaultColourScheme().types.size());

        if (it.getPosition() == before)
            it.skip();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // made once and kept to the end: shutting the toolkit down at exit races its singletons
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);
    const auto text = fuzztext::toText(data, size);

    runa::MarkdownRenderer r({}, fixedMeasure);
    r.setCreateFooter(true);
    r.setNewText(text);

    for (const float width : {0.0f, 1.0f, 300.0f, 5000.0f})
    {
        const auto h = r.getHeightForWidth(width, true);
        FUZZ_CHECK(std::isfinite(h) && h >= 0.0f);

        juce::Image img(juce::Image::ARGB, 64, 64, true);
        juce::Graphics g(img);
        r.draw(g, {0.0f, 0.0f, std::max(width, 1.0f), 64.0f});
        r.getLinkAt({10.0f, 10.0f}, {0.0f, 0.0f, width, h}, {});
    }

    r.searchInContent(text.substring(0, 8));
    r.getAnchorForY(100);
    r.getLineNumberForY(50.0f);
    r.getYForLineNumber(2);
    r.getImageLinks();

    for (int i = 0; i < r.getNumElements(); ++i)
    {
        auto* e = r.getElement(i);
        e->generateHtml();
        e->generateHtmlWithLinks({});
        e->getTextToCopy();
    }

    tokenise<runa::MarkdownParser::Tokeniser>(text);
    tokenise<runa::MarkdownParser::SnippetTokeniser>(text);

    // links: a file found lies below the root
    const auto& root = tempRoot();

    for (const auto& line : juce::StringArray::fromLines(text.substring(0, 4000)))
    {
        const runa::MarkdownLink link(root, line);
        const auto& f = link.getResolvedFile();
        FUZZ_CHECK(f == juce::File() || f == root || f.isAChildOf(root));
        runa::MarkdownParser::FileLinkResolver resolver(root);
        resolver.getContent(link);
    }

    return 0;
}
