/*
 * Checks that ProcessorIterator collects a module tree when it is constructed and hands the
 * modules out one by one in pre-order, each parent before its children. The template type selects
 * which modules are returned but doesn't stop the search below those that don't match. Later tests
 * change the tree after the list was built, and hold the iterator lock on one thread while another
 * builds a list.
 */
#include "modules/core/ProcessorIterator.h"

#include "modules/midi/MidiProcessor.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

using test::ModuleTreeTest;
using test::TestChain;
using test::TestProcessor;

class IteratorTest : public ModuleTreeTest
{
protected:
    /** The master chain with a transposer, a child synth that holds a
        transposer and a second envelope, and a second child synth. */
    void buildTree()
    {
        add(&root(), "Transposer", ModulatorSynth::MidiChain, "T0");
        auto* first = addTestSynth(root(), "S1", "S1 Env");
        add(first, "Transposer", ModulatorSynth::MidiChain, "S1 T");
        add(first, "SimpleEnvelope", ModulatorSynth::GainChain, "S1 Env2");
        addTestSynth(root(), "S2", "S2 Env");
    }
};

TEST_F(IteratorTest, AllModulesInPreOrder)
{
    buildTree();

    ProcessorIterator<Processor> it(&root());

    // Ids such as GainModulation occur once per synth, so the order shows which synth an entry
    // belongs to. Attack Time Modulation follows S1 Env2 because it is a chain inside that
    // envelope.
    const juce::StringArray expected{"Master Chain",
                                     "Midi Processor",
                                     "T0",
                                     "GainModulation",
                                     "PitchModulation",
                                     "FX",
                                     "S1",
                                     "Midi Processor",
                                     "S1 T",
                                     "GainModulation",
                                     "S1 Env",
                                     "S1 Env2",
                                     "Attack Time Modulation",
                                     "PitchModulation",
                                     "FX",
                                     "S2",
                                     "Midi Processor",
                                     "GainModulation",
                                     "S2 Env",
                                     "PitchModulation",
                                     "FX"};

    // Joined into one string, so that a failure shows both complete lists.
    EXPECT_EQ(idsOf(it).joinIntoString(", "), expected.joinIntoString(", "));

    // the end stays the end
    EXPECT_EQ(it.getNextProcessor(), nullptr);
}

TEST_F(IteratorTest, TypedIteratorsDescendIntoEveryChild)
{
    buildTree();

    ProcessorIterator<MidiProcessor> midi(&root());
    EXPECT_EQ(
        idsOf(midi).joinIntoString(", "),
        juce::StringArray({"Midi Processor", "T0", "Midi Processor", "S1 T", "Midi Processor"}).joinIntoString(", "));

    // modulator chains (also the one inside the simple envelope) are
    // envelope modulators themselves
    ProcessorIterator<EnvelopeModulator> envelopes(root().getChild(4));
    EXPECT_EQ(idsOf(envelopes).joinIntoString(", "),
              juce::StringArray({"GainModulation", "S1 Env", "S1 Env2", "Attack Time Modulation", "PitchModulation"})
                  .joinIntoString(", "));

    ProcessorIterator<ModulatorSynth> synths(&root());
    EXPECT_EQ(idsOf(synths).joinIntoString(", "), juce::StringArray({"Master Chain", "S1", "S2"}).joinIntoString(", "));

    // A null root gives an empty list.
    ProcessorIterator<Processor> none(nullptr);
    EXPECT_EQ(none.getNextProcessor(), nullptr);
}

TEST_F(IteratorTest, ModulesDeletedAfterListingAreSkipped)
{
    auto* parent = make<TestChain>("Parent");
    auto* a = new TestProcessor(mc.get(), "A");
    auto* b = new TestProcessor(mc.get(), "B");
    auto* c = new TestProcessor(mc.get(), "C");

    // The handler owns the modules from here on, which is why they are created with plain new.
    for (auto* p : {a, b, c})
        parent->getHandler()->add(p, nullptr);

    // Has to be built before b is removed, so that b is in the list when it is deleted.
    ProcessorIterator<Processor> it(parent);

    // With false the handler gives b up without deleting it, so the test does that itself.
    parent->getHandler()->remove(b, false);
    delete b;

    EXPECT_EQ(idsOf(it).joinIntoString(", "), juce::StringArray({"Parent", "A", "C"}).joinIntoString(", "));

    // modules added after listing are not in the list
    ProcessorIterator<Processor> before(parent);
    parent->getHandler()->add(new TestProcessor(mc.get(), "D"), nullptr);
    EXPECT_EQ(idsOf(before).joinIntoString(", "), juce::StringArray({"Parent", "A", "C"}).joinIntoString(", "));
}

TEST_F(IteratorTest, ListingHoldsTheIteratorLock)
{
    buildTree();

    // another thread holds the iterator lock: listing waits for it
    juce::WaitableEvent locked, release;
    std::thread holder(
        [&]
        {
            const juce::ScopedLock sl(mc->getIteratorLock());
            locked.signal();
            release.wait(5000);
        });

    // Makes sure that the holder has the lock before the lister starts; otherwise the lister could
    // get it first and finish.
    locked.wait(5000);

    std::atomic<bool> listed{false};
    std::thread lister(
        [&]
        {
            ProcessorIterator<Processor> it(&root());
            listed = true;
        });

    // Gives the lister time to finish if it didn't wait for the lock.
    juce::Thread::sleep(50);
    EXPECT_FALSE(listed.load());

    // Must come before the join, or the holder would sit out its five-second timeout. The lister
    // can then take the lock and complete.
    release.signal();
    holder.join();
    lister.join();
    EXPECT_TRUE(listed.load());

    // without the lock the list is built at once
    const juce::ScopedLock sl(mc->getIteratorLock());
    // Runs on its own thread because a JUCE critical section is re-entrant: on this thread the
    // lock could be taken again and the test would show nothing. An iterator that did wait for the
    // lock would block the join below for good.
    std::thread unlocked(
        [&]
        {
            ProcessorIterator<Processor> it(&root(), false);
            EXPECT_NE(it.getNextProcessor(), nullptr);
        });
    unlocked.join();
}

} // namespace
} // namespace runa
