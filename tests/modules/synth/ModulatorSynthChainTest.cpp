/*
 * Exercises the root synth container through a fixture that owns one controller per test, from
 * construction and rendering to saving, restoring and reset. Tests queue events in the
 * controller's master buffer and render a host block. They then inspect the audio, the events that
 * reached recorders and effects, or the processor tree. Modules are created with plain `new` and
 * handed to a chain's handler, which owns them from then on. Some deletions and state changes
 * finish on the message loop, so tests pump it with `flush()` or `runUntil()` before checking
 * those. Code that renders a generator directly takes the audio lock itself.
 */
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/ModuleChangeScheduler.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/SimpleEnvelope.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "modules/synth/NoMidiInputConstrainer.h"
#include "modules/synth/SendContainer.h"
#include "modules/synth/UniformVoiceHandler.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/effects/TestEffects.h"
#include "tests/modules/midi/TestMidiProcessors.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{
namespace test
{
namespace
{

// A note-on gets velocity 100 and any other type gets 0. Note and channel are narrowed to 8 bits
// without a range check, which lets tests pass channel bytes such as 0 or 17 that lie outside the
// 16 MIDI channels. The event id is what ties a note-off or a fade to its note-on.
RunaEvent makeNote(RunaEvent::Type t, int note, int channel, int eventId, int timeStamp = 0)
{
    RunaEvent e(t, static_cast<std::uint8_t>(note), t == RunaEvent::Type::NoteOn ? 100 : 0,
                static_cast<std::uint8_t>(channel));
    e.setEventId(static_cast<std::uint16_t>(eventId));
    e.setTimeStamp(timeStamp);
    return e;
}

/** Records the handler events of a chain. */
class HandlerEventLog : public Chain::Handler::Listener
{
public:
    // Stores the pointer without dereferencing it, so an entry can still be compared by address,
    // and a null processor, as sent when a chain is cleared, is recorded like any other.
    void handlerChanged(EventType t, Processor* p) override { events.push_back({t, p}); }

    std::vector<std::pair<EventType, Processor*>> events;
};

/** Owns a controller with a master chain; drives the message loop. */
class MasterChainTest : public ::testing::Test
{
protected:
    static constexpr double SampleRate = 44100.0;
    static constexpr int BlockSize = 512;

    // The controller is created here and not shared, so no chain state, automation or pending
    // deletion carries over from one test to the next.
    void SetUp() override { mc = std::make_unique<MasterChainController>(); }

    void TearDown() override
    {
        // Pending jobs and deletions must run while the controller still exists, because the
        // condition polled by `flush()` reads it. The result is ignored here, so a timeout does
        // not fail the test by itself.
        flush();
        mc = nullptr;
    }

    static bool runUntil(const std::function<bool()>& cond, int timeoutMs = 10000)
    {
        return runMessageLoopUntil(cond, timeoutMs);
    }

    // Waits until both counts are zero in the same poll; an empty dispatcher alone is not enough
    // while a module still waits for deletion. Returns false if that does not happen within the
    // default timeout.
    bool flush()
    {
        return runUntil(
            [this]
            {
                return mc->getLockFreeDispatcher().getNumPendingJobs() == 0 &&
                       mc->getModuleChangeScheduler().getNumPendingDeletions() == 0;
            });
    }

    ModulatorSynthChain& chain() { return mc->getChain(); }

    // Not part of `SetUp()`, so a test can look at a chain that has not been prepared; tests that
    // render call it first.
    void prepare() { mc->prepareToPlay(SampleRate, BlockSize); }

    // A null parent means the master chain. The returned pointer is not owning: the handler
    // deletes the synth on `clear()`, so a test that outlives that call must watch it through a
    // weak reference.
    TestSynth* addTestSynth(const juce::String& id, int numVoices, ModulatorSynthChain* parent = nullptr)
    {
        auto* s = new TestSynth(mc.get(), id, numVoices);
        (parent != nullptr ? parent : &chain())->getHandler()->add(s, nullptr);
        return s;
    }

    TestMasterGainEffect* addMasterEffect(const juce::String& id, float gain = 1.0f, bool tail = false)
    {
        auto* fx = new TestMasterGainEffect(mc.get(), id);
        // Gain and tail flag are set before the effect is added, so the chain never holds it half
        // configured.
        fx->setAttribute(0, gain, dispatch::DispatchType::dontSendNotification);
        fx->tail = tail;
        chain().getEffectChain()->getHandler()->add(fx, nullptr);
        return fx;
    }

    // The recorder sits in the master chain's MIDI chain, so it sees the events that pass the
    // channel filter and not the raw host input.
    RecordingMidiProcessor* addRecorder(const juce::String& id)
    {
        auto* r = new RecordingMidiProcessor(mc.get(), id);
        chain().getMidiProcessorChain()->getHandler()->add(r, nullptr);
        return r;
    }

    // The event waits in the master buffer until the next block is rendered. It stays there
    // afterwards too, so a test that renders without `renderHostBlock()` has to clear the buffer
    // itself.
    void queue(const RunaEvent& e) { mc->getMasterEventBuffer().addEvent(e); }

    /** One host block: the input is `input` on both channels; the master
        chain renders under the audio lock; the block's events are dropped
        afterwards, as the controller does for the next block. */
    void renderHostBlock(float input = 0.0f, TestSynth* childToRender = nullptr)
    {
        // The last argument avoids a reallocation when the size is unchanged. Old content is
        // neither kept nor cleared, which is why both channels are filled with the input right
        // after.
        hostBuffer.setSize(2, BlockSize, false, false, true);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(hostBuffer.getWritePointer(c), input, BlockSize);

        mc->renderBlock(hostBuffer);

        // The master chain does not render its child generators; the test
        // plays the one it asks for with the events the chain processed.
        if (childToRender != nullptr)
        {
            // The child renders after the master chain has finished, so its output does not pass
            // through the master effects of that block. It reads the chain's own event buffer,
            // which holds the events as the MIDI chain left them, for example transposed.
            const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
            childToRender->renderBlock(hostBuffer, chain().getEventBuffer());
        }

        // Without this the same note-on would be played again in the next block. The chain's own
        // event buffer is separate and keeps its events until the chain renders again.
        mc->getMasterEventBuffer().clear();
    }

    std::unique_ptr<MasterChainController> mc;
    // Kept as a member so that a test can read the output after `renderHostBlock()` returns; the
    // next call overwrites it.
    juce::AudioBuffer<float> hostBuffer;
};

//==============================================================================
TEST_F(MasterChainTest, ConstructionSetsUpTheRootContainer)
{
    auto& c = chain();

    EXPECT_EQ(c.getType().toString(), "SynthChain");
    EXPECT_EQ(c.getName(), "Container");
    EXPECT_EQ(c.getDescription(), "A container for other Sound generators.");
    EXPECT_EQ(c.getId(), "Master Chain");
    EXPECT_EQ(c.getVoiceCount(), 256);

    // The four internal chains take the child indexes 0 to 3, so the first generator added through
    // the handler appears at index 4, which is null while the container is empty.
    EXPECT_EQ(c.getNumChildren(), 4);
    EXPECT_EQ(c.getChild(4), nullptr);
    EXPECT_EQ(c.getChild(3), c.getEffectChain());

    // a container starts at full gain, unlike other generators
    EXPECT_FLOAT_EQ(c.getAttribute(ModulatorSynth::Gain), 1.0f);

    EXPECT_TRUE(c.getPitchChain()->isBypassed());
    EXPECT_TRUE(c.isChainDisabled(ModulatorSynth::PitchChain));
    EXPECT_FALSE(c.isChainDisabled(ModulatorSynth::GainChain));
    EXPECT_TRUE(c.getEffectChain()->hasMonophonicVoiceEffects());

    EXPECT_EQ(c.getEditorStateId(ModulatorSynthChain::InterfaceShown).toString(), "InterfaceShown");
    EXPECT_FALSE(c.getEditorState(Processor::BodyShown));

    // restoring the children needs the chain's own processor side
    Chain& asChain = c;
    // The container is its own parent processor when seen as a `Chain`: modules added through its
    // handler get the container itself as parent.
    EXPECT_EQ(asChain.getParentProcessor(), &c);
    EXPECT_EQ(asChain.getFactoryType()->getTypeList().size(), 13);

    // the constrainer is in use on the gain and the effect chain
    auto* gainFactory = c.getGainChain()->getFactoryType();
    auto* fxFactory = c.getEffectChain()->getFactoryType();
    // Has to stop the test on null, since the two comparisons below would also succeed if all
    // three pointers were null.
    ASSERT_NE(c.getConstrainer(), nullptr);
    EXPECT_EQ(gainFactory->getConstrainer(), c.getConstrainer());
    EXPECT_EQ(fxFactory->getConstrainer(), c.getConstrainer());
    // The constrainer works by type name: a polyphonic envelope and a polyphonic filter are
    // refused, while a master effect is still allowed.
    EXPECT_FALSE(gainFactory->isTypeAllowed("SimpleEnvelope"));
    EXPECT_FALSE(fxFactory->isTypeAllowed("HarmonicFilter"));
    EXPECT_TRUE(fxFactory->isTypeAllowed("Hardcoded Master FX"));

    // no default envelope for a container
    c.addDefaultEnvelope();
    // The call above has to leave the gain chain empty. A plain generator differs: the test synths
    // come with a gain modulator already in place.
    EXPECT_EQ(c.getGainChain()->getHandler()->getNumProcessors(), 0);
}

//==============================================================================
struct ChannelFilterCase
{
    const char* name;
    bool allChannels;
    // Zero-based position in the filter, whereas `eventChannel` is the one-based channel of the
    // event, so channel 16 belongs to position 15.
    int enabledPosition; // -1: none
    int eventChannel;
    // Expected outcome: true means that the event is flagged as ignored and reaches neither the
    // MIDI chain nor the effects.
    bool ignored;
};

TEST_F(MasterChainTest, ChannelFilterIgnoresDisabledChannelsBeforeTheMidiChain)
{
    // With position 0 enabled, channel 1 passes and channel 2 is ignored. Channel bytes 0 and 17
    // map to no position from 0 to 15 and pass even though the filter is active.
    const ChannelFilterCase cases[] = {
        {"all channels pass", true, -1, 2, false},          {"enabled channel passes", false, 0, 1, false},
        {"disabled channel is ignored", false, 0, 2, true}, {"channel 16 maps to position 15", false, 15, 16, false},
        {"channel byte 0 passes", false, 0, 0, false},      {"channel byte 17 passes", false, 0, 17, false},
    };

    prepare();
    auto* recorder = addRecorder("Recorder");
    auto* fx = addMasterEffect("FX");

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);

        // A new filter for each case keeps a position enabled by an earlier case from leaking into
        // this one.
        MidiChannelFilter filter;
        filter.setAllChannels(tc.allChannels);
        // The first case passes -1 here, which selects no position; its event passes because all
        // channels are on.
        filter.setChannelEnabled(tc.enabledPosition, true);
        chain().setChannelFilter(filter);

        recorder->clearRecorded();
        // The effect's counter is not reset between cases, so the check below uses the difference
        // to this value, while the recorder is simply cleared.
        const int eventsBefore = fx->numEvents;

        queue(makeNote(RunaEvent::Type::NoteOn, 60, tc.eventChannel, 1));

        // Renders by hand instead of through `renderHostBlock()`, which would clear the master
        // buffer before the ignored flag could be read.
        hostBuffer.setSize(2, BlockSize);
        mc->renderBlock(hostBuffer);

        // The filter marks the event in place and does not remove it, so it is still at index 0
        // after the block.
        EXPECT_EQ(mc->getMasterEventBuffer().getEvent(0).isIgnored(), tc.ignored);
        EXPECT_EQ(recorder->getNumRecorded(), tc.ignored ? 0 : 1);
        EXPECT_EQ(fx->numEvents - eventsBefore, tc.ignored ? 0 : 1);

        // Makes sure that index 0 is the new event in the next case.
        mc->getMasterEventBuffer().clear();
    }
}

TEST_F(MasterChainTest, ChannelFilterOfANestedContainerIsNotApplied)
{
    prepare();

    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);

    MidiChannelFilter filter;
    // Turns all channels off without enabling a position, so the note on channel 3 would be
    // flagged if a nested container applied its filter.
    filter.setAllChannels(false);
    nested->setChannelFilter(filter);

    RunaEventBuffer events;
    events.addEvent(makeNote(RunaEvent::Type::NoteOn, 60, 3, 1));

    juce::AudioBuffer<float> b(2, BlockSize);
    b.clear();

    {
        // The nested container is rendered directly, without the controller's `renderBlock()`, so
        // the test has to hold the audio lock itself.
        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
        nested->renderBlock(b, events);
    }

    EXPECT_FALSE(events.getEvent(0).isIgnored());
    // The container took the event into its own buffer, which rules out that the flag is unset
    // merely because nothing was processed.
    EXPECT_EQ(nested->getEventBuffer().getNumUsed(), 1);
}

//==============================================================================
TEST_F(MasterChainTest, OwnerSynthIsTheNearestSoundGeneratorAbove)
{
    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);
    auto* synth = addTestSynth("Synth", 4, nested);

    auto* recorder = new RecordingMidiProcessor(mc.get(), "Recorder");
    synth->getMidiProcessorChain()->getHandler()->add(recorder, nullptr);
    // The synth brings its own gain modulator, as none was added here. The check guards the access
    // to index 0 in the next line.
    ASSERT_GT(synth->getGainChain()->getHandler()->getNumProcessors(), 0);
    auto* envelope = synth->getGainChain()->getHandler()->getProcessor(0);

    // With `true` the search skips the chain that holds the module and returns the generator above
    // it, so the MIDI processor reports the synth and not its MIDI chain.
    EXPECT_EQ(recorder->getParentProcessor(true), synth);
    EXPECT_EQ(recorder->getOwnerSynth(), synth) << "a processor added through the handler knows its synth";
    EXPECT_EQ(envelope->getParentProcessor(true), synth);
    EXPECT_EQ(synth->getParentProcessor(true), nested);
    EXPECT_EQ(nested->getParentProcessor(true), &chain());
    // The root has no generator above it, so the search ends with null instead of returning the
    // root itself.
    EXPECT_EQ(chain().getParentProcessor(true), nullptr);

    EXPECT_EQ(synth->findParentProcessor(true), nested) << "the chain whose handler holds it";
    EXPECT_EQ(nested->findParentProcessor(true), &chain());
    EXPECT_EQ(chain().findParentProcessor(true), nullptr) << "the root has no owner";
}

TEST_F(MasterChainTest, EffectsRunOverTheHostBufferBeforeTheBlocksEvents)
{
    prepare();

    std::vector<std::pair<int, int>> seenByEffect; // (block, events in the chain's buffer)
    int block = 0;

    auto* recorder = addRecorder("Recorder");
    auto* fx = addMasterEffect("FX", 0.5f);
    // Captures `block` by reference, so the later assignment of 1 is what the effect records in
    // the second block. The buffer is read while the effect runs, which is how the test observes
    // the order of rendering and event handling.
    fx->onRenderBlock = [&] { seenByEffect.push_back({block, chain().getEventBuffer().getNumUsed()}); };

    // block 0: a note-on arrives
    queue(makeNote(RunaEvent::Type::NoteOn, 64, 1, 7, 10));
    renderHostBlock(1.0f);

    ASSERT_EQ(seenByEffect.size(), 1u);
    EXPECT_EQ(seenByEffect[0].second, 0); // rendered before the event was handled
    EXPECT_EQ(recorder->getNumRecorded(), 1);
    EXPECT_EQ(recorder->getRecorded(0).getNoteNumber(), 64);
    EXPECT_EQ(fx->numEvents, 1); // forwarded after the MIDI chain
    // An input of 1.0 times the gain of 0.5 gives 0.5. Checking the first sample of one channel
    // and the last of the other shows that the effect covered the whole block.
    EXPECT_FLOAT_EQ(hostBuffer.getSample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(hostBuffer.getSample(1, BlockSize - 1), 0.5f);

    // block 1: no new events; the effect sees the previous block's note-on
    block = 1;
    renderHostBlock(1.0f);

    ASSERT_EQ(seenByEffect.size(), 2u);
    // The host side buffer was cleared after block 0, so this one event comes from the chain's own
    // buffer, which is replaced only after the effects have run.
    EXPECT_EQ(seenByEffect[1].second, 1);
    EXPECT_EQ(chain().getEventBuffer().getNumUsed(), 0);
    // Still 1: the note-on that remained in the chain's buffer during the effect pass is not
    // forwarded a second time.
    EXPECT_EQ(fx->numEvents, 1);
}

//==============================================================================
TEST_F(MasterChainTest, HandlerAddsPreparesRoutesAndRemovesChildren)
{
    prepare();

    HandlerEventLog log;
    // The log lives on the stack, so it has to be unregistered at the end of the test, before it
    // goes out of scope.
    chain().getHandler()->addListener(&log);

    auto* a = addTestSynth("A", 4);
    auto* b = new TestSynth(mc.get(), "B", 4);
    // The second argument is the sibling to insert before. B is added last but lands at child
    // index 4, and A moves from 4 to 5.
    chain().getHandler()->add(b, a);

    ASSERT_EQ(chain().getNumChildren(), 6);
    EXPECT_EQ(chain().getChild(4), b); // inserted before its sibling
    EXPECT_EQ(chain().getChild(5), a);
    EXPECT_EQ(chain().getNumChildSynths(), 2);

    for (auto* s : {a, b})
    {
        EXPECT_EQ(s->getParentProcessor(false), &chain());
        // The chain was prepared before the children arrived, so adding them must hand over its
        // sample rate, block size and routing without another prepare call.
        EXPECT_TRUE(s->isLive());
        EXPECT_DOUBLE_EQ(s->getSampleRate(), SampleRate);
        EXPECT_EQ(s->getBlockSize(), BlockSize);
        EXPECT_EQ(s->getMatrix().getNumDestinationChannels(), 2);
        EXPECT_EQ(s->getMatrix().getDestinationName(), "Master Chain");
    }

    // the chain's source channels become the children's destinations
    chain().getMatrix().setNumSourceChannels(4);
    EXPECT_EQ(a->getMatrix().getNumDestinationChannels(), 4);
    EXPECT_EQ(b->getMatrix().getNumDestinationChannels(), 4);
    // The controller's shared buffer grows with the root's source channels, here to 4, so that
    // there is a channel for each destination the children can now route to.
    EXPECT_EQ(mc->getMultiChannelBuffer().getNumChannels(), 4);

    // Passing `false` detaches the synth without deleting it, which moves ownership to the caller;
    // the smart pointer below takes it over.
    chain().getHandler()->remove(a, false);
    std::unique_ptr<TestSynth> removed(a);
    EXPECT_FALSE(a->isLive());
    EXPECT_EQ(chain().getNumChildren(), 5);
    // The handler counts only the modules added to it, not the four internal chains. With B left
    // at index 0, index 1 is out of range and gives null.
    EXPECT_EQ(chain().getHandler()->getProcessor(1), nullptr);

    // removing a module that is not a child changes nothing
    chain().getHandler()->remove(a, false);
    // The pointer is still valid here because the test owns the detached synth. The call must
    // neither touch B nor notify the listener.
    EXPECT_EQ(chain().getNumChildSynths(), 1);

    // Two additions and one removal make three entries; a fourth would mean that the second
    // removal of A was reported. The removal is announced as deleted even though the object lives
    // on.
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0], std::make_pair(Chain::Handler::Listener::ProcessorAdded, static_cast<Processor*>(a)));
    EXPECT_EQ(log.events[1], std::make_pair(Chain::Handler::Listener::ProcessorAdded, static_cast<Processor*>(b)));
    EXPECT_EQ(log.events[2], std::make_pair(Chain::Handler::Listener::ProcessorDeleted, static_cast<Processor*>(a)));

    chain().getHandler()->removeListener(&log);
}

TEST_F(MasterChainTest, ClearDeletesAtOnceOnlyOnTheMainChain)
{
    prepare();

    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);
    auto* inner = addTestSynth("Inner", 2, nested);
    auto* outer = addTestSynth("Outer", 2);

    // Weak references turn null when the object is destroyed, so the test can tell a detached
    // synth from a deleted one without touching a dangling pointer.
    juce::WeakReference<Processor> innerRef(inner);
    juce::WeakReference<Processor> outerRef(outer);

    HandlerEventLog log;
    nested->getHandler()->addListener(&log);

    // a container inside the tree hands its children to the deferred deletion
    nested->getHandler()->clear();
    // The children leave the container during the call, whether or not their deletion has run yet.
    EXPECT_EQ(nested->getNumChildSynths(), 0);
    // Clearing sends one notification with a null processor instead of one per child.
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, Chain::Handler::Listener::Cleared);
    EXPECT_EQ(log.events[0].second, nullptr);
    // on the message thread the deferred deletion may already have run
    EXPECT_TRUE(innerRef.get() == nullptr || innerRef->isPendingDelete());
    EXPECT_TRUE(flush());
    EXPECT_EQ(innerRef.get(), nullptr);

    // Has to happen before the main chain is cleared below, since that deletes the nested
    // container along with its handler.
    nested->getHandler()->removeListener(&log);

    // the main chain deletes its children at once
    chain().getHandler()->clear();
    // No message loop runs between the two lines, so a deferred deletion would be caught here.
    EXPECT_EQ(outerRef.get(), nullptr);
    EXPECT_EQ(chain().getNumChildren(), 4);
}

TEST_F(MasterChainTest, TheMainChainDeletesItsChildrenOutsideTheLocks)
{
    /** Notes whether its destruction ran under lock 3 or 4. */
    struct LockWatchingSynth : public TestSynth
    {
        LockWatchingSynth(MainController* m, int& held) : TestSynth(m, "Watched", 2), heldCount(held) {}

        ~LockWatchingSynth() override
        {
            // The controller is still reachable in this destructor body because the base class
            // parts are destroyed after it.
            auto* m = getMainController();

            if (LockHelpers::callerHoldsLock(m, LockHelpers::Type::AudioLock) ||
                LockHelpers::callerHoldsLock(m, LockHelpers::Type::IteratorLock))
                ++heldCount;
        }

        // Refers to a counter in the test, since the synth itself no longer exists when the result
        // is read.
        int& heldCount;
    };

    int held = 0;
    auto* s = new LockWatchingSynth(mc.get(), held);
    chain().getHandler()->add(s, nullptr);
    juce::WeakReference<Processor> ref(s);

    chain().getHandler()->clear();
    // Shows that the destructor has run; without this check a count of 0 could simply mean that
    // the synth was never deleted.
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(held, 0);
}

//==============================================================================
TEST_F(MasterChainTest, VoiceQueriesAndKillsCoverChildrenAndMasterEffects)
{
    prepare();

    auto* a = addTestSynth("A", 4);
    auto* b = addTestSynth("B", 4);
    auto* tailFx = addMasterEffect("Tail", 1.0f, true);
    auto* plainFx = addMasterEffect("Plain");

    RunaEventBuffer events;
    events.addEvent(makeNote(RunaEvent::Type::NoteOn, 60, 1, 1));
    events.addEvent(makeNote(RunaEvent::Type::NoteOn, 62, 1, 2));

    juce::AudioBuffer<float> b1(2, BlockSize);
    b1.clear();

    {
        const LockHelpers::SafeLock sl(mc.get(), LockHelpers::Type::AudioLock);
        a->renderBlock(b1, events);
        b->renderBlock(b1, events);
    }

    // Two notes on each of the two synths give 4 voices. The master chain has started none itself,
    // so the number is the sum over its children.
    EXPECT_EQ(chain().getNumActiveVoices(), 4);
    EXPECT_TRUE(chain().hasActiveVoicesOrTail());

    chain().resetAllVoices();
    EXPECT_EQ(chain().getNumActiveVoices(), 0);
    // Resetting reaches the effect with a tail once and leaves out the one without.
    EXPECT_EQ(tailFx->numVoicesKilled, 1);
    EXPECT_EQ(plainFx->numVoicesKilled, 0);
    // The value -1 stands for no kill fade in progress, so a reset stops at once and does not
    // start one.
    EXPECT_EQ(chain().getEffectChain()->getKillCountdown(), -1);
    EXPECT_FALSE(chain().hasActiveVoicesOrTail());

    // killing fades the master effect tails: the tail keeps the chain busy
    chain().killAllVoices();
    // The voices were already gone after the reset, so the running countdown of the effect chain
    // is the reason the chain now reports activity.
    EXPECT_GT(chain().getEffectChain()->getKillCountdown(), 0);
    EXPECT_TRUE(chain().hasActiveVoicesOrTail());
}

//==============================================================================
TEST_F(MasterChainTest, RendersHostBlocksWithAChildGeneratorBehindTheMidiChain)
{
    prepare();

    auto* transposer = new Transposer(mc.get(), "Transposer");
    transposer->setAttribute(0, 12.0f, dispatch::DispatchType::dontSendNotification);
    chain().getMidiProcessorChain()->getHandler()->add(transposer, nullptr);

    auto* fx = addMasterEffect("FX", 0.5f);
    auto* synth = addTestSynth("Synth", 4);
    synth->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    synth->setAttribute(ModulatorSynth::VoiceLimit, 2.0f, dispatch::DispatchType::dontSendNotification);
    synth->setAttribute(ModulatorSynth::KillFadeTime, 5.0f, dispatch::DispatchType::dontSendNotification);

    MidiChannelFilter filter;
    filter.setAllChannels(false);
    // Position 0 is MIDI channel 1, so the note on channel 2 queued below must not start a voice.
    filter.setChannelEnabled(0, true);
    chain().setChannelFilter(filter);

    for (int i = 0; i < 4; ++i)
        synth->getTestVoice(i)->signal = TestVoice::Signal::Ramp;

    // block 0: channel 1 plays (transposed), channel 2 is filtered out
    queue(makeNote(RunaEvent::Type::NoteOn, 60, 1, 1));
    queue(makeNote(RunaEvent::Type::NoteOn, 61, 2, 2));
    renderHostBlock(0.0f, synth);

    // Stops the test before index 0 of the active voices is read, which needs at least one.
    ASSERT_EQ(synth->getNumActiveVoices(), 1);
    const auto started = synth->getTestVoice(synth->getActiveVoiceIndexes()[0])->getCurrentEvent();
    // The transposer leaves the note number at 60 and puts the 12 semitones in a separate field.
    EXPECT_EQ(started.getNoteNumber(), 60);
    EXPECT_EQ(started.getTransposeAmount(), 12);
    EXPECT_GT(hostBuffer.getMagnitude(0, BlockSize), 0.0f);
    // One of the two queued notes was filtered out before the effects were informed.
    EXPECT_EQ(fx->numEvents, 1);

    // a pitch fade of an octave doubles the voice's phase increment
    const float step = hostBuffer.getSample(0, 101) - hostBuffer.getSample(0, 100);
    // The voice plays a ramp, so the difference between neighbouring samples is its phase
    // increment. It has to be positive to be a usable reference for the octave check.
    EXPECT_GT(step, 0.0f);
    queue(RunaEvent::createPitchFade(1, 0, 12, 0));
    renderHostBlock(0.0f, synth);
    renderHostBlock(0.0f, synth);
    // Twelve semitones are a factor of 2 to the power of 12/12, so the slope must double, within 1
    // % of the original step. It is read in the second block after the event, once the fade has
    // had a whole block to take effect.
    EXPECT_NEAR(hostBuffer.getSample(0, 101) - hostBuffer.getSample(0, 100), 2.0f * step, 0.01f * step);

    // a volume fade to silence through the master chain's event path
    queue(RunaEvent::createVolumeFade(1, 0, -100));
    renderHostBlock(0.0f, synth);
    renderHostBlock(0.0f, synth);
    // Looks at samples 256 to 511 of the second block, so any remaining ramp of the volume change
    // before that does not matter.
    EXPECT_FLOAT_EQ(hostBuffer.getMagnitude(0, BlockSize / 2, BlockSize / 2), 0.0f);

    // two more notes at a limit of two: the oldest voice is stolen
    auto* firstVoice = synth->getTestVoice(synth->getActiveVoiceIndexes()[0]);
    // The faded voice is silent but still active, so with these two notes three voices compete for
    // two places.
    queue(makeNote(RunaEvent::Type::NoteOn, 64, 1, 3));
    queue(makeNote(RunaEvent::Type::NoteOn, 67, 1, 4));

    // Four blocks are 2048 samples, about 46 ms at 44.1 kHz, which leaves time for the stolen
    // voice to fade out and the new notes to start.
    for (int i = 0; i < 4; ++i)
        renderHostBlock(0.0f, synth);

    EXPECT_LE(synth->getNumActiveVoices(), 2);
    // The voice object may have been reused for one of the new notes, so being active is not
    // enough to fail; it must also still hold event id 1.
    EXPECT_FALSE(firstVoice->isActive() && firstVoice->getCurrentEvent().getEventId() == 1);

    // note-offs end the remaining voices
    queue(makeNote(RunaEvent::Type::NoteOff, 64, 1, 3));
    // Each note-off repeats the event id of its note-on, 3 for note 64 and 4 for note 67, and uses
    // the untransposed note number.
    queue(makeNote(RunaEvent::Type::NoteOff, 67, 1, 4));

    EXPECT_TRUE(runUntil(
        [&]
        {
            // Each poll renders a block, because a voice's release advances only with rendered
            // audio; waiting on the message loop alone would not end it.
            renderHostBlock(0.0f, synth);
            return synth->getNumActiveVoices() == 0;
        },
        10000));

    EXPECT_EQ(chain().getNumActiveVoices(), 0);
}

//==============================================================================
// State.

/** A tree with children in every chain: MIDI processor, master effect with a
    modulator, a nested container with a send container, and a synth group
    with envelope and voice-start modulators. */
void buildTree(MainController* mc, ModulatorSynthChain& c)
{
    // The test effect has to be known to the effect chain's factory, which creates modules by type
    // when a tree is restored. Any chain that loads this tree needs the same factory.
    c.getEffectChain()->setFactoryType(new TestEffectFactoryType(c.getEffectChain(), 256));

    auto* transposer = new Transposer(mc, "Transposer");
    transposer->setAttribute(0, -5.0f, dispatch::DispatchType::dontSendNotification);
    c.getMidiProcessorChain()->getHandler()->add(transposer, nullptr);

    auto* fx = new TestMasterGainEffect(mc, "Master FX");
    fx->setAttribute(0, 0.25f, dispatch::DispatchType::dontSendNotification);
    c.getEffectChain()->getHandler()->add(fx, nullptr);

    auto* f = c.getFactoryType();

    auto* nested = f->createProcessor("SynthChain", "Nested");
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(nested, nullptr);
    c.getHandler()->add(nested, nullptr);

    // The send container is requested from the nested container's own factory, so the test also
    // covers what may be created one level down.
    auto* send = dynamic_cast<ModulatorSynthChain*>(nested)->getFactoryType()->createProcessor("SendContainer", "Send");
    ASSERT_NE(send, nullptr);
    dynamic_cast<ModulatorSynthChain*>(nested)->getHandler()->add(send, nullptr);

    auto* group = dynamic_cast<ModulatorSynth*>(f->createProcessor("SynthGroup", "Group"));
    ASSERT_NE(group, nullptr);
    c.getHandler()->add(group, nullptr);
    group->getGainChain()->getHandler()->add(new SimpleEnvelope(mc, "Env", 256, Modulation::GainMode), nullptr);
    group->getGainChain()->getHandler()->add(new VelocityModulator(mc, "Vel", 256, Modulation::GainMode), nullptr);
    group->setAttribute(ModulatorSynth::Balance, -0.5f, dispatch::DispatchType::dontSendNotification);
    group->setIconColour(juce::Colour(0x80123456));

    // Gain, package name, balance and colour get distinct values so that a property lost in the
    // round trip shows up in the comparison.
    c.setAttribute(ModulatorSynth::Gain, 0.5f, dispatch::DispatchType::dontSendNotification);
    c.setPackageName("quarn.package");
}

TEST_F(MasterChainTest, WholeTreeRoundTripsIncludingRootState)
{
    buildTree(mc.get(), chain());
    prepare();

    auto* automation = mc->getMidiAutomationHandler();
    ASSERT_NE(automation, nullptr);
    // Learning names the parameter and its range, and the controller assigned next completes the
    // link, so the order of the two calls matters.
    automation->beginLearning(&chain(), ModulatorSynth::Gain, {0.0, 1.0}, "", -1);
    automation->assignController(7, juce::dontSendNotification);
    automation->getMPEData().setMpeEnabled(true);

    const auto saved = chain().saveToValueTree();

    EXPECT_EQ(saved.getProperty("packageName").toString(), "quarn.package");
    EXPECT_TRUE(saved.getChildWithName("MidiAutomation").isValid());
    EXPECT_EQ(saved.getChildWithName("MidiAutomation").getNumChildren(), 1);
    EXPECT_TRUE(static_cast<bool>(saved.getChildWithName("MPEData").getProperty("Enabled")));
    EXPECT_TRUE(saved.getChildWithName("macro_controls").isValid());

    // a second instrument restores the tree
    auto other = std::make_unique<MasterChainController>();
    // Must come before loading, otherwise the second instrument could not create the test effect
    // found in the saved tree.
    other->getChain().getEffectChain()->setFactoryType(
        new TestEffectFactoryType(other->getChain().getEffectChain(), 256));
    other->getChain().loadFromValueTree(saved);

    // The MPE state arrives through the message loop and not during the load call, so the test
    // waits for it before saving the second instrument again.
    EXPECT_TRUE(runUntil([&] { return other->getMidiAutomationHandler()->getMPEData().isMpeEnabled(); }));

    EXPECT_EQ(other->getChain().getPackageName(), "quarn.package");
    EXPECT_EQ(other->getChain().getNumChildSynths(), 2);
    EXPECT_EQ(other->getMidiAutomationHandler()->getNumAssignments(), 1);
    EXPECT_EQ(other->getMidiAutomationHandler()->getControllerForParameter(&other->getChain(), ModulatorSynth::Gain),
              7);

    const auto restored = other->getChain().saveToValueTree();
    // Compares the two trees by content, properties and children included. On a mismatch both are
    // printed as XML.
    EXPECT_TRUE(saved.isEquivalentTo(restored)) << saved.toXmlString() << "\n----\n" << restored.toXmlString();

    other = nullptr;
}

TEST_F(MasterChainTest, OnlyTheMainChainWritesRootState)
{
    prepare();

    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);
    // Set on purpose, so the missing property below is due to the container being nested and not
    // to an empty name.
    nested->setPackageName("inner");

    const auto v = nested->saveToValueTree();

    EXPECT_FALSE(v.hasProperty("packageName"));
    EXPECT_FALSE(v.getChildWithName("MidiAutomation").isValid());
    EXPECT_FALSE(v.getChildWithName("MPEData").isValid());
    EXPECT_FALSE(v.getChildWithName("macro_controls").isValid());

    // every container reads the package name, empty when missing
    auto withName = v.createCopy();
    // Edits a deep copy, because value trees share their data and `v` is needed below without the
    // property.
    withName.setProperty("packageName", "restored", nullptr);
    nested->loadFromValueTree(withName);
    EXPECT_EQ(nested->getPackageName(), "restored");

    nested->loadFromValueTree(v);
    // The container held "restored" until now, so an empty result shows that a missing property
    // clears the name and does not keep the old one.
    EXPECT_EQ(nested->getPackageName(), "");
}

TEST_F(MasterChainTest, RestoringHandlesMidiAutomationAndMpeByTreeState)
{
    prepare();

    auto* automation = mc->getMidiAutomationHandler();
    automation->beginLearning(&chain(), ModulatorSynth::Gain, {0.0, 1.0}, "", -1);
    automation->assignController(3, juce::dontSendNotification);
    automation->getMPEData().setMpeEnabled(true);

    const auto saved = chain().saveToValueTree();

    // while the controller rebuilds the tree it restores the automation itself
    automation->clear(juce::dontSendNotification);
    mc->setBuildingModules(true);
    chain().loadFromValueTree(saved);
    mc->setBuildingModules(false);
    // The saved tree contains one assignment, so a count of 0 means that the load skipped it while
    // the flag was set. The same tree loaded without the flag brings it back.
    EXPECT_EQ(automation->getNumAssignments(), 0);

    chain().loadFromValueTree(saved);
    EXPECT_EQ(automation->getNumAssignments(), 1);

    // a nested container's tree has no MPE data and leaves it alone
    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);
    nested->loadFromValueTree(nested->saveToValueTree());
    // MPE changes are applied through the message loop, so a wrongly posted reset would have to
    // run before the check for the test to notice it.
    EXPECT_TRUE(flush());
    EXPECT_TRUE(automation->getMPEData().isMpeEnabled());

    // a main-chain tree without MPE data resets it
    auto withoutMpe = saved.createCopy();
    withoutMpe.removeChild(withoutMpe.getChildWithName("MPEData"), nullptr);
    chain().loadFromValueTree(withoutMpe);
    // MPE is still on when the load returns or shortly after, so the test polls for the change.
    EXPECT_TRUE(runUntil([&] { return !automation->getMPEData().isMpeEnabled(); }));
}

//==============================================================================
TEST_F(MasterChainTest, UniformVoiceHandlerIsSharedWithTheGeneratorsBelow)
{
    prepare();

    auto* a = addTestSynth("A", 4);
    auto* nested = new ModulatorSynthChain(mc.get(), "Nested", 16);
    chain().getHandler()->add(nested, nullptr);
    auto* inner = addTestSynth("Inner", 4, nested);
    auto* send = new SendContainer(mc.get(), "Send");
    chain().getHandler()->add(send, nullptr);

    chain().setUniformVoiceHandler(true, nullptr);

    auto* h = chain().getOwnUniformVoiceHandler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getOwner(), &chain());
    // The container that creates the handler also uses it, so its own handler and the effective
    // one are the same object.
    EXPECT_EQ(chain().getUniformVoiceHandler(), h);
    EXPECT_EQ(a->getUniformVoiceHandler(), h);
    EXPECT_EQ(inner->getUniformVoiceHandler(), h);
    EXPECT_EQ(send->getUniformVoiceHandler(), h);

    // the nested container uses the handler it was given, not its own
    EXPECT_EQ(nested->getOwnUniformVoiceHandler(), nullptr);
    EXPECT_EQ(nested->getUniformVoiceHandler(), h);

    // records for the plain generators only, not the containers
    EXPECT_EQ(h->getNumRecords(), 2);

    // Switching it off deletes the handler, so the pointer kept in `h` must not be used from here
    // on. The generators below have to drop theirs as well.
    chain().setUniformVoiceHandler(false, nullptr);
    EXPECT_EQ(chain().getOwnUniformVoiceHandler(), nullptr);
    EXPECT_EQ(a->getUniformVoiceHandler(), nullptr);
    EXPECT_EQ(inner->getUniformVoiceHandler(), nullptr);
}

TEST_F(MasterChainTest, UniformVoiceHandlerEntriesFollowTheirCounters)
{
    prepare();

    auto* a = addTestSynth("A", 4);
    chain().setUniformVoiceHandler(true, nullptr);
    auto* h = chain().getOwnUniformVoiceHandler();
    ASSERT_NE(h, nullptr);

    const auto noteA = makeNote(RunaEvent::Type::NoteOn, 60, 1, 1, 3);
    const auto noteB = makeNote(RunaEvent::Type::NoteOn, 62, 1, 2, 3);

    RunaEventBuffer events;
    events.addEvent(noteA);
    events.addEvent(noteB);
    h->processEvents(events);
    // The same two notes again must not take the entries 2 and 3.
    h->processEvents(events); // a note that holds an entry takes no second one

    EXPECT_EQ(h->getIndexForEvent(noteA), 0);
    EXPECT_EQ(h->getIndexForEvent(noteB), 1);
    // Same note, channel and event id, but the timestamp is 4 and not 3, so the lookup finds no
    // entry.
    EXPECT_EQ(h->getIndexForEvent(makeNote(RunaEvent::Type::NoteOn, 60, 1, 1, 4)), -1); // all 16 bytes count

    h->incVoiceCounter(0);
    h->incVoiceCounter(0);
    // Two increments brought the counter of entry 0 to 2, and the decrement returns the new value,
    // 1. That remaining voice is what keeps the entry through the next block.
    EXPECT_EQ(h->decVoiceCounter(a, 0), 1);
    EXPECT_EQ(h->decVoiceCounter(a, 1), 0); // not below 0
    // An index far beyond the entries in use must return 0 without changing anything.
    EXPECT_EQ(h->decVoiceCounter(a, 300), 0);
    EXPECT_TRUE(h->isRecordEmpty(a));

    // the end of a block frees the entries nobody uses
    renderHostBlock();
    // Entry 0 still has a counter of 1 and survives the block. Entry 1 has a counter of 0 and is
    // freed.
    EXPECT_EQ(h->getIndexForEvent(noteA), 0);
    EXPECT_EQ(h->getIndexForEvent(noteB), -1);
    EXPECT_TRUE(h->getEventForIndex(1).isEmpty());

    // an all-notes-off empties every entry, used or not
    RunaEventBuffer allOff;
    allOff.addEvent(RunaEvent(RunaEvent::Type::AllNotesOff, 0, 0, 1));
    h->processEvents(allOff);
    EXPECT_EQ(h->getIndexForEvent(noteA), -1);
    // The counter was still 1 before the event, so emptying an entry also resets its counter.
    EXPECT_EQ(h->getVoiceCounter(0), 0);
}

//==============================================================================
TEST_F(MasterChainTest, ResetReturnsToAnEmptyInstrument)
{
    prepare();

    auto* recorder = addRecorder("Recorder");
    addMasterEffect("FX");
    auto* synth = addTestSynth("Synth", 2);
    juce::WeakReference<Processor> recorderRef(recorder);
    juce::WeakReference<Processor> synthRef(synth);

    // The settings from here on are moved away from what a new chain has, so that the checks after
    // the reset can tell a restored value from one that was never touched.
    chain().getMatrix().setNumSourceChannels(6);
    chain().setIconColour(juce::Colours::red);
    chain().setUniformVoiceHandler(true, nullptr);
    chain().setAttribute(ModulatorSynth::Gain, 0.3f, dispatch::DispatchType::dontSendNotification);
    chain().setAttribute(ModulatorSynth::VoiceLimit, 12.0f, dispatch::DispatchType::dontSendNotification);
    chain().getEffectChain()->setEditorState(Processor::Visible, true);
    chain().getMacroControlData(0)->setName("Brightness");

    chain().reset();

    EXPECT_EQ(chain().getNumChildren(), 4);
    // The fixed internal chains survive the reset, which leaves the four children counted above;
    // only what was added to them is gone.
    EXPECT_EQ(chain().getMidiProcessorChain()->getNumChildren(), 0);
    EXPECT_EQ(chain().getEffectChain()->getNumChildren(), 0);
    // deleted off the audio thread, on the message thread possibly already
    EXPECT_TRUE(synthRef.get() == nullptr || synthRef->isPendingDelete());
    EXPECT_EQ(chain().getMatrix().getNumSourceChannels(), 2);
    EXPECT_EQ(chain().getIconColour(), ModulatorSynth::getDefaultIconColour());
    EXPECT_EQ(chain().getOwnUniformVoiceHandler(), nullptr);
    EXPECT_EQ(chain().getUniformVoiceHandler(), nullptr);

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(chain().getChild(i)->getEditorState(Processor::Visible)) << i;

    for (int i = 0; i < ModulatorSynth::numModulatorSynthParameters; ++i)
        EXPECT_FLOAT_EQ(chain().getAttribute(i), chain().getDefaultAttribute(i)) << i;

    // Compares against the name given above and not a fixed default, so the check does not depend
    // on how unnamed macros are labelled.
    EXPECT_NE(chain().getMacroControlData(0)->getName(), "Brightness");

    // The modules are already out of the tree, but their deletion may still be pending, so the
    // weak references can be expected to be null only after this.
    EXPECT_TRUE(flush());
    EXPECT_EQ(recorderRef.get(), nullptr);
    EXPECT_EQ(synthRef.get(), nullptr);
}

} // namespace
} // namespace test
} // namespace runa
