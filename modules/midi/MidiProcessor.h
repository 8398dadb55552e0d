#pragma once

#include "core/events/RunaEvent.h"
#include "core/events/RunaEventBuffer.h"
#include "modules/core/Processor.h"

#include <cstdint>

namespace runa
{

class MidiProcessorChain;
class ModulatorSynth;

/** A module that edits the events of its sound generator before the voices
    see them. It sits in the generator's MIDI processor chain, which hands it
    every event of a block in order; it may change an event in place, mark it
    ignored or schedule artificial events.

    A processor that uses one of its owner's four synth timers keeps that
    timer's index; the timer events of that index (index in the channel byte)
    belong to it.
*/
class MidiProcessor : public Processor
{
public:
    MidiProcessor(MainController* mc, const juce::String& id);

    /** Clears the owner synth and detaches every weak reference. */
    ~MidiProcessor() override;

    //==========================================================================
    // Processor

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }

    /** 0xFFC65638. */
    juce::Colour getColour() const override;

    /** A five-pin connector. */
    juce::Path getIcon() const override;

    //==========================================================================
    // Operations of MIDI processors.

    /** True for processors that add a whole block of events at once (the MIDI
        player); the chain then calls addEventsToBuffer() every block. */
    virtual bool wantsWholeBuffer() const { return false; }

    /** Handles one event of the block (audio thread). */
    virtual void processEvent(RunaEvent& e) = 0;

    /** Adds the events of this block; does nothing in the base. */
    virtual void addEventsToBuffer(RunaEventBuffer& buffer, int numSamples);

    /** Stores the sound generator whose events this processor edits. */
    virtual void setOwnerSynth(ModulatorSynth* newOwner);

    //==========================================================================

    /** The owning sound generator, null until the creating factory sets it. */
    ModulatorSynth* getOwnerSynth() const noexcept { return ownerSynth; }

    /** -1 when the processor uses none of its owner's synth timers, else 0..3. */
    int getTimerIndex() const noexcept { return timerIndex; }
    void setTimerIndex(int newIndex) noexcept { timerIndex = newIndex; }

    /** Schedules e in the owner's MIDI processor chain (nothing without an
        owner). */
    void addArtificialEvent(const RunaEvent& e);

    /** Gives the first scheduled event of the owner chain with that id the new
        timestamp; false when no scheduled event has the id. */
    bool setArtificialTimestamp(std::uint16_t eventId, int timestamp);

    /** The event whose callback is running, null outside a callback. */
    RunaEvent* getCurrentEvent() const noexcept { return currentEvent; }
    void setCurrentEvent(RunaEvent* e) noexcept { currentEvent = e; }

private:
    MidiProcessorChain* getOwnerChain() const noexcept;

    ModulatorSynth* ownerSynth = nullptr;
    int timerIndex = -1;
    RunaEvent* currentEvent = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MidiProcessor)
    JUCE_DECLARE_NON_COPYABLE(MidiProcessor)
};

} // namespace runa
