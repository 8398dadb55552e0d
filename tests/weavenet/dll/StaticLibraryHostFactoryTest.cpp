/*
 * Checks a factory whose nodes are compiled into the program and described by entries with an id,
 * creator functions and data object counts. The entry's creator builds a TestGainNode inside an
 * opaque node and connects it through function pointers; the factory then adds the counts and the
 * polyphonic capability. The first tests look at the factory's answers, and the fixture at the end
 * runs one such node as a host would: prepare, process, parameters and tempo. The tempo syncer has
 * to outlive the node, as the node's tempo item removes itself from it on destruction.
 */
#include "weavenet/dll/StaticLibraryHostFactory.h"

#include "core/events/RunaEvent.h"
#include "core/objects/TempoListener.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

namespace weavenet
{
namespace
{

using dll::StaticLibraryHostFactory;

/** A tempo-following test node with three parameters: a skewed gain, a
    stepped count and an inverted mix. Its tempo item registers with the
    host's syncer on the first prepare and removes itself when it goes. */
struct TestGainNode
{
    struct TempoItem : public runa::TempoListener
    {
        ~TempoItem() override
        {
            // The pointer is null if no prepare ever supplied a syncer, and then there is nothing
            // to undo.
            if (syncer != nullptr)
                syncer->deregisterItem(this);
        }

        void tempoChanged(double newTempo) override
        {
            tempo = newTempo;
            // Counted so that a test can tell a second registration, which would send the tempo
            // again, from a single one.
            ++numTempoCalls;
        }

        void onTransportChange(bool isPlaying, double) override { playing = isPlaying; }

        kolt::Types::DllBoundaryTempoSyncer* syncer = nullptr;
        double tempo = 0.0;
        int numTempoCalls = 0;
        bool playing = false;
    };

    void prepare(PrepareSpecs* specs)
    {
        sampleRate = specs->sampleRate;
        blockSize = specs->blockSize;
        numChannels = specs->numChannels;
        ++numPrepares;

        // The stored syncer doubles as the mark that registration is done, so later prepares skip
        // this. A prepare without a handler or syncer leaves it null, and the next one tries
        // again.
        if (tempoItem.syncer == nullptr && specs->polyHandler != nullptr)
        {
            tempoItem.syncer = specs->polyHandler->getTempoSyncer();

            if (tempoItem.syncer != nullptr)
                tempoItem.syncer->registerItem(&tempoItem);
        }
    }

    void reset() { ++numResets; }

    void process(ProcessData& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            for (int i = 0; i < d.numSamples; ++i)
                d.data[c][i] *= static_cast<float>(gain);

        // Events in a block are only counted here; they do not reach handleRunaEvent, so lastNote
        // stays as it is.
        numEventsSeen += d.numEvents;
    }

    // One body for both frame sizes: N is 1 for the mono and 2 for the stereo function pointer.
    template <size_t N>
    void processFrame(std::array<float, N>& frame)
    {
        for (auto& s : frame)
            s *= static_cast<float>(gain);
    }

    // Keeps the note number of note-ons and ignores any other event.
    void handleRunaEvent(runa::RunaEvent& e)
    {
        if (e.isNoteOn())
            lastNote = e.getNoteNumber();
    }

    void setGain(double v) { gain = v; }
    void setSteps(double v) { steps = v; }
    void setMix(double v) { mix = v; }

    static void createParameters(TestGainNode& node, ParameterDescriptionList& list)
    {
        // The last two range arguments are interval and skew: 0 means no steps, and a skew of 0.5
        // squares the position, so the middle gives 2 * 0.5^2 = 0.5.
        ParameterDescription gainParameter("Gain", runa::ParameterRange(0.0, 2.0, 0.0, 0.5));
        gainParameter.index = 0;
        gainParameter.defaultValue = 1.0f;
        // The callback is bound to this particular node, which therefore has to be at its final
        // address already.
        gainParameter.setCallback<TestGainNode, &TestGainNode::setGain>(node);

        ParameterDescription stepsParameter("Steps", runa::ParameterRange(0.0, 10.0, 1.0));
        stepsParameter.index = 1;
        stepsParameter.setCallback<TestGainNode, &TestGainNode::setSteps>(node);

        runa::ParameterRange mixRange(0.0, 10.0);
        // Inversion is a flag beside the range; start and end keep their order, and the conversion
        // swaps the direction.
        mixRange.inverted = true;
        ParameterDescription mixParameter("Mix", mixRange);
        mixParameter.index = 2;
        mixParameter.setCallback<TestGainNode, &TestGainNode::setMix>(node);

        // out of order on purpose: the node sorts them by index
        list.add(mixParameter);
        list.add(gainParameter);
        list.add(stepsParameter);
    }

    double sampleRate = 0.0;
    int blockSize = 0;
    int numChannels = 0;
    int numPrepares = 0;
    int numResets = 0;
    int numEventsSeen = 0;
    // -1 means that no note-on has arrived yet.
    int lastNote = -1;
    double gain = 1.0;
    double steps = 0.0;
    double mix = 0.0;
    // Tells which of the two creators built the object; the sound does not depend on it.
    bool polyphonic = false;
    TempoItem tempoItem;
};

/** Fills an opaque node with a TestGainNode, the way a compiled creator
    does. */
void createTestGainNode(OpaqueNode* n, bool polyphonic)
{
    // The order matters: an object from an earlier use is destroyed first, then space is reserved,
    // and the new node is constructed in that space.
    n->destroyObject();
    n->allocateObjectSpace(static_cast<std::int32_t>(sizeof(TestGainNode)));
    auto* node = new (n->getObjectPtr()) TestGainNode();
    node->polyphonic = polyphonic;

    // Lambdas without a capture convert to plain function pointers. The object comes in as void*,
    // so each one casts it back to the type constructed above.
    n->destructFunc = [](void* o) { static_cast<TestGainNode*>(o)->~TestGainNode(); };
    n->prepareFunc = [](void* o, PrepareSpecs* s) { static_cast<TestGainNode*>(o)->prepare(s); };
    n->resetFunc = [](void* o) { static_cast<TestGainNode*>(o)->reset(); };
    n->processFunc = [](void* o, ProcessData& d) { static_cast<TestGainNode*>(o)->process(d); };
    n->monoFrameFunc = [](void* o, OpaqueNode::MonoFrame& f) { static_cast<TestGainNode*>(o)->processFrame(f); };
    n->stereoFrameFunc = [](void* o, OpaqueNode::StereoFrame& f) { static_cast<TestGainNode*>(o)->processFrame(f); };
    n->eventFunc = [](void* o, runa::RunaEvent& e) { static_cast<TestGainNode*>(o)->handleRunaEvent(e); };

    n->isPoly = polyphonic;
    n->processesEvents = true;
    n->numChannels = 2;

    // Filled after construction, since the callbacks refer to the finished object.
    ParameterDescriptionList list;
    TestGainNode::createParameters(*node, list);
    n->fillParameterList(list);
}

// The cast is unchecked, so this may be used only on a node that createTestGainNode has filled.
TestGainNode& objectOf(OpaqueNode& n)
{
    return *static_cast<TestGainNode*>(n.getObjectPtr());
}

StaticLibraryHostFactory::Entry makeGainEntry(bool withPolyCreator)
{
    StaticLibraryHostFactory::Entry e;
    e.id = "test_gain";
    e.monoCreator = [](OpaqueNode* n) { createTestGainNode(n, false); };

    // Without this the polyphonic creator stays empty, which is how an entry declares that it is
    // monophonic only.
    if (withPolyCreator)
        e.polyCreator = [](OpaqueNode* n) { createTestGainNode(n, true); };

    e.numDataObjects[1] = 1; // one slider pack
    e.numDataObjects[4] = 2; // two display buffers
    return e;
}

// Compares the ids one by one and returns the first match, or -1 when the id is unknown.
int findNode(const dll::FactoryBase& f, const juce::String& id)
{
    for (int i = 0; i < f.getNumNodes(); ++i)
        if (f.getId(i) == id)
            return i;

    return -1;
}

//==============================================================================
TEST(StaticLibraryHostFactory, AnIndexOutOfRangeGivesEmptyAnswers)
{
    StaticLibraryHostFactory f;
    f.addEntry(makeGainEntry(true));

    ASSERT_EQ(f.getNumNodes(), 1);
    EXPECT_EQ(f.getId(0), "test_gain");

    // With a single entry, 1 is the first index past the end; 5 lies further out and -1 below the
    // start.
    for (const int index : {5, 1, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(f.getId(index), juce::String());
        EXPECT_EQ(f.getNumDataObjects(index, 1), 0);
        EXPECT_EQ(f.getWrapperType(index), 0);
        // getEntry answers with an empty entry, so callers can read its fields without checking
        // the index first.
        EXPECT_TRUE(f.getEntry(index).id.isEmpty());
        EXPECT_FALSE(f.getEntry(index).monoCreator);

        OpaqueNode n;
        EXPECT_FALSE(f.initOpaqueNode(&n, index, false));
        EXPECT_EQ(n.getObjectPtr(), nullptr);
        EXPECT_EQ(n.getNumDataObjects(1), 0);
    }
}

TEST(StaticLibraryHostFactory, AnswersWhatAStaticFactoryKeepsNone)
{
    StaticLibraryHostFactory f;
    f.addEntry(makeGainEntry(true));

    auto mod = makeGainEntry(false);
    mod.id = "test_mod";
    // This flag is what turns the wrapper type of the second entry into 1.
    mod.isModNode = true;
    f.addEntry(mod);

    EXPECT_EQ(f.getWrapperType(0), 0);
    EXPECT_EQ(f.getWrapperType(1), 1);
    // Entries carry no hash, so -1 is returned even for a valid index.
    EXPECT_EQ(f.getHash(0), -1);
    EXPECT_EQ(f.getError().error, 0);
    EXPECT_FALSE(f.isThirdPartyNode(0));
    EXPECT_EQ(f.getNumDataObjects(0, 1), 1);
    EXPECT_EQ(f.getNumDataObjects(0, 4), 2);
    EXPECT_EQ(f.getNumDataObjects(0, 5), 0);
}

TEST(StaticLibraryHostFactory, ChoosesTheCreatorAndMarksPolyphonicCapableNodes)
{
    struct Case
    {
        bool withPolyCreator;
        bool askPolyphonic;
        bool expectPoly;
        bool expectCanBePolyphonic;
    };

    // The second row shows that a node built as mono still counts as able to be polyphonic. The
    // third shows that a polyphonic request without a matching creator falls back to the mono one.
    const Case cases[] = {
        {true, true, true, true},
        {true, false, false, true},
        {false, true, false, false},
        {false, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "poly creator " << c.withPolyCreator << ", asked " << c.askPolyphonic);

        StaticLibraryHostFactory f;
        f.addEntry(makeGainEntry(c.withPolyCreator));

        OpaqueNode n;
        ASSERT_TRUE(f.initOpaqueNode(&n, 0, c.askPolyphonic));
        EXPECT_EQ(n.isPoly, c.expectPoly);
        // Read from the object itself, this proves which creator ran and not just how the node was
        // flagged.
        EXPECT_EQ(objectOf(n).polyphonic, c.expectPoly);
        // The creator leaves this field alone, so its value comes from the factory and depends on
        // the entry alone, not on what was asked for.
        EXPECT_EQ(n.canBePolyphonic, c.expectCanBePolyphonic);
        EXPECT_EQ(n.getNumDataObjects(1), 1);
        EXPECT_EQ(n.getNumDataObjects(4), 2);
    }
}

TEST(StaticLibraryHostFactory, AnEntryWithoutCreatorsLeavesTheNodeUntouched)
{
    StaticLibraryHostFactory::Entry e;
    e.id = "empty";
    // A count that would appear in the node if the factory copied it before finding a creator; the
    // last check expects 0.
    e.numDataObjects[0] = 3;

    StaticLibraryHostFactory f;
    f.addEntry(e);

    OpaqueNode n;
    EXPECT_FALSE(f.initOpaqueNode(&n, 0, true));
    EXPECT_EQ(n.getObjectPtr(), nullptr);
    EXPECT_FALSE(n.canBePolyphonic);
    EXPECT_EQ(n.getNumDataObjects(0), 0);
}

//==============================================================================
// A node created by id through the factory, hosted the way a hardcoded
// module hosts it: prepared with a voice handler that carries the tempo
// syncer, run on blocks, frames and events, given parameter values.
class StaticFactoryNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Placed first so that the wanted node is not at index 0 and the search by id has
        // something to skip.
        auto other = makeGainEntry(false);
        other.id = "other";
        factory.addEntry(other);
        factory.addEntry(makeGainEntry(true));

        // The node finds the syncer through the handler, so it must be set before the first
        // prepare.
        polyHandler.setTempoSyncer(&syncer);

        const int index = findNode(factory, "test_gain");
        ASSERT_EQ(index, 1);
        ASSERT_TRUE(factory.initOpaqueNode(node.get(), index, false));
    }

    // Releases the node while the syncer still exists, since the tempo item's destructor calls
    // back into it.
    void TearDown() override
    {
        factory.deInitOpaqueNode(node.get());
        node = nullptr;
    }

    PrepareSpecs makeSpecs(double sampleRate, int blockSize)
    {
        PrepareSpecs ps;
        ps.sampleRate = sampleRate;
        ps.blockSize = blockSize;
        ps.numChannels = 2;
        // The specs hold a pointer to the fixture's handler, which lives as long as the test.
        ps.polyHandler = &polyHandler;
        return ps;
    }

    /** Sets a parameter from a normalised position the way a host does:
        through the description's range, inversion applied. */
    void setNormalised(int index, double position)
    {
        // For the mix, position 0.3 becomes 0.7 of the range 0 to 10, so the callback receives 7.
        const auto& d = node->getParameterList().getReference(index);
        d.call(d.toRange().convertFrom0to1(position, true));
    }

    // Members are destroyed in reverse order, so the node declared last would go before the syncer
    // and the handler even if TearDown had not run. Keep it last.
    StaticLibraryHostFactory factory;
    kolt::Types::DllBoundaryTempoSyncer syncer;
    runa::PolyHandler polyHandler;
    std::unique_ptr<OpaqueNode> node = std::make_unique<OpaqueNode>();
};

TEST_F(StaticFactoryNodeTest, PrepareHandsTheSpecsAndResets)
{
    auto specs = makeSpecs(48000.0, 256);
    node->prepare(&specs);

    const auto& o = objectOf(*node);
    EXPECT_EQ(o.sampleRate, 48000.0);
    EXPECT_EQ(o.blockSize, 256);
    EXPECT_EQ(o.numChannels, 2);
    EXPECT_EQ(o.numPrepares, 1);
    // The test calls no reset itself; the one counted here comes from the opaque node's prepare.
    EXPECT_EQ(o.numResets, 1);
}

TEST_F(StaticFactoryNodeTest, RunsOnBlocksFramesAndEvents)
{
    auto specs = makeSpecs(44100.0, 64);
    node->prepare(&specs);
    setNormalised(0, 0.25); // skew 0.5: 2 * 0.25^2 = 0.125

    float left[64], right[64];
    std::fill(std::begin(left), std::end(left), 1.0f);
    std::fill(std::begin(right), std::end(right), -2.0f);
    float* channels[2] = {left, right};

    // The block carries one note-on and one note-off, and both are expected in the count.
    runa::RunaEvent events[2] = {
        runa::RunaEvent(runa::RunaEvent::Type::NoteOn, 64, 100, 1),
        runa::RunaEvent(runa::RunaEvent::Type::NoteOff, 64, 0, 1),
    };

    ProcessData d;
    d.data = channels;
    d.numChannels = 2;
    d.numSamples = 64;
    d.events = events;
    d.numEvents = 2;
    node->process(d);

    EXPECT_FLOAT_EQ(left[0], 0.125f);
    EXPECT_FLOAT_EQ(left[63], 0.125f);
    EXPECT_FLOAT_EQ(right[17], -0.25f);
    EXPECT_EQ(objectOf(*node).numEventsSeen, 2);

    // The gain is still 0.125, so 8 becomes 1 and, in the stereo frame, -16 becomes -2.
    OpaqueNode::MonoFrame mono{8.0f};
    node->processMonoFrame(mono);
    EXPECT_FLOAT_EQ(mono[0], 1.0f);

    OpaqueNode::StereoFrame stereo{8.0f, -16.0f};
    node->processStereoFrame(stereo);
    EXPECT_FLOAT_EQ(stereo[0], 1.0f);
    EXPECT_FLOAT_EQ(stereo[1], -2.0f);

    runa::RunaEvent noteOn(runa::RunaEvent::Type::NoteOn, 72, 90, 1);
    node->handleRunaEvent(noteOn);
    EXPECT_EQ(objectOf(*node).lastNote, 72);

    node->reset();
    // One reset came from prepare and one from the call above.
    EXPECT_EQ(objectOf(*node).numResets, 2);
}

TEST_F(StaticFactoryNodeTest, ParameterValuesFollowSkewStepAndInversion)
{
    ASSERT_EQ(node->getNumParameters(), 3);

    const auto& list = node->getParameterList();
    // The creator adds Mix, Gain and Steps in this order, so these ids prove the sorting by index.
    EXPECT_EQ(list[0].getId(), "Gain");
    EXPECT_EQ(list[1].getId(), "Steps");
    EXPECT_EQ(list[2].getId(), "Mix");
    EXPECT_FLOAT_EQ(list[0].defaultValue, 1.0f);
    EXPECT_FLOAT_EQ(list[0].skew, 0.5f);
    EXPECT_FLOAT_EQ(list[1].interval, 1.0f);
    EXPECT_TRUE(list[2].inverted);

    struct Case
    {
        int index;
        double position;
        double expected;
        // A pointer to member lets each row name the field that its parameter should have changed.
        double TestGainNode::*member;
    };

    // The first row works out to 2 * 0.5^2 = 0.5. Steps are cut down and not rounded: position
    // 0.99 gives 9.9 and ends at 9.
    const Case cases[] = {
        {0, 0.5, 2.0 * std::exp(std::log(0.5) / 0.5), &TestGainNode::gain}, // skewed, no snapping
        {0, 1.0, 2.0, &TestGainNode::gain},
        {1, 0.55, 5.0, &TestGainNode::steps}, // 5.5 snapped down
        {1, 0.99, 9.0, &TestGainNode::steps},
        {2, 0.0, 10.0, &TestGainNode::mix}, // inverted: position 0 is the end
        {2, 0.3, 7.0, &TestGainNode::mix},
        {2, 1.0, 0.0, &TestGainNode::mix},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << c.position);
        setNormalised(c.index, c.position);
        EXPECT_NEAR(objectOf(*node).*(c.member), c.expected, 1e-9);
    }

    // a description without a callback does nothing
    ParameterDescription unbound("Unbound");
    unbound.call(1.0);
}

TEST_F(StaticFactoryNodeTest, TheTempoItemRegistersOnceOnTheFirstPrepare)
{
    // Tempo and transport are set before any item exists, so the item can learn them only through
    // its registration.
    syncer.tempoChanged(140.0);
    syncer.onTransportChange(true, 8.0);

    auto specs = makeSpecs(44100.0, 512);
    node->prepare(&specs);

    auto& item = objectOf(*node).tempoItem;
    EXPECT_EQ(item.syncer, &syncer);
    EXPECT_EQ(syncer.getNumItems(), 1);
    EXPECT_EQ(item.tempo, 140.0);
    EXPECT_TRUE(item.playing);

    node->prepare(&specs);
    EXPECT_EQ(syncer.getNumItems(), 1);
    // One call in total: registering passed on the 140, and the second prepare added nothing.
    EXPECT_EQ(item.numTempoCalls, 1);

    syncer.tempoChanged(90.0);
    EXPECT_EQ(item.tempo, 90.0);

    // the node's destruction takes its item out of the syncer
    node->destroyObject();
    // The item reference above is no longer valid at this point, so only the syncer may be asked.
    EXPECT_EQ(syncer.getNumItems(), 0);
}

} // namespace
} // namespace weavenet
