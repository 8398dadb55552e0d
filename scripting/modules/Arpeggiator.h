#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Processor.h"
#include "scripting/modules/HardcodedScriptProcessor.h"

#include <array>
#include <cstdint>

namespace runa
{

/** Plays the held keys as a tempo-synchronised sequence of artificial notes:
    a step sequencer of semitone offset, velocity and length per step, six
    directions, an octave range, a stride, shuffle, step reset, ties, a hold
    latch, channel selection and MPE pass-through of per-note expression.
    Steps run from one of the owner's synth timers, so each lands at its
    sample inside a block. */
class Arpeggiator : public HardcodedScriptProcessor,
                    public MidiControllerAutomationHandler::MPEData::Listener,
                    public Processor::BypassListener
{
public:
    Arpeggiator(MainController* mc, const juce::String& id);
    ~Arpeggiator() override;

    static juce::Identifier getClassType() { return "Arpeggiator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Arpeggiator"; }
    juce::String getDescription() const override { return "A arpeggiator module"; }

    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onController() override;
    void onTimer(int offset) override;
    void onControl(ScriptComponent* component, const juce::var& value) override;
    void onAllNotesOff() override;

    /** Sixteen attributes; the channel and hold ones are found by name, as
        they are not the components of their index. */
    int getNumParameters() const override { return parameterNames.size(); }
    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    juce::Identifier getParameterId(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;
    bool attributesAreComponents() const override { return false; }

    void onMpeModeChange(bool isEnabled) override;
    void onModulatorConnectionChange(MPEModulator*, bool) override {}
    void onMpeDataRestored() override {}

    void bypassStateChanged(Processor* p, bool bypassed) override;

    /** The held keys' note numbers, in the order pressed. */
    juce::Array<int> getHeldNotes() const;
    bool isPlaying() const noexcept { return playing; }

private:
    /** A note number and its MIDI channel; equal when the notes are. */
    struct Key
    {
        std::uint8_t note = 0;
        std::uint8_t channel = 1;

        bool operator==(const Key& other) const noexcept { return note == other.note; }
    };

    struct ExpressionValues
    {
        std::uint8_t pressure = 0;
        std::uint8_t slide = 64;
        int pitchBend = 8192;
    };

    enum Direction
    {
        Up = 1,
        Down,
        UpDown,
        DownUp,
        Random,
        Chords
    };

    /** Half-open range of event ids, wrapping at 16 bits. */
    struct IdRange
    {
        std::uint16_t first = 0;
        std::uint16_t end = 0;
    };

    void runStep();
    void stop(bool releaseNotes, bool sendAllNotesOff);

    /** The stop of a control change or a listener, under the audio lock. */
    void stopFromOutside(bool clearKeys, bool releaseNotes, bool sendAllNotesOff);

    /** The stop itself, with the audio lock held by the caller; a thrown
        text is dropped. */
    void stopLocked(bool clearKeys, bool releaseNotes, bool sendAllNotesOff);
    ExpressionValues& expressionOf(int channel) noexcept;

    void resetPosition();
    void sendPendingNoteOffs();
    int playKey(Key k);
    IdRange playStepNotes();
    bool acceptsChannel(int channel) const noexcept;

    /** The handled note event when the module takes it (not bypassed, its
        channel accepted), marked ignored when it should be; else null. */
    const RunaEvent* takeNoteEvent();
    void addHeldKey(Key k);
    void removeHeldKey(Key k);

    ScriptComponent* control(int index) const noexcept;
    double controlValue(int index) const;
    void setControlValue(int index, double value);
    double packValue(int packIndex, int step) const;
    /** The current step's semitone offset, a whole number. */
    int semitonesOfStep() const;
    int numSlidersOf(int packIndex) const;
    ScriptComponent* attributeComponent(int index) const;

    // indexes into `controls`, in the order of creation
    enum ControlIndex
    {
        BypassButton,
        ResetButton,
        NumStepSlider,
        StepReset,
        StepSkipSlider,
        SortKeysButton,
        SpeedKnob,
        SequenceComboBox,
        OctaveRange,
        Shuffle,
        CurrentValue,
        EnableTie,
        SemiToneSliderPack,
        VelocitySliderPack,
        LengthSliderPack,
        ChannelSelector,
        OutputChannelSelector,
        MPEStartChannel,
        MPEEndChannel,
        Hold,
        NumControls
    };

    std::array<juce::WeakReference<ScriptComponent>, NumControls> controls;

    bool ignoreIncoming = true;
    bool mpeEnabled = false;
    int inputChannel = 0;
    int outputChannel = 0;
    int mpeStart = 2;
    int mpeEnd = 16;

    juce::Array<Key> heldKeys, sortedKeys, holdList;
    bool holdLatch = false;
    juce::Array<Key> unsortedSequence, sortedSequence;
    juce::Array<std::uint16_t> pendingIds;
    IdRange stepIds;
    juce::Array<std::uint16_t> extraChordIds;

    int currentStep = 0;
    int position = 0;
    int stepDirection = 1;
    bool randomOrder = false;
    int directionMode = Up;
    int stepResetCounter = 0;
    Key lastKey;
    bool hasLastKey = false;
    int currentVelocity = 0;
    int noteLength = 0;
    int minNoteLength = 0;
    double stepDuration = 1.0;
    double hostTempo = 60.0;
    double beatsPerSecond = 1.0;
    bool playing = false;
    bool tied = false;
    bool shuffleToggle = false;
    double lastChordTime = 0.0;
    std::array<ExpressionValues, 17> expression;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE(Arpeggiator)
};

} // namespace runa
