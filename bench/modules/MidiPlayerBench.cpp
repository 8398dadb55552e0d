// Cost per 512-sample block of a MIDI player playing a looped sequence
// through its MIDI processor chain (a bar of 64 notes; 16 bars of 1,000 notes,
// 2,000 events), against the chain without a player handing on the same
// number of events and against a plain loop over a juce::MidiMessageSequence
// that converts the block's events.

#include "frontend/MainController.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;

/** numNotes notes, one every 60 ticks (16 per bar of 3,840 ticks). */
std::unique_ptr<juce::MidiMessageSequence> makeTrack(int numNotes)
{
    auto t = std::make_unique<juce::MidiMessageSequence>();

    for (int i = 0; i < numNotes; ++i)
    {
        t->addEvent(juce::MidiMessage::noteOn(1, 40 + i % 40, static_cast<std::uint8_t>(100)), i * 60.0);
        t->addEvent(juce::MidiMessage::noteOff(1, 40 + i % 40), i * 60.0 + 50.0);
    }

    t->updateMatchedPairs();
    return t;
}

RunaMidiSequence::Ptr makeSequence(int numNotes = 64)
{
    RunaMidiSequence::TimeSignature sig;
    sig.numBars = std::ceil(numNotes * 60.0 / 3840.0);
    auto s = RunaMidiSequence::createEmpty(sig);
    s->swapCurrentTrack(makeTrack(numNotes));
    return s;
}

void BM_MidiPlayerBlock(benchmark::State& state)
{
    MainController mc;
    MidiProcessorChain chain(&mc, "Midi Processor", nullptr);
    auto* player = new MidiPlayer(&mc, "Player");
    chain.getHandler()->add(player, nullptr);
    chain.prepareToPlay(44100.0, BlockSize);
    player->addSequence(makeSequence(static_cast<int>(state.range(0))), true);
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

/** The same playback by hand: the block's tick window at 120 bpm, a binary
    search for its first event and a conversion of each event in it. */
void BM_PlainSequenceLoop(benchmark::State& state)
{
    const auto track = makeTrack(static_cast<int>(state.range(0)));
    const double length = std::ceil(state.range(0) * 60.0 / 3840.0) * 3840.0;
    const double ticksPerSample = 960.0 * 2.0 / 44100.0;
    double position = 0.0;
    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        buffer.clear();
        const double end = position + BlockSize * ticksPerSample;

        for (int i = track->getNextIndexAtTime(position); i < track->getNumEvents(); ++i)
        {
            const auto& m = track->getEventPointer(i)->message;

            if (m.getTimeStamp() >= end)
                break;

            RunaEvent e(m);
            e.setTimeStamp(static_cast<int>((m.getTimeStamp() - position) / ticksPerSample));
            buffer.addEvent(e);
        }

        position = end >= length ? end - length : end;
        benchmark::DoNotOptimize(buffer.getNumUsed());
    }
}

} // namespace

BENCHMARK(BM_MidiPlayerBlock)->Arg(64)->Arg(1000);
BENCHMARK(BM_ChainWithoutPlayer);
BENCHMARK(BM_PlainSequenceLoop)->Arg(64)->Arg(1000);
