// A synchronous broadcaster send to 1, 8 and 64 inline-function targets,
// in the plain and in the realtime mode (compare runa_lambda_broadcaster_bench);
// one message to ten script-function targets against calling the ten
// functions directly.

#include "bench/BenchMain.h"
#include "frontend/LockHelpers.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/api/ScriptBroadcaster.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"

namespace
{

using namespace runa;

// Holds a script with one broadcaster and the given number of listeners. The listeners share a
// single inline function that stores its argument in a register, so the work in a target stays
// minimal.
struct BroadcasterRig
{
    BroadcasterRig(int numTargets, bool realtime)
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);

        // With numTargets at 8 the loop adds listeners named t0 to t7. The mode is chosen before
        // the first listener is added.
        processor->getSnippet(0)->replaceText("reg last = 0; inline function target(v) { last = v; }"
                                              "var b = Engine.createBroadcaster({value: 0}); b.setRealtimeMode(" +
                                              juce::String(realtime ? "true" : "false") + ");" +
                                              "for (var i = 0; i < " + juce::String(numTargets) +
                                              "; i++) b.addListener('', 't' + i, target);");
        processor->compileScript([this](const JavascriptProcessor::SnippetResult& r)
                                 { error = r.r.getErrorMessage(); });

        // The engine's variables are read under the script lock. After a failed compile b need not
        // be a broadcaster; the cast then gives null, and the benchmarks test for it before
        // sending.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        broadcaster = dynamic_cast<ScriptingObjects::ScriptBroadcaster*>(
            processor->getScriptEngine()->getRoot()->getProperty("b").getObject());
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
    ScriptingObjects::ScriptBroadcaster* broadcaster = nullptr;
    // Empty after a successful compile. It is added to the skip message to show why the rig is not
    // usable.
    juce::String error;
};

/** Times synchronous sends of the rig's broadcaster, unless its script failed. */
template <typename Rig>
void timeSends(benchmark::State& state, Rig& rig, bool ready)
{
    if (!ready)
    {
        state.SkipWithError(("the script did not compile: " + rig.error).toRawUTF8());
        return;
    }

    // Taken once around the whole loop, so that locking does not count towards each send.
    const LockHelpers::SafeLock sl(&rig.mc, LockHelpers::Type::ScriptLock);
    int i = 0;

    // The counter starts at 1 while the broadcaster's initial value is 0, so each message differs
    // from the one before it.
    for (auto _ : state)
        rig.broadcaster->sendMessageInternal(juce::var(++i), true);

    // An item is one message however many targets it reaches, so the rates for 1, 8 and 64 targets
    // are per message.
    state.SetItemsProcessed(state.iterations());
}

void send(benchmark::State& state, bool realtime)
{
    BroadcasterRig rig(static_cast<int>(state.range(0)), realtime);
    // Comparing the number of targets also catches a script that made the broadcaster but did not
    // add all its listeners, which would give a time for too few targets.
    timeSends(state, rig, rig.broadcaster != nullptr && rig.broadcaster->getNumTargets() == state.range(0));
}

void syncSend(benchmark::State& state)
{
    send(state, false);
}

void realtimeSend(benchmark::State& state)
{
    send(state, true);
}

constexpr int numFunctionTargets = 10;

// Gives each target a script function of its own and puts the same functions into the array fs, so
// that the broadcaster and the direct calls run identical code.
struct FunctionTargetRig
{
    FunctionTargetRig()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);

        juce::String code = "var last = 0; var fs = []; var b = Engine.createBroadcaster({value: 0});";

        // For i = 3 this appends function t3(v) { last = v + 3; }, pushes t3 to fs and adds it as
        // the listener t3.
        for (int i = 0; i < numFunctionTargets; ++i)
            code << "function t" << i << "(v) { last = v + " << i << "; } fs.push(t" << i << ");"
                 << "b.addListener('', 't" << i << "', t" << i << ");";

        processor->getSnippet(0)->replaceText(code);
        processor->compileScript([this](const JavascriptProcessor::SnippetResult& r)
                                 { error = r.r.getErrorMessage(); });

        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        auto* root = processor->getScriptEngine()->getRoot();
        broadcaster = dynamic_cast<ScriptingObjects::ScriptBroadcaster*>(root->getProperty("b").getObject());

        // Copies the array, whose elements refer to the script's function objects. If fs is not an
        // array, functions stays empty and ready() returns false.
        if (auto* a = root->getProperty("fs").getArray())
            functions = *a;
    }

    bool ready() const
    {
        return broadcaster != nullptr && broadcaster->getNumTargets() == numFunctionTargets &&
               functions.size() == numFunctionTargets;
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
    ScriptingObjects::ScriptBroadcaster* broadcaster = nullptr;
    juce::Array<juce::var> functions;
    juce::String error;
};

void tenFunctionTargets(benchmark::State& state)
{
    FunctionTargetRig rig;
    timeSends(state, rig, rig.ready());
}

// The baseline for tenFunctionTargets: the same ten functions called one after another through the
// engine, without the broadcaster.
void tenDirectCalls(benchmark::State& state)
{
    FunctionTargetRig rig;

    if (!rig.ready())
    {
        state.SkipWithError(("the script did not compile: " + rig.error).toRawUTF8());
        return;
    }

    // Held for the whole loop, as in timeSends, so both sides are timed without the cost of
    // locking.
    const LockHelpers::SafeLock sl(&rig.mc, LockHelpers::Type::ScriptLock);
    auto* engine = rig.processor->getScriptEngine();
    int i = 0;

    for (auto _ : state)
    {
        const juce::var arg(++i);
        const juce::var::NativeFunctionArgs args(juce::var(), &arg, 1);

        for (const auto& f : rig.functions)
            engine->callFunctionObject(f, args);
    }

    // One item is a round of ten calls, which matches one message to ten targets.
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(tenFunctionTargets);
BENCHMARK(tenDirectCalls);
BENCHMARK(syncSend)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(realtimeSend)->Arg(1)->Arg(8)->Arg(64);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
