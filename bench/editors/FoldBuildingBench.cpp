// Building the fold ranges of a long document: a script of many functions,
// XML of many elements left open (each once searched to the end for its
// closing tag) and markdown of many sections under one heading (each once
// searched to the end for the next heading), at 1, 2 and 4 MB. Past the most
// ranges a document folds, the builders stop.

#include "bench/BenchMain.h"
#include "editors/code/LanguageManager.h"
#include "editors/code/MarkdownLanguageManager.h"
#include "editors/code/XmlLanguageManager.h"

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace
{

class CLike : public mcl::LanguageManager
{
public:
    juce::CodeTokeniser* createTokeniser() override { return nullptr; }
    juce::Identifier languageId() const override { return "Script"; }
    void formatBookmarkTitle(juce::String&) override {}
    void registerTokenProviders(mcl::TokenCollection*) override {}
};

enum Shape
{
    functions,
    openElements,
    sections
};

juce::String document(Shape shape, int megabytes)
{
    const char* pieces[] = {"function f(a)\n{\n  return a;\n}\n", "<element>\n", "## Section\ntext\n"};
    const juce::String piece(pieces[shape]);
    const auto count = megabytes * 1000000 / piece.length();
    return (shape == sections ? "# Top\n" : "") + juce::String::repeatedString(piece, count);
}

std::unique_ptr<mcl::LanguageManager> manager(Shape shape)
{
    if (shape == functions)
        return std::make_unique<CLike>();

    if (shape == openElements)
        return std::make_unique<mcl::XmlLanguageManager>();

    return std::make_unique<mcl::MarkdownLanguageManager>();
}

void BM_FoldRanges(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    juce::CodeDocument doc;
    doc.replaceAllContent(document(shape, static_cast<int>(state.range(1))));
    auto m = manager(shape);

    for (auto _ : state)
        benchmark::DoNotOptimize(m->buildFoldRanges(doc));
}

} // namespace

BENCHMARK(BM_FoldRanges)
    ->ArgsProduct({{functions, openElements, sections}, {1, 2, 4}})
    ->ArgNames({"shape", "MB"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
