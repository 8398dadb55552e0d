#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/FactoryType.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"

#include <atomic>
#include <memory>

namespace runa
{

class GlobalModulator;

/** Allows every type. */
class NoGlobalsConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType(const juce::Identifier&) override { return true; }
    juce::String getDescription() const override { return "No global modulators"; }
};

/** Refuses every type whose id begins with "GlobalEnvelope". */
class NoGlobalEnvelopeConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType(const juce::Identifier& typeName) override;
    juce::String getDescription() const override { return "No global modulators"; }
};

class GlobalModulatorContainerSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }
};

/** A silent voice that lives as long as one of the container's envelopes
    plays for its index. */
class GlobalModulatorContainerVoice : public ModulatorSynthVoice
{
public:
    explicit GlobalModulatorContainerVoice(ModulatorSynth* owner) : ModulatorSynthVoice(owner) {}

    /** The base start with the note number only; uptime 0, step 1. */
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;

    /** Writes silence and feeds the envelope cables. */
    void computeBlock(int startSample, int numSamples) override;

    void endIfFinished() override;
};

/** A sound generator that runs the modulators of its "Global Modulators"
    chain once and publishes their values for modulators elsewhere in the
    tree, modulation matrices and global cables. It renders silence.

    The data lists are rebuilt whole on every chain change (off the audio
    thread, swapped in under the audio lock); the readers run on the audio
    thread and never allocate.
*/
class GlobalModulatorContainer : public ModulatorSynth, public Chain::Handler::Listener
{
public:
    static juce::Identifier getClassType() { return "GlobalModulatorContainer"; }

    static constexpr int NumEnvelopeChannels = 256;

    /** A source modulator of this container sending into a global cable (a
        reference-counted object held in the var). */
    struct CableLink
    {
        juce::WeakReference<Processor> modulator;
        juce::var cable;

        bool operator==(const CableLink& other) const
        {
            return modulator.get() == other.modulator.get() && cable == other.cable;
        }
    };

    struct VoiceStartData
    {
        juce::WeakReference<Processor> modulator;
        float noteValues[128] = {};
    };

    struct TimeVariantData
    {
        juce::WeakReference<Processor> modulator;
        juce::AudioBuffer<float> buffer;
        bool bypassFilled = false;
    };

    /** One channel per voice index. */
    using EnvelopeData = TimeVariantData;

    GlobalModulatorContainer(MainController* mc, const juce::String& id, int numVoices);
    ~GlobalModulatorContainer() override;

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Modulator Container"; }
    juce::String getDescription() const override
    {
        return "A container that processes Modulator instances that can be used at different locations.";
    }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Rebuilds the three data lists from the chain. */
    void refreshList();

    void beforeVoiceStart(int voiceIndex, const RunaEvent& e) override;
    void beforeVoiceRendering(int startSample, int numSamples) override;

    void handlerChanged(EventType t, Processor* p) override;

    //==========================================================================
    // Readers (audio thread of any module).

    /** The time-variant buffer of the modulator at startSample; null when it
        has no entry or an empty buffer. */
    const float* getModulationValues(const Processor* modulator, int startSample) const;

    /** Channel voiceIndex (0..255) of the modulator's envelope buffer at
        startSample; null when there is no entry or an empty buffer. */
    const float* getEnvelopeValues(const Processor* modulator, int startSample, int voiceIndex) const;

    /** The pending start value, else the value stored for the note; 1.0
        without an entry or for notes above 127. */
    float getConstantVoiceValue(const Processor* modulator, int noteNumber) const;

    /** Adds or removes a link of a modulator of this container's chain to a
        global cable (a var holding the cable object). */
    void connectToGlobalCable(Processor* modulator, const juce::var& cable, bool add);

    /** The modulation chain that holds the sources. */
    ModulatorChain* getGlobalModulatorChain() const noexcept { return getGainChain(); }

    /** The envelope data of a source, null when it has none. */
    const EnvelopeData* getEnvelopeData(const Processor* modulator) const;

    int getNumCableLinks() const;

    /** The global modulators connected to this container, told under the
        audio lock when it goes; both are called under the audio lock. */
    void addReader(GlobalModulator* g);
    void removeReader(GlobalModulator* g);

private:
    friend class GlobalModulatorContainerVoice;

    struct DataLists
    {
        juce::OwnedArray<VoiceStartData> voiceStart;
        juce::OwnedArray<TimeVariantData> timeVariant;
        juce::OwnedArray<EnvelopeData> envelope;
    };

    void rebuildLists(const Processor* excluded, bool excludeAll);
    void releaseRetiredLists();

    DataLists& lists() const noexcept { return *data.load(std::memory_order_acquire); }
    void sendEnvelopeValues(int voiceIndex, int startSample);
    void sendVoiceStartValue(Modulator* m, const RunaEvent& e);
    void copyEnvelopeValues(int voiceIndex, EnvelopeModulator* m, const float* values, int startSample, int numSamples);

    mutable ReadWriteSpinLock cableLock;
    juce::Array<CableLink> timeVariantCables, voiceStartCables, envelopeCables;

    std::atomic<DataLists*> data;
    juce::CriticalSection retiredLock;
    juce::OwnedArray<DataLists> retiredData;
    juce::WeakReference<GlobalModulatorContainer> selfReference;
    juce::HeapBlock<float> scratch;
    int scratchSize = 0;
    juce::CriticalSection readerLock;
    juce::Array<GlobalModulator*> readers;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalModulatorContainer)
    JUCE_DECLARE_NON_COPYABLE(GlobalModulatorContainer)
};

} // namespace runa
