// Rebuilding an interface of 500 components from its property tree and
// reading component properties, against JUCE's ValueTree used directly.

#include "bench/BenchMain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_events/juce_events.h>

namespace
{

using namespace runa;

constexpr int NumComponents = 500;
constexpr int NumReads = 100000;

// Makes 500 children with five properties each, sliders at even indices and buttons at odd ones.
// The null undo manager keeps the writes from being recorded.
juce::ValueTree makeProperties()
{
    juce::ValueTree props("ContentProperties");

    for (int i = 0; i < NumComponents; ++i)
    {
        juce::ValueTree c("Component");
        c.setProperty("type", i % 2 == 0 ? "ScriptSlider" : "ScriptButton", nullptr);
        c.setProperty("id", "C" + juce::String(i), nullptr);
        c.setProperty("x", i, nullptr);
        c.setProperty("y", 10, nullptr);
        c.setProperty("text", "Name " + juce::String(i), nullptr);
        props.addChild(c, -1, nullptr);
    }

    return props;
}

struct ContentRig
{
    ContentRig()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        // The rig does not delete the processor itself: it keeps a plain pointer, which the
        // benchmarks use while the chain in mc exists.
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
};

void rebuildContent(benchmark::State& state)
{
    ContentRig rig;
    auto* content = rig.processor->getScriptingContent();
    // Installed before the clock starts, so the loop times rebuilding from the tree and not the
    // making of the tree.
    content->installPropertyTree(makeProperties());

    for (auto _ : state)
        content->recreateComponentsFromTree();

    state.counters["components"] = content->getNumComponents();
}

void rebuildValueTrees(benchmark::State& state)
{
    const auto props = makeProperties();

    for (auto _ : state)
    {
        // what a rebuild needs at least: one tree per component with its properties
        juce::Array<juce::ValueTree> copies;

        for (const auto& c : props)
        {
            juce::ValueTree copy("Component");
            // A ValueTree is a handle to shared data, so adding c itself would copy no properties;
            // a new tree has to be filled from it.
            copy.copyPropertiesFrom(c, nullptr);
            copies.add(copy);
        }

        benchmark::DoNotOptimize(copies.size());
    }
}

void readComponentProperties(benchmark::State& state)
{
    ContentRig rig;
    auto* content = rig.processor->getScriptingContent();
    content->installPropertyTree(makeProperties());
    // Component 0 is a slider, since its index is even.
    auto* c = content->getComponent(0);
    const juce::Identifier ids[] = {"x", "text", "visible", "min"};

    for (auto _ : state)
    {
        double sum = 0.0;

        // The mask walks the four names in turn, 0, 1, 2, 3, 0 and so on, so no two reads in a row
        // ask for the same one.
        for (int i = 0; i < NumReads; ++i)
            sum += c->getPropertyValue(ids[i & 3]).isVoid() ? 0.0 : 1.0;

        benchmark::DoNotOptimize(sum);
    }
}

void readValueTreeProperties(benchmark::State& state)
{
    const auto props = makeProperties();
    const auto c = props.getChild(0);
    // The tree holds x and text but not visible and min, which come back void here, so a pass of
    // 100,000 reads sums to 50,000.
    const juce::Identifier ids[] = {"x", "text", "visible", "min"};

    for (auto _ : state)
    {
        double sum = 0.0;

        for (int i = 0; i < NumReads; ++i)
            sum += c.getProperty(ids[i & 3]).isVoid() ? 0.0 : 1.0;

        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(rebuildContent)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildValueTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(readComponentProperties)->Unit(benchmark::kMillisecond);
BENCHMARK(readValueTreeProperties)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Lives for the whole of main, so JUCE is set up before the rigs are built and shut down only
    // after run has returned.
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
