#pragma once

#include "core/events/RunaEvent.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

#include <atomic>

namespace runa
{

class MidiProcessor;
class ModulatorSynth;
class Processor;
class ProcessorWithExternalData;

/** The script namespace "Synth": the script's road to the sound generator
    that owns it (the owner synth) and, when the script runs in a MIDI
    processor, to that processor's event stream.

    The event calls schedule artificial events through the MIDI processor
    (MidiProcessor::addArtificialEvent()), timed relative to the event whose
    callback is running. A call with a bad argument composes a diagnostic and
    does nothing; the script sees no error.
*/
class ScriptingApi::Synth : public ScriptingObject, public ApiClass
{
public:
    /** p: the script processor (may be null); ownerSynth: the sound generator
        that owns it (may be null). */
    Synth(ProcessorWithScriptingContent* p, ModulatorSynth* ownerSynth);
    ~Synth() override;

    juce::Identifier objectTypeId() const override { return "Synth"; }

    //==========================================================================
    // Events

    /** A controller message at the timestamp relative to the handled event;
        channel 1..16, number and value 0..127, timestamp not negative. */
    void addController(int channel, int number, int value, int timeStampSamples);

    /** A pitch fade for the note with the event id, at the handled event's
        timestamp. The id is cut to 16 bits, the fade time to 14 bits and the
        targets to signed 8 bits. */
    void addPitchFade(int eventId, int fadeTimeMilliseconds, int targetCoarsePitch, int targetFinePitch);

    /** A note-off (velocity 127, channel 1) one sample after the handled
        event for the artificial note last started on that note number. */
    void noteOff(int noteNumber);

    /** An artificial note-on with a new event id, which it returns; -1 for
        arguments out of range or outside a MIDI processor. Allocates
        nothing. */
    int addNoteOn(int channel, int noteNumber, int velocity, int timeStampSamples, int startOffset = 0);

    /** An artificial note-off (velocity 127) at the timestamp, at least 1. */
    void addNoteOff(int channel, int noteNumber, int timeStampSamples);

    /** Ends the artificial note of the id (velocity 1), or moves a waiting
        event of that id to the timestamp. */
    void noteOffDelayedByEventId(int eventId, int timeStampSamples);

    /** Target -100 dB also ends the note after the fade. */
    void addVolumeFade(int eventId, int fadeTimeMilliseconds, int targetVolume);

    /** 128: pitch bend, 129: channel aftertouch, else a controller. */
    void sendController(int number, int value);

    /** The held event, made artificial, at its timestamp relative to the
        handled event. A note-on gets a new event id, which it returns; a
        note-off takes its note-on's id and returns its timestamp; other
        events return 0, as does a value that is no holder or holds an empty
        event. */
    int addMessageFromHolder(const juce::var& holder);

    /** The artificial note ends with the note-off of the source note; false
        without the note-on fix of the MIDI chain or when the source already
        has 15 attached notes. */
    bool attachNote(int sourceEventId, int artificialEventId);

    /** Switches the MIDI chain's dropping of artificial notes whose note-off
        comes first, with a new empty attached-note table; in a MIDI script
        processor only. */
    void setFixNoteOnAfterNoteOff(bool shouldBeFixed);

    /** True while the event handler holds an artificial note-on of the id. */
    bool isArtificialEventActive(int eventId) const;

    /** Sets macro 1..8 of an owner synth that is a ModulatorSynthChain. */
    void setMacroControl(int macroIndex, float newValue);

    void setShouldKillRetriggeredNote(bool killNote);

    /** 0 turns the owner synth's clock off; 1, 2, 4, 8, 16 and 32 set its
        speed; other values change nothing. */
    void setClockSpeed(int clockSpeed);

    //==========================================================================
    // Owner synth

    /** The owner synth's attribute, told synchronously and asynchronously. */
    void setAttribute(int attributeIndex, float newValue);

    /** The position of the first modulator with the ID in the gain (1) or
        pitch (2) modulation chain; -1 when none or for another chain type. */
    int getModulatorIndex(int chainType, const juce::String& modulatorId) const;

    /** Seconds of the owner synth's timer slot that the script's processor
        uses; 0 without one. */
    double getTimerInterval() const;

    /** Whether that timer slot has an interval. */
    bool isTimerRunning() const;

    /** A modulator of the gain (1) or pitch (2) chain by position: -12 sets
        the intensity (semitones for pitch, clamped to a ratio of 0.5 .. 2),
        -13 the bypass (on for exactly 1), others its attribute. */
    void setModulatorAttribute(int chainType, int modulatorIndex, int attributeIndex, float newValue);

    /** Switches the uniform voice handler of the first synth chain of the ID
        in the whole tree. */
    void setUseUniformVoiceHandler(const juce::String& containerId, bool shouldUseUniformVoiceHandling);

    /** Plain stores into the owner synth's voice; a voice index beyond the
        voices is ignored, a negative one means voice 0. */
    void setVoiceGainValue(int voiceIndex, float gainValue);
    void setVoicePitchValue(int voiceIndex, double pitchValue);

    /** A note message into the controller's on-screen keyboard queue, as a
        key pressed on it; no checks, no event id. */
    void playNoteFromUI(int channel, int noteNumber, int velocity);
    void noteOffFromUI(int channel, int noteNumber);

    //==========================================================================
    // Module handles: bound only while onInit runs, else bound to nothing

    /** The first effect with the ID in the owner synth's subtree. */
    juce::var getEffect(const juce::String& id) const;
    juce::var getModulator(const juce::String& id) const;
    juce::var getMidiProcessor(const juce::String& id) const;
    juce::var getChildSynth(const juce::String& id) const;

    juce::var getChildSynthByIndex(int index) const;

    /** An effect that swaps its effect by name. */
    juce::var getSlotFX(const juce::String& id) const;

    /** Modules with external data of any kind. */
    juce::var getTableProcessor(const juce::String& id) const;
    juce::var getSliderPackProcessor(const juce::String& id) const;

    /** Modules with external data that hold a display buffer; others of the
        ID are passed over. */
    juce::var getDisplayBufferSource(const juce::String& id) const;

    /** A Sampler namespace object bound to the sampler of the ID, to none
        outside onInit or when no sampler has it. */
    juce::var getSampler(const juce::String& id) const;

    /** A module with external data, also outside onInit. */
    juce::var getAudioSampleProcessor(const juce::String& id) const;

    /** Looked up in the whole tree; no module is a MIDI player, so this
        reports and gives undefined. */
    juce::var getMidiPlayer(const juce::String& id) const;

    /** A new module-tree builder on every call. */
    juce::var createBuilder() const;

    /** The first module of the ID in the whole tree, also outside onInit;
        bound to nothing when it has no routing matrix. */
    juce::var getRoutingMatrix(const juce::String& id) const;

    /** Handles of every effect (modulator) whose ID matches the expression;
        void outside onInit. */
    juce::var getAllEffects(const juce::String& regex) const;
    juce::var getAllModulators(const juce::String& regex) const;

    /** The IDs of the subtree's modules of the type, the script's own
        excluded. */
    juce::var getIdList(const juce::String& type) const;

    /** -1 when the owner synth is no chain. */
    int getNumChildSynths() const;

    /** True while the script's onInit runs. */
    bool objectsCanBeCreated() const;

    //==========================================================================
    // Changes of the owner synth's chains

    /** Chain 1 gain, 2 pitch; an empty value for other chains. */
    juce::var addModulator(int chain, const juce::String& type, const juce::String& id);
    juce::var addEffect(const juce::String& type, const juce::String& id, int index);

    /** False for a value that is no handle of the kind. */
    bool removeEffect(const juce::var& handle);
    bool removeModulator(const juce::var& handle);

    //==========================================================================
    // Key state and the script MIDI processor

    /** Bookkeeping of pressed keys: artificial events are skipped. */
    void handleNoteCounter(const RunaEvent& e) noexcept;
    void setSustainPedal(bool isDown) noexcept { sustainDown.store(isDown); }
    bool isSustainPedalDown() const noexcept { return sustainDown.load(); }
    bool isKeyDown(int noteNumber) const noexcept;
    int getNumPressedKeys() const noexcept { return numPressedKeys.load(); }

    /** In deferred mode the processor's message-thread timer, else a free
        synth timer of the owner; nothing when all four are taken. */
    void startTimer(double seconds);
    void stopTimer();

    void deferCallbacks(bool shouldDefer);
    void addToFront(bool shouldBeFront);

    /** The MIDI processor the script runs in, null when it runs elsewhere. */
    MidiProcessor* getMidiProcessor() const;

    ModulatorSynth* getOwnerSynth() const;

private:
    /** The first module of the type with the ID in the owner synth's subtree
        (owner first), listed under the iterator lock; null outside onInit. */
    template <class ModuleType>
    ModuleType* findInOwnerSubtree(const juce::String& id) const;

    /** The first module of the ID with external data in the owner synth's
        subtree; null outside onInit. */
    ProcessorWithExternalData* findDataModule(const juce::String& id) const;

    /** Adds the event to the MIDI processor's output. */
    void addToOutput(MidiProcessor& mp, const RunaEvent& e);

    std::atomic<int> numPressedKeys{0};
    std::uint16_t artificialNoteOnIds[128] = {};
    std::atomic<bool> sustainDown{false};
    bool keyDown[128] = {};

    juce::WeakReference<Processor> ownerSynth;
    juce::WeakReference<MidiProcessor> parentMidiProcessor;

    JUCE_DECLARE_NON_COPYABLE(Synth)
};

} // namespace runa
