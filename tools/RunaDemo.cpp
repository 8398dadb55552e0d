// The main job for now: a short run through the framework's core. It turns a
// few MIDI messages into events, keeps them in an event buffer and walks it,
// then compresses a module tree over the built-in dictionaries and expands it.

#include "core/compression/ZCompressor.h"
#include "core/events/RunaEventBuffer.h"
#include "core/platform/Platform.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdio>

namespace
{

void showEvents()
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8)100), 96);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 70), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 32);
    midi.addEvent(juce::MidiMessage::midiClock(), 40);
    midi.addEvent(juce::MidiMessage::noteOff(1, 64), 480);

    runa::RunaEventBuffer buffer;
    buffer.addEvents(midi);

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

juce::ValueTree makeModuleTree()
{
    auto module = [](const char* type, const char* id)
    {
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
        std::printf("  %-12s failed: %s\n", name, r.getErrorMessage().toRawUTF8());
        return false;
    }

    std::printf("  %-12s %6zu bytes, expands to an equal tree: %s\n", name, frame.getSize(),
                back.isEquivalentTo(tree) ? "yes" : "no");
    return back.isEquivalentTo(tree);
}

bool showCompression()
{
    auto tree = makeModuleTree();
    juce::MemoryOutputStream raw;
    tree.writeToStream(raw);

    std::printf("Module tree \"%s\": %zu bytes in binary form\n", tree["ID"].toString().toRawUTF8(), raw.getDataSize());

    bool ok = showRoundTrip<zstd::NoDictionaryProvider<void>>("no dict", tree);
    ok &= showRoundTrip<runa::PresetDictionaryProvider>("Preset", tree);
    ok &= showRoundTrip<runa::JavascriptDictionaryProvider>("Javascript", tree);
    ok &= showRoundTrip<runa::UserPresetDictionaryProvider>("UserPreset", tree);
    ok &= showRoundTrip<runa::SampleMapDictionaryProvider>("SampleMap", tree);

    zstd::ZCompressor<runa::PresetDictionaryProvider> presets(2, 19);
    zstd::ZCompressor<runa::SampleMapDictionaryProvider> sampleMaps(2, 19);
    juce::MemoryBlock frame;
    juce::ValueTree wrong;
    presets.compress(tree, frame);
    auto r = sampleMaps.expand(frame, wrong);
    std::printf("  Preset frame over the SampleMap dictionary: %s\n",
                r.failed() ? r.getErrorMessage().toRawUTF8() : "expanded (unexpected)");

    return ok && r.failed();
}

} // namespace

int main()
{
    std::printf("Runa core on %s\n\n", runa::Platform::getUserName().toRawUTF8());
    showEvents();
    return showCompression() ? 0 : 1;
}
