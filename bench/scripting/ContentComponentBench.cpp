// Rebuilding the widgets of a 500-component interface (knobs and panels, or
// labels), against creating and laying out 500 plain JUCE components.

#include "bench/BenchMain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace runa;

constexpr int NumComponents = 500;

/** Knobs and panels by turns, or only labels with their colours and font set. */
juce::ValueTree makeProperties(bool labels = false)
{
    juce::ValueTree props("ContentProperties");

    for (int i = 0; i < NumComponents; ++i)
    {
        juce::ValueTree c("Component");

        if (labels)
        {
            c.setProperty("type", "ScriptLabel", nullptr);
            // This literal exceeds the range of int and is unsigned, so the cast to int64 gives
            // var a type it takes and keeps the value positive; 0x20000000 below fits an int as it
            // is.
            c.setProperty("textColour", static_cast<juce::int64>(0xFFE0C080), nullptr);
            c.setProperty("bgColour", 0x20000000, nullptr);
            c.setProperty("itemColour", static_cast<juce::int64>(0xFF806040), nullptr);
            c.setProperty("fontName", "Default", nullptr);
            c.setProperty("fontSize", 14, nullptr);
        }
        else
            c.setProperty("type", i % 2 == 0 ? "ScriptSlider" : "ScriptPanel", nullptr);

        c.setProperty("id", "C" + juce::String(i), nullptr);
        // The grid has 25 columns of 50 by 38 cells. Component 499 falls in column 24 and row 19,
        // at 1200, 722, and ends at 1248, 758, within the 1280 by 760 parent.
        c.setProperty("x", (i % 25) * 50, nullptr);
        c.setProperty("y", (i / 25) * 38, nullptr);
        c.setProperty("width", 48, nullptr);
        c.setProperty("height", 36, nullptr);
        props.addChild(c, -1, nullptr);
    }

    return props;
}

void rebuildContentComponent(benchmark::State& state)
{
    test::MasterChainController mc;
    auto* processor = new JavascriptMidiProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    auto* content = processor->getScriptingContent();
    // Argument 0 builds knobs and panels, any other value labels. The tree is installed before the
    // clock starts.
    content->installPropertyTree(makeProperties(state.range(0) != 0));

    ScriptContentComponent component(processor);
    component.setSize(1280, 760);

    // From the second iteration on, the rebuild starts from a component that has been rebuilt
    // before.
    for (auto _ : state)
        component.rebuildFromContent(content);

    state.counters["widgets"] = component.getNumWrappers();
}

void createPlainComponents(benchmark::State& state)
{
    juce::Component parent;
    parent.setSize(1280, 760);

    for (auto _ : state)
    {
        // Declared inside the loop so that the array deletes its components at the end of the
        // iteration. A JUCE component leaves its parent when destroyed, so the parent starts the
        // next pass empty, and the deletions count in the time.
        juce::OwnedArray<juce::Component> children;

        for (int i = 0; i < NumComponents; ++i)
        {
            auto* c = children.add(new juce::Component("C" + juce::String(i)));
            // Added invisible and shown only after its bounds are set, so the layout does not move
            // a visible child.
            parent.addChildComponent(c);
            c->setBounds((i % 25) * 50, (i / 25) * 38, 48, 36);
            c->setVisible(true);
        }

        benchmark::DoNotOptimize(parent.getNumChildComponents());
    }
}

} // namespace

// argument 1: labels only
BENCHMARK(rebuildContentComponent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(createPlainComponents)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
