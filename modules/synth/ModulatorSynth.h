#pragma once

#include "core/events/RunaEvent.h"
#include "core/events/RunaEventBuffer.h"
#include "modules/core/Processor.h"
#include "modules/doc/ProcessorDocumentation.h"
#include "modules/modulators/BufferedChain.h"
#include "modules/routing/RoutableProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace runa
{

class EffectProcessorChain;
class MidiProcessorChain;
class ModulatorSynthGroup;
class ModulatorSynthSound;
class ModulatorSynthVoice;
class UniformVoiceHandler;

/** The base class of every sound generator.

    A polyphonic synthesiser (voices and sounds) that is also a module and a
    routable processor. It owns four fixed chains (MIDI processors, gain and
    pitch modulation, effects), its own event buffer, four synth timers, a
    voice limit held by stealing voices with a kill fade, and an internal
    buffer that its voices render into and that is added with gain and
    balance to the parent's buffer through the routing matrix.

    A subclass constructor adds its voices (in index order) and sounds, may
    append further modulation chain setups, and then calls finishChainSetup()
    exactly once.
*/
class ModulatorSynth : public juce::Synthesiser, public Processor, public RoutableProcessor
{
public:
    static constexpr int NumMaxVoices = 256;
    static constexpr int NumSynthTimers = 4;

    /** The timer interval below which startSynthTimer() stops the timer. */
    static constexpr double MinTimerInterval = 0.004;

    /** Clock speed exponent that switches the MIDI clock events off. */
    static constexpr int ClockSpeedOff = 4095;

    enum Parameters
    {
        Gain = 0,
        Balance,
        VoiceLimit,
        KillFadeTime,
        numModulatorSynthParameters
    };

    /** The fixed chains, in child order. */
    enum InternalChains
    {
        MidiChain = 0,
        GainChain,
        PitchChain,
        FxChain,
        numInternalChains
    };

    enum EditorStates
    {
        OverviewFolded = Processor::numEditorStates,
        MidiProcessorShown,
        GainModulationShown,
        PitchModulationShown,
        EffectChainShown,
        numModulatorSynthEditorStates
    };

    /** A fixed unordered stack of pointers: a plain array and a count.
        Insertion writes at index count and then sets count to
        min(count + 1, Capacity - 1), so at most Capacity - 1 entries are
        visible; removal moves the last visible entry into the gap. Never
        allocates. */
    template <typename T, int Capacity = NumMaxVoices>
    class UnorderedStack
    {
    public:
        UnorderedStack() noexcept = default;
        ~UnorderedStack() { clear(); }

        /** Appends without searching. */
        void insertWithoutSearch(T* p) noexcept
        {
            data[numUsed] = p;
            numUsed = juce::jmin(numUsed + 1, Capacity - 1);
        }

        /** Appends unless p is already visible; false when it was. */
        bool insert(T* p) noexcept
        {
            if (contains(p))
                return false;

            insertWithoutSearch(p);
            return true;
        }

        /** Moves the last visible entry into p's place; false when absent. */
        bool remove(T* p) noexcept
        {
            const int i = indexOf(p);

            if (i < 0)
                return false;

            data[i] = data[numUsed - 1];
            data[numUsed - 1] = nullptr;
            --numUsed;
            return true;
        }

        int indexOf(const T* p) const noexcept
        {
            for (int i = 0; i < numUsed; ++i)
                if (data[i] == p)
                    return i;

            return -1;
        }

        bool contains(const T* p) const noexcept { return indexOf(p) >= 0; }

        void clear() noexcept
        {
            for (int i = 0; i < numUsed; ++i)
                data[i] = nullptr;

            numUsed = 0;
        }

        /** Drops the visible entries beyond n (n below the count). */
        void shrinkTo(int n) noexcept
        {
            for (int i = juce::jmax(0, n); i < numUsed; ++i)
                data[i] = nullptr;

            numUsed = juce::jlimit(0, numUsed, n);
        }

        int size() const noexcept { return numUsed; }
        bool isEmpty() const noexcept { return numUsed == 0; }

        T* operator[](int index) const noexcept { return data[index]; }

        /** The last visible entry, null when empty. */
        T* getLast() const noexcept { return numUsed > 0 ? data[numUsed - 1] : nullptr; }

        T* const* begin() const noexcept { return data; }
        T* const* end() const noexcept { return data + numUsed; }

        UnorderedStack(const UnorderedStack&) = delete;
        UnorderedStack& operator=(const UnorderedStack&) = delete;

    private:
        T* data[Capacity] = {};
        int numUsed = 0;
    };

    using VoiceStack = UnorderedStack<ModulatorSynthVoice>;
    using SoundStack = UnorderedStack<ModulatorSynthSound>;

    /** A strategy that fills the sounds-to-start list for a note-on instead of
        the default collection. */
    class SoundCollectorBase
    {
    public:
        virtual ~SoundCollectorBase() = default;

        /** Fills soundsToStart (already cleared) for the note-on m. */
        virtual void collectSounds(const RunaEvent& m, SoundStack& soundsToStart) = 0;
    };

    ModulatorSynth(MainController* mc, const juce::String& id, int numVoices);

    /** Empties the voice lists and the voices under the audio lock before the
        chains are deleted. */
    ~ModulatorSynth() override;

    /** Builds the modulation chain slots from the setups; call once at the
        end of a subclass constructor. */
    void finishChainSetup();

    bool isChainSetupFinished() const noexcept { return setupFinished; }

    // Both bases answer these; the module's values are the ones that count.
    using Processor::getSampleRate;

    //==========================================================================
    // juce::Synthesiser

    /** Builds a note-on event and runs handleNoteOn() with it. */
    void noteOn(int midiChannel, int midiNoteNumber, float velocity) override;

    /** The first active voice that is being killed, else the toolkit's
        choice. */
    juce::SynthesiserVoice* findVoiceToSteal(juce::SynthesiserSound* soundToPlay, int midiChannel,
                                             int midiNoteNumber) const override;

    //==========================================================================
    // Sound generator operations.

    /** Active voices minus the voices reset since the last clean-up. */
    virtual int getNumActiveVoices() const;

    /** Renders one block and adds it to output. */
    virtual void renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer);

    /** First stage of a sub-block: monophonic modulation and the voice
        effects' preparation. */
    virtual void beforeVoiceRendering(int startSample, int numSamples);

    /** Output display values of the root generator. */
    virtual void updateRootDisplayValues(int numSamples);

    /** Called for every event before it is dispatched. */
    virtual void beforeEventHandling(const RunaEvent& m);

    /** Called before a voice starts with the event that starts it. */
    virtual void beforeVoiceStart(int voiceIndex, const RunaEvent& e);

    /** Resets every voice (under the audio lock) and the master effects. */
    virtual void resetAllVoices();

    /** Sets the kill flag of every active voice and fades the master effect
        tails. */
    virtual void killAllVoices();

    /** False when soft bypassed or when nothing plays and no tail runs. */
    virtual bool hasActiveVoicesOrTail();

    /** Limits 2..256; the effective limit also follows the controller's
        voice amount multiplier. */
    virtual void setVoiceLimit(int newVoiceLimit);

    virtual bool soundMatchesEvent(ModulatorSynthSound* sound, int channel, int note, float velocity);

    /** Fills the sounds-to-start list for a note-on; returns its count. */
    virtual int collectSoundsToStart(const RunaEvent& m);

    /** The sounds the last collectSoundsToStart() listed. */
    const SoundStack& getSoundsToStart() const noexcept { return soundsToStart; }

    /** Releases the voices of the note-off's event id. */
    virtual void handleNoteOff(const RunaEvent& m);

    /** Adds "DefaultEnvelope" to the gain chain when it has at most one
        envelope; the module builder calls it outside synth groups. */
    virtual void addDefaultEnvelope();

    virtual void clearInternalBuffer();

    /** Kills the voice when the kill-retriggered-note option is on. */
    virtual void handleRetriggeredNote(ModulatorSynthVoice* voice);

    /** Steals voices so that one more than the voices to start stays free;
        true when voices were killed. */
    virtual bool enforceVoiceLimit(int numVoicesToStart);

    /** With enable and a handler keeps a weak reference to it, else clears
        it. */
    virtual void setUniformVoiceHandler(bool shouldUseUniformVoiceHandling, UniformVoiceHandler* externalHandler);

    /** Whether voices need a gain envelope that can end them. */
    virtual bool requiresGainEnvelope() const { return true; }

    //==========================================================================
    // Processor

    float getAttribute(int parameterIndex) const override;
    float getDefaultAttribute(int parameterIndex) const override;

    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;

    int getNumChildren() const override { return numInternalChains; }
    int getNumFixedChains() const override { return numInternalChains; }

    juce::Colour getColour() const override;

    void setBypassed(bool shouldBeBypassed, dispatch::DispatchType n) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void applyAttribute(int parameterIndex, float newValue, dispatch::DispatchType n) override;

    /** Resets the voice in the modulation slots (flag false) and passes the
        call to the effect chain, under the audio lock. */
    void resetVoiceState(bool flag, int voiceIndex) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // RoutableProcessor

    void numSourceChannelsChanged() override;
    void numDestinationChannelsChanged() override;

    //==========================================================================
    // Chains.

    MidiProcessorChain* getMidiProcessorChain() const noexcept { return midiProcessorChain.get(); }
    EffectProcessorChain* getEffectChain() const noexcept { return effectChain.get(); }
    ModulatorChain* getGainChain() const noexcept { return gainChain; }
    ModulatorChain* getPitchChain() const noexcept { return pitchChain; }

    bool isChainDisabled(int chainIndex) const { return disabledChains[chainIndex]; }
    void disableChain(int chainIndex, bool shouldBeDisabled) { disabledChains.setBit(chainIndex, shouldBeDisabled); }

    RunaEventBuffer& getEventBuffer() noexcept { return eventBuffer; }
    const RunaEventBuffer& getEventBuffer() const noexcept { return eventBuffer; }

    /** Channel 0 of the first work buffer. */
    float* getWorkBufferData() noexcept { return workBuffer.getWritePointer(0); }

    /** The modulation chain slots: 0 gain, 1 pitch, then subclass chains. */
    ModulatorChain::BufferedChain::Collection& getModulationChains() noexcept { return modChains; }

    /** Resizes a buffer to numSamples (keeping numChannels) with the device
        rule: exactly on the memory-limited device types, otherwise only
        growing. */
    static void resizeBufferForDevice(juce::AudioBuffer<float>& b, int numChannels, int numSamples);

    /** Nothing for numSamples <= 0 or the current length; otherwise resizes to
        numSamples (exactly on the memory-limited device types, only growing
        elsewhere), keeping the channel count, and clears the whole buffer. */
    static void increaseBufferIfNeeded(juce::AudioBuffer<float>& b, int numSamples);

    /** The voices' sum (channel count = the matrix's source channels). */
    juce::AudioBuffer<float>& getInternalBuffer() noexcept { return internalBuffer; }

    //==========================================================================
    // Attributes.

    void setBalance(float newBalance);
    void setKillFadeTime(double fadeTimeMilliseconds);

    float getGain() const noexcept { return gain.load(); }

    /** The left (channel 0) or right (channel 1) balance gain. */
    float getBalance(int channelIndex) const noexcept;

    /** The limit actually enforced by note-on handling. */
    int getEffectiveVoiceLimit() const noexcept { return effectiveVoiceLimit; }

    //==========================================================================
    // Events and timers.

    /** Copies the events, adds timer and clock events and runs the MIDI
        chain over the block's events. */
    void processEventBuffer(const RunaEventBuffer& inputBuffer, int numSamples);

    /** Dispatches one event between two sub-blocks. */
    void handleEvent(const RunaEvent& m);

    void applyVolumeFade(int eventId, int fadeTimeMilliseconds, float targetGain);
    void applyPitchFade(int eventId, int fadeTimeMilliseconds, double targetPitchFactor);

    /** The first free timer index 0..3, -1 when all are used. */
    int getFreeTimerIndex() const noexcept;

    void startSynthTimer(int index, double interval, int timeStamp);
    void stopSynthTimer(int index);

    /** 0 for a negative index. */
    double getTimerInterval(int index) const noexcept;

    bool isTimerDue(int index, int numSamples) const noexcept;
    void addTimerEvents(int index, int numSamples);

    /** 4095 switches the MIDI clock events off. */
    void setClockSpeedExponent(int newExponent) noexcept { clockSpeedExponent.store(newExponent); }
    int getClockSpeedExponent() const noexcept { return clockSpeedExponent.load(); }

    float getMidiActivity() const noexcept { return midiActivity.load(); }

    //==========================================================================
    // Voice management.

    /** The note-on path: collects sounds, enforces the limit, starts voices. */
    void handleNoteOn(const RunaEvent& m);

    /** Steals one voice (and the voices sharing its event); returns their
        number, 0 when none. */
    int killLastVoice(bool fadeOut);

    /** Kills v and the voices sharing its event; returns their number. */
    int killVoice(ModulatorSynthVoice* v, bool fadeOut);

    void startVoiceInternal(ModulatorSynthVoice* v, ModulatorSynthSound* s, const RunaEvent& e);

    /** The voice a note-on would start on (including the retrigger calls),
        or null. */
    ModulatorSynthVoice* getFreeVoice(const RunaEvent& m);

    void setKillRetriggeredNote(bool shouldBeKilled) noexcept { killRetriggeredNote.store(shouldBeKilled); }
    bool isKillingRetriggeredNotes() const noexcept { return killRetriggeredNote.load(); }

    /** Effective limit + voices to remove - active voices. */
    int getNumFreeVoices() const noexcept;

    ModulatorSynthVoice* getLastStartedVoice() const noexcept
    {
        return lastStartedVoice.load(std::memory_order_relaxed);
    }
    bool isLastStartedVoice(const ModulatorSynthVoice* v) const noexcept
    {
        return v == lastStartedVoice.load(std::memory_order_relaxed);
    }

    /** Kill flag for every voice playing that note on channel 1. */
    void killVoicesOfNote(int noteNumber);

    /** Under the audio lock: empties the lists and removes every voice; the
        voices are deleted after the lock is released. */
    void removeAllVoices();

    /** With the audio lock held by the caller: empties the lists and moves
        every voice into the given array, which the caller deletes once the
        lock is released (a voice's destructor may wait for the loading
        thread, which can itself be waiting for the audio lock). */
    void releaseAllVoices(juce::OwnedArray<juce::SynthesiserVoice>& removed);

    /** Lists a voice reset since the last clean-up (a voice's reset calls it). */
    void addVoiceToRemove(ModulatorSynthVoice* v);

    /** Removes the voices reset since the last clean-up from the active list. */
    void removeResetVoices();

    void stopVoiceModulation(int voiceIndex);

    bool hasUniformVoiceHandler() const noexcept;
    UniformVoiceHandler* getUniformVoiceHandler() const noexcept;

    void updateRequiresGainEnvelope();

    /** The ModulatorSynthVoice at index in the toolkit's list, or null. */
    ModulatorSynthVoice* getModulatorSynthVoice(int index) const;

    const VoiceStack& getActiveVoices() const noexcept { return activeVoices; }

    /** Per-voice values set by scripts: an index at or beyond the voice
        count is ignored, a negative one means voice 0. */
    void setVoiceGainValue(int voiceIndex, float newGainValue);
    void setVoicePitchValue(int voiceIndex, double newPitchValue);

    //==========================================================================
    // Rendering.

    void renderVoices(int startSample, int numSamples);
    void afterVoiceRendering(int startSample, int numSamples);

    /** Per-voice modulation for a sub-block (also used for child voices of a
        group). */
    void computeVoiceModulation(ModulatorSynthVoice* v, int startSample, int numSamples);

    /** The gain slot's voice values, null when constant. */
    const float* getVoiceGainValues() const noexcept;
    float getConstantGainValue() const noexcept;

    /** The pitch slot's scratch buffer when overwritten, else its voice
        values (null when constant). */
    float* getVoicePitchValues() noexcept;
    float getConstantPitchValue() const noexcept;

    void overwritePitchValues(const float* values, int startSample, int numSamples);

    void setOutputDisplayValues(float left, float right) noexcept;

    //==========================================================================
    // Group membership.

    void setGroup(ModulatorSynthGroup* g);
    ModulatorSynthGroup* getGroup() const noexcept { return group; }
    bool isInGroup() const noexcept { return group != nullptr; }

    /** The group when there is one, else this generator. */
    ModulatorSynth* getPlayingSynth() noexcept;
    const ModulatorSynth* getPlayingSynth() const noexcept;

    /** Position among the group's child generators, -1 when none. */
    int getIndexInGroup() const;

    /** Neither a group nor a member of one. */
    bool isStandaloneGenerator() const;

    //==========================================================================
    // Bypass.

    void refreshBypassState();

    bool isSoftBypassed() const noexcept { return softBypassed.load(); }
    void setSoftBypass(bool shouldBeSoftBypassed) noexcept { softBypassed.exchange(shouldBeSoftBypassed); }

    //==========================================================================
    // Appearance.

    juce::Colour getIconColour() const noexcept { return iconColour; }
    void setIconColour(juce::Colour newIconColour);

    /** The documentation of the four attributes and the four chains every
        sound generator has. */
    class Documentation : public ProcessorDocumentation
    {
    public:
        Documentation();
    };

    /** A new Documentation, owned by the caller. */
    ProcessorDocumentation* makeDocumentation() const override;

    /** The framework's colour scheme index (a global setting) that
        getColour() reads. */
    static void setColourSchemeIndex(int newIndex) noexcept;
    static int getColourSchemeIndex() noexcept;

    /** The framework's default icon colour: fully transparent black. */
    static juce::Colour getDefaultIconColour() noexcept { return juce::Colour(0u); }

protected:
    /** Appends a modulation chain setup; only before finishChainSetup(). */
    void addChainSetup(const ModulatorChain::BufferedChain::Setup& s);

    /** The modulation chain slots: 0 gain, 1 pitch, then subclass chains. */
    ModulatorChain::BufferedChain::Collection modChains;

    /** The owned strategy that replaces the default sound collection. */
    std::unique_ptr<SoundCollectorBase> soundCollector;

    RunaEventBuffer eventBuffer;

    juce::AudioBuffer<float> internalBuffer;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> workBuffer2;

    ModulatorChain* gainChain = nullptr;
    ModulatorChain* pitchChain = nullptr;

    std::unique_ptr<MidiProcessorChain> midiProcessorChain;
    std::unique_ptr<EffectProcessorChain> effectChain;

    juce::BigInteger disabledChains;

    VoiceStack activeVoices;
    SoundStack soundsToStart;
    VoiceStack voicesToRemove;

    /** Recomputes and installs the kill fade factor of every voice. */
    void updateKillFadeFactor();

private:
    juce::WeakReference<UniformVoiceHandler> uniformVoiceHandler;

    bool setupFinished = false;

    // written by the audio thread, polled by displays
    std::atomic<ModulatorSynthVoice*> lastStartedVoice{nullptr};

    bool requiresGainEnvelopeFlag = true;

    juce::Colour iconColour = getDefaultIconColour();

    std::atomic<int> clockSpeedExponent{ClockSpeedOff};

    int voiceLimit = -1;
    int effectiveVoiceLimit = 0;

    bool pitchValuesOverwritten = false;

    std::atomic<bool> killRetriggeredNote{true};

    std::atomic<double> timerIntervals[NumSynthTimers];
    std::atomic<double> nextTimerCallbackTimes[NumSynthTimers];

    ModulatorSynthGroup* group = nullptr;

    std::atomic<float> midiActivity{0.0f};

    bool lastPlayState = false;

    std::atomic<float> gain{0.25f};
    std::atomic<float> balance{0.0f};
    std::atomic<float> leftBalanceGain{1.0f};
    std::atomic<float> rightBalanceGain{1.0f};

    std::atomic<float> killFadeTime{20.0f};

    std::atomic<bool> softBypassed{false};

    std::atomic<bool> timersUsed{false};

    void addMidiClockEvents(int numSamples);
    void renderSubBlock(int startSample, int numSamples);
    void updateChildMatrices();
    bool isRootGenerator() const noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorSynth)
    JUCE_DECLARE_NON_COPYABLE(ModulatorSynth)
};

} // namespace runa
