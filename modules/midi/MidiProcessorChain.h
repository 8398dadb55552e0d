#pragma once

#include "modules/core/Chain.h"
#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorFactoryType.h"

#include <cstdint>
#include <memory>

namespace runa
{

/** The MIDI processors of one sound generator (its child chain 0, ID "Midi
    Processor").

    Once per block the chain hands every event of the generator's buffer to
    its processors in order, lets whole-buffer processors add their events,
    and keeps a future buffer of events scheduled beyond the current block.
    Two note-safety features can be switched on by scripts: dropping a note-off
    that precedes its own scheduled note-on, and notes attached to an anchor
    note that end with it.
*/
class MidiProcessorChain : public MidiProcessor, public Chain
{
public:
    /** Ids of notes that end together with an anchor note. Each entry holds
        up to 15 attached ids (0 marks a free slot, filled from slot 0
        upwards) and the anchor id in slot 15. */
    struct AttachedNoteTable
    {
        static constexpr int NumEntries = 256;
        static constexpr int NumSlots = 16;
        static constexpr int AnchorSlot = 15;
        static constexpr int MaxCount = 255;

        std::uint16_t ids[NumEntries][NumSlots]{};
        int count = 0;
    };

    class MidiProcessorChainHandler : public Chain::Handler
    {
    public:
        explicit MidiProcessorChainHandler(MidiProcessorChain* handledChain);
        ~MidiProcessorChainHandler() override;

        /** Inserts before sibling (at the end when it is null or not in the
            chain); whole-buffer processors move in front of the others. */
        void add(Processor* newProcessor, Processor* sibling) override;

        void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) override;

        Processor* getProcessor(int index) override;
        const Processor* getProcessor(int index) const override;

        /** Does nothing. */
        void moveProcessor(Processor* p, int delta) override;

        int getNumProcessors() const override;

        /** Deletes every processor, last first. */
        void clear() override;

    private:
        MidiProcessorChain* chain;

        JUCE_DECLARE_NON_COPYABLE(MidiProcessorChainHandler)
    };

    /** The owner synth becomes parent as a sound generator (null if it is
        none). */
    MidiProcessorChain(MainController* mc, const juce::String& id, Processor* parent);

    /** Hands every processor to the main controller's deferred deletion. */
    ~MidiProcessorChain() override;

    //==========================================================================
    // Chain

    using Processor::getParentProcessor;

    /** The chain's own processor side. */
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    /** Takes ownership; the previous factory is deleted. */
    void setFactoryType(FactoryType* newFactoryType) override;
    FactoryType* getFactoryType() const override { return factoryType.get(); }

    //==========================================================================
    // Processor

    static juce::Identifier getClassType() { return "MidiProcessorChain"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Midi Processor Chain"; }
    juce::String getDescription() const override { return "chain"; }

    float getAttribute(int) const override { return 1.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    Processor* getChild(int index) override { return handler.getProcessor(index); }
    const Processor* getChild(int index) const override { return handler.getProcessor(index); }
    int getNumChildren() const override { return handler.getNumProcessors(); }

    /** Stores both values and prepares every processor with them. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    //==========================================================================
    // Events (audio thread)

    /** Hands one event to the processors in order (see the source for the
        bypass and timer rules). */
    void processEvent(RunaEvent& e) override;

    /** The per-block pass over the generator's buffer. */
    void processBlockEvents(RunaEventBuffer& buffer, int numSamples);

    /** Schedules e in the future buffer; with the note-on fix on, a note-off
        whose own note-on is scheduled later is dropped and that note-on
        ignored. */
    void addArtificialEvent(const RunaEvent& e);

    /** The next block starts with one all-notes-off event only. */
    void requestAllNotesOff() noexcept { allNotesOffRequested = true; }

    bool isAllNotesOffRequested() const noexcept { return allNotesOffRequested; }

    /** Events scheduled beyond the current block; timestamps relative to the
        start of the current block. */
    RunaEventBuffer& getFutureBuffer() noexcept { return futureBuffer; }
    const RunaEventBuffer& getFutureBuffer() const noexcept { return futureBuffer; }

    //==========================================================================
    // Note safety

    /** On true a new empty attached-note table replaces the old one, on false
        the table is released. */
    void setFixNoteOnAfterNoteOff(bool shouldBeFixed);

    bool isFixNoteOnAfterNoteOffEnabled() const noexcept { return fixNoteOnAfterNoteOff; }

    /** Present only while the note-on fix is on. */
    const AttachedNoteTable* getAttachedNoteTable() const noexcept { return attachedNotes.get(); }

    /** Attaches a note to an anchor note so that the anchor's note-off ends it
        too. False when there is no table, the anchor's entry is full or the
        table holds its maximum count of entries. */
    bool attachNote(std::uint16_t anchorEventId, std::uint16_t attachedEventId);

    //==========================================================================

    /** The processors whose wantsWholeBuffer() is true, in the order they were
        added. */
    int getNumWholeBufferProcessors() const noexcept { return wholeBufferProcessors.size(); }

private:
    friend class MidiProcessorChainHandler;

    void processAttachedNotes(RunaEventBuffer& buffer);
    void fixNoteOnsAfterNoteOffs(RunaEventBuffer& buffer);

    bool fixNoteOnAfterNoteOff = false;
    bool allNotesOffRequested = false;

    std::unique_ptr<AttachedNoteTable> attachedNotes;

    std::unique_ptr<FactoryType> factoryType;

    Processor* parentProcessor;

    MidiProcessorChainHandler handler;

    juce::OwnedArray<MidiProcessor> processors;

    juce::Array<juce::WeakReference<MidiProcessor>> wholeBufferProcessors;

    RunaEventBuffer futureBuffer;

    JUCE_DECLARE_NON_COPYABLE(MidiProcessorChain)
};

} // namespace runa
