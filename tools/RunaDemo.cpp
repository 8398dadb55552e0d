// The main job for now: a short run through the framework. It turns a few MIDI
// messages into events, keeps them in an event buffer and walks it, compresses
// a module tree over the built-in dictionaries and expands it, builds a gain
// modulation chain by type id and renders a note through it, builds a master
// chain by type id (a sampler among its modules), renders host blocks through
// it and restores its state text into a second instrument, runs the product's
// node "quarn_orvel" inside the master effect "QO Engine" on a plucked tone,
// and runs a RunaScript snippet that uses the built-in classes. A step that
// fails says what failed, and the program then ends with status 1.

#include "core/compression/ZCompressor.h"
#include "core/events/RunaEventBuffer.h"
#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "modules/core/Builder.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/dll/FactoryBase.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{

/** Reports a failed step; always false. */
bool fail(const char* what)
{
    // Errors go to stderr, apart from the report on stdout. The false result lets a step end with
    // "return ok || fail(...)", where fail runs only if ok is false.
    std::fprintf(stderr, "error: %s\n", what);
    return false;
}

// Returns nothing and checks nothing, so it cannot change the exit status; its output is for
// reading.
void showEvents()
{
    juce::MidiBuffer midi;
    // MidiBuffer sorts by position, so these come out at 0, 32, 40, 96 and 480, whatever the order
    // they are added in.
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8)100), 96);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 70), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 32);
    midi.addEvent(juce::MidiMessage::midiClock(), 40);
    midi.addEvent(juce::MidiMessage::noteOff(1, 64), 480);

    runa::RunaEventBuffer buffer;
    buffer.addEvents(midi);

    // The fade does not pass through the MidiBuffer; its time stamp of 200 puts it between the
    // note-on at 96 and the note-off at 480.
    auto fade = runa::RunaEvent::createVolumeFade(1, 250, -12);
    fade.setTimeStamp(200);
    buffer.addEvent(fade);

    std::printf("Event buffer: %d events from %d MIDI messages and one volume fade\n", buffer.getNumUsed(),
                midi.getNumEvents());

    runa::RunaEventBuffer::Iterator it(buffer);
    runa::RunaEvent e;
    int position = 0;

    while (it.getNextEvent(e, position))
        std::printf("  %5d  %s\n", position, e.toDebugString().toRawUTF8());

    runa::RunaEventBuffer::Iterator plain(buffer);
    int numPlain = 0;

    while (plain.getNextEventPointer(true, true) != nullptr)
        ++numPlain;

    std::printf("  %d of them came from MIDI\n\n", numPlain);
}

// The tree is data for the compressors; no module is made from it. A ValueTree is a handle to
// shared data, so what is appended through children, or through the result of getChildWithName,
// ends up in the tree itself.
juce::ValueTree makeModuleTree()
{
    auto module = [](const char* type, const char* id)
    {
        // Each call makes new nodes, since a ValueTree node can have one parent at most. The
        // nullptr arguments mean that no undo manager records the changes.
        juce::ValueTree p("Processor");
        p.setProperty("Type", type, nullptr);
        p.setProperty("ID", id, nullptr);
        p.setProperty("Bypassed", false, nullptr);
        p.appendChild(juce::ValueTree("EditorStates"), nullptr);
        p.appendChild(juce::ValueTree("ChildProcessors"), nullptr);
        return p;
    };

    auto root = module("SynthChain", "QuarnOrvel");
    auto children = root.getChildWithName("ChildProcessors");
    auto midi = module("MidiProcessorChain", "Midi Processor");
    midi.getChildWithName("ChildProcessors").appendChild(module("ScriptProcessor", "Interface"), nullptr);
    children.appendChild(midi, nullptr);
    children.appendChild(module("ModulatorChain", "GainModulation"), nullptr);
    children.appendChild(module("ModulatorChain", "PitchModulation"), nullptr);
    auto fx = module("EffectChain", "FX");
    auto engine = module("Hardcoded Master FX", "QO Engine");
    engine.setProperty("Network", "quarn_orvel", nullptr);
    fx.getChildWithName("ChildProcessors").appendChild(engine, nullptr);
    children.appendChild(fx, nullptr);
    return root;
}

// The provider type chooses the dictionary at compile time, and one compressor object both packs
// and unpacks, so the two sides match. Success means that the tree that came back is equivalent,
// not merely that no error was reported.
template <typename Provider>
bool showRoundTrip(const char* name, const juce::ValueTree& tree)
{
    zstd::ZCompressor<Provider> compressor(2, 19);
    juce::MemoryBlock frame;
    juce::ValueTree back;

    auto r = compressor.compress(tree, frame);

    if (r.wasOk())
        r = compressor.expand(frame, back);

    if (r.failed())
    {
        std::fprintf(stderr, "error: the %s round trip failed: %s\n", name, r.getErrorMessage().toRawUTF8());
        return false;
    }

    std::printf("  %-12s %6zu bytes, expands to an equal tree: %s\n", name, frame.getSize(),
                back.isEquivalentTo(tree) ? "yes" : "no");
    return back.isEquivalentTo(tree) || fail("a compressed module tree expanded to another tree");
}

bool showCompression()
{
    auto tree = makeModuleTree();
    juce::MemoryOutputStream raw;
    tree.writeToStream(raw);

    std::printf("Module tree \"%s\": %zu bytes in binary form\n", tree["ID"].toString().toRawUTF8(), raw.getDataSize());

    bool ok = showRoundTrip<zstd::NoDictionaryProvider<void>>("no dict", tree);
    // The &= does not short-circuit, so a failure with one dictionary does not keep the later ones
    // from being tried.
    ok &= showRoundTrip<runa::PresetDictionaryProvider>("Preset", tree);
    ok &= showRoundTrip<runa::JavascriptDictionaryProvider>("Javascript", tree);
    ok &= showRoundTrip<runa::UserPresetDictionaryProvider>("UserPreset", tree);
    ok &= showRoundTrip<runa::SampleMapDictionaryProvider>("SampleMap", tree);

    // Here an error is the wanted outcome: a frame packed over one dictionary must not expand over
    // another, or a wrong tree could pass unnoticed.
    zstd::ZCompressor<runa::PresetDictionaryProvider> presets(2, 19);
    zstd::ZCompressor<runa::SampleMapDictionaryProvider> sampleMaps(2, 19);
    juce::MemoryBlock frame;
    juce::ValueTree wrong;
    presets.compress(tree, frame);
    auto r = sampleMaps.expand(frame, wrong);

    if (!r.failed())
        return fail("a frame expanded over the wrong dictionary");

    std::printf("  a Preset frame over the SampleMap dictionary is refused, as expected (\"%s\")\n",
                r.getErrorMessage().toRawUTF8());

    return ok;
}

bool showModulation()
{
    // Declared first and so destroyed last. The builder and the owner are given its address, and
    // the slot gets the owner's through setup, so the order of these declarations keeps the
    // pointers valid.
    runa::MainController mc;
    runa::raw::Builder builder(&mc);

    // stands in for the sound generator that owns the slot
    runa::ModulatorChain owner(&mc, "Owner", 8, runa::Modulation::GainMode, nullptr);

    runa::ModulatorChain::BufferedChain::Setup setup;
    setup.parent = &owner;
    setup.chainId = "GainModulation";
    setup.mode = runa::Modulation::GainMode;
    runa::ModulatorChain::BufferedChain slot(setup);
    auto* chain = slot.getChain();

    // A type that cannot be made gives a null pointer, so the results are checked before envelope
    // is used. The unknown type is requested to see that it is turned down.
    auto* velocity = builder.create(chain, "Velocity");
    auto* envelope = builder.create(chain, "SimpleEnvelope");
    auto* unknown = builder.create(chain, "NoSuchModulator");

    if (velocity == nullptr || envelope == nullptr)
        return fail("the gain chain could not make a \"Velocity\" or \"SimpleEnvelope\" modulator");

    if (unknown != nullptr)
        return fail("an unknown modulator type made a module");

    envelope->setAttribute(runa::SimpleEnvelope::Attack, 2.0f, runa::dispatch::DispatchType::dontSendNotification);

    constexpr int BlockSize = 64;
    slot.prepareToPlay(48000.0, BlockSize);

    std::printf("Gain chain \"%s\" with %d modulators made by type id (an unknown type gives none)\n",
                chain->getId().toRawUTF8(), chain->getNumChildren());

    auto noteOn = runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 60, 64, 1);
    slot.handleEvent(noteOn);
    slot.startVoice(0);

    // Three blocks of 64 frames cover the first 4 ms of the note at 48 kHz, monophonic values
    // before voice values in each.
    for (int block = 0; block < 3; ++block)
    {
        slot.calculateMonophonicValues(0, BlockSize);
        slot.calculateVoiceValues(0, 0, BlockSize);

        // Without a value array for the voice the gain is one constant for the block, and both
        // printed ends are then equal.
        const float* v = slot.getVoiceValues(0);
        const float first = v != nullptr ? v[0] : slot.getConstantValue();
        const float last = v != nullptr ? v[BlockSize - 1] : slot.getConstantValue();
        std::printf("  block %d, velocity 64: gain %.4f .. %.4f\n", block, first, last);
    }

    const auto tree = chain->saveToValueTree();
    std::printf("  saved as a \"%s\" tree with %d children\n\n", tree.getType().toString().toRawUTF8(),
                tree.getChildWithName("ChildProcessors").getNumChildren());
    return true;
}

/** A controller that owns its master chain, as the plug-in does. */
class DemoInstrument : public runa::MainController
{
public:
    DemoInstrument() : chain(std::make_unique<runa::ModulatorSynthChain>(this, "Master Chain", 256)) {}
    // Assigning nullptr empties the pointer before the chain is deleted, so getMainSynthChain
    // gives null while the modules are destroyed, and the MainController base is still whole for
    // them.
    ~DemoInstrument() override { chain = nullptr; }

    runa::ModulatorSynthChain* getMainSynthChain() override { return chain.get(); }
    const runa::ModulatorSynthChain* getMainSynthChain() const override { return chain.get(); }

    std::unique_ptr<runa::ModulatorSynthChain> chain;
};

bool showMasterChain()
{
    DemoInstrument instrument;
    auto& root = *instrument.chain;
    runa::raw::Builder builder(&instrument);

    // The last argument sends this module to the MIDI chain; the sound generators below leave the
    // place to the builder's default.
    auto* transposer = builder.create(&root, "Transposer", runa::ModulatorSynth::MidiChain);
    auto* group = builder.create(&root, "SynthGroup");
    auto* send = builder.create(&root, "SendContainer");
    auto* sampler = builder.create(&root, "StreamingSampler");
    auto* unknown = builder.create(&root, "NoSuchSoundGenerator");

    if (transposer == nullptr || group == nullptr || send == nullptr || sampler == nullptr)
        return fail("the master chain could not make a \"Transposer\", \"SynthGroup\", \"SendContainer\" or "
                    "\"StreamingSampler\"");

    if (unknown != nullptr)
        return fail("an unknown sound generator type made a module");

    // The note's transposition is printed after the render, where the effect of this setting can
    // be seen.
    transposer->setAttribute(0, 7.0f, runa::dispatch::DispatchType::dontSendNotification);
    root.setPackageName("quarnorvel.demo");

    std::printf("Master chain \"%s\" with %d child modules made by type id, the sampler \"%s\" among them (an "
                "unknown type gives none)\n",
                root.getId().toRawUTF8(), root.getHandler()->getNumProcessors(), sampler->getId().toRawUTF8());

    constexpr int BlockSize = 512;
    instrument.prepareToPlay(44100.0, BlockSize);
    juce::AudioBuffer<float> host(2, BlockSize);

    auto noteOn = runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    noteOn.setEventId(1);
    instrument.getMasterEventBuffer().addEvent(noteOn);

    {
        // The lock is held for the render alone and released at the closing brace, before the
        // events and the state are read.
        const juce::ScopedLock sl(instrument.getLock());
        host.clear();
        root.renderBlock(host, instrument.getMasterEventBuffer());
    }

    for (const auto& e : root.getEventBuffer())
        std::printf("  after its MIDI chain: %s, transposed by %d\n", e.toDebugString().toRawUTF8(),
                    e.getTransposeAmount());

    const auto state = runa::base64FromValueTree(root.saveToValueTree());
    // The second instrument gets no modules from a builder, so an equal tree shows that the state
    // text alone can rebuild them. The saved trees are compared, not the texts.
    DemoInstrument second;
    second.chain->loadFromValueTree(runa::valueTreeFromBase64(state));

    const bool equal = second.chain->saveToValueTree().isEquivalentTo(root.saveToValueTree());
    std::printf("  state text of %d characters restores into a second instrument as an equal tree: %s\n\n",
                state.length(), equal ? "yes" : "no");
    return equal || fail("the master chain's state restored into another tree");
}

bool showEngineNode()
{
    // Comes before the effect exists: its state names a node by id, so the factory has to be known
    // by the time loadFromValueTree restores it.
    runa::registerHardcodedModuleTypes(createStaticFactory);

    DemoInstrument instrument;
    auto& root = *instrument.chain;

    // the state the embedded module tree gives the product's master effect
    juce::ValueTree fx("Processor");
    fx.setProperty("Type", "Hardcoded Master FX", nullptr);
    fx.setProperty("ID", "QO Engine", nullptr);
    fx.setProperty("Bypassed", false, nullptr);
    fx.setProperty("Network", "quarn_orvel", nullptr);
    fx.setProperty("Data", 1 * 16384 + 8192, nullptr); // the packed "blend" at its middle

    // The display pack travels as text within the effect's state; after loading, getSliderPack(0)
    // is checked for it.
    runa::SliderPackData display;
    display.setNumSliders(14);
    juce::ValueTree packs("SliderPacks");
    juce::ValueTree pack("SliderPack");
    pack.setProperty("EmbeddedData", display.toBase64String(), nullptr);
    packs.addChild(pack, -1, nullptr);
    fx.addChild(packs, -1, nullptr);

    // The instrument's own saved state serves as the frame: the effect is inserted into its
    // EffectChain and the whole is loaded back, so that the loading code makes the effect and not
    // a builder.
    auto tree = root.saveToValueTree();

    // c is a handle to a node of tree, so the insertion changes tree itself although c is a copy.
    for (auto c : tree.getChildWithName("ChildProcessors"))
        if (c.getProperty("Type").toString() == "EffectChain")
            c.getOrCreateChildWithName("ChildProcessors", nullptr).addChild(fx, -1, nullptr);

    root.loadFromValueTree(tree);

    auto* handler = root.getEffectChain()->getHandler();
    // One effect of the right class is accepted; another count or class gives null. The test below
    // looks at engine first, so getSliderPack is not called on null.
    auto* engine =
        handler->getNumProcessors() == 1 ? dynamic_cast<runa::HardcodedMasterFX*>(handler->getProcessor(0)) : nullptr;

    if (engine == nullptr || engine->getSliderPack(0) == nullptr)
        return fail("the master effect \"QO Engine\" or its display slider pack is missing");

    constexpr double SampleRate = 48000.0;
    constexpr int BlockSize = 512;
    // Comes after loading, so that the effect is already in the chain when the rate and block size
    // are set.
    instrument.prepareToPlay(SampleRate, BlockSize);

    // one second of a plucked G3, decaying, on both channels
    juce::AudioBuffer<float> host(2, BlockSize);
    double inEnergy = 0.0, outEnergy = 0.0;
    int n = 0;

    // 48000 / 512 is 93 in integers, so 47616 frames are rendered, 0.992 s; n ends at that count
    // and divides both energies.
    for (int block = 0; block < static_cast<int>(SampleRate) / BlockSize; ++block)
    {
        for (int i = 0; i < BlockSize; ++i, ++n)
        {
            // n runs on across the blocks, so neither the sine's phase nor the decay jumps at a
            // block's start. The amplitude falls from 0.3 to about 0.015.
            const auto t = n / SampleRate;
            const auto x = static_cast<float>(0.3 * std::exp(-3.0 * t) *
                                              std::sin(2.0 * juce::MathConstants<double>::pi * 196.0 * t));
            host.setSample(0, i, x);
            host.setSample(1, i, x);
            // Summed before the render, because renderBlock gets the same buffer and the output is
            // read back from it. One channel is enough, as both hold x.
            inEnergy += static_cast<double>(x) * x;
        }

        {
            const juce::ScopedLock sl(instrument.getLock());
            root.renderBlock(host, instrument.getMasterEventBuffer());
        }

        for (int i = 0; i < BlockSize; ++i)
            outEnergy += static_cast<double>(host.getSample(0, i)) * host.getSample(0, i);
    }

    std::printf("Master effect \"%s\" runs the node \"%s\" on one second of a plucked G3 (%s)\n",
                engine->getId().toRawUTF8(), engine->getCurrentEffectId().toRawUTF8(),
                engine->getHardcodedError().wasOk() ? "no error"
                                                    : engine->getHardcodedError().getErrorMessage().toRawUTF8());
    std::printf("  input RMS %.4f, output RMS %.4f\n  display values:", std::sqrt(inEnergy / n),
                std::sqrt(outEnergy / n));

    auto* values = engine->getSliderPack(0);

    for (int i = 0; i < values->getNumSliders(); ++i)
        std::printf(" %.3g", values->getValue(i));

    std::printf("\n\n");
    return engine->getHardcodedError().wasOk() || fail("the master effect reports an error");
}

bool showScript()
{
    runa::RunaJavascriptEngine engine;
    // In the raw string the \n reaches the script as an escape, and the script turns it into the
    // line break to remove. Sorted, the names are cello, contrabass, viola and violin with lengths
    // 5, 10, 5 and 6, so "first" is cello and "longest" is 10.
    const auto code = juce::String(R"(
        const var names = ["viola", "cello", "violin", "contrabass"];
        names.sortNatural();
        var lengths = names.map(function(n) { return n.length; });
        var info = { "first": names[0], "longest": Math.max(Math.max(lengths[0], lengths[1]), Math.max(lengths[2], lengths[3])) };
        var result = names.join(", ") + " | " + JSON.stringify(info).replace("\n", "");
    )");

    auto r = engine.runCode(code);

    if (r.failed())
    {
        std::fprintf(stderr, "error: the script failed: %s\n", r.getErrorMessage().toRawUTF8());
        return false;
    }

    const auto result = engine.evaluateExpression("result", &r);
    std::printf("RunaScript: %s\n", r.wasOk() ? result.toString().toRawUTF8() : r.getErrorMessage().toRawUTF8());

    // In this ordinary string \n is a real line break, so the failing call stands on the script's
    // second line. The step passes only if an error is reported.
    r = engine.runCode("var x = [1, 2, 3];\nx.map(function(v) { return v.noSuchMethod(); });");
    std::printf("  a failing callback reports: %s\n", r.getErrorMessage().toRawUTF8());
    return r.failed() || fail("a script calling a method that does not exist reported no error");
}

} // namespace

int main()
{
    std::printf("Runa core on %s\n\n", runa::Platform::getUserName().toRawUTF8());
    showEvents();
    bool ok = showCompression();
    std::printf("\n");
    // With &= the later steps run even after one has failed, so one run can report several
    // failures; once false, ok stays false and the status is 1.
    ok &= showModulation();
    ok &= showMasterChain();
    ok &= showEngineNode();
    ok &= showScript();
    return ok ? 0 : 1;
}
