/*
 * Checks the node that keeps an object of an unknown type in raw storage and reaches it through a
 * table of function pointers. fillWith() shows the order of steps: destroy the old object,
 * allocate, construct in place, then set the entries and the parameter list. Calls on the node
 * hand the object pointer to the matching entry, and several tests leave entries empty to see the
 * call skipped. The logging nodes write to a CallLog outside themselves, and two object sizes
 * cover both inline and heap storage.
 */
#include "weavenet/hosting/OpaqueNode.h"

#include "core/events/RunaEvent.h"
#include "core/objects/RuntimeTarget.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/ExternalData.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace weavenet
{
namespace
{

// Measures on a live object, so unlike offsetof it does not depend on the type having standard
// layout.
std::ptrdiff_t offsetIn(const void* owner, const void* field)
{
    return static_cast<const char*>(field) - static_cast<const char*>(owner);
}

bool isAligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// A region that ends exactly where the outer one ends still counts as inside.
bool liesIn(const void* p, std::size_t size, const void* start, std::size_t length)
{
    auto* b = static_cast<const char*>(p);
    auto* s = static_cast<const char*>(start);
    return b >= s && b + size <= s + length;
}

// Records what the table entries did, in call order.
struct CallLog
{
    std::vector<std::string> calls;
    double lastSampleRate = 0.0;
    int lastNumSamples = 0;
    int lastExternalIndex = -1;
    bool lastAdd = false;
    int numDestroyed = 0;
};

// A node of a chosen size that logs every call into a shared CallLog.
template <int Size>
struct LoggingNode
{
    explicit LoggingNode(CallLog& l) : log(&l) {}
    // The count is kept in the log because the node's own memory is cleared or freed once it has
    // been destroyed.
    ~LoggingNode() { log->numDestroyed++; }

    void prepare(PrepareSpecs* s)
    {
        log->calls.push_back("prepare");
        log->lastSampleRate = s->sampleRate;
    }

    void reset() { log->calls.push_back("reset"); }

    void process(ProcessData& d)
    {
        log->calls.push_back("process");
        log->lastNumSamples = d.numSamples;

        for (int c = 0; c < d.numChannels; c++)
            for (int i = 0; i < d.numSamples; i++)
                d.data[c][i] *= 2.0f;
    }

    void handleEvent(runa::RunaEvent& e) { log->calls.push_back("event " + std::to_string(e.getNoteNumber())); }

    void setParameter(double v) { lastParameter = v; }

    CallLog* log;
    double lastParameter = 0.0;
    // Size 64 gives 32 bytes of padding and 256 gives 224. With two 8-byte members in front, the
    // objects take 48 and 240 bytes, which only has to put them on either side of the inline
    // limit.
    char padding[Size > 32 ? Size - 32 : 1] = {};
};

// How a creator fills an opaque node for a node class.
template <class T>
void fillWith(OpaqueNode& n, CallLog& log)
{
    // An earlier object must be destroyed while its own destructor entry and memory are still in
    // place, as the steps below replace both.
    n.destroyObject();
    n.allocateObjectSpace(static_cast<int>(sizeof(T)));
    auto* object = new (n.getObjectPtr()) T(log);

    // The type is known only here. Lambdas without captures turn into plain function pointers, and
    // each one casts back to the T constructed above.
    n.destructFunc = [](void* o) { static_cast<T*>(o)->~T(); };
    n.prepareFunc = [](void* o, PrepareSpecs* s) { static_cast<T*>(o)->prepare(s); };
    n.resetFunc = [](void* o) { static_cast<T*>(o)->reset(); };
    n.processFunc = [](void* o, ProcessData& d) { static_cast<T*>(o)->process(d); };
    // The two frame entries ignore the object. One adds 1 and the other swaps the channels, so a
    // test can tell which of them ran.
    n.monoFrameFunc = [](void* o, OpaqueNode::MonoFrame& f) { f[0] += 1.0f; };
    n.stereoFrameFunc = [](void* o, OpaqueNode::StereoFrame& f) { std::swap(f[0], f[1]); };
    n.eventFunc = [](void* o, runa::RunaEvent& e) { static_cast<T*>(o)->handleEvent(e); };
    n.externalDataFunc = [](void* o, const kolt::ExternalData&, std::int32_t index)
    { static_cast<T*>(o)->log->lastExternalIndex = index; };
    n.runtimeTargetFunc = [](void* o, bool add, const runtime_target::connection&)
    { static_cast<T*>(o)->log->lastAdd = add; };

    n.numChannels = 2;
    n.hasTail = false;

    ParameterDescriptionList list;
    ParameterDescription p("Gain");
    p.index = 0;
    // The callback stores the address of the object inside the node, so this has to follow the
    // construction and is valid only until the object is destroyed.
    p.setCallback<T, &T::setParameter>(*object);
    list.add(p);
    n.fillParameterList(list);
}

using SmallNode = LoggingNode<64>;
using LargeNode = LoggingNode<256>;

// The limit itself belongs to the heap side, which is why one check is strict and the other is
// not.
static_assert(sizeof(SmallNode) < OpaqueNode::InlineStorageSize, "fits inline");
static_assert(sizeof(LargeNode) >= OpaqueNode::InlineStorageSize, "needs a heap block");

TEST(OpaqueNode, FieldsKeepTheirBinaryLayout)
{
    OpaqueNode n;

    // The table a compiled library fills: order and widths are fixed.
    EXPECT_EQ(offsetIn(&n, &n.description), 8);
    EXPECT_EQ(offsetIn(&n, &n.auxObject), 16);
    EXPECT_EQ(offsetIn(&n, &n.objectPtr), 24);
    EXPECT_EQ(offsetIn(&n, &n.objectSize), 32);
    EXPECT_EQ(offsetIn(&n, n.inlineStorage), 40);
    // 16 bytes more than the inline limit of 128. The storage starts at offset 40, which is no
    // multiple of 16, so the object may have to move up to the next boundary.
    EXPECT_EQ(sizeof(n.inlineStorage), 144u);
    EXPECT_EQ(offsetIn(&n, &n.heapBlock), 184);
    EXPECT_EQ(offsetIn(&n, &n.isPoly), 192);
    EXPECT_EQ(offsetIn(&n, &n.canBeSuspended), 195);
    EXPECT_EQ(offsetIn(&n, &n.eventFunc), 200);
    // Eleven pointers of 8 bytes run from eventFunc at 200, so the last one sits at 200 + 10 * 8 =
    // 280. An entry added in between would shift everything after it.
    EXPECT_EQ(offsetIn(&n, &n.modFunc), 280);
    EXPECT_EQ(offsetIn(&n, &n.parameters), 288);
    EXPECT_EQ(offsetIn(&n, &n.processesEvents), 304);
    EXPECT_EQ(offsetIn(&n, &n.numChannels), 308);
    EXPECT_EQ(offsetIn(&n, &n.numParameters), 312);
    EXPECT_EQ(offsetIn(&n, n.numDataObjects), 316);
    // Five counts of 4 bytes start at 316 and end at 336, which is the full size with no padding
    // behind them.
    EXPECT_EQ(sizeof(OpaqueNode), 336u);

    PrepareSpecs ps;
    EXPECT_EQ(offsetIn(&ps, &ps.blockSize), 8);
    EXPECT_EQ(offsetIn(&ps, &ps.numChannels), 12);
    EXPECT_EQ(offsetIn(&ps, &ps.polyHandler), 16);

    ProcessData pd;
    EXPECT_EQ(offsetIn(&pd, &pd.events), 8);
    EXPECT_EQ(offsetIn(&pd, &pd.numSamples), 16);
    EXPECT_EQ(offsetIn(&pd, &pd.numEvents), 20);
    EXPECT_EQ(offsetIn(&pd, &pd.numChannels), 24);

    ParameterDescription d;
    EXPECT_EQ(offsetIn(&d, d.id), 4);
    EXPECT_EQ(offsetIn(&d, &d.min), 36);
    EXPECT_EQ(offsetIn(&d, &d.interval), 52);
    EXPECT_EQ(offsetIn(&d, &d.inverted), 56);
    EXPECT_EQ(offsetIn(&d, &d.hasId), 57);
    EXPECT_EQ(offsetIn(&d, &d.callbackObject), 64);
    EXPECT_EQ(offsetIn(&d, &d.callbackFunction), 72);
    EXPECT_EQ(offsetIn(&d, &d.valueNames), 80);
}

TEST(OpaqueNode, StartsEmpty)
{
    OpaqueNode n;

    EXPECT_EQ(n.getObjectPtr(), nullptr);
    EXPECT_EQ(n.getObjectSize(), 0u);
    // -1 tells a node that has not been filled from one that has no channels.
    EXPECT_EQ(n.numChannels, -1);
    EXPECT_EQ(n.getNumParameters(), 0);
    EXPECT_TRUE(n.hasTail);
    EXPECT_FALSE(n.isPoly || n.canBePolyphonic || n.canBeSuspended || n.processesEvents || n.hasModOutput);
    EXPECT_TRUE(n.eventFunc == nullptr && n.destructFunc == nullptr && n.prepareFunc == nullptr &&
                n.resetFunc == nullptr && n.processFunc == nullptr && n.monoFrameFunc == nullptr &&
                n.stereoFrameFunc == nullptr && n.initFunc == nullptr && n.externalDataFunc == nullptr &&
                n.runtimeTargetFunc == nullptr && n.modFunc == nullptr);

    for (int i = 0; i < OpaqueNode::NumDataTypes; i++)
        EXPECT_EQ(n.getNumDataObjects(i), 0);

    // Nothing to destroy, nothing to prepare.
    n.destroyObject();
    n.prepare(nullptr);
    EXPECT_EQ(n.getObjectPtr(), nullptr);
}

TEST(OpaqueNode, ObjectStorageIsInlineBelow128BytesAndAlwaysAligned)
{
    OpaqueNode n;

    // Even if alignment moves the object up by 15 bytes, 120 + 15 = 135 still fits into the 144
    // bytes of inline storage.
    n.allocateObjectSpace(120);
    ASSERT_NE(n.getObjectPtr(), nullptr);
    EXPECT_TRUE(isAligned(n.getObjectPtr()));
    EXPECT_TRUE(liesIn(n.getObjectPtr(), 120, n.inlineStorage, sizeof(n.inlineStorage)));
    EXPECT_EQ(n.heapBlock, nullptr);

    // The first size that goes to the heap. The block is 16 bytes larger than asked for, which
    // leaves room for the same alignment step.
    n.allocateObjectSpace(128);
    EXPECT_NE(n.heapBlock, nullptr);
    EXPECT_TRUE(isAligned(n.getObjectPtr()));
    EXPECT_TRUE(liesIn(n.getObjectPtr(), 128, n.heapBlock, 128 + 16));
    EXPECT_FALSE(liesIn(n.getObjectPtr(), 1, n.inlineStorage, sizeof(n.inlineStorage)));

    n.allocateObjectSpace(200);
    auto* heapObject = static_cast<const std::uint8_t*>(n.getObjectPtr());
    EXPECT_TRUE(std::all_of(heapObject, heapObject + 200, [](std::uint8_t b) { return b == 0; }));

    // The same size again keeps the storage.
    n.allocateObjectSpace(200);
    EXPECT_EQ(n.getObjectPtr(), heapObject);

    // Going back to a small size has to release the heap block and return to the inline storage.
    n.allocateObjectSpace(64);
    EXPECT_EQ(n.heapBlock, nullptr);
    EXPECT_EQ(n.getObjectSize(), 64u);
    EXPECT_TRUE(liesIn(n.getObjectPtr(), 64, n.inlineStorage, sizeof(n.inlineStorage)));
}

template <class NodeType>
class FilledNode : public ::testing::Test
{
protected:
    void SetUp() override { fillWith<NodeType>(node, log); }

    // Declared before the node so that it is destroyed after it: the node's destructor runs
    // ~LoggingNode(), which still writes to the log.
    CallLog log;
    OpaqueNode node;
};

using NodeSizes = ::testing::Types<SmallNode, LargeNode>;
TYPED_TEST_SUITE(FilledNode, NodeSizes);

TYPED_TEST(FilledNode, RunsEveryEntryOnTheObject)
{
    auto& n = this->node;
    auto& log = this->log;

    runa::PolyHandler handler;
    PrepareSpecs specs{48000.0, 512, 2, &handler};
    n.prepare(&specs);
    // One call to prepare() runs both entries in this order, so a host need not reset the node
    // itself after preparing it.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare", "reset"}));
    EXPECT_EQ(log.lastSampleRate, 48000.0);

    float left[4] = {1, 2, 3, 4}, right[4] = {-1, -2, -3, -4};
    float* channels[2] = {left, right};
    ProcessData d;
    d.data = channels;
    d.numSamples = 4;
    d.numChannels = 2;
    n.process(d);
    EXPECT_EQ(left[3], 8.0f);
    EXPECT_EQ(right[0], -2.0f);

    OpaqueNode::MonoFrame mono{0.5f};
    n.processMonoFrame(mono);
    EXPECT_EQ(mono[0], 1.5f);

    OpaqueNode::StereoFrame stereo{1.0f, 2.0f};
    n.processStereoFrame(stereo);
    EXPECT_EQ(stereo, (OpaqueNode::StereoFrame{2.0f, 1.0f}));

    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    n.handleRunaEvent(e);
    n.reset();
    EXPECT_EQ(log.calls.back(), "reset");
    EXPECT_EQ(log.calls[log.calls.size() - 2], "event 60");

    n.setExternalData(kolt::ExternalData(), 3);
    EXPECT_EQ(log.lastExternalIndex, 3);

    n.connectToRuntimeTarget(true, runtime_target::connection());
    EXPECT_TRUE(log.lastAdd);

    // The parameter callback reaches the object.
    ASSERT_EQ(n.getNumParameters(), 1);
    n.getParameterList()[0].call(0.75);
    EXPECT_EQ(static_cast<TypeParam*>(n.getObjectPtr())->lastParameter, 0.75);
}

TYPED_TEST(FilledNode, DestroyingRunsTheDestructorOnceAndCanRefill)
{
    auto& n = this->node;
    auto& log = this->log;

    n.destroyObject();
    EXPECT_EQ(log.numDestroyed, 1);
    EXPECT_EQ(n.getObjectPtr(), nullptr);
    EXPECT_EQ(n.getObjectSize(), 0u);
    EXPECT_EQ(n.heapBlock, nullptr);
    // With this entry and the object pointer cleared, a second destroyObject() finds nothing to
    // do, and the count stays at 1 further down.
    EXPECT_EQ(n.destructFunc, nullptr);
    // The parameter callbacks hold the address of the destroyed object, so they have to go
    // together with it.
    EXPECT_EQ(n.getParameterList().size(), 0);
    EXPECT_EQ(n.getNumParameters(), 0);
    EXPECT_TRUE(
        std::all_of(std::begin(n.inlineStorage), std::end(n.inlineStorage), [](std::uint8_t b) { return b == 0; }));

    // The other entries keep their values.
    EXPECT_NE(n.processFunc, nullptr);
    EXPECT_NE(n.prepareFunc, nullptr);

    n.destroyObject();
    EXPECT_EQ(log.numDestroyed, 1);

    // Filled again, the node destroys the new object with itself.
    {
        OpaqueNode other;
        fillWith<TypeParam>(other, log);
        // The second fill destroys the object of the first, which takes the count from 1 to 2.
        // Leaving the scope destroys the other one and makes it 3.
        fillWith<TypeParam>(other, log);
        EXPECT_EQ(log.numDestroyed, 2);
    }

    EXPECT_EQ(log.numDestroyed, 3);
}

TEST(OpaqueNode, EmptyEntriesAreSkipped)
{
    CallLog log;
    OpaqueNode n;
    fillWith<SmallNode>(n, log);

    // Without a prepare entry neither prepare nor reset runs.
    n.prepareFunc = nullptr;
    PrepareSpecs specs{44100.0, 64, 2, nullptr};
    n.prepare(&specs);
    EXPECT_TRUE(log.calls.empty());

    n.externalDataFunc = nullptr;
    n.runtimeTargetFunc = nullptr;
    n.setExternalData(kolt::ExternalData(), 1);
    n.connectToRuntimeTarget(true, runtime_target::connection());
    // -1 and false are the start values of the log, so nothing has reached the object.
    EXPECT_EQ(log.lastExternalIndex, -1);
    EXPECT_FALSE(log.lastAdd);

    double value = 0.0;
    // fillWith() sets no modulation entry, and a missing entry reports no change.
    EXPECT_FALSE(n.handleModulation(value));
}

TEST(OpaqueNode, AnUnfilledNodeLeavesAudioAndEventsAlone)
{
    // a library entry that gave no object still gets processed by its host
    OpaqueNode n;
    float left[2] = {1, 2}, right[2] = {3, 4};
    float* channels[2] = {left, right};
    ProcessData d;
    d.data = channels;
    d.numSamples = 2;
    d.numChannels = 2;
    n.process(d);
    EXPECT_EQ(left[1], 2.0f);
    EXPECT_EQ(right[0], 3.0f);

    OpaqueNode::MonoFrame mono{0.5f};
    n.processMonoFrame(mono);
    OpaqueNode::StereoFrame stereo{1.0f, 2.0f};
    n.processStereoFrame(stereo);
    EXPECT_EQ(stereo, (OpaqueNode::StereoFrame{1.0f, 2.0f}));

    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
    n.handleRunaEvent(e);
    EXPECT_EQ(e.getNoteNumber(), 60);
}

TEST(OpaqueNode, ModulationCountsOnlyPositiveResults)
{
    struct Case
    {
        std::int32_t result;
        bool expected;
    };

    for (auto c : {Case{1, true}, Case{7, true}, Case{0, false}, Case{-1, false}})
    {
        OpaqueNode n;
        // The object is a bare integer that the entry returns as its result. It needs no
        // destructor, so destructFunc can stay empty.
        n.allocateObjectSpace(sizeof(std::int32_t));
        *static_cast<std::int32_t*>(n.getObjectPtr()) = c.result;
        n.modFunc = [](void* o, double& v)
        {
            v = 0.25;
            return *static_cast<std::int32_t*>(o);
        };

        double value = 0.0;
        EXPECT_EQ(n.handleModulation(value), c.expected) << c.result;
        // The value gets through even for 0 and -1, so only the return value tells a host whether
        // to use it.
        EXPECT_EQ(value, 0.25);
    }
}

TEST(OpaqueNode, ParameterListIsSortedByIndex)
{
    auto makeList = [](std::initializer_list<int> indexes)
    {
        ParameterDescriptionList list;

        for (auto i : indexes)
        {
            ParameterDescription p("P" + juce::String(i));
            p.index = i;
            list.add(p);
        }

        return list;
    };

    OpaqueNode n;
    // The indexes go in as 2, 0, 1 and are expected as 0, 1, 2, so that position and index agree.
    n.fillParameterList(makeList({2, 0, 1}));
    ASSERT_EQ(n.getNumParameters(), 3);

    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(n.getParameterList()[i].index, i);
        EXPECT_EQ(n.getParameterList()[i].getId(), "P" + juce::String(i));
    }

    // The host's copy is appended to what its list already holds.
    auto copy = makeList({9});
    // One entry plus the node's three makes four. The 9 stays in front, because the host's list is
    // only appended to and not sorted again.
    n.getParameterDescriptions(copy);
    ASSERT_EQ(copy.size(), 4);
    EXPECT_EQ(copy[0].index, 9);
    EXPECT_EQ(copy[3].index, 2);

    // Refilling replaces the list.
    n.fillParameterList(makeList({5}));
    EXPECT_EQ(n.getNumParameters(), 1);
    EXPECT_EQ(n.getParameterList()[0].index, 5);

    n.fillParameterList(ParameterDescriptionList());
    EXPECT_EQ(n.getNumParameters(), 0);
}

} // namespace
} // namespace weavenet
