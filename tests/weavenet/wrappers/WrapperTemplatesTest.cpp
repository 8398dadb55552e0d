/*
 * Tests two wrappers around a node: mod, which passes a value reported by the node on to a
 * parameter, and data, which ties a node to a data slot. For mod, the tests change what the inner
 * node will report, send a block, event or frame through the wrapper and read the values that
 * reached the parameter. For data, destructors write to a shared log, so that the order of
 * destruction can be compared.
 */
#include "weavenet/wrappers/Mod.h"

#include "weavenet/wrappers/Data.h"

#include "core/events/RunaEvent.h"
#include "weavenet/node/DynamicBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace weavenet
{
namespace
{

/** Reports "next" once after every block and event while "pending" is set;
    counts its initialise calls. */
struct Source
{
    static constexpr bool isProcessingRunaEvent = true;

    void process(ProcessData&) { pending = true; }
    void handleRunaEvent(runa::RunaEvent&) { pending = true; }
    void initialise(NodeBase*) { ++numInitialised; }

    // The return value says whether v was written: on 0 it is left as it was, so the wrapper has
    // nothing to send.
    int handleModulation(double& v)
    {
        if (!pending)
            return 0;

        pending = false;
        v = next;
        return 1;
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription p("Next");
        p.index = 0;
        list.add(p);
    }

    bool pending = false;
    double next = 0.5;
    int numInitialised = 0;
};

struct Recorder
{
    static void record(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

TEST(ModWrapper, SendsWhatTheInnerOpaqueNodeReportsAfterBlocksAndEvents)
{
    wrap::mod<parameter::dynamic_base_holder, OpaqueNode> m;
    m.obj.create<Source>();
    // The cast holds because create<Source> has just put a Source into the opaque node.
    auto& source = *static_cast<Source*>(m.obj.getObjectPtr());

    Recorder r;
    m.getParameter().setParameter(nullptr, new parameter::dynamic_base(Recorder::record, &r));
    // Drops whatever connecting the parameter may have sent, so that only values from the calls
    // below are compared.
    r.values.clear();

    ProcessData d;
    m.process(d);
    source.next = 0.75;
    runa::RunaEvent e;
    m.handleRunaEvent(e);

    OpaqueNode::MonoFrame f{0.0f};
    m.processFrame(f); // reports nothing new

    // 0.5 comes from the block and 0.75 from the event. The event's report cleared pending, so the
    // frame adds no third value.
    EXPECT_EQ(r.values, (std::vector<double>{0.5, 0.75}));

    m.initialise(nullptr);
    EXPECT_EQ(source.numInitialised, 1);

    ParameterDescriptionList list;
    m.createParameters(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.getReference(0).getId(), "Next");
}

/** Doubles frames and always reports 1. */
struct Doubler
{
    template <size_t C>
    void processFrame(std::array<float, C>& f)
    {
        for (auto& s : f)
            s *= 2.0f;
    }

    int handleModulation(double& v)
    {
        v = 1.0;
        return 1;
    }
};

TEST(ModWrapper, AroundANodeClassTheFramesReachTheNode)
{
    wrap::mod<parameter::dynamic_base_holder, Doubler> m;
    std::array<float, 2> f{0.25f, -1.0f};
    m.processFrame(f);

    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], -2.0f);
    // No parameter is connected here; the reported 1 is read back from the holder itself.
    EXPECT_EQ(m.getParameter().getDisplayValue(), 1.0);
}

// Lives at file scope because the destructors write to it after the objects' own scope has ended;
// the test clears it first.
std::vector<std::string> teardown;

struct LoggedNode : public data::base
{
    ~LoggedNode() override { teardown.push_back("node"); }
};

/** A table slot that checks at its end that the wrapper's weak references are gone. */
struct LoggedSlot : public data::dynamic::table
{
    LoggedSlot(data::base& owner, int index) : data::dynamic::table(owner, index) {}

    // The weak reference reads null only if the wrapper has already cleared it, so the logged text
    // tells which of the two came first.
    ~LoggedSlot() override { teardown.push_back(wrapper.get() == nullptr ? "slot after the wrapper" : "slot"); }

    juce::WeakReference<wrap::data<LoggedNode, LoggedSlot>> wrapper;
};

TEST(DataWrapper, WeakReferencesGoFirstThenTheSlotThenTheNode)
{
    teardown.clear();

    {
        OpaqueNode n;
        n.create<wrap::data<LoggedNode, LoggedSlot>>();
        auto* w = static_cast<wrap::data<LoggedNode, LoggedSlot>*>(n.getObjectPtr());
        w->slot.wrapper = w;
        EXPECT_EQ(w->obj.externalData.obj, w->slot.getInternalData()) << "the slot hands its table at once";
    }

    // The slot is built with a reference to its owner, so it has to go while the node still
    // exists.
    EXPECT_EQ(teardown, (std::vector<std::string>{"slot after the wrapper", "node"}));
}

} // namespace
} // namespace weavenet
