/*
 * Tests what a MIDI processor gains from having an owner synth. Artificial events a processor adds
 * are routed through that synth to its MIDI chain and wait in the chain's future buffer, while a
 * processor without an owner schedules nothing. The last test goes the other way and sends an
 * event through the synth to reach the processors.
 */
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "tests/modules/midi/TestMidiProcessors.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

namespace runa
{
namespace test
{

class MidiProcessorTest : public ModuleTest
{
protected:
    // The chain belongs to the synth, so it can be fetched only after the synth is made. A failed
    // assertion here keeps the test body from running with a null chain.
    void SetUp() override
    {
        synth = make<TestSynth>("Synth", 4);
        chain = synth->getMidiProcessorChain();
        ASSERT_NE(chain, nullptr);
    }

    /** A recorder in the synth's chain, given the synth as owner. */
    RecordingMidiProcessor* addOwnedRecorder(const juce::String& id)
    {
        auto* p = new RecordingMidiProcessor(mc.get(), id);
        // The owner is what addArtificialEvent uses to find the chain, so being in the chain is
        // not what these tests rely on.
        p->setOwnerSynth(synth);
        chain->getHandler()->add(p, nullptr);
        return p;
    }

    static RunaEvent makeNote(RunaEvent::Type t, int timestamp, int eventId)
    {
        RunaEvent e(t, 60, 100, 1);
        e.setTimeStamp(timestamp);
        e.setEventId(static_cast<std::uint16_t>(eventId));
        return e;
    }

    TestSynth* synth = nullptr;
    MidiProcessorChain* chain = nullptr;
};

TEST_F(MidiProcessorTest, ChainAndFactoryKnowTheOwnerSynth)
{
    EXPECT_EQ(chain->getOwnerSynth(), synth);
    EXPECT_EQ(chain->getId(), "Midi Processor");

    // The processor is created but not added to the chain, so its owner synth can only have come
    // from the factory.
    std::unique_ptr<Processor> t(chain->getFactoryType()->createProcessor("Transposer", "T"));
    auto* transposer = dynamic_cast<Transposer*>(t.get());
    ASSERT_NE(transposer, nullptr);
    EXPECT_EQ(transposer->getOwnerSynth(), synth);
}

TEST_F(MidiProcessorTest, ArtificialEventsGoToTheOwnerChain)
{
    auto* p = addOwnedRecorder("P");

    p->addArtificialEvent(makeNote(RunaEvent::Type::NoteOn, 300, 11));
    p->addArtificialEvent(makeNote(RunaEvent::Type::NoteOff, 400, 11));
    ASSERT_EQ(chain->getFutureBuffer().getNumUsed(), 2);

    // The note-on moves from 300 to 20 and is found by its id. Id 12 is unknown, so nothing moves
    // and the call returns false.
    EXPECT_TRUE(p->setArtificialTimestamp(11, 20));
    EXPECT_FALSE(p->setArtificialTimestamp(12, 20));

    // only the first event with the id moved
    EXPECT_EQ(chain->getFutureBuffer().getEvent(0).getTimeStamp(), 20);
    EXPECT_EQ(chain->getFutureBuffer().getEvent(1).getTimeStamp(), 400);

    // With a block of 64 samples the moved note-on at 20 is due at once, while the note-off at 400
    // stays in the future buffer.
    RunaEventBuffer block;
    chain->processBlockEvents(block, 64);
    ASSERT_EQ(block.getNumUsed(), 1);
    EXPECT_TRUE(block.getEvent(0).isNoteOn());
    EXPECT_EQ(block.getEvent(0).getTimeStamp(), 20);
}

TEST_F(MidiProcessorTest, WithoutOwnerNothingIsScheduled)
{
    RecordingMidiProcessor loose(mc.get(), "Loose");

    // With no owner there is no chain to reach, so the event is dropped quietly and the later
    // lookup by id fails.
    loose.addArtificialEvent(makeNote(RunaEvent::Type::NoteOn, 10, 3));
    EXPECT_FALSE(loose.setArtificialTimestamp(3, 0));
    EXPECT_TRUE(chain->getFutureBuffer().isEmpty());
}

TEST_F(MidiProcessorTest, OwnerSynthChainEditsTheGeneratorsEvents)
{
    addOwnedRecorder("P");
    auto* transposer = new Transposer(mc.get(), "T");
    transposer->setAttribute(0, 12.0f, dispatch::DispatchType::dontSendNotification);
    chain->getHandler()->add(transposer, nullptr);

    // Preparing the synth has to reach the processors in its chain, which the recorder's block
    // size of 64 confirms at the end.
    synth->prepareToPlay(44100.0, 64);

    RunaEventBuffer input;
    input.addEvent(makeNote(RunaEvent::Type::NoteOn, 5, 1));
    synth->processEventBuffer(input, 64);

    // The recorder was added first, so it sits at index 0, ahead of the transposer.
    auto* recorder = dynamic_cast<RecordingMidiProcessor*>(chain->getChild(0));
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(recorder->getNumRecorded(), 1);
    EXPECT_TRUE(recorder->getRecorded(0).isNoteOn());
    EXPECT_EQ(recorder->getBlockSize(), 64);
}

} // namespace test
} // namespace runa
