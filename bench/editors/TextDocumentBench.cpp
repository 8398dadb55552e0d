// One keystroke in a 50,000-line script, at 1 and at 100 carets: the code
// editor's text document (one transaction per caret, the changed rows
// invalidated, the row positions brought up to date) against the same
// insertions made straight into a juce::CodeDocument. The two run
// interleaved in one loop; the counters give both times and their ratios.

#include "bench/BenchMain.h"
#include "bench/editors/BenchScript.h"
#include "editors/code/TextDocument.h"
#include "frontend/MainController.h"
#include "tests/ProductFonts.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

constexpr int numLines = runa::bench::scriptLines;

juce::Font codeFont()
{
    runa::MainController mc;

    if (runa::test::loadProductFonts(mc))
        return juce::Font(mc.getFont("Consolas")).withHeight(19.0f);

    return juce::Font(juce::Font::getDefaultMonospacedFontName(), 19.0f, juce::Font::plain);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void Keystroke(benchmark::State& state)
{
    const int numCarets = (int)state.range(0);
    const auto script = runa::bench::makeBenchScript();

    juce::CodeDocument codeDoc, plain;
    codeDoc.replaceAllContent(script);
    plain.replaceAllContent(script);
    mcl::TextDocument doc(codeDoc);
    doc.setFont(codeFont());

    // carets spread over the document, each at column 4
    juce::Array<mcl::Selection> carets;

    for (int i = 0; i < numCarets; ++i)
        carets.add(mcl::Selection(juce::Point<int>(i * (numLines / numCarets) + numLines / (2 * numCarets), 4)));

    doc.setSelections(carets, false);
    doc.getVerticalPosition(numLines, mcl::TextDocument::Metric::top);
    codeDoc.newTransaction();
    plain.newTransaction();

    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, juces, ratios;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();

        for (int i = 0; i < doc.getNumSelections(); ++i)
        {
            mcl::Transaction t;
            t.selection = doc.getSelection(i);
            t.content = "x";
            auto undoable = t.on(doc,
                                 [&doc, i](const mcl::Transaction& r)
                                 {
                                     doc.getSelection(i) = mcl::Selection(r.selection.tail);
                                     doc.sendSelectionChangeMessage();
                                 });
            undoable->perform();

            // as the editor refreshes after each change of the code document
            const int row = doc.getSelection(i).head.x;
            doc.invalidate({row, row + 1});
        }

        benchmark::DoNotOptimize(doc.getVerticalPosition(numLines, mcl::TextDocument::Metric::top));
        const auto t1 = Clock::now();

        for (int i = 0; i < numCarets; ++i)
        {
            const auto& c = carets.getReference(i);
            plain.insertText(juce::CodeDocument::Position(plain, c.head.x, c.head.y), "x");
        }

        const auto t2 = Clock::now();

        // undone outside the timing, so that every keystroke meets the same text
        codeDoc.undo();
        plain.undo();
        codeDoc.newTransaction();
        plain.newTransaction();
        doc.setSelections(carets, false);

        const double a = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::micro>(t2 - t1).count();
        ours.push_back(a);
        juces.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
        state.SetIterationTime(a * 1.0e-6);
    }

    state.counters["ours_min_us"] = *std::min_element(ours.begin(), ours.end());
    state.counters["ours_median_us"] = median(ours);
    state.counters["juce_min_us"] = *std::min_element(juces.begin(), juces.end());
    state.counters["juce_median_us"] = median(juces);
    state.counters["ratio_of_mins"] = state.counters["ours_min_us"] / state.counters["juce_min_us"];
    state.counters["ratio_median"] = median(ratios);
}

} // namespace

BENCHMARK(Keystroke)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
