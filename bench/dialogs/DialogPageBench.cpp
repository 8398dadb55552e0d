// Building a dialog page of n buttons from its markup, and taking it down:
// each with an ID of its own, all of one ID (one radio group), n text inputs
// (elements that join the dialog's refresh broadcaster but no group), and
// buttons of their own IDs styled by the "Dark" sheet. Then a document whose
// global state holds n values read as text, and a list of n spacers taken
// down once built.

#include "bench/BenchMain.h"
#include "dialogs/Dialog.h"
#include "dialogs/Factory.h"
#include "dialogs/State.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

enum class Kind
{
    ownIds,
    oneGroup,
    textInputs,
    styledOwnIds
};

juce::String pageOf(int n, Kind kind)
{
    juce::MemoryOutputStream out;
    out << (kind == Kind::styledOwnIds ? R"({"LayoutData": {"StyleSheet": "Dark"}, )" : "{")
        << R"("Children": [{"Type": "List", "Children": [)";

    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            out << ",";

        if (kind == Kind::textInputs)
            out << R"({"Type": "TextInput", "ID": "t)" << i << R"("})";
        else
            out << R"({"Type": "Button", "Text": "b", "ID": ")" << (kind == Kind::oneGroup ? 0 : i) << R"("})";
    }

    out << "]}]}";
    return out.toUTF8();
}

void BM_DialogPage(benchmark::State& state)
{
    const auto doc = juce::JSON::parse(pageOf(static_cast<int>(state.range(0)), static_cast<Kind>(state.range(1))));

    for (auto _ : state)
    {
        runa::multipage::State::Ptr s = new runa::multipage::State(doc);
        auto dialog = std::make_unique<runa::multipage::Dialog>(doc, *s, true);
        dialog->setSize(800, 600);
        dialog->applyStyle();
        dialog->refreshCurrentPage();
        dialog = nullptr;
    }
}

void BM_DialogStateValues(benchmark::State& state)
{
    juce::MemoryOutputStream out;
    out << R"({"GlobalState": {)";

    for (int i = 0; i < state.range(0); ++i)
        out << (i > 0 ? ", " : "") << "\"v" << i << "\": " << i;

    out << R"(}, "Children": [{"Type": "List", "Children": []}]})";
    const auto text = out.toString();

    for (auto _ : state)
    {
        juce::var doc;
        benchmark::DoNotOptimize(runa::multipage::State::parseJSON(text, doc).wasOk());
    }
}

void BM_ListTakenDown(benchmark::State& state)
{
    juce::MemoryOutputStream out;
    out << R"({"Type": "List", "Children": [)";

    for (int i = 0; i < state.range(0); ++i)
        out << (i > 0 ? "," : "") << R"({"Type": "Spacer"})";

    out << "]}";
    const auto obj = juce::JSON::parse(out.toString());
    runa::multipage::State::Ptr s = new runa::multipage::State(juce::var());
    runa::multipage::Dialog dialog(juce::var(), *s, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<runa::multipage::Dialog::PageBase> list(
            runa::multipage::Factory::getShared().create(dialog, 600, obj));
        list->postInit();
        state.ResumeTiming();
        list = nullptr;
    }

    s->finish();
}

} // namespace

BENCHMARK(BM_DialogStateValues)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->ArgName("values")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ListTakenDown)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->ArgName("children")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DialogPage)
    ->ArgsProduct({{1000, 2000, 4000, 16000}, {0, 1, 2, 3}})
    ->ArgNames({"elements", "kind"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
