// Cost of one 512-sample host block of the master chain with one master
// effect and one sound generator whose voices all play, with 1 and 16
// voices; the "per_voice" counter is the time of one block divided by the
// number of playing voices.

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

namespace
{

using namespace runa;

constexpr int BlockSize = 512;
constexpr double SampleRate = 44100.0;

class BenchSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A sine at the note's frequency with the owner's gain modulation. */
class BenchVoice : public ModulatorSynthVoice
{
public:
    explicit BenchVoice(ModulatorSynth* owner) : ModulatorSynthVoice(owner) {}

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override
    {
        ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);
        phase = 0.0;
        delta = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz(midiNoteNumber) / SampleRate;
    }

    void computeBlock(int startSample, int numSamples) override
    {
        const float* pitch = getOwnerSynth()->getVoicePitchValues();
        float* l = getVoiceBuffer().getWritePointer(0, startSample);
        float* r = getVoiceBuffer().getWritePointer(1, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            l[i] = r[i] = static_cast<float>(std::sin(phase));
            phase += delta * (pitch != nullptr ? static_cast<double>(pitch[startSample + i]) : 1.0);
        }

        applyGainModulation(startSample, numSamples, false);
    }

private:
    double phase = 0.0;
    double delta = 0.0;
};

class BenchSynth : public ModulatorSynth
{
public:
    BenchSynth(MainController* mc, int numVoices) : ModulatorSynth(mc, "Synth", numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice(new BenchVoice(this));

        addSound(new BenchSound());
        finishChainSetup();
    }

    juce::Identifier getType() const override { return "BenchSynth"; }
    juce::String getDescription() const override { return "bench"; }
};

/** A master gain. */
class BenchMasterEffect : public MasterEffectProcessor
{
public:
    explicit BenchMasterEffect(MainController* mc) : MasterEffectProcessor(mc, "FX") { finishChainSetup(); }

    juce::Identifier getType() const override { return "BenchMasterEffect"; }
    juce::String getDescription() const override { return "bench"; }
    float getAttribute(int) const override { return 0.7f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    bool hasTail() const override { return false; }

    void applyEffect(juce::AudioSampleBuffer& b, int startSample, int numSamples) override
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply(b.getWritePointer(c, startSample), 0.7f, numSamples);
    }
};

class BenchController : public MainController
{
public:
    BenchController() : chain(std::make_unique<ModulatorSynthChain>(this, "Master Chain", 256)) {}
    ~BenchController() override { chain = nullptr; }

    ModulatorSynthChain* getMainSynthChain() override { return chain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return chain.get(); }

    std::unique_ptr<ModulatorSynthChain> chain;
};

void BM_MasterChainBlock(benchmark::State& state)
{
    const int numVoices = static_cast<int>(state.range(0));

    BenchController mc;
    auto& chain = *mc.chain;

    chain.getEffectChain()->getHandler()->add(new BenchMasterEffect(&mc), nullptr);

    auto* synth = new BenchSynth(&mc, numVoices);
    chain.getHandler()->add(synth, nullptr);
    synth->addDefaultEnvelope();
    synth->setAttribute(ModulatorSynth::VoiceLimit, static_cast<float>(numVoices + 1),
                        dispatch::DispatchType::dontSendNotification);

    mc.prepareToPlay(SampleRate, BlockSize);

    juce::AudioBuffer<float> buffer(2, BlockSize);
    auto& events = mc.getMasterEventBuffer();

    // every voice starts in the first block and is held
    for (int i = 0; i < numVoices; ++i)
    {
        RunaEvent on(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(48 + i), 100, 1);
        on.setEventId(static_cast<std::uint16_t>(i + 1));
        on.setTimeStamp(i);
        events.addEvent(on);
    }

    auto renderHostBlock = [&]
    {
        buffer.clear();
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
        chain.renderBlock(buffer, events);

        // the master chain does not render its children: the host block
        // plays the generator with the events the chain processed
        synth->renderBlock(buffer, chain.getEventBuffer());
    };

    renderHostBlock();
    events.clear();

    if (synth->getNumActiveVoices() != numVoices)
    {
        state.SkipWithError("not every voice plays");
        return;
    }

    for (auto _ : state)
    {
        renderHostBlock();
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    state.counters["voices"] = static_cast<double>(synth->getNumActiveVoices());
    state.counters["per_voice"] = benchmark::Counter(static_cast<double>(state.iterations()) * numVoices,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * BlockSize);
}

BENCHMARK(BM_MasterChainBlock)->Arg(1)->Arg(16);

} // namespace
