// Laying out a flex box of n items, ours and the toolkit's: one line (a
// dialog's list of children) and a line per item (wrapped). The toolkit keeps
// a table of the square of the item count, so it is run only up to 40,000
// items (its table overflows past 46,340).

#include "bench/BenchMain.h"
#include "css/FlexLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

juce::FlexBox boxOf(int n, bool wrapped, juce::OwnedArray<juce::Component>& keep)
{
    juce::FlexBox box(juce::FlexBox::Direction::column,
                      wrapped ? juce::FlexBox::Wrap::wrap : juce::FlexBox::Wrap::noWrap,
                      juce::FlexBox::AlignContent::flexStart, juce::FlexBox::AlignItems::stretch,
                      juce::FlexBox::JustifyContent::flexStart);

    for (int i = 0; i < n; ++i)
    {
        juce::FlexItem item(*keep.add(new juce::Component()));
        item.height = wrapped ? 300.0f : 20.0f;
        item.margin = juce::FlexItem::Margin(5.0f, 0.0f, 5.0f, 0.0f);
        box.items.add(item);
    }

    return box;
}

void BM_FlexLayout(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const bool wrapped = state.range(1) != 0;
    const bool toolkit = state.range(2) != 0;
    juce::OwnedArray<juce::Component> keep;
    auto box = boxOf(n, wrapped, keep);
    const juce::Rectangle<float> area(0.0f, 0.0f, 400.0f, 200.0f);

    for (auto _ : state)
    {
        if (toolkit)
            box.performLayout(area);
        else
            runa::simple_css::FlexLayout::perform(box, area);
    }
}

} // namespace

BENCHMARK(BM_FlexLayout)
    ->ArgsProduct({{10000, 20000, 40000, 80000}, {0, 1}, {0}})
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1}, {1}})
    ->ArgNames({"items", "wrapped", "toolkit"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
