// Cost per 512-sample block of a MIDI player playing a looped one-bar
// sequence of 64 notes through its MIDI processor chain, against the chain
// without a player handing on the same number of events.

#include "frontend/MainController.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;

RunaMidiSequence::Ptr makeSequence()
{
    RunaMidiSequence::TimeSignature sig;
    sig.numBars = 1.0;
    auto s = RunaMidiSequence::createEmpty(sig);

    auto t = std::make_unique<juce::MidiMessageSequence>();

    for (int i = 0; i < 64; ++i)
    {
        t->addEvent(juce::MidiMessage::noteOn(1, 40 + i % 40, static_cast<std::uint8_t>(100)), i * 60.0);
        t->addEvent(juce::MidiMessage::noteOff(1, 40 + i % 40), i * 60.0 + 50.0);
    }

    t->updateMatchedPairs();
    s->swapCurrentTrack(std::move(t));
    return s;
}

void BM_MidiPlayerBlock(benchmark::State& state)
{
    MainController mc;
    MidiProcessorChain chain(&mc, "Midi Processor", nullptr);
    auto* player = new MidiPlayer(&mc, "Player");
    chain.getHandler()->add(player, nullptr);
    chain.prepareToPlay(44100.0, BlockSize);
    player->addSequence(makeSequence(), true);
    player->play(0);

    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        buffer.clear();
        chain.processBlockEvents(buffer, BlockSize);
        benchmark::DoNotOptimize(buffer.getNumUsed());
        chain.getFutureBuffer().clear();
    }
}

void BM_ChainWithoutPlayer(benchmark::State& state)
{
    MainController mc;
    MidiProcessorChain chain(&mc, "Midi Processor", nullptr);
    chain.prepareToPlay(44100.0, BlockSize);
    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        buffer.clear();

        // about what a 64-note bar at 120 BPM puts into one block
        for (int i = 0; i < 2; ++i)
        {
            RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(60 + i), 100, 1);
            e.setTimeStamp(i * 200);
            buffer.addEvent(e);
        }

        chain.processBlockEvents(buffer, BlockSize);
        benchmark::DoNotOptimize(buffer.getNumUsed());
    }
}

} // namespace

BENCHMARK(BM_MidiPlayerBlock);
BENCHMARK(BM_ChainWithoutPlayer);
