// Cost per 512-sample block of sixteen "WaveSynth" voices (two band-limited
// saw oscillators each) against a naive two-oscillator loop of the same
// voice count.

#include "frontend/MainController.h"
#include "modules/synth/WaveSynth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{

using namespace runa;

// Times one block of a full synth with held notes against a bare loop that adds up the same number
// of sawtooth oscillators. The synth gets its notes in one untimed block, after which the events
// are cleared, so the timed blocks only sustain them. Both sides clear and refill the same kind of
// stereo buffer on each pass and keep their phases running between passes.
constexpr int BlockSize = 512;
constexpr int NumVoices = 16;

void BM_WaveSynthSixteenVoices(benchmark::State& state)
{
    MainController mc;
    WaveSynth synth(&mc, "Wave", NumVoices);
    synth.addDefaultEnvelope();
    synth.setAttribute(WaveSynth::Detune2, 7.0f, dispatch::DispatchType::dontSendNotification);
    synth.prepareToPlay(48000.0, BlockSize);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;

    for (int i = 0; i < NumVoices; ++i)
    {
        // The notes are three semitones apart, from 36 to 81, and each has its own event id.
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(36 + i * 3), 100, 1);
        e.setEventId(static_cast<std::uint16_t>(i + 1));
        events.addEvent(e);
    }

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

void BM_NaiveTwoOscillatorLoop(benchmark::State& state)
{
    std::array<double, 2 * NumVoices> phases{}, increments{};

    // Phase steps in cycles per sample at 48 kHz. Dividing i by 2 gives both oscillators of a
    // voice the same note: i = 22 and 23 belong to voice 11, note 69, with 440 / 48000 = 0.00917.
    for (int i = 0; i < 2 * NumVoices; ++i)
        increments[static_cast<size_t>(i)] = 440.0 * std::pow(2.0, (36 + (i / 2) * 3 - 69) / 12.0) / 48000.0;

    juce::AudioBuffer<float> out(2, BlockSize);

    for (auto _ : state)
    {
        out.clear();
        float* l = out.getWritePointer(0);
        float* r = out.getWritePointer(1);

        for (int v = 0; v < NumVoices; ++v)
            for (int i = 0; i < BlockSize; ++i)
                for (int o = 0; o < 2; ++o)
                {
                    // Phases stay between 0 and 1, so 2t - 1 is a saw between -1 and 1. The first
                    // oscillator of a voice goes to the left channel, the second to the right.
                    auto& t = phases[static_cast<size_t>(2 * v + o)];
                    (o == 0 ? l : r)[i] += static_cast<float>(2.0 * t - 1.0);
                    t += increments[static_cast<size_t>(2 * v + o)];
                    t -= std::floor(t);
                }

        benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
    }
}

BENCHMARK(BM_WaveSynthSixteenVoices);
BENCHMARK(BM_NaiveTwoOscillatorLoop);

} // namespace
