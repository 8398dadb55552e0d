#pragma once

#include "core/events/RunaEvent.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace runa
{

class ModulatorSynth;
class RunaEventBuffer;

/** Shared voice indexes for the sound generators of one container.

    Each of the 256 voice indexes has an entry with a usage counter and the
    event that holds the index (Empty when the entry is free). Every
    generator of the container that shares the indexes has a record with one
    bit per index it plays. A note whose event holds an entry starts on that
    entry's index in every generator that shares the handler.
*/
class UniformVoiceHandler
{
public:
    static constexpr int NumVoices = 256;

    /** Lists the owner's generators at once (rebuildRecords()). */
    explicit UniformVoiceHandler(ModulatorSynth* owner);
    ~UniformVoiceHandler();

    /** The first entry whose event equals e in all 16 bytes, -1 when none. */
    int getIndexForEvent(const RunaEvent& e) const noexcept;

    /** The entry's counter rises by one. */
    void incVoiceCounter(int voiceIndex) noexcept;

    /** Clears the index in the generator's record and lowers the entry's
        counter (not below 0); returns the new counter. Indexes of 256 or
        more are ignored (0 is returned). */
    int decVoiceCounter(ModulatorSynth* s, int voiceIndex) noexcept;

    /** An all-notes-off empties every entry and record. A note-on that holds
        no entry yet takes the first free one (empty and unused). */
    void processEvents(const RunaEventBuffer& events) noexcept;

    /** Frees every entry whose counter is 0 and clears its bit in every
        record. */
    void cleanUp() noexcept;

    /** Lists the owner and its descendants (under the iterator lock) and
        makes an empty record for each sound generator that is not in a
        synth group and is neither a container nor a send container. */
    void rebuildRecords();

    //==========================================================================
    // Inspection.

    /** The event of an entry (Empty when free or out of range). */
    RunaEvent getEventForIndex(int voiceIndex) const noexcept;

    int getVoiceCounter(int voiceIndex) const noexcept;

    int getNumRecords() const noexcept;

    /** True when the generator has a record without bits (also without a
        record). */
    bool isRecordEmpty(const ModulatorSynth* s) const noexcept;

    ModulatorSynth* getOwner() const noexcept;

private:
    struct Entry
    {
        std::uint8_t counter = 0;
        RunaEvent event;
    };

    struct Record
    {
        std::array<std::uint64_t, NumVoices / 64> bits{};
        bool empty = true;
        juce::WeakReference<ModulatorSynth> synth;

        void setBit(int index, bool value) noexcept;
        void clearAll() noexcept;
        void updateEmptyFlag() noexcept;
    };

    Record* findRecord(const ModulatorSynth* s) noexcept;
    const Record* findRecord(const ModulatorSynth* s) const noexcept;

    mutable ReadWriteSpinLock lock;

    Entry entries[NumVoices];

    juce::WeakReference<ModulatorSynth> owner;

    std::vector<Record> records;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UniformVoiceHandler)
    JUCE_DECLARE_NON_COPYABLE(UniformVoiceHandler)
};

} // namespace runa
