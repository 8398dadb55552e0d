// Cost of the arpeggiator per 512-sample block: the event handling of a
// sound generator with three keys held (timers, MIDI chain, scheduled
// notes), with and without an arpeggiator in its MIDI chain (1/64 steps at
// 120 BPM, so most blocks start a note). Voices are not rendered.

#include "bench/BenchMain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/MidiProcessorFactoryType.h"
#include "scripting/modules/Arpeggiator.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <juce_events/juce_events.h>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr double SampleRate = 44100.0;

void BM_SynthBlock(benchmark::State& state)
{
    const bool withArpeggiator = state.range(0) != 0;

    registerScriptModuleTypes();
    test::MasterChainController mc(16);
    mc.setBpm(120.0);
    auto* synth = new test::TestSynth(&mc, "Synth", 16);
    mc.getChain().getHandler()->add(synth, nullptr);

    if (withArpeggiator)
    {
        auto* chain = synth->getMidiProcessorChain();
        auto* arp = chain->getFactoryType()->createProcessor(11, "Arp");
        chain->getHandler()->add(arp, nullptr);
        auto* p = dynamic_cast<Arpeggiator*>(arp);
        p->setComponentValue(p->getComponentIndex("SpeedKnob"), 17.0f);
    }

    synth->prepareToPlay(SampleRate, BlockSize);

    RunaEventBuffer keys, none;

    for (int note : {60, 64, 67})
        keys.addEvent(test::makeNote(true, note, note));

    synth->processEventBuffer(keys, BlockSize);
    mc.advanceUptime(BlockSize, SampleRate);

    for (auto _ : state)
    {
        synth->processEventBuffer(none, BlockSize);
        mc.advanceUptime(BlockSize, SampleRate);
        benchmark::DoNotOptimize(synth->getEventBuffer().getNumUsed());
    }
}

BENCHMARK(BM_SynthBlock)->ArgName("arpeggiator")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
