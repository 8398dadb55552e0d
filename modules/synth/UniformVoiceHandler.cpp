/*
 * Hands out the 256 shared voice indexes by event and counts how many voices use each. A note-on
 * claims an entry in processEvents(), getIndexForEvent() finds it again, incVoiceCounter() and
 * decVoiceCounter() follow its use, and cleanUp() frees it at zero. A newly claimed entry still
 * counts 0, so its counter must be raised before cleanUp() runs or the note loses its index. The
 * record list is replaced or emptied as a whole under the write lock, while lookups in it hold the
 * read lock.
 */
#include "modules/synth/UniformVoiceHandler.h"

#include "core/events/RunaEventBuffer.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/SendContainer.h"

namespace runa
{

namespace uniform_voice_handler_cpp_helpers
{
void collectTree(Processor* p, juce::Array<Processor*>& list)
{
    if (p == nullptr)
        return;

    list.add(p);

    for (int i = 0; i < p->getNumChildren(); ++i)
        collectTree(p->getChild(i), list);
}
} // namespace uniform_voice_handler_cpp_helpers

//==============================================================================
void UniformVoiceHandler::Record::setBit(int index, bool value) noexcept
{
    // Index 130 gives word 130 >> 6 = 2 and bit 130 & 63 = 2. The 1 is widened to 64 bits first,
    // as shifts go up to 63. The index is not checked here, and the empty flag may be stale until
    // updateEmptyFlag() runs.
    const auto mask = std::uint64_t(1) << (index & 63);
    auto& word = bits[static_cast<size_t>(index >> 6)];
    word = value ? (word | mask) : (word & ~mask);
}

void UniformVoiceHandler::Record::clearAll() noexcept
{
    bits.fill(0);
    empty = true;
}

void UniformVoiceHandler::Record::updateEmptyFlag() noexcept
{
    empty = true;

    for (auto w : bits)
        empty = empty && w == 0;
}

//==============================================================================
UniformVoiceHandler::UniformVoiceHandler(ModulatorSynth* ownerSynth) : owner(ownerSynth)
{
    rebuildRecords();
}

UniformVoiceHandler::~UniformVoiceHandler()
{
    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        records.clear();
    }

    owner = nullptr;
    // Turns the weak references to this handler null before its members go.
    masterReference.clear();
}

int UniformVoiceHandler::getIndexForEvent(const RunaEvent& e) const noexcept
{
    for (int i = 0; i < NumVoices; ++i)
        if (entries[i].event == e)
            return i;

    return -1;
}

void UniformVoiceHandler::incVoiceCounter(int voiceIndex) noexcept
{
    // The counter has 8 bits: going past 255 would wrap to 0, and cleanUp() would free an index
    // still in use.
    if (juce::isPositiveAndBelow(voiceIndex, NumVoices) && entries[voiceIndex].counter < 255)
        ++entries[voiceIndex].counter;
}

int UniformVoiceHandler::decVoiceCounter(ModulatorSynth* s, int voiceIndex) noexcept
{
    if (!juce::isPositiveAndBelow(voiceIndex, NumVoices))
        return 0;

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (auto* r = findRecord(s))
        {
            r->setBit(voiceIndex, false);
            r->updateEmptyFlag();
        }
    }

    // The counter falls even when the generator has no record. At 0 the event stays in the entry
    // until cleanUp() removes it.
    auto& entry = entries[voiceIndex];

    if (entry.counter > 0)
        --entry.counter;

    return entry.counter;
}

void UniformVoiceHandler::processEvents(const RunaEventBuffer& events) noexcept
{
    // Events are taken in order, so a note-on after an all-notes-off in the same buffer keeps its
    // entry.
    for (const auto& e : events)
    {
        if (e.isAllNotesOff())
        {
            {
                ReadWriteSpinLock::ScopedReadLock sl(lock);

                for (auto& r : records)
                    r.clearAll();
            }

            for (auto& entry : entries)
                entry = {};
        }
        else if (e.isNoteOn() && getIndexForEvent(e) < 0)
        {
            // With no free entry the loop ends without a claim, and getIndexForEvent() then gives
            // -1 for this note.
            for (auto& entry : entries)
            {
                if (entry.event.isEmpty() && entry.counter == 0)
                {
                    entry.event = e;
                    break;
                }
            }
        }
    }
}

void UniformVoiceHandler::cleanUp() noexcept
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (int i = 0; i < NumVoices; ++i)
    {
        auto& entry = entries[i];

        if (entry.event.isEmpty() || entry.counter != 0)
            continue;

        entry.event = RunaEvent();

        for (auto& r : records)
        {
            r.setBit(i, false);
            r.updateEmptyFlag();
        }
    }
}

void UniformVoiceHandler::rebuildRecords()
{
    std::vector<Record> newRecords;

    if (auto* o = owner.get())
    {
        LockHelpers::SafeLock sl(o->getMainController(), LockHelpers::Type::IteratorLock, true);

        // A refused lock leaves the old records in place.
        if (sl.isRefused())
            return;

        juce::Array<Processor*> all;
        uniform_voice_handler_cpp_helpers::collectTree(o, all);

        for (auto* p : all)
        {
            auto* s = dynamic_cast<ModulatorSynth*>(p);

            if (s == nullptr || s->isInGroup() || dynamic_cast<ModulatorSynthChain*>(s) != nullptr ||
                dynamic_cast<SendContainer*>(s) != nullptr)
                continue;

            Record r;
            r.synth = s;
            newRecords.push_back(r);
        }
    }

    {
        // The list is built beforehand so that the write lock covers just the swap; the old
        // records are destroyed after it is released. Without an owner the new list is empty.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        records.swap(newRecords);
    }
}

//==============================================================================
UniformVoiceHandler::Record* UniformVoiceHandler::findRecord(const ModulatorSynth* s) noexcept
{
    // Takes no lock itself: the caller must hold it for as long as it uses the returned pointer.
    for (auto& r : records)
        if (r.synth.get() == s)
            return &r;

    return nullptr;
}

const UniformVoiceHandler::Record* UniformVoiceHandler::findRecord(const ModulatorSynth* s) const noexcept
{
    for (const auto& r : records)
        if (r.synth.get() == s)
            return &r;

    return nullptr;
}

RunaEvent UniformVoiceHandler::getEventForIndex(int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, NumVoices) ? entries[voiceIndex].event : RunaEvent();
}

int UniformVoiceHandler::getVoiceCounter(int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow(voiceIndex, NumVoices) ? static_cast<int>(entries[voiceIndex].counter) : 0;
}

int UniformVoiceHandler::getNumRecords() const noexcept
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return static_cast<int>(records.size());
}

bool UniformVoiceHandler::isRecordEmpty(const ModulatorSynth* s) const noexcept
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    const auto* r = findRecord(s);
    return r == nullptr || r->empty;
}

ModulatorSynth* UniformVoiceHandler::getOwner() const noexcept
{
    return owner.get();
}

} // namespace runa
