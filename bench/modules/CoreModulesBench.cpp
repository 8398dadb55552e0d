// Cost per 512-sample block of 16 sine voices with velocity, AHDSR and LFO
// modulation against JUCE's synthesiser with a table-sine voice under
// juce::ADSR doing the same work, and of the crossfading delay line against a
// plain ring buffer.

#include "frontend/MainController.h"
#include "modules/core/Builder.h"
#include "modules/dsp/DelayLine.h"
#include "modules/dsp/SharedSineTable.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/synth/SineSynth.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr int NumVoices = 16;
constexpr double Rate = 48000.0;

// The notes start in one untimed block and get no note-off, so the timed blocks measure held
// voices and not note starts.
void BM_SineSynthVoices(benchmark::State& state)
{
    MainController mc;
    SineSynth synth(&mc, "Sine", NumVoices + 4); // room for the voice the synth keeps for stealing
    raw::Builder builder(&mc);
    builder.create(&synth, "Velocity", ModulatorSynth::GainChain);
    builder.create(&synth, "AHDSR", ModulatorSynth::GainChain);

    auto* lfo = dynamic_cast<LfoModulator*>(builder.create(&synth, "LFO", ModulatorSynth::PitchChain));
    lfo->setIntensity(1.0f);
    lfo->setAttribute(LfoModulator::FadeIn, 0.0f, dispatch::DispatchType::dontSendNotification);

    synth.setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    // Comes after the modulators are added and before the first render, so the whole chain exists
    // when the rate and block size are set.
    synth.prepareToPlay(Rate, BlockSize);

    juce::AudioBuffer<float> out(2, BlockSize);
    RunaEventBuffer events;

    for (int i = 0; i < NumVoices; ++i)
    {
        // Notes run from 40 to 70 in steps of two with velocities 60 to 75, the same as in the
        // JUCE benchmark below. The event ids run from 1 to 16, so each note has its own.
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(40 + i * 2), static_cast<std::uint8_t>(60 + i),
                    1);
        e.setEventId(static_cast<std::uint16_t>(i + 1));
        events.addEvent(e);
    }

    synth.renderBlock(out, events);
    // Without this the same 16 notes would be started again in every timed block.
    events.clear();

    for (auto _ : state)
    {
        out.clear();
        synth.renderBlock(out, events);
        benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
    }

    // Shows how many voices were still sounding at the end, and so whether the load was held
    // throughout.
    state.counters["voices"] = synth.getNumActiveVoices();
}

BENCHMARK(BM_SineSynthVoices);

/** The same work in JUCE's synthesiser: a 2048-point linear table sine whose
    pitch a sine LFO of one semitone moves per sample, times the velocity and
    a juce::ADSR, copied to the right channel. */
class TableSineVoice : public juce::SynthesiserVoice
{
public:
    // The table is borrowed, so whoever acquired it must keep it until the voices are gone.
    explicit TableSineVoice(const float* t) : table(t) {}

    bool canPlaySound(juce::SynthesiserSound*) override { return true; }

    void startNote(int note, float velocity, juce::SynthesiserSound*, int) override
    {
        phase = 0.0;
        gain = velocity;
        // The step is in table points per sample: note 69 is 440 Hz, so at 48 kHz with 2048 points
        // it is 440 / 48000 * 2048, about 18.8.
        delta = juce::MidiMessage::getMidiNoteInHertz(note) / getSampleRate() * SharedSineTable::Size;
        adsr.setSampleRate(getSampleRate());
        // Attack, decay and release are in seconds. The sustain level of 1 keeps a held note at
        // full level, so its envelope stays active and the voice keeps costing time.
        adsr.setParameters({0.02f, 0.3f, 1.0f, 0.02f});
        adsr.noteOn();
    }

    // With a tail allowed the voice stays in use until renderNextBlock finds the envelope
    // finished; without one it is freed at once.
    void stopNote(float, bool allowTailOff) override
    {
        adsr.noteOff();

        if (!allowTailOff)
            clearCurrentNote();
    }

    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}

    void renderNextBlock(juce::AudioBuffer<float>& out, int startSample, int numSamples) override
    {
        float* l = out.getWritePointer(0, startSample);
        float* r = out.getWritePointer(1, startSample);
        // A 3 Hz LFO, as a step in radians per sample.
        const double lfoDelta = 3.0 / getSampleRate() * juce::MathConstants<double>::twoPi;

        for (int i = 0; i < numSamples; ++i)
        {
            // Splits the phase into a table index and a fraction for linear interpolation: phase
            // 10.25 gives 0.75 of point 10 plus 0.25 of point 11. Both indices are masked, because
            // the right neighbour of the last point is the first.
            const int e = static_cast<int>(phase);
            const float alpha = static_cast<float>(phase - e);
            const float v =
                (1.0f - alpha) * table[e & SharedSineTable::Mask] + alpha * table[(e + 1) & SharedSineTable::Mask];
            const float s = v * gain * adsr.getNextSample();
            // Adds instead of assigning, since all voices of the synthesiser write into the same
            // buffer.
            l[i] += s;
            r[i] += s;

            lfoPhase += lfoDelta;
            // The sine divided by 12 is an exponent in octaves. At its peak the factor is
            // 2^(1/12), about 1.059, which turns a step of 18.8 into about 19.9.
            phase += delta * std::exp2(static_cast<float>(std::sin(lfoPhase)) / 12.0f);
        }

        if (!adsr.isActive())
            clearCurrentNote();
    }

private:
    const float* table;
    juce::ADSR adsr;
    double phase = 0.0, delta = 0.0, lfoPhase = 0.0;
    float gain = 1.0f;
};

struct AnySound : public juce::SynthesiserSound
{
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

// The inner scope destroys the synthesiser and its voices before the table they point to is
// released.
void BM_JuceSynthesiserWithAdsr(benchmark::State& state)
{
    const float* table = SharedSineTable::acquire();

    {
        juce::Synthesiser synth;

        // The synthesiser takes ownership of the voices and deletes them.
        for (int i = 0; i < NumVoices; ++i)
            synth.addVoice(new TableSineVoice(table));

        synth.addSound(new AnySound());
        // Must come before the first note, because startNote divides by the sample rate.
        synth.setCurrentPlaybackSampleRate(Rate);

        juce::AudioBuffer<float> out(2, BlockSize);
        juce::MidiBuffer midi;

        // The cast picks the overload that takes a velocity of 0 to 127 and not the one that takes
        // a float of 0 to 1. The voice receives it scaled, so 60 arrives as about 0.47.
        for (int i = 0; i < NumVoices; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, 40 + i * 2, static_cast<juce::uint8>(60 + i)), 0);

        out.clear();
        synth.renderNextBlock(out, midi, 0, BlockSize);
        midi.clear();

        for (auto _ : state)
        {
            out.clear();
            synth.renderNextBlock(out, midi, 0, BlockSize);
            benchmark::DoNotOptimize(out.getReadPointer(0)[BlockSize - 1]);
        }
    }

    SharedSineTable::release();
}

BENCHMARK(BM_JuceSynthesiserWithAdsr);

//==============================================================================
constexpr int DelayCapacity = 16384;
constexpr int DelaySamples = 441;

// The data is processed in place and carried into the next iteration, so no refilling is timed.
// The ring buffer below does the same.
void BM_FadingDelayLine(benchmark::State& state)
{
    auto line = std::make_unique<FadingDelayLine<DelayCapacity>>();
    line->setSampleRate(Rate);
    line->setDelayTimeSamples(DelaySamples);

    std::array<float, BlockSize> data{};

    for (size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin(static_cast<float>(i) * 0.01f);

    for (auto _ : state)
    {
        line->processBlock(data.data(), BlockSize);
        benchmark::DoNotOptimize(data[BlockSize - 1]);
    }
}

BENCHMARK(BM_FadingDelayLine);

/** A ring buffer of the same size with a fixed read offset and no lock. */
void BM_PlainRingBuffer(benchmark::State& state)
{
    // Held on the heap, as 16,384 floats take 64 KB.
    auto ring = std::make_unique<std::array<float, DelayCapacity>>();
    ring->fill(0.0f);
    int writeIndex = 0;
    std::array<float, BlockSize> data{};

    for (size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin(static_cast<float>(i) * 0.01f);

    for (auto _ : state)
    {
        for (int i = 0; i < BlockSize; ++i)
        {
            (*ring)[static_cast<size_t>(writeIndex)] = data[static_cast<size_t>(i)];
            // Masking wraps a negative index, which works because the capacity is a power of two:
            // at write index 100, 100 - 441 = -341 becomes 16043. The sample was written first, so
            // a delay of 0 would return it unchanged.
            data[static_cast<size_t>(i)] =
                (*ring)[static_cast<size_t>((writeIndex - DelaySamples) & (DelayCapacity - 1))];
            writeIndex = (writeIndex + 1) & (DelayCapacity - 1);
        }

        benchmark::DoNotOptimize(data[BlockSize - 1]);
    }
}

BENCHMARK(BM_PlainRingBuffer);

} // namespace
