// One block of a matrix parameter target with 8 connections (each source
// cable sends a new value, the target folds all 8 and sets the attribute)
// against a bare loop of 8 setAttribute calls, and 16 event-data writes of
// the routing manager's table per block.

#include "bench/BenchMain.h"
#include "frontend/LockHelpers.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "scripting/api/ScriptModulationMatrix.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestMasterChain.h"

namespace
{

using namespace runa;
using Cable = weavenet::routing::GlobalRoutingManager::Cable;

// The rig's sources, the cables that ready() expects and the calls of the bare loop all follow
// this number, so both benchmarks stay at the same count of connections when it changes.
constexpr int NumConnections = 8;

// Builds a global modulator container with eight sources and a script that connects them to one
// parameter target. The modules have to be in place before the script compiles, because the script
// names them by ID.
struct MatrixRig
{
    MatrixRig()
    {
        container = new GlobalModulatorContainer(&mc, "Globals", 16);
        mc.getChain().getHandler()->add(container, nullptr);
        juce::String connects;

        // Adds the modulators and collects the script's connect calls in the same pass, so the IDs
        // match. For i = 0 the modulator is S0 and the appended text is mm.connect("S0", "P",
        // true);.
        for (int i = 0; i < NumConnections; ++i)
        {
            const auto id = "S" + juce::String(i);
            container->getGlobalModulatorChain()->getHandler()->add(
                new test::TestRampModulator(&mc, id, Modulation::GlobalMode), nullptr);
            connects << "mm.connect(\"" << id << "\", \"P\", true);";
        }

        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
        processor->getSnippet(0)->replaceText(
            "const var Knob = Content.addKnob(\"Knob\", 0, 0);"
            "var mm = Engine.createModulationMatrix(\"Globals\");"
            "mm.addParameterTarget({\"ID\": \"P\", \"Target\": \"Globals\", \"Parameter\": \"Gain\", "
            "\"Component\": \"Knob\", \"Mode\": \"Unipolar\"});" +
            connects);
        // The callback stores its result in the rig, and the lines after it read the script's
        // variables straight away, so compilation has to be finished when this call returns.
        processor->compileScript([this](const JavascriptProcessor::SnippetResult& r)
                                 { error = r.r.getErrorMessage(); });

        // The script lock is held while the engine's root object is read. If mm holds no matrix
        // the cast gives null, which ready() reports. The rig takes no reference of its own, so
        // the script's variable mm has to keep the object alive.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        matrix = dynamic_cast<ScriptingObjects::ScriptModulationMatrix*>(
            processor->getScriptEngine()->getRoot()->getProperty("mm").getObject());

        for (int i = 0; matrix != nullptr && i < matrix->getNumSources(); ++i)
            cables.push_back(matrix->getSourceCable(i));
    }

    bool ready() const
    {
        return error.isEmpty() && matrix != nullptr && static_cast<int>(cables.size()) == NumConnections;
    }

    test::MasterChainController mc;
    GlobalModulatorContainer* container = nullptr;
    JavascriptMidiProcessor* processor = nullptr;
    ScriptingObjects::ScriptModulationMatrix* matrix = nullptr;
    std::vector<Cable*> cables;
    juce::String error;
};

void BM_ParameterTargetBlock(benchmark::State& state)
{
    MatrixRig rig;

    if (!rig.ready())
    {
        state.SkipWithError(("the matrix was not set up: " + rig.error).toRawUTF8());
        return;
    }

    double v = 0.0;

    for (auto _ : state)
    {
        // Steps by 0.001 and returns to 0 once it has passed 0.5, so two successive blocks never
        // send the same value. Within one block the eight cables send the same v.
        v = v > 0.5 ? 0.0 : v + 0.001;

        for (auto* c : rig.cables)
            c->sendValue(nullptr, v);
    }

    // One item is a whole block of eight cable sends, not a single send.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParameterTargetBlock);

void BM_BareSetAttributeBlock(benchmark::State& state)
{
    MatrixRig rig;
    float v = 0.0f;

    for (auto _ : state)
    {
        v = v > 0.5f ? 0.0f : v + 0.001f;

        // The offset gives each call in a block its own value: with v at 0.1 the calls set 0.1,
        // 0.11 and so on up to 0.17.
        for (int i = 0; i < NumConnections; ++i)
            rig.container->setAttribute(ModulatorSynth::Gain, v + static_cast<float>(i) * 0.01f,
                                        dispatch::DispatchType::sendNotification);
    }

    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSetAttributeBlock);

void BM_SetEventDataBlock(benchmark::State& state)
{
    test::MasterChainController mc;
    auto manager = weavenet::routing::GlobalRoutingManager::getOrCreate(&mc);
    auto& block = manager->getEventDataBlock();
    std::uint16_t id = 1;

    for (auto _ : state)
    {
        // The IDs cycle through 1 to 4000 and never become 0: 1 gives 2, and 4000 gives 4000 %
        // 4000 + 1 = 1.
        id = static_cast<std::uint16_t>(id % 4000 + 1);

        for (std::uint8_t slot = 0; slot < 16; ++slot)
            block.setValue(id, slot, static_cast<double>(slot));
    }

    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetEventDataBlock);

} // namespace

int main(int argc, char** argv)
{
    // JUCE's message manager has to exist before a benchmark creates a controller, and lives until
    // run has returned.
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
