#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/dsp/PolyBlepOscillator.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "ui/data/WaveformComponent.h"

namespace runa
{

class WaveSynth;

/** The sound of the waveform generator: every note, channel and velocity. */
class WaveSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** Two band-limited oscillators: the first into the left channel, the
    second (when on) into the right one, mixed and panned afterwards. */
class WaveSynthVoice : public ModulatorSynthVoice
{
public:
    explicit WaveSynthVoice(WaveSynth* owner);

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;

    /** Both oscillators keep their frequency in Hz. */
    void setCurrentPlaybackSampleRate(double newRate) override;

    PolyBlepOscillator& getOscillator(int index) noexcept { return index == 0 ? oscillator1 : oscillator2; }

    /** Written under the audio lock; read at the next note start. */
    void setPitchRatio(int index, double ratio) noexcept { (index == 0 ? pitchRatio1 : pitchRatio2) = ratio; }
    double getPitchRatio(int index) const noexcept { return index == 0 ? pitchRatio1 : pitchRatio2; }

private:
    WaveSynth* waveSynth;
    PolyBlepOscillator oscillator1, oscillator2;
    double pitchRatio1 = 1.0;
    double pitchRatio2 = 1.0;
    bool secondOscillatorOn = true;

    JUCE_DECLARE_NON_COPYABLE(WaveSynthVoice)
};

/** "WaveSynth": a polyphonic generator of two band-limited oscillators per
    voice with nine shapes, pulse width, hard sync, a modulated mix and a
    pitch chain of the second oscillator. */
class WaveSynth : public ModulatorSynth, public WaveformComponent::Broadcaster
{
public:
    enum SpecialParameters
    {
        OctaveTranspose1 = ModulatorSynth::numModulatorSynthParameters,
        WaveForm1,
        Detune1,
        Pan1,
        OctaveTranspose2,
        WaveForm2,
        Detune2,
        Pan2,
        Mix,
        EnableSecondOscillator,
        PulseWidth1,
        PulseWidth2,
        HardSync,
        SemiTones1,
        SemiTones2,
        numWaveSynthParameters
    };

    enum ChainIndex
    {
        MixModulation = ModulatorSynth::numInternalChains,
        Osc2PitchChain,
        numWaveSynthChains
    };

    enum EditorStates
    {
        MixChainShown = ModulatorSynth::numModulatorSynthEditorStates,
        numWaveSynthEditorStates
    };

    WaveSynth(MainController* mc, const juce::String& id, int numVoices);
    ~WaveSynth() override;

    static juce::Identifier getClassType() { return "WaveSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Waveform Generator"; }
    juce::String getDescription() const override
    {
        return "A waveform generator based on BLIP synthesis of common synthesiser waveforms.";
    }

    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;
    int getNumChildren() const override { return numWaveSynthChains; }
    int getNumFixedChains() const override { return numWaveSynthChains; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The shape of a waveform value (1..9); false for any other value. */
    static bool getShapeForWaveform(int waveform, PolyBlepOscillator::Shape& shape) noexcept;

    /** 2^(semitones / 12) 2^octave 2^(detune / 1200) of an oscillator. */
    double getPitchRatio(int oscillatorIndex) const noexcept;

    /** Mixes the voice's two channels by the mix value or the mix chain,
        then pans each oscillator into both channels. */
    void mixVoice(juce::AudioBuffer<float>& voiceBuffer, int startSample, int numSamples) noexcept;

    bool isHardSyncOn() const noexcept { return hardSync.get(); }
    bool isSecondOscillatorEnabled() const noexcept { return enableSecondOscillator.get(); }

    /** Display 1 shows waveform 2, any other waveform 1. */
    void getWaveformTableValues(int displayIndex, const float*& values, int& numValues, float& normalise) override;

private:
    void updatePitchRatio(int oscillatorIndex);
    void setWaveformOfVoices(int oscillatorIndex, int waveform);
    void setPulseWidthOfVoices(int oscillatorIndex, double width);

    RelaxedAtomic<int> octaveTranspose1{0}, octaveTranspose2{0};
    RelaxedAtomic<int> semiTones1{0}, semiTones2{0};
    RelaxedAtomic<float> detune1{0.0f}, detune2{0.0f};
    RelaxedAtomic<float> pan1{0.0f}, pan2{0.0f};
    RelaxedAtomic<float> mix{0.5f};
    RelaxedAtomic<bool> enableSecondOscillator{true};
    RelaxedAtomic<double> pulseWidth1{0.5}, pulseWidth2{0.5};
    RelaxedAtomic<bool> hardSync{false};
    RelaxedAtomic<int> waveForm1{3}, waveForm2{3};

    juce::AudioBuffer<float> scratchBuffer{2, 0};

    JUCE_DECLARE_NON_COPYABLE(WaveSynth)
};

} // namespace runa
