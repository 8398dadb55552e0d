// Per-block costs of the event buffer: filling it (in order, in reverse and
// with equal timestamps), converting a MIDI buffer and iterating.

#include "core/events/RunaEventBuffer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{

using runa::RunaEvent;
using runa::RunaEventBuffer;

// The notes differ in their timestamp alone, so the benchmarks vary only where an event belongs in
// the buffer.
RunaEvent makeNote(int timeStamp)
{
    RunaEvent e(RunaEvent::Type::NoteOn, 60, 100, 1);
    e.setTimeStamp(timeStamp);
    return e;
}

void BM_AddEventInOrder(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        // Without clearing, the events of earlier iterations would pile up and the cost would no
        // longer be that of n events.
        buffer.clear();
        for (int i = 0; i < n; ++i)
            buffer.addEvent(makeNote(i));
        benchmark::DoNotOptimize(buffer.getNumUsed());
    }

    state.SetItemsProcessed(state.iterations() * n);
}

// The timestamps run from n down to 1, so each new event is earlier than those already held: n =
// 16 adds 16, 15, 14 and so on.
void BM_AddEventReversed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        buffer.clear();
        for (int i = 0; i < n; ++i)
            buffer.addEvent(makeNote(n - i));
        benchmark::DoNotOptimize(buffer.getNumUsed());
    }

    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddEventsFromMidiBuffer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    juce::MidiBuffer midi;
    // The remainders keep channels within 1 to 16 and notes within 0 to 127: i = 255 gives channel
    // 16, note 127 at time 255.
    for (int i = 0; i < n; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1 + i % 16, i % 128, (juce::uint8)100), i);

    RunaEventBuffer buffer;

    for (auto _ : state)
    {
        buffer.addEvents(midi);
        benchmark::DoNotOptimize(buffer.getNumUsed());
    }

    state.SetItemsProcessed(state.iterations() * n);
}

void BM_IterateFiltered(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    RunaEventBuffer buffer;
    for (int i = 0; i < n; ++i)
    {
        auto e = makeNote(i);
        // Marks one event in four as artificial: with n = 16 these are 0, 4, 8 and 12.
        if (i % 4 == 0)
            e.setArtificial();
        buffer.addEvent(e);
    }

    for (auto _ : state)
    {
        RunaEventBuffer::Iterator it(buffer);
        RunaEvent e;
        int pos = 0;
        int sum = 0;
        while (it.getNextEvent(e, pos, true, true))
            sum += pos;
        benchmark::DoNotOptimize(sum);
    }

    // Counts the n events held in the buffer, however many of them the iterator returns.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_MoveEventsBelow(benchmark::State& state)
{
    RunaEventBuffer source, target;

    for (auto _ : state)
    {
        // Moving events changes both buffers, so they are emptied and the source refilled for each
        // iteration with the clock stopped.
        state.PauseTiming();
        source.clear();
        target.clear();
        for (int i = 0; i < 256; ++i)
            source.addEvent(makeNote(i));
        state.ResumeTiming();

        // The limit lies in the middle of the timestamps 0 to 255.
        source.moveEventsBelow(target, 128);
        benchmark::DoNotOptimize(target.getNumUsed());
    }
}

} // namespace

BENCHMARK(BM_AddEventInOrder)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_AddEventReversed)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_AddEventsFromMidiBuffer)->Arg(16)->Arg(256);
BENCHMARK(BM_IterateFiltered)->Arg(16)->Arg(256);
BENCHMARK(BM_MoveEventsBelow);

BENCHMARK_MAIN();
