/*
 * Gives notes their 16-bit ids and pairs note-offs with the note-ons they end. Held real notes sit
 * in a table by channel and note, further note-ons of a held key in an overlapping list.
 * assignEventIds() fills and empties both as it walks the master buffer; findNoteOnId() searches
 * them in the same order without changing them. Artificial notes draw ids from the same counter
 * but live in a separate ring and last-id table. Choke listeners are held by weak reference and
 * told by group.
 */
#include "core/events/EventIdHandler.h"

namespace runa
{

EventIdHandler::ChokeListener::~ChokeListener()
{
    // Turns the weak references to this listener null, which notifyChokeGroup() tests before it
    // calls.
    masterReference.clear();
}

// The trailing () zeroes the ring, so every place starts as an Empty event. The master buffer is
// held by reference and must outlive this object.
EventIdHandler::EventIdHandler(RunaEventBuffer& masterBufferToUse)
    : masterBuffer(masterBufferToUse), artificialEvents(new RunaEvent[NumArtificialEvents]())
{
}

EventIdHandler::~EventIdHandler() = default;

void EventIdHandler::assignEventIds() noexcept
{
    for (int i = 0; i < masterBuffer.getNumUsed(); ++i)
    {
        RunaEvent& e = masterBuffer.begin()[i];

        switch (e.getType())
        {
        // Moves the held notes of all 16 channel rows to the overlapping list instead of
        // forgetting them, so a note-off that arrives later can still find its id. The comparison
        // covers all 16 bytes, so only an identical event counts as listed.
        case RunaEvent::Type::AllNotesOff:
        {
            for (auto& channelRow : realNoteOnEvents)
            {
                for (auto& held : channelRow)
                {
                    if (held.isEmpty())
                        continue;

                    bool alreadyListed = false;

                    for (const auto& o : overlappingNoteOns)
                        alreadyListed = alreadyListed || o == held;

                    if (!alreadyListed)
                        addOverlapping(held);

                    held = RunaEvent();
                }
            }
            break;
        }
        case RunaEvent::Type::NoteOn:
        {
            e.setEventId(nextEventId());

            if (!isNoteInRange(e))
                break;

            auto& slot = realNoteOnEvents[tableChannel(e)][e.getNoteNumber()];

            // The table keeps the first note-on of a key. Two note-ons of note 60 with ids 1 and 2
            // put 1 in the table and 2 in the list; the first note-off then gets 1, the second 2.
            if (slot.isEmpty())
                slot = e;
            else
                addOverlapping(e);

            break;
        }
        case RunaEvent::Type::NoteOff:
        {
            if (isNoteInRange(e))
            {
                auto& slot = realNoteOnEvents[tableChannel(e)][e.getNoteNumber()];

                if (!slot.isEmpty())
                {
                    e.setEventId(slot.getEventId());
                    e.setTransposeAmount(slot.getTransposeAmount());
                    slot = RunaEvent();
                    break;
                }

                const int index = findOverlapping(e);

                if (index >= 0)
                {
                    // Refers into the list, so id and transpose must be read before
                    // removeOverlapping() overwrites that place.
                    const RunaEvent& on = overlappingNoteOns.begin()[index];
                    e.setEventId(on.getEventId());
                    e.setTransposeAmount(on.getTransposeAmount());
                    removeOverlapping(index);
                    break;
                }
            }

            // Reached when nothing matches, and also for note numbers above 127, whose note-ons
            // were never stored.
            e.setEventId(nextEventId());
            e.ignoreEvent(true);
            break;
        }
        default:
            break;
        }
    }
}

std::uint16_t EventIdHandler::findNoteOnId(const RunaEvent& noteOff) const noexcept
{
    if (noteOff.isArtificial())
    {
        // An artificial note-off that already carries an id keeps it; otherwise the last
        // artificial note of its channel and note answers.
        if (noteOff.getEventId() != 0)
            return noteOff.getEventId();

        return isNoteInRange(noteOff) ? lastArtificialEventIds[noteOff.getChannel() & 0x0F][noteOff.getNoteNumber()]
                                      : std::uint16_t(0);
    }

    if (!isNoteInRange(noteOff))
        return 0;

    const auto& held = realNoteOnEvents[tableChannel(noteOff)][noteOff.getNoteNumber()];

    if (!held.isEmpty())
        return held.getEventId();

    const int index = findOverlapping(noteOff);
    return index >= 0 ? overlappingNoteOns.getEvent(index).getEventId() : std::uint16_t(0);
}

void EventIdHandler::storeArtificialNoteOn(RunaEvent& noteOn) noexcept
{
    // The id is set before the copy so that the ring entry carries it too. Ids 16384 apart share a
    // place: id 16385 lands on place 1 and replaces id 1.
    noteOn.setEventId(currentEventId);
    artificialEvents[currentEventId & (NumArtificialEvents - 1)] = noteOn;

    // This table is indexed by channel & 0x0F, so channel 16 uses row 0, unlike tableChannel().
    // Storing, restoring and lookup must keep the same form.
    if (isNoteInRange(noteOn))
        lastArtificialEventIds[noteOn.getChannel() & 0x0F][noteOn.getNoteNumber()] = currentEventId;

    ++currentEventId;
}

void EventIdHandler::restoreArtificialNoteOn(const RunaEvent& noteOn) noexcept
{
    const auto id = noteOn.getEventId();
    artificialEvents[id & (NumArtificialEvents - 1)] = noteOn;

    if (isNoteInRange(noteOn))
        lastArtificialEventIds[noteOn.getChannel() & 0x0F][noteOn.getNoteNumber()] = id;
}

RunaEvent EventIdHandler::takeArtificialNoteOn(std::uint16_t eventId) noexcept
{
    // The stored event's id is not compared with eventId; the caller gets whatever the place
    // holds.
    auto& slot = artificialEvents[eventId & (NumArtificialEvents - 1)];
    const RunaEvent e = slot;
    slot = RunaEvent();
    return e;
}

bool EventIdHandler::hasArtificialEvent(std::uint16_t eventId) const noexcept
{
    return !artificialEvents[eventId & (NumArtificialEvents - 1)].isEmpty();
}

void EventIdHandler::addChokeListener(ChokeListener* l)
{
    if (l == nullptr)
        return;

    for (const auto& existing : chokeListeners)
        if (existing.get() == l)
            return;

    chokeListeners.add(l);
}

void EventIdHandler::removeChokeListener(ChokeListener* l)
{
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = chokeListeners.size(); --i >= 0;)
        if (chokeListeners.getReference(i).get() == l)
            chokeListeners.remove(i);
}

void EventIdHandler::notifyChokeGroup(ChokeListener* source, const RunaEvent& /*noteOn*/)
{
    if (source == nullptr || source->getChokeGroup() == 0)
        return;

    const int group = source->getChokeGroup();

    for (int i = 0; i < chokeListeners.size(); ++i)
    {
        auto* l = chokeListeners.getReference(i).get();

        // A null entry is a listener that has been destroyed; it stays in the list and is passed
        // over.
        if (l != nullptr && l != source && l->getChokeGroup() == group)
            l->chokeMessageSent();
    }
}

//==============================================================================
void EventIdHandler::addOverlapping(const RunaEvent& e) noexcept
{
    const int n = overlappingNoteOns.getNumUsed();

    if (n < MaxOverlappingIndex)
        overlappingNoteOns.insertEventAt(e, n);
    else
        overlappingNoteOns.begin()[MaxOverlappingIndex] = e; // full: the last place is overwritten
}

void EventIdHandler::removeOverlapping(int index) noexcept
{
    const int last = overlappingNoteOns.getNumUsed() - 1;
    auto* events = overlappingNoteOns.begin();

    // Fills the gap with the last event instead of shifting the rest, so list order is not kept:
    // removing A from A, B, C leaves C, B.
    events[index] = events[last];
    overlappingNoteOns.popEvent(last);
}

// Returns the first match, or -1. Channels are compared as stored, without the clamping of
// tableChannel().
int EventIdHandler::findOverlapping(const RunaEvent& noteOff) const noexcept
{
    const int n = overlappingNoteOns.getNumUsed();

    for (int i = 0; i < n; ++i)
    {
        const RunaEvent& o = overlappingNoteOns.begin()[i];

        if (o.getNoteNumber() == noteOff.getNoteNumber() && o.getChannel() == noteOff.getChannel())
            return i;
    }

    return -1;
}

} // namespace runa
