// A 3000-line page: parsed and laid out at 800 px, parsed alone, and parsed
// by libcmark and md4c for comparison. Then hostile pages of one paragraph
// (n links, images, code spans or code links), of one list and of one table
// (n rows), and of n code blocks, headings or picture paragraphs, up to about 4 MB, read, laid out with the toolkit's
// font widths and drawn into a window at 300 and 800 px.

#include "bench/BenchMain.h"
#include "markdown/MarkdownRenderer.h"

#include <cmark.h>
#include <cstdint>
#include <md4c.h>

namespace
{

// Builds whole sections until the running count reaches numLines. A section adds 20 to the count,
// so 3000 gives 150 sections, numbered 0 to 149, and a count that is not a multiple of 20 is
// rounded up to the next section. The section number goes into the heading and the link, so
// neither text repeats.
juce::String makePage(int numLines)
{
    juce::String page;
    int line = 0;

    for (int section = 0; line < numLines; ++section)
    {
        page << "## Section " << section << "\n\n";
        page << "Some text with **bold** words, `code` and a [link](/page/" << section << ") that runs on\n";
        page << "over a second line and ends here.\n\n";
        page << "- first item\n- second item with *emphasis*\n- third\n\n";
        page << "1. one\n2. two\n\n";
        page << "> a note on the side\n\n";
        page << "| A | B |\n|---|---|\n| 1 | 2 |\n\n";
        line += 20;
    }

    return page;
}

// The static string is built on the first call and shared afterwards, so the four parsers compared
// here read the same text.
const juce::String& page()
{
    static const juce::String p = makePage(3000);
    return p;
}

// Ignores the font and takes 8 px per character, so a line of 800 px holds 100 characters and the
// time of real font measuring stays out of the result.
float fixedMeasure(const juce::Font&, const juce::String& s)
{
    return 8.0f * (float)s.length();
}

// The renderer is made anew in each iteration, so no parsed text or layout can be carried over
// from the one before.
void parseAndLayout(benchmark::State& state)
{
    for (auto _ : state)
    {
        runa::MarkdownRenderer r({}, fixedMeasure);
        r.setNewText(page());
        benchmark::DoNotOptimize(r.getHeightForWidth(800.0f));
    }
}

void parseOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        runa::MarkdownParser p({}, fixedMeasure);
        p.setNewText(page());
        benchmark::DoNotOptimize(p.getNumElements());
    }
}

void cmarkParse(benchmark::State& state)
{
    const auto utf8 = page().toStdString();

    for (auto _ : state)
    {
        // The tree is built and freed inside the timed loop. Without the free, memory would grow
        // with each iteration.
        auto* doc = cmark_parse_document(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(doc);
        cmark_node_free(doc);
    }
}

// md4c reports what it finds through callbacks and stops early if one returns non-zero. These
// three return 0 and keep nothing, so the time is that of the parser without building a tree.
int noBlock(MD_BLOCKTYPE, void*, void*)
{
    return 0;
}
int noSpan(MD_SPANTYPE, void*, void*)
{
    return 0;
}
int noText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*)
{
    return 0;
}

void md4cParse(benchmark::State& state)
{
    const auto utf8 = page().toStdString();
    // Zeroing the struct sets its ABI version to the 0 that md4c requires and leaves the optional
    // callbacks null.
    MD_PARSER parser{};
    // Tables are an extension that md4c leaves off by default, and the page has one in every
    // section.
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = noBlock;
    parser.leave_block = noBlock;
    parser.enter_span = noSpan;
    parser.leave_span = noSpan;
    parser.text = noText;

    for (auto _ : state)
        benchmark::DoNotOptimize(md_parse(utf8.data(), (MD_SIZE)utf8.size(), &parser, nullptr));
}

// Collects the bytes in a growing stream and converts them once at the end, so a piece repeated
// millions of times does not build a new string per step.
juce::String repeated(const char* piece, std::int64_t n)
{
    juce::MemoryOutputStream out;

    for (std::int64_t i = 0; i < n; ++i)
        out << piece;

    return out.toString();
}

// The first argument is the number of pieces, the second the width in pixels. Parsing, layout and
// drawing are timed one after another in that order, since drawing needs the height that layout
// returns.
void hostilePage(benchmark::State& state, const char* head, const char* piece)
{
    const auto text = juce::String(head) + repeated(piece, state.range(0));
    const auto width = (float)state.range(1);
    juce::Image window(juce::Image::ARGB, (int)width, 600, true);
    double parse = 0.0, layout = 0.0, draw = 0.0;

    for (auto _ : state)
    {
        auto t = juce::Time::getMillisecondCounterHiRes();
        // Adds the time since the previous lap to one sum and restarts from the same reading, so
        // no time between two stages is lost or counted twice.
        const auto lap = [&t](double& sum)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            sum += now - t;
            t = now;
        };

        // No measuring function is passed here, unlike in parseAndLayout. Constructing the
        // renderer counts towards the parse time.
        runa::MarkdownRenderer r(text);
        r.parse();
        lap(parse);
        const auto h = r.getHeightForWidth(width);
        lap(layout);
        juce::Graphics g(window);
        // The area is the full page height, but the visible part is the 600 px of the window.
        r.draw(g, {0.0f, 0.0f, width, h}, {0, 0, (int)width, 600});
        lap(draw);
        benchmark::DoNotOptimize(h);
    }

    // The sums cover all iterations, so dividing gives the mean per iteration.
    const auto n = (double)state.iterations();
    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
    state.counters["parse_ms"] = parse / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["draw_ms"] = draw / n;
}

// With no head and no line break in the piece, all repeats run together into one paragraph.
void hostileParagraph(benchmark::State& state, const char* piece)
{
    hostilePage(state, "", piece);
}

} // namespace

// One row is 21 bytes, so 190,000 rows make about 4 MB. The product of the two lists gives four
// runs.
BENCHMARK_CAPTURE(hostilePage, listRows, "", "- `getValue` [x](/y)\n")
    ->ArgsProduct({{2000, 190000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
// The head supplies the header and delimiter rows, without which the repeated rows would not form
// a table.
BENCHMARK_CAPTURE(hostilePage, tableRows, "| A | B |\n|---|---|\n", "| [a](/b) | `c` |\n")
    ->ArgsProduct({{2000, 220000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileParagraph, links, "[link](/page) ")
    ->ArgsProduct({{2000, 20000, 300000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileParagraph, images, "![image](/i.png) ")
    ->ArgsProduct({{2000, 20000, 240000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileParagraph, codeSpans, "`getValue` ")
    ->ArgsProduct({{1000, 20000, 380000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileParagraph, codeLinks, "[`get`](/page) ")
    ->ArgsProduct({{1000, 20000, 280000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostilePage, codeBlocks, "", "```cpp\nint a = 0;\n```\n\n")
    ->ArgsProduct({{2000, 140000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostilePage, headings, "", "## Heading `c` [l](/x)\n")
    ->ArgsProduct({{2000, 170000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
// The blank line after each picture makes it a paragraph of its own, whereas the images case above
// puts them all into one.
BENCHMARK_CAPTURE(hostilePage, pictureParagraphs, "", "![p](/i.png)\n\n")
    ->ArgsProduct({{2000, 250000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
// The piece is two bytes, so 2,000,000 repeats make about 4 MB, all attached to the last letter
// with no place to break between words.
BENCHMARK_CAPTURE(hostilePage, marksOnOneLetter, "a b", "\xcc\x81")
    ->ArgsProduct({{2000, 2000000}, {300, 800}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parseAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkParse)->Unit(benchmark::kMillisecond);
BENCHMARK(md4cParse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
