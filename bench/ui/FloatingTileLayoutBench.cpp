// Tile layouts of many tiles read, laid out, written and taken down: rows of
// two panels side by side, and the same rows as tabs.

#include "bench/BenchMain.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

juce::String rowsOfTwo(int numRows, const char* rowType)
{
    juce::String text = R"({"Type": "VerticalTile", "Content": [)";

    for (int i = 0; i < numRows; ++i)
        text << (i > 0 ? "," : "") << R"({"Type": ")" << rowType << R"(", "Title": "r)" << i
             << R"(", "Content": [{"Type": "Spacer"}, {"Type": "Spacer"}]})";

    return text + "]}";
}

void layout(benchmark::State& state, const char* rowType)
{
    const auto text = rowsOfTwo(static_cast<int>(state.range(0)), rowType);

    for (auto _ : state)
    {
        runa::FloatingTile root;
        root.setSize(800, 600);
        root.loadFromJSON(text);
        root.setSize(810, 590);
        benchmark::DoNotOptimize(root.exportAsJSON().length());
    }

    state.counters["tiles"] = static_cast<double>(3 * state.range(0) + 1);
}

void rows(benchmark::State& state)
{
    layout(state, "HorizontalTile");
}

void tabs(benchmark::State& state)
{
    layout(state, "Tabs");
}

} // namespace

// 250 / 500 tiles took 4.5 / 32.5 s when each added tile laid out the whole tree
BENCHMARK(rows)->Arg(300)->Arg(600)->Arg(1200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(tabs)->Arg(300)->Arg(600)->Arg(1200)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
