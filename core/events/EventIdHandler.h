#pragma once

#include "core/events/RunaEvent.h"
#include "core/events/RunaEventBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace runa
{

/** Hands out the 16-bit event ids of notes and remembers which note-on holds
    which id.

    - assignEventIds() numbers the note-ons of the master buffer and gives
      each note-off the id of the note-on it ends;
    - a ring of 16,384 artificial note-ons, addressed by event id & 0x3FFF,
      holds the notes that scripts create;
    - the choke listeners of the modules are told when another member of
      their choke group starts a note.

    Used from one thread at a time (the thread that processes the block); no
    locks, nothing allocates after construction. Events whose note number is
    above 127 are kept out of the note tables.
*/
class EventIdHandler
{
public:
    static constexpr int NumArtificialEvents = 16384;
    static constexpr int NumChannels = 16;
    static constexpr int NumNotes = 128;

    /** A member of a choke group: told when another member starts a note. */
    class ChokeListener
    {
    public:
        virtual ~ChokeListener();

        /** Another member of the same choke group has started a note. */
        virtual void chokeMessageSent() = 0;

        /** 0 means no group. */
        int getChokeGroup() const noexcept { return chokeGroup; }
        void setChokeGroup(int newGroup) noexcept { chokeGroup = newGroup; }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(ChokeListener)

        int chokeGroup = 0;
    };

    explicit EventIdHandler(RunaEventBuffer& masterBuffer);
    ~EventIdHandler();

    /** Numbers the note-ons of the master buffer and matches its note-offs
        (an unmatched note-off gets a fresh id and the ignored flag). */
    void assignEventIds() noexcept;

    /** The id of the note-on that the note-off ends, 0 when none is known.
        Changes nothing. */
    std::uint16_t findNoteOnId(const RunaEvent& noteOff) const noexcept;

    /** Gives the event the next id, stores a copy in the ring and remembers
        it as the last artificial note of its channel and note. */
    void storeArtificialNoteOn(RunaEvent& noteOn) noexcept;

    /** Stores the event under its own id; no new id. */
    void restoreArtificialNoteOn(const RunaEvent& noteOn) noexcept;

    /** Returns and empties the ring slot of the id (an empty event for an
        empty slot). */
    RunaEvent takeArtificialNoteOn(std::uint16_t eventId) noexcept;

    /** Whether the ring slot of the id holds an event. */
    bool hasArtificialEvent(std::uint16_t eventId) const noexcept;

    /** Lists the listener once. */
    void addChokeListener(ChokeListener* l);

    /** Removes every reference to the listener. */
    void removeChokeListener(ChokeListener* l);

    /** When the source is in a choke group (not 0), calls chokeMessageSent()
        on every other living listener of the same group, in list order. */
    void notifyChokeGroup(ChokeListener* source, const RunaEvent& noteOn);

private:
    static constexpr int MaxOverlappingIndex = RunaEventBuffer::BufferSize - 1;

    static int tableChannel(const RunaEvent& e) noexcept
    {
        return juce::jlimit(0, NumChannels - 1, static_cast<int>(e.getChannel()) - 1);
    }

    static bool isNoteInRange(const RunaEvent& e) noexcept { return e.getNoteNumber() < NumNotes; }

    std::uint16_t nextEventId() noexcept { return currentEventId++; }

    void addOverlapping(const RunaEvent& e) noexcept;
    void removeOverlapping(int index) noexcept;
    int findOverlapping(const RunaEvent& noteOff) const noexcept;

    juce::Array<juce::WeakReference<ChokeListener>> chokeListeners;
    RunaEventBuffer& masterBuffer;
    std::unique_ptr<RunaEvent[]> artificialEvents;
    std::uint16_t lastArtificialEventIds[NumChannels][NumNotes] = {};
    RunaEvent realNoteOnEvents[NumChannels][NumNotes] = {};
    std::uint16_t currentEventId = 1;
    RunaEventBuffer overlappingNoteOns;

    JUCE_DECLARE_NON_COPYABLE(EventIdHandler)
};

} // namespace runa
