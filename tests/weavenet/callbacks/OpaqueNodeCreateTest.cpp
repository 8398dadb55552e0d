/*
 * Checks what OpaqueNode::create<T>() builds from a plain node type: where the object is stored,
 * which function slots and metadata are filled, and what is left when a later create replaces it
 * or fails. Small probe types supply just the members a case needs, and the tests read the
 * OpaqueNode's fields directly as well as calling through it. The closing tests cover the wrapper
 * that refuses polyphony and the one-shot modulation value.
 */
#include "weavenet/callbacks/StaticCallbacks.h"

#include "core/events/RunaEvent.h"
#include "core/objects/RuntimeTarget.h"
#include "weavenet/templates/NodePropertyRegistry.h"
#include "weavenet/wrappers/IllegalPoly.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace weavenet
{
namespace
{

// Shared by every Sized<> instance whatever its size, so it keeps counts from earlier tests; zero
// it right before the part to be measured.
int numDestroyed = 0;

// True when the whole range of size bytes at p fits in the storage, not just its first byte. An
// object that ends exactly at start + length still counts as inside.
bool liesIn(const void* p, std::size_t size, const void* start, std::size_t length)
{
    auto* b = static_cast<const char*>(p);
    auto* s = static_cast<const char*>(start);
    return b >= s && b + size <= s + length;
}

/** Exactly Size bytes, counting its destructions. */
template <int Size>
struct Sized
{
    ~Sized() { ++numDestroyed; }
    char bytes[Size];
};

/** Three parameters built out of index order, a mothernode, a modulation
    output and a description. */
struct Described : public mothernode
{
    static constexpr bool isNormalisedModulation = true;
    static const char* getDescription() { return "described"; }

    void process(ProcessData& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            d.data[c][0] = 7.0f;
    }

    int handleModulation(double& v)
    {
        v = 0.25;
        return 1;
    }

    // The list is filled as P2, P0, P1 while index names the real position, so a table that kept
    // insertion order would fail the sorted check.
    void createParameters(ParameterDescriptionList& list)
    {
        for (int index : {2, 0, 1})
        {
            ParameterDescription p("P" + juce::String(index));
            p.index = index;
            list.add(p);
        }
    }
};

/** A node with nothing of its own: no description, no parameters. */
struct Bare
{
};

struct ThrowsInConstructor
{
    // Throws before an object exists, so there is no destructor to run and nothing for
    // numDestroyed to count.
    ThrowsInConstructor() { throw std::bad_alloc(); }
};

// Construction succeeds and the exception comes later, from the parameter builder. The finished
// object then has to be destroyed, which the Sized<8> base makes visible in numDestroyed.
struct ThrowsInParameters : public Sized<8>
{
    void createParameters(ParameterDescriptionList&) { throw std::runtime_error("no parameters"); }
};

/** Records the data it is given; "Gain" multiplies frames. */
struct Inner : public data::base
{
    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription p("Gain");
        p.index = 0;
        p.setCallback(this, StaticCallbacks::setParameter<Inner, 0>);
        list.add(p);
    }

    template <int P>
    void setParameter(double v)
    {
        gain = v;
    }

    template <size_t C>
    void processFrame(std::array<float, C>& f)
    {
        for (auto& s : f)
            s *= static_cast<float>(gain);
    }

    void initialise(NodeBase*) { ++numInitialised; }
    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        data::base::setExternalData(d, index);
        lastIndex = index;
    }

    double gain = 1.0;
    int numInitialised = 0;
    int lastIndex = -1;
};

TEST(OpaqueNodeCreate, ObjectsBelow128BytesLiveInsideTheNodeAndAreDestroyedOnce)
{
    struct Case
    {
        std::function<void(OpaqueNode&)> create;
        size_t size;
        bool inside;
    };

    // The sizes straddle the limit: 127 bytes go into inlineStorage, while 128 already go
    // elsewhere.
    const Case cases[] = {
        {[](OpaqueNode& n) { n.create<Sized<127>>(); }, 127, true},
        {[](OpaqueNode& n) { n.create<Sized<128>>(); }, 128, false},
        {[](OpaqueNode& n) { n.create<Sized<1000>>(); }, 1000, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        numDestroyed = 0;

        {
            // The inner scope ends the node's life before the final count is read. Inside it the
            // count must still be 0, which rules out a temporary that was built and copied.
            OpaqueNode n;
            c.create(n);
            EXPECT_EQ(n.getObjectSize(), c.size);
            EXPECT_EQ(liesIn(n.getObjectPtr(), c.size, n.inlineStorage, sizeof(n.inlineStorage)), c.inside);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(n.getObjectPtr()) % 16, 0u);
            EXPECT_EQ(numDestroyed, 0);
        }

        EXPECT_EQ(numDestroyed, 1) << "a node that was never prepared is destroyed once";
    }
}

TEST(OpaqueNodeCreate, FillsTheTableDescriptionFlagsAndSortedParameters)
{
    OpaqueNode n;
    n.create<Described>();

    EXPECT_EQ(n.description, "described");
    // A void* carries no type, so it is first turned back into Described* and then into its base;
    // casting straight to mothernode* would skip any base offset.
    EXPECT_EQ(n.auxObject, static_cast<mothernode*>(static_cast<Described*>(n.getObjectPtr())));
    EXPECT_TRUE(n.hasModOutput);
    EXPECT_FALSE(n.processesEvents);
    EXPECT_FALSE(n.isPoly);
    EXPECT_EQ(n.getNumChannels(), -1);

    ASSERT_EQ(n.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n.getParameterList().getReference(i).getId(), "P" + juce::String(i));

    // every slot but the runtime target is filled; the missing ones do nothing
    EXPECT_TRUE(n.eventFunc && n.destructFunc && n.prepareFunc && n.resetFunc && n.processFunc && n.monoFrameFunc &&
                n.stereoFrameFunc && n.initFunc && n.externalDataFunc && n.modFunc);
    EXPECT_EQ(n.runtimeTargetFunc, nullptr);

    float a = 1.0f, b = 2.0f;
    float* channels[] = {&a, &b};
    ProcessData d;
    d.data = channels;
    d.numChannels = 2;
    d.numSamples = 1;
    n.process(d);
    EXPECT_EQ(a, 7.0f);

    // Described has no processFrame(), so the filled slot leaves the frame as it was.
    OpaqueNode::StereoFrame frame{0.5f, -0.5f};
    n.processStereoFrame(frame);
    EXPECT_EQ(frame[1], -0.5f);

    double v = 0.0;
    EXPECT_TRUE(n.handleModulation(v));
    EXPECT_EQ(v, 0.25);
}

TEST(OpaqueNodeCreate, ReplacingANodeLeavesNothingOfTheOldOne)
{
    OpaqueNode n;
    n.create<Described>();

    // fields create<T>() leaves alone
    auto runtime = [](void*, bool, const runtime_target::connection&) {};
    n.hasTail = false;
    n.canBeSuspended = true;
    n.canBePolyphonic = true;
    n.runtimeTargetFunc = runtime;
    n.numDataObjects[1] = 3;

    n.create<Bare>();

    EXPECT_TRUE(n.description.isEmpty()) << "no description is an empty one";
    EXPECT_EQ(n.getNumParameters(), 0);
    EXPECT_TRUE(n.getParameterList().isEmpty());
    EXPECT_EQ(n.auxObject, nullptr);
    EXPECT_FALSE(n.hasModOutput);

    // A start value of 3 shows that a node without modulation neither reports a change nor writes
    // to v.
    double v = 3.0;
    EXPECT_FALSE(n.handleModulation(v));
    EXPECT_EQ(v, 3.0);

    EXPECT_FALSE(n.hasTail);
    EXPECT_TRUE(n.canBeSuspended);
    EXPECT_TRUE(n.canBePolyphonic);
    EXPECT_EQ(n.runtimeTargetFunc, static_cast<OpaqueNode::RuntimeTargetFunction>(runtime));
    EXPECT_EQ(n.getNumDataObjects(1), 3);
}

TEST(OpaqueNodeCreate, AThrowingNodeLeavesTheNodeEmpty)
{
    struct Case
    {
        const char* name;
        std::function<void(OpaqueNode&)> create;
        int destroyedByFailure;
    };

    const Case cases[] = {
        {"constructor", [](OpaqueNode& n) { n.create<ThrowsInConstructor>(); }, 0},
        {"parameter builder", [](OpaqueNode& n) { n.create<ThrowsInParameters>(); }, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpaqueNode n;
        n.create<Sized<200>>();
        // Zeroed after the Sized<200> is in place, so the count covers its removal plus the failed
        // build: 1 + 0 for the throwing constructor, 1 + 1 for the throwing parameter builder.
        numDestroyed = 0;

        EXPECT_ANY_THROW(c.create(n));

        EXPECT_EQ(numDestroyed, 1 + c.destroyedByFailure) << "the old node once, a built one once";
        EXPECT_EQ(n.getObjectPtr(), nullptr);
        EXPECT_EQ(n.getObjectSize(), 0u);
        EXPECT_EQ(n.destructFunc, nullptr);
        EXPECT_TRUE(n.prepareFunc == nullptr && n.processFunc == nullptr && n.resetFunc == nullptr &&
                    n.eventFunc == nullptr && n.initFunc == nullptr && n.externalDataFunc == nullptr &&
                    n.modFunc == nullptr);
        EXPECT_EQ(n.getNumParameters(), 0);

        // an empty node stays callable
        PrepareSpecs ps;
        n.prepare(&ps);
        ProcessData d;
        n.process(d);
        n.destroyObject();
    }
}

TEST(OpaqueNodeCreate, TheRefusingPolyVariantKeepsTheParametersButNeverRuns)
{
    NodePropertyRegistry::Holder registry;

    OpaqueNode n;
    n.create<wrap::illegal_poly<Inner>>();
    auto& w = *static_cast<wrap::illegal_poly<Inner>*>(n.getObjectPtr());

    EXPECT_TRUE(n.isPoly);
    EXPECT_EQ(n.description, "(not available in a poly network)");
    EXPECT_EQ(n.getNumChannels(), -1);
    EXPECT_FALSE(n.hasModOutput);
    EXPECT_TRUE(registry->getNodeIds("IsPolyphonic").contains("illegal_poly"));
    EXPECT_FALSE(registry->getNodeIds("IsProcessingRunaEvent").contains("illegal_poly"));

    ASSERT_EQ(n.getNumParameters(), 1);
    // Goes through the wrapper's parameter list to Inner::setParameter<0>(), which sets the gain
    // that the frame check further down relies on.
    n.getParameterList().getReference(0).call(0.5);
    EXPECT_EQ(w.obj.gain, 0.5) << "the parameter reaches the inner node";

    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 512;
    ps.numChannels = 2;

    try
    {
        n.prepare(&ps);
        FAIL() << "prepare must throw";
    }
    catch (const Error& e)
    {
        EXPECT_EQ(e.error, Error::IllegalPolyphony);
        EXPECT_EQ(e.expected, 0);
        EXPECT_EQ(e.actual, 0);
    }

    OpaqueNode::StereoFrame frame{0.5f, 0.25f};
    n.processStereoFrame(frame);
    // The gain is 0.5 by now, so an inner node that ran would turn 0.5 into 0.25.
    EXPECT_EQ(frame[0], 0.5f) << "the inner node's frame never runs";

    // initialise and external data still reach the inner node
    n.initFunc(n.getObjectPtr(), nullptr);
    // The null NodeBase passed above does no harm because Inner::initialise() ignores its argument
    // and just counts the call.
    EXPECT_EQ(w.obj.numInitialised, 1);
    n.setExternalData(kolt::ExternalData(), 2);
    EXPECT_EQ(w.obj.lastIndex, 2);
}

// A read hands over the value and clears the pending state in one go: v stays untouched at -1
// before the first set, and a second read after 0.75 reports nothing new.
TEST(PendingModulation, HandsAValueOutOnce)
{
    PendingModulation m;
    double v = -1.0;
    EXPECT_FALSE(m.getChangedValue(v));
    EXPECT_EQ(v, -1.0);

    m.setModValue(0.75);
    EXPECT_TRUE(m.getChangedValue(v));
    EXPECT_EQ(v, 0.75);
    EXPECT_FALSE(m.getChangedValue(v));
}

} // namespace
} // namespace weavenet
