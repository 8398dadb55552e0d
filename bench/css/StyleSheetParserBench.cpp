// Parsing and building a 500-rule style sheet, and the first cascade of a
// component against it.

#include "bench/BenchMain.h"
#include "css/CSSRootComponent.h"
#include "css/Parser.h"

namespace
{

juce::String makeSheet(int numRules)
{
    juce::String code;

    for (int i = 0; i < numRules; i++)
    {
        code << ".c" << i << ", #id" << i << ":hover {\n"
             << "  background: linear-gradient(to bottom, #222, #111);\n"
             << "  border: 1px solid rgba(255, 255, 255, 0.2);\n"
             << "  margin: 2px 4px;\n"
             << "  width: calc(100% - " << (i % 20) << "px);\n"
             << "  color: #ddd;\n"
             << "  transition: background 150ms;\n"
             << "}\n";
    }

    return code;
}

void parseSheet(benchmark::State& state)
{
    const auto code = makeSheet(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        runa::simple_css::Parser p(code);
        auto r = p.parse();
        auto css = p.getCSSValues();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(css.list.size());
    }

    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(parseSheet)->Arg(500)->Unit(benchmark::kMillisecond);

struct Root : public juce::Component, public runa::simple_css::CSSRootComponent
{
};

void cascadeComponent(benchmark::State& state)
{
    runa::simple_css::Parser p(makeSheet(500));
    p.parse();

    Root root;
    root.css = p.getCSSValues();
    juce::Component child;
    root.addChildComponent(child);
    child.getProperties().set("class", juce::Array<juce::var>{"c10", "c20"});

    for (auto _ : state)
    {
        root.css.clearCache(&child);
        benchmark::DoNotOptimize(root.css.getForComponent(&child));
    }
}

BENCHMARK(cascadeComponent)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
