// Cost per 512-sample block of the wavetable synthesiser playing eight held
// notes of a 64-table bank (2048 samples a table) while the table index
// sweeps, with the cubic and with the linear interpolation.

#include "frontend/MainController.h"
#include "modules/synth/WavetableSynth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr int NumTables = 64;
constexpr int TableSize = 2048;

// Each table holds a whole number of sine cycles, 1 + t % 8, so it loops without a step: table 0
// has one cycle, table 7 eight, table 8 one again. The tables lie end to end in one array of 64 *
// 2048 = 131072 floats.
juce::ValueTree makeBank()
{
    std::vector<float> data;

    for (int t = 0; t < NumTables; ++t)
        for (int i = 0; i < TableSize; ++i)
            data.push_back(std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i * (1 + t % 8)) /
                                    static_cast<float>(TableSize)));

    juce::ValueTree child("wavetable");
    // MemoryBlock copies the bytes, so the tree stays valid once the local vector is gone.
    child.setProperty("data", juce::MemoryBlock(data.data(), data.size() * sizeof(float)), nullptr);
    child.setProperty("amount", NumTables, nullptr);
    child.setProperty("Root", 60, nullptr);
    child.setProperty("LoKey", 0, nullptr);
    child.setProperty("HiKey", 127, nullptr);

    juce::ValueTree bank("bank");
    bank.appendChild(child, nullptr);
    return bank;
}

void BM_WavetableBlock(benchmark::State& state)
{
    MainController mc;
    WavetableSynth synth(&mc, "Wavetable", 16);
    synth.addDefaultEnvelope();
    synth.loadWaveTable(makeBank());
    synth.setAttribute(WavetableSynth::HqMode, static_cast<float>(state.range(0)),
                       dispatch::DispatchType::dontSendNotification);
    synth.prepareToPlay(48000.0, BlockSize);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;

    // Eight notes a minor third apart, 48 up to 69, each with its own event id from 1 to 8.
    for (int i = 0; i < 8; ++i)
    {
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(48 + i * 3), 100, 1);
        e.setEventId(static_cast<std::uint16_t>(i + 1));
        events.addEvent(e);
    }

    // The note-ons are consumed in this untimed block. With the events cleared afterwards, the
    // timed loop starts no further notes, and as no note-off is ever sent the notes stay held.
    synth.renderBlock(out, events);
    events.clear();

    int block = 0;

    for (auto _ : state)
    {
        // The index climbs in steps of 1/15 from 0 to 1 over 16 blocks, then drops back to 0:
        // block 15 gives 1.0, block 16 gives 0.0.
        synth.setAttribute(WavetableSynth::TableIndexValue, static_cast<float>(block++ % 16) / 15.0f,
                           dispatch::DispatchType::dontSendNotification);
        out.clear();
        synth.renderBlock(out, events);
        benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
    }

    // Read after the loop, so the report shows how many voices were still sounding at the end of
    // the measurement.
    state.counters["voices"] = synth.getNumActiveVoices();
}

BENCHMARK(BM_WavetableBlock)->Arg(1)->Arg(0)->ArgName("hq");

// sixteen voices in high quality against a plain linear table lookup of the
// same voices and table
void BM_WavetableSixteenVoicesHq(benchmark::State& state)
{
    MainController mc;
    WavetableSynth synth(&mc, "Wavetable", 16);
    synth.addDefaultEnvelope();
    synth.loadWaveTable(makeBank());
    synth.prepareToPlay(48000.0, BlockSize);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;

    for (int i = 0; i < 16; ++i)
    {
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(36 + i * 3), 100, 1);
        e.setEventId(static_cast<std::uint16_t>(i + 1));
        events.addEvent(e);
    }

    // As in BM_WavetableBlock, the note starts are kept out of the timing. The table index is not
    // moved here.
    synth.renderBlock(out, events);
    events.clear();

    for (auto _ : state)
    {
        out.clear();
        synth.renderBlock(out, events);
        benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
    }

    state.counters["voices"] = synth.getNumActiveVoices();
}

void BM_LinearTableLookupSixteenVoices(benchmark::State& state)
{
    std::vector<float> table(TableSize);

    for (int i = 0; i < TableSize; ++i)
        table[static_cast<size_t>(i)] =
            std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / static_cast<float>(TableSize));

    double phases[16] = {}, increments[16];

    // Table samples to advance per output sample. For v = 11 the note is 69, so 440 / 48000 * 2048
    // gives about 18.77.
    for (int v = 0; v < 16; ++v)
        increments[v] = 440.0 * std::pow(2.0, (36 + v * 3 - 69) / 12.0) / 48000.0 * TableSize;

    juce::AudioBuffer<float> out(2, BlockSize);

    for (auto _ : state)
    {
        // The voices are summed into the buffer with +=, so it has to start from silence.
        out.clear();
        float* l = out.getWritePointer(0);

        for (int v = 0; v < 16; ++v)
            for (int i = 0; i < BlockSize; ++i)
            {
                // The fmod below keeps the phase under 2048, and the wrapped e + 1 joins the last
                // sample to the first: phase 2047.25 mixes 0.75 of table[2047] with 0.25 of
                // table[0].
                const int e = static_cast<int>(phases[v]);
                const float a = static_cast<float>(phases[v] - e);
                l[i] += (1.0f - a) * table[static_cast<size_t>(e % TableSize)] +
                        a * table[static_cast<size_t>((e + 1) % TableSize)];
                phases[v] = std::fmod(phases[v] + increments[v], static_cast<double>(TableSize));
            }

        // The voices are computed once, for the left channel; the right only costs a copy.
        out.copyFrom(1, 0, out, 0, 0, BlockSize);
        benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
    }
}

BENCHMARK(BM_WavetableSixteenVoicesHq);
BENCHMARK(BM_LinearTableLookupSixteenVoices);

} // namespace
