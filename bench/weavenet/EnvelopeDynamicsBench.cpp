// The envelope and dynamics nodes against their JUCE peers on the same
// signals: the 256-voice AHDSR node, each voice rendering a 64-sample mono
// block of its own gate pattern, against one juce::ADSR per voice applied
// to the same blocks; and the comp node against juce::dsp::Compressor on
// 512-sample stereo noise with the same threshold, ratio and times.

#include "bench/BenchMain.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/dynamics/DynamicsWrapper.h"
#include "weavenet/nodes/envelope/Ahdsr.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace
{

constexpr double Rate = 48000.0;
constexpr int NumVoices = 256;
constexpr int VoiceBlock = 64;

// each voice opens its gate for 40 blocks, then closes it for 40
bool gateOf(int voice, int block) noexcept
{
    // Adding the voice number staggers the switches. Voice 0 is open for blocks 0 to 39, while
    // voice 1 already closes at block 39. About six of the 256 voices change in any one block, so
    // the cost of gate changes is spread evenly.
    return ((block + voice) / 40) % 2 == 0;
}

// One node holds all 256 voices, and the handler's current voice picks the one that an event or a
// block goes to.
void ahdsrNode256(benchmark::State& state)
{
    using Node = weavenet::envelope::ahdsr<NumVoices, weavenet::parameter::dynamic_list>;
    auto node = std::make_unique<Node>();
    runa::PolyHandler handler(true);
    node->prepare({Rate, VoiceBlock, 1, &handler});

    weavenet::ParameterDescriptionList list;
    // Fills the list whose positions the settings below refer to, so it has to run before any of
    // them is called.
    node->createParameters(list);
    // Pairs of list position and value. Times are in milliseconds here and in seconds for
    // juce::ADSR: 10.0 corresponds to 0.01f and 50.0 to 0.05f. Position 1 keeps its default.
    const std::pair<int, double> settings[] = {{0, 10.0}, {2, 0.0}, {3, 50.0}, {4, 0.5}, {5, 50.0}};

    for (const auto& [index, value] : settings)
        list[index].call(value);

    std::vector<float> samples(VoiceBlock, 0.5f);
    float* channels[1] = {samples.data()};
    // All gates start closed, so a voice whose pattern is open at block 0 gets its note-on in the
    // first iteration, and no voice gets a note-off before it has been opened.
    std::vector<bool> gates(NumVoices, false);
    int block = 0;

    for (auto _ : state)
    {
        for (int v = 0; v < NumVoices; ++v)
        {
            // Stays in scope for both the event and the processing, so both reach voice v.
            runa::PolyHandler::ScopedVoiceSetter sv(&handler, v);
            const bool gate = gateOf(v, block);

            if (gate != gates[static_cast<size_t>(v)])
            {
                gates[static_cast<size_t>(v)] = gate;
                // Every voice plays the same note; the voice set above, not the note number, tells
                // them apart.
                runa::RunaEvent e(gate ? runa::RunaEvent::Type::NoteOn : runa::RunaEvent::Type::NoteOff, 60, 100, 1);
                node->handleRunaEvent(e);
            }

            weavenet::ProcessData d;
            d.data = channels;
            d.numChannels = 1;
            d.numSamples = VoiceBlock;
            node->process(d);
        }

        benchmark::DoNotOptimize(samples.data());
        // Moves on only after all voices have run, so they share one clock.
        ++block;
    }

    // Counts samples over all voices: 256 * 64 = 16384 per iteration.
    state.SetItemsProcessed(state.iterations() * NumVoices * VoiceBlock);
}

void juceAdsr256(benchmark::State& state)
{
    std::vector<juce::ADSR> voices(NumVoices);

    for (auto& a : voices)
    {
        // Must precede setParameters, which works out the per-sample rates from the sample rate.
        a.setSampleRate(Rate);
        a.setParameters({0.01f, 0.05f, 0.5f, 0.05f});
    }

    juce::AudioBuffer<float> b(1, VoiceBlock);
    std::vector<bool> gates(NumVoices, false);
    int block = 0;

    for (auto _ : state)
    {
        for (int v = 0; v < NumVoices; ++v)
        {
            auto& a = voices[static_cast<size_t>(v)];
            const bool gate = gateOf(v, block);

            // The same change test as in the node version, so both see note-ons and note-offs in
            // the same blocks.
            if (gate != gates[static_cast<size_t>(v)])
            {
                gates[static_cast<size_t>(v)] = gate;
                gate ? a.noteOn() : a.noteOff();
            }

            // The envelope is multiplied into the buffer, which all voices share. Without a
            // refill, a voice that has fallen silent would leave zeros for the next one.
            juce::FloatVectorOperations::fill(b.getWritePointer(0), 0.5f, VoiceBlock);
            a.applyEnvelopeToBuffer(b, 0, VoiceBlock);
        }

        benchmark::DoNotOptimize(b.getReadPointer(0));
        ++block;
    }

    state.SetItemsProcessed(state.iterations() * NumVoices * VoiceBlock);
}

constexpr int StereoBlock = 512;

// A fixed seed gives both compressors identical noise, between -1 and 1.
juce::AudioBuffer<float> stereoNoise()
{
    juce::AudioBuffer<float> b(2, StereoBlock);
    juce::Random r(5);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < StereoBlock; ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    return b;
}

void compNode(benchmark::State& state)
{
    auto node = std::make_unique<weavenet::dynamics::comp>();
    node->prepare({Rate, StereoBlock, 2, nullptr});
    weavenet::ParameterDescriptionList list;
    node->createParameters(list);
    // Parameters are set by position: threshold -20, attack 5, release 100 and ratio 4, the values
    // that juceCompressor sets by name.
    list[0].call(-20.0);
    list[1].call(5.0);
    list[2].call(100.0);
    list[3].call(4.0);

    const auto noise = stereoNoise();
    juce::AudioBuffer<float> b(2, StereoBlock);

    for (auto _ : state)
    {
        // Restores the input, as the last pass left its output in b. true lets the copy reuse the
        // memory b already has, so nothing is allocated while timing.
        b.makeCopyOf(noise, true);
        weavenet::ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = StereoBlock;
        node->process(d);
        double v = 0.0;
        // Fetches the node's modulation value into v, so this call is timed along with the
        // processing.
        node->handleModulation(v);
        benchmark::DoNotOptimize(v);
    }

    state.SetItemsProcessed(state.iterations() * StereoBlock);
}

void juceCompressor(benchmark::State& state)
{
    juce::dsp::Compressor<float> c;
    // Takes the same rate, block size and channel count as the node's prepare call.
    c.prepare({Rate, static_cast<juce::uint32>(StereoBlock), 2});
    c.setThreshold(-20.0f);
    c.setRatio(4.0f);
    c.setAttack(5.0f);
    c.setRelease(100.0f);

    const auto noise = stereoNoise();
    juce::AudioBuffer<float> b(2, StereoBlock);

    for (auto _ : state)
    {
        b.makeCopyOf(noise, true);
        juce::dsp::AudioBlock<float> block(b);
        c.process(juce::dsp::ProcessContextReplacing<float>(block));
        benchmark::DoNotOptimize(b.getReadPointer(0));
    }

    // Counts sample frames, 512 per iteration for both compressors, whatever the channel count.
    state.SetItemsProcessed(state.iterations() * StereoBlock);
}

} // namespace

BENCHMARK(ahdsrNode256);
BENCHMARK(juceAdsr256);
BENCHMARK(compNode);
BENCHMARK(juceCompressor);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
