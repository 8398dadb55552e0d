/*
 * Runs a sound generator's MIDI events through a list of processors, block by block, and keeps the
 * events they schedule until they fall due. The nested handler edits the list that
 * processBlockEvents() walks on the audio thread, so it does so under locks or a change scope,
 * either of which can be refused. Events of whole-buffer processors join the block first, then the
 * per-event pass runs, and last the due scheduled events move in and later ones move out. The
 * optional note fixing works on the scheduled events and on a table of attached notes.
 */
#include "modules/midi/MidiProcessorChain.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ScopedProcessorChange.h"
#include "modules/synth/ModulatorSynth.h"

#include <cstring>

namespace runa
{

namespace midi_chain_detail
{
/** A script processor compiles its script once it is added. No script
    processor type is part of this build yet, so there is nothing to compile. */
void compileIfScriptProcessor(MidiProcessor*) {}
} // namespace midi_chain_detail

//==============================================================================
MidiProcessorChain::MidiProcessorChainHandler::MidiProcessorChainHandler(MidiProcessorChain* handledChain)
    : chain(handledChain)
{
}

MidiProcessorChain::MidiProcessorChainHandler::~MidiProcessorChainHandler() = default;

// Inserts the processor in front of the sibling, or at the end when the sibling is null or not in
// this chain. Null, the chain itself and a processor already listed are rejected.
void MidiProcessorChain::MidiProcessorChainHandler::add(Processor* newProcessor, Processor* sibling)
{
    auto* p = dynamic_cast<MidiProcessor*>(newProcessor);

    if (p == nullptr || p == chain || chain->processors.contains(p))
    {
        jassertfalse;
        return;
    }

    int index = chain->processors.indexOf(dynamic_cast<MidiProcessor*>(sibling));

    if (index < 0)
        index = chain->processors.size();

    // Prepared before it is listed, so the audio thread does not meet a processor without its
    // sample rate and block size.
    p->prepareToPlay(chain->getSampleRate(), chain->getBlockSize());
    p->setParentProcessor(chain);

    // a processor added here, not made by the factory, learns its synth too
    if (auto* owner = chain->getOwnerSynth())
        p->setOwnerSynth(owner);

    {
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        ScopedProcessorChange change(mc, live);

        if (change.isRefused())
            return;

        p->setLive(live);
        chain->processors.insert(index, p);

        if (p->wantsWholeBuffer())
        {
            // whole-buffer processors run before every per-event processor
            int position = chain->processors.indexOf(p);

            // Steps the new processor forward past the per-event ones: with per-event A and B and
            // a new W, "A B W" becomes "A W B", then "W A B". Whole-buffer processors already in
            // front keep their places.
            for (int i = position - 1; i >= 0; --i)
            {
                if (!chain->processors.getUnchecked(i)->wantsWholeBuffer())
                {
                    chain->processors.swap(i, position);
                    position = i;
                }
            }

            // A second entry would make processBlockEvents() ask the processor for its events
            // twice per block.
            bool listed = false;

            for (const auto& w : chain->wholeBufferProcessors)
                listed = listed || w.get() == p;

            if (!listed)
                chain->wholeBufferProcessors.add(p);
        }
    }

    midi_chain_detail::compileIfScriptProcessor(p);

    notifyListeners(Listener::ProcessorAdded, p);
}

// With deleteProcessor false the processor is only taken out of the list and the caller owns it
// afterwards. Listeners are told first, while the pointer is still valid.
void MidiProcessorChain::MidiProcessorChainHandler::remove(Processor* processorToBeRemoved, bool deleteProcessor)
{
    auto* p = dynamic_cast<MidiProcessor*>(processorToBeRemoved);

    if (p == nullptr || !chain->processors.contains(p))
        return;

    notifyListeners(Listener::ProcessorDeleted, p);

    {
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        ScopedProcessorChange change(mc, live);

        if (change.isRefused())
            return;

        p->setLive(false);

        for (int i = chain->wholeBufferProcessors.size() - 1; i >= 0; --i)
            if (chain->wholeBufferProcessors.getReference(i).get() == p)
                chain->wholeBufferProcessors.remove(i);

        chain->processors.removeObject(p, false);
    }

    if (deleteProcessor)
        delete p;
}

Processor* MidiProcessorChain::MidiProcessorChainHandler::getProcessor(int index)
{
    return chain->processors[index];
}

const Processor* MidiProcessorChain::MidiProcessorChainHandler::getProcessor(int index) const
{
    return chain->processors[index];
}

void MidiProcessorChain::MidiProcessorChainHandler::moveProcessor(Processor*, int) {}

int MidiProcessorChain::MidiProcessorChainHandler::getNumProcessors() const
{
    return chain->processors.size();
}

void MidiProcessorChain::MidiProcessorChainHandler::clear()
{
    notifyListeners(Listener::Cleared, nullptr);

    juce::Array<MidiProcessor*> removed;

    {
        // the audio thread walks the list: take it out under the locks and
        // delete outside them
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, live);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

        if (iteratorLock.isRefused() || audioLock.isRefused())
            return;

        for (auto* p : chain->processors)
            removed.add(p);

        chain->wholeBufferProcessors.clear();
        chain->processors.clear(false);
    }

    for (int i = removed.size() - 1; i >= 0; --i)
        delete removed.getUnchecked(i);
}

//==============================================================================
MidiProcessorChain::MidiProcessorChain(MainController* mc, const juce::String& id, Processor* parent)
    : MidiProcessor(mc, id), parentProcessor(parent), handler(this)
{
    setOwnerSynth(dynamic_cast<ModulatorSynth*>(parent));

    // without a parent the factory still needs a module that knows the
    // controller
    factoryType = std::make_unique<MidiProcessorFactoryType>(parent != nullptr ? parent : this);

    setEditorState(Processor::Visible, false, dispatch::DispatchType::dontSendNotification);
}

MidiProcessorChain::~MidiProcessorChain()
{
    handler.clearAsync(this);
    factoryType = nullptr;
    attachedNotes = nullptr;
}

void MidiProcessorChain::setFactoryType(FactoryType* newFactoryType)
{
    factoryType.reset(newFactoryType);
}

void MidiProcessorChain::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MidiProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    for (auto* p : processors)
        p->prepareToPlay(sampleRate, samplesPerBlock);
}

//==============================================================================
void MidiProcessorChain::processEvent(RunaEvent& e)
{
    // A bypassed chain leaves events as they are, except timer events: these are marked ignored,
    // since the processors they belong to do not run.
    if (isBypassed())
    {
        if (e.isTimerEvent())
            e.ignoreEvent(true);

        return;
    }

    // The ignored flag is tested afresh for each processor, so one that ignores an event hides it
    // from those after it.
    for (auto* p : processors)
    {
        if (p->isBypassed())
        {
            // a bypassed processor's timer ticks reach no later processor
            if (e.isTimerEvent() && static_cast<int>(e.getChannel()) == p->getTimerIndex())
                e.ignoreEvent(true);
        }
        else if (!e.isIgnored())
        {
            p->processEvent(e);
        }
    }
}

// Scheduled events join the buffer after the per-event pass, so the processors of this chain do
// not see them; events added by whole-buffer processors do go through that pass.
void MidiProcessorChain::processBlockEvents(RunaEventBuffer& buffer, int numSamples)
{
    if (allNotesOffRequested)
    {
        buffer.clear();
        buffer.addEvent(RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1));
        allNotesOffRequested = false;

        if (attachedNotes != nullptr)
            *attachedNotes = AttachedNoteTable();
    }

    if (attachedNotes != nullptr && attachedNotes->count > 0)
        processAttachedNotes(buffer);

    for (const auto& w : wholeBufferProcessors)
    {
        if (auto* p = w.get())
        {
            p->addEventsToBuffer(buffer, numSamples);

            // an event the processor put at the block's end stays in this block
            for (auto& e : buffer)
                if (e.getTimeStamp() >= numSamples)
                    e.addToTimeStamp(-1);
        }
    }

    // An empty block must still go on while events are scheduled, as their timestamps count down
    // block by block.
    if (buffer.isEmpty() && futureBuffer.isEmpty())
        return;

    if (fixNoteOnAfterNoteOff && !futureBuffer.isEmpty())
        fixNoteOnsAfterNoteOffs(buffer);

    {
        RunaEventBuffer::Iterator it(buffer);

        while (auto* e = it.getNextEventPointer(true))
            processEvent(*e);
    }

    // Timestamps are offsets from the start of the current block: with 512 samples, an event at
    // 700 is kept back and becomes 188 for the next block. The subtraction comes last so that
    // events just moved out of the buffer are shifted too.
    buffer.sortTimeStamps();
    futureBuffer.sortTimeStamps();
    futureBuffer.moveEventsBelow(buffer, numSamples);
    buffer.moveEventsAbove(futureBuffer, numSamples);
    futureBuffer.subtractFromTimeStamps(numSamples);
}

// For a note-off whose id is an anchor, adds a note-off for each attached id at the same
// timestamp, then drops the anchor's row. The search can stop there, because attachNote() keeps
// one row per anchor.
void MidiProcessorChain::processAttachedNotes(RunaEventBuffer& buffer)
{
    auto& table = *attachedNotes;

    // the count is read afresh, so the copies added here are visited too
    for (int i = 0; i < buffer.getNumUsed(); ++i)
    {
        const auto noteOff = buffer.getEvent(i);

        if (!noteOff.isNoteOff() || noteOff.isIgnored())
            continue;

        for (int entry = 0; entry < table.count; ++entry)
        {
            auto* ids = table.ids[entry];

            if (ids[AttachedNoteTable::AnchorSlot] != noteOff.getEventId())
                continue;

            for (int slot = 0; slot < AttachedNoteTable::AnchorSlot && ids[slot] != 0; ++slot)
            {
                RunaEvent copy(noteOff.getType(), noteOff.getNumber(), noteOff.getValue(), noteOff.getChannel());
                copy.setTimeStamp(noteOff.getTimeStamp());
                copy.setEventId(ids[slot]);
                copy.setArtificial();
                buffer.addEvent(copy);
            }

            // Fills the gap with the last row: of three rows, ending row 0 copies row 2 into it,
            // clears row 2 and leaves a count of 2. Rows stay contiguous but may change order.
            const int last = table.count - 1;

            if (entry != last)
                std::memcpy(ids, table.ids[last], sizeof(table.ids[last]));

            std::memset(table.ids[last], 0, sizeof(table.ids[last]));
            table.count = last;
            break;
        }
    }
}

// Catches a note-off in the block whose note-on is still scheduled for later, say note-off at 100
// and note-on at 300. Both are ignored, as the note-on alone would start a note whose end has
// already passed.
void MidiProcessorChain::fixNoteOnsAfterNoteOffs(RunaEventBuffer& buffer)
{
    for (auto& noteOff : buffer)
    {
        if (!noteOff.isNoteOff() || noteOff.isIgnored())
            continue;

        for (auto& scheduled : futureBuffer)
        {
            if (scheduled.isIgnored() || !scheduled.isNoteOn() || scheduled.getEventId() != noteOff.getEventId())
                continue;

            if (scheduled.getTimeStamp() > noteOff.getTimeStamp())
            {
                scheduled.ignoreEvent(true);
                noteOff.ignoreEvent(true);
                break;
            }
        }
    }
}

// With note fixing on, a note-off earlier than its own scheduled note-on is not stored: for a
// note-on at 300 and a note-off at 200, the note-on is ignored and the note-off dropped. Equal
// timestamps count as the right order, and both are kept.
void MidiProcessorChain::addArtificialEvent(const RunaEvent& e)
{
    if (fixNoteOnAfterNoteOff && e.isNoteOff() && !futureBuffer.isEmpty())
    {
        for (auto& scheduled : futureBuffer)
        {
            if (scheduled.isIgnored() || !scheduled.isNoteOn() || scheduled.getEventId() != e.getEventId())
                continue;

            if (scheduled.getTimeStamp() > e.getTimeStamp())
            {
                // the note-off would end the note before it starts
                scheduled.ignoreEvent(true);
                return;
            }

            break;
        }
    }

    futureBuffer.addEvent(e);
}

//==============================================================================
void MidiProcessorChain::setFixNoteOnAfterNoteOff(bool shouldBeFixed)
{
    // The new table is built before the lock is taken and, through the swap, the old one is freed
    // after its release, which keeps memory work out of the locked section. Switching on again
    // starts with an empty table.
    std::unique_ptr<AttachedNoteTable> table;

    if (shouldBeFixed)
        table = std::make_unique<AttachedNoteTable>();

    {
        // the audio thread may be reading the old table
        LockHelpers::SafeLock audioLock(getMainController(), LockHelpers::Type::AudioLock, isLive());

        if (audioLock.isRefused())
            return;

        fixNoteOnAfterNoteOff = shouldBeFixed;
        std::swap(table, attachedNotes);
    }
}

bool MidiProcessorChain::attachNote(std::uint16_t anchorEventId, std::uint16_t attachedEventId)
{
    if (attachedNotes == nullptr)
        return false;

    auto& table = *attachedNotes;

    for (int entry = 0; entry < table.count; ++entry)
    {
        auto* ids = table.ids[entry];

        if (ids[AttachedNoteTable::AnchorSlot] != anchorEventId)
            continue;

        for (int slot = 0; slot < AttachedNoteTable::AnchorSlot; ++slot)
        {
            // Zero marks a free slot, so an attached id must not be 0. Slots fill from the front,
            // which lets processAttachedNotes() stop at the first zero.
            if (ids[slot] == 0)
            {
                ids[slot] = attachedEventId;
                return true;
            }
        }

        return false;
    }

    const bool accepted = table.count < AttachedNoteTable::MaxCount;
    auto* ids = table.ids[table.count];

    std::memset(ids, 0, sizeof(table.ids[0]));
    ids[0] = attachedEventId;
    ids[AttachedNoteTable::AnchorSlot] = anchorEventId;

    if (accepted)
        ++table.count;

    return accepted;
}

} // namespace runa
