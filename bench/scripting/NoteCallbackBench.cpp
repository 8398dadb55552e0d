// A note callback pair in a script MIDI processor at 44100 Hz: each
// iteration handles one block with a note-on and one with its note-off. The
// note-on makes the event artificial, ignores it, plays a note an octave up
// and fades it out; the note-off ends that note. RunaScript runs the
// callbacks in a real script processor; duktape runs the same logic with
// native functions that call the same Message and Synth objects.

#include "bench/BenchMain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <duktape.h>
#include <juce_events/juce_events.h>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr double SampleRate = 44100.0;

// Both engines run this same text, so it may use only what both offer. The variable id is not
// declared here: each program has to declare it outside the callbacks, since the note-off reads
// what the note-on stored. Note 60 comes out as 60 + 12 = 72, the number runBlocks looks for.
const char* const onNoteOnBody = "Message.makeArtificial();\n"
                                 "Message.ignoreEvent(true);\n"
                                 "id = Synth.playNote(Message.getNoteNumber() + 12, Message.getVelocity());\n"
                                 "Synth.addVolumeFade(id, 100, -100);\n";

// Ends the note whose ID the last note-on stored, so it relies on a note-on having run before it.
const char* const onNoteOffBody = "Message.ignoreEvent(true);\n"
                                  "Synth.noteOffByEventId(id);\n";

/** The two blocks of one iteration through the master chain's MIDI chain;
    the first pair checks that the callbacks played the note an octave up. */
void runBlocks(benchmark::State& state, test::MasterChainController& mc)
{
    auto* chain = mc.getChain().getMidiProcessorChain();
    RunaEventBuffer b;

    // Sends a note-on block and then its note-off block, and returns whether a note 72 was found
    // in the first. The buffer serves as input and output of the chain, so it is cleared before
    // each block.
    const auto pair = [&]
    {
        bool played = false;

        for (const bool on : {true, false})
        {
            b.clear();
            b.addEvent(test::makeNote(on, 60, 1, 0));
            chain->processBlockEvents(b, BlockSize);
            mc.advanceUptime(BlockSize, SampleRate);

            // The scan is part of the timed work for both engines. Testing on keeps a note found
            // in the note-off block from counting as played.
            for (const auto& e : b)
                played |= on && e.isNoteOn() && e.getNoteNumber() == 72;
        }

        return played;
    };

    // This pair runs before the timed loop. It catches a callback that does nothing, which would
    // otherwise be timed as a very fast one.
    if (!pair())
    {
        state.SkipWithError("the callbacks did not play the note");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize(pair());
}

void BM_RunaScriptNoteCallbacks(benchmark::State& state)
{
    registerScriptModuleTypes();
    test::MasterChainController mc(16);
    auto* p = new JavascriptMidiProcessor(&mc, "Interface");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    p->setOwnerSynth(&mc.getChain());

    // The register is declared in the first snippet, outside both callbacks, so that the note-off
    // can read the ID written by the note-on.
    p->getSnippet(0)->replaceText("reg id = 0;");
    p->getSnippet(1)->replaceText(juce::String("function onNoteOn()\n{\n") + onNoteOnBody + "}\n");
    p->getSnippet(2)->replaceText(juce::String("function onNoteOff()\n{\n") + onNoteOffBody + "}\n");

    // Starts as false, so a compile that never reports a result also counts as failed. The lambda
    // writes to this local by reference and the next check reads it, so the callback has to have
    // run by the time compileScript returns.
    bool ok = false;
    p->compileScript([&ok](const JavascriptProcessor::SnippetResult& r) { ok = r.r.wasOk(); });

    if (!ok)
    {
        state.SkipWithError("the script does not compile");
        return;
    }

    mc.getChain().prepareToPlay(SampleRate, BlockSize);
    runBlocks(state, mc);
}

/** Runs the duktape program's onNoteOn or onNoteOff with the event as the
    current event. */
class DuktapeMidiProcessor : public ScriptBaseMidiProcessor
{
public:
    DuktapeMidiProcessor(MainController* mc, const juce::String& id)
        : ScriptBaseMidiProcessor(mc, id), ctx(duk_create_heap_default())
    {
    }

    // The processor owns its heap, which takes the program and the native function objects with
    // it.
    ~DuktapeMidiProcessor() override { duk_destroy_heap(ctx); }

    juce::Identifier getType() const override { return "DuktapeMidiProcessor"; }
    juce::String getDescription() const override { return "duktape note callbacks"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    // Note-ons and note-offs call the program's function of that name; other events leave here
    // untouched. The event is made available to the native functions only for the length of the
    // call.
    void processEvent(RunaEvent& e) override
    {
        const char* callback = e.isNoteOn() ? "onNoteOn" : (e.isNoteOff() ? "onNoteOff" : nullptr);

        if (callback == nullptr)
            return;

        // The previous event is put back at the end, so a call made while another event is being
        // handled leaves that one in place.
        auto* previous = getCurrentEvent();
        setCurrentEvent(&e);
        message->setMessage(&e, &e);
        // Pushes the function on the value stack. The protected call replaces it with either the
        // result or the error, so the single duk_pop below balances the stack in both cases.
        duk_get_global_string(ctx, callback);

        if (duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS)
        {
            // Stays set once a callback has thrown. The run goes on, and the benchmark reads the
            // flag after its loop.
            failed = true;
        }

        duk_pop(ctx);
        message->setMessage(nullptr, nullptr);
        setCurrentEvent(previous);
    }

    duk_context* ctx;
    // Not owned. It has to be set before the first note arrives, because processEvent uses it
    // without a null check.
    ScriptingApi::Message* message = nullptr;
    bool failed = false;
};

// Duktape calls plain C functions that carry no object, so the functions below reach the API
// objects through these two pointers. They have to be set before a callback runs.
ScriptingApi::Message* duktapeMessage = nullptr;
ScriptingApi::Synth* duktapeSynth = nullptr;

// In Duktape a native function returns 1 when the value on top of the stack is its result, and 0
// when the script gets undefined. The functions below follow the same rule.
duk_ret_t dukMakeArtificial(duk_context* ctx)
{
    duk_push_int(ctx, duktapeMessage->makeArtificial());
    return 1;
}

duk_ret_t dukIgnoreEvent(duk_context* ctx)
{
    duktapeMessage->ignoreEvent(duk_to_boolean(ctx, 0) != 0);
    return 0;
}

duk_ret_t dukGetNoteNumber(duk_context* ctx)
{
    duk_push_int(ctx, duktapeMessage->getNoteNumber());
    return 1;
}

duk_ret_t dukGetVelocity(duk_context* ctx)
{
    duk_push_int(ctx, duktapeMessage->getVelocity());
    return 1;
}

// the same refusal of velocity 0 as the interpreter's binding
duk_ret_t dukPlayNote(duk_context* ctx)
{
    // Arguments are read from index 0. The program passes just note and velocity, so the first and
    // last arguments of addNoteOn are fixed here. With a velocity of 0 no note is added and the
    // script gets -1 as the ID.
    const auto note = duk_to_int(ctx, 0);
    const auto velocity = duk_to_int(ctx, 1);
    duk_push_int(ctx, velocity == 0 ? -1 : duktapeSynth->addNoteOn(1, note, velocity, 0));
    return 1;
}

duk_ret_t dukAddVolumeFade(duk_context* ctx)
{
    duktapeSynth->addVolumeFade(duk_to_int(ctx, 0), duk_to_int(ctx, 1), duk_to_int(ctx, 2));
    return 0;
}

duk_ret_t dukNoteOffByEventId(duk_context* ctx)
{
    duktapeSynth->noteOffDelayedByEventId(duk_to_int(ctx, 0), 0);
    return 0;
}

// Creates a global object with native functions as properties. Each put takes its value off the
// stack: the object is at -2 while a function lies above it, and the last put removes the object,
// so the stack ends as it began. The number given with a function is its argument count, to which
// Duktape pads or cuts a call, so it has to cover the indices the function reads.
void addObject(duk_context* ctx, const char* name,
               std::initializer_list<std::tuple<const char*, duk_c_function, duk_idx_t>> functions)
{
    duk_push_object(ctx);

    for (const auto& [functionName, f, numArgs] : functions)
    {
        duk_push_c_function(ctx, f, numArgs);
        duk_put_prop_string(ctx, -2, functionName);
    }

    duk_put_global_string(ctx, name);
}

void BM_DuktapeNoteCallbacks(benchmark::State& state)
{
    test::MasterChainController mc(16);
    auto* p = new DuktapeMidiProcessor(&mc, "Duktape");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    p->setOwnerSynth(&mc.getChain());

    // These references keep the API objects alive while the processor and the two globals use raw
    // pointers to them. Being declared after mc, they are released before the controller is
    // destroyed.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> message(new ScriptingApi::Message(p));
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synth(new ScriptingApi::Synth(p, &mc.getChain()));
    duktapeMessage = message.get();
    p->message = message.get();
    duktapeSynth = synth.get();

    addObject(p->ctx, "Message",
              {{"makeArtificial", dukMakeArtificial, 0},
               {"ignoreEvent", dukIgnoreEvent, 1},
               {"getNoteNumber", dukGetNoteNumber, 0},
               {"getVelocity", dukGetVelocity, 0}});
    addObject(p->ctx, "Synth",
              {{"playNote", dukPlayNote, 2},
               {"addVolumeFade", dukAddVolumeFade, 3},
               {"noteOffByEventId", dukNoteOffByEventId, 1}});

    // The same bodies as in the RunaScript benchmark, with id as a global variable in place of the
    // register.
    const auto program = juce::String("var id = 0;\nfunction onNoteOn()\n{\n") + onNoteOnBody +
                         "}\nfunction onNoteOff()\n{\n" + onNoteOffBody + "}\n";

    // Evaluation leaves one value on the stack: the error, which is turned into the message here,
    // or the program's result, which is popped further down.
    if (duk_peval_string(p->ctx, program.toRawUTF8()) != 0)
    {
        state.SkipWithError(duk_safe_to_string(p->ctx, -1));
        return;
    }

    duk_pop(p->ctx);
    mc.getChain().prepareToPlay(SampleRate, BlockSize);
    runBlocks(state, mc);

    // The check in runBlocks covers the first pair only, so an error thrown in a later iteration
    // shows up here.
    if (p->failed)
        state.SkipWithError("a callback failed");

    duktapeMessage = nullptr;
    duktapeSynth = nullptr;
}

} // namespace

BENCHMARK(BM_RunaScriptNoteCallbacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuktapeNoteCallbacks)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
