#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/AudioSampleProcessor.h"
#include "modules/sampler/TimestretchHost.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "weavenet/core/StretchPlayer.h"

namespace runa
{

class AudioLooper;

/** The sound of the loop player: every note, channel and velocity. */
class AudioLooperSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** Plays the loop player's audio from its phase: interpolated and looped in
    free mode, through its own time stretcher in the synced modes. */
class AudioLooperVoice : public ModulatorSynthVoice
{
public:
    explicit AudioLooperVoice(AudioLooper* owner);

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;

    VoiceTimeStretcher& getStretcher() noexcept { return stretcher; }

    /** Samples of the loaded audio per output sample (before modulation). */
    double getUptimeDelta() const noexcept { return pitchDelta; }

private:
    void renderSynced(const juce::AudioSampleBuffer& data, int last, int startSample, int numSamples);
    bool renderFree(const juce::AudioSampleBuffer& data, int startSample, int numSamples, int length, int loopOffset,
                    int loopLength, bool looping);

    AudioLooper* looper;
    VoiceTimeStretcher stretcher;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE(AudioLooperVoice)
};

/** "AudioLooper": one audio file per note, looped inside its loop range,
    optionally reversed and repitched against a root note, or stretched so
    that the loop lasts a whole number of quarter notes at the host tempo. */
class AudioLooper : public ModulatorSynth, public AudioSampleProcessor, public MultiChannelAudioBuffer::Listener
{
public:
    enum SpecialParameters
    {
        SyncMode = ModulatorSynth::numModulatorSynthParameters,
        LoopEnabled,
        PitchTracking,
        RootNote,
        SampleStartMod,
        Reversed,
        numAudioLooperParameters
    };

    static constexpr int FreeMode = 1;

    AudioLooper(MainController* mc, const juce::String& id, int numVoices);
    ~AudioLooper() override;

    static juce::Identifier getClassType() { return "AudioLooper"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Audio Loop Player"; }
    juce::String getDescription() const override { return "Plays a single audio sample."; }

    ProcessorDocumentation* makeDocumentation() const override;

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Sets the loop tempo from the audio's length, the resampling of every
        stretcher and turns them on in the synced modes. */
    void refreshTempoSync();

    void bufferWasLoaded() override;
    void bufferWasModified() override {}

    /** The first note whose interval holds the frequency; -1 when none. */
    static int getNoteForFrequency(double frequency) noexcept;

    /** min(2, host tempo / loop tempo) while the syncer is on, else 1. */
    double getStretchRatio() const noexcept;

    bool isSynced() const noexcept { return syncMode.get() != FreeMode; }
    bool isLooping() const noexcept { return loopEnabled.get(); }
    bool isReversed() const noexcept { return reversed.get(); }
    bool isPitchTracking() const noexcept { return pitchTracking.get(); }
    int getRootNote() const noexcept { return rootNote.get(); }
    int getSampleStartMod() const noexcept { return sampleStartMod.get(); }
    double getLoopLengthInQuarters() const noexcept { return loopLengthQuarters.get(); }

    using TempoSyncer = weavenet::core::stretch_player<1>::tempo_syncer;
    TempoSyncer& getTempoSyncer() noexcept { return syncer; }

private:
    void setSyncMode(int newMode);
    void setTempoListening(bool shouldListen);

    RelaxedAtomic<bool> loopEnabled{false};
    RelaxedAtomic<bool> reversed{false};
    RelaxedAtomic<bool> pitchTracking{false};
    RelaxedAtomic<int> rootNote{64};
    RelaxedAtomic<int> sampleStartMod{0};
    RelaxedAtomic<int> syncMode{FreeMode};
    RelaxedAtomic<double> loopLengthQuarters{0.0};
    double resampleRatio = 0.0;
    juce::HeapBlock<float> resampleScratch;
    int resampleScratchSize = 0;
    bool listeningToTempo = false;

    TempoSyncer syncer;

    JUCE_DECLARE_NON_COPYABLE(AudioLooper)
};

} // namespace runa
