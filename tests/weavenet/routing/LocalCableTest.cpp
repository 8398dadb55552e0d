/*
 * Exercises local cables, nodes that share one value with the other cables of the same id. A test
 * builds a network from value trees, then sends values through a cable's first parameter or edits
 * its id in the tree, and checks the effect on peers, on the manager's id list and stored values,
 * on the editor and on the list rows. The fixture connects recorders to cable outputs, so a test
 * can see what was sent as well as what was stored. Recorders have to outlive the network, and a
 * recorder has to be connected before the change it should hear.
 */
#include "weavenet/routing/LocalCableBase.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/routing/LocalCableConversions.h"
#include "weavenet/routing/LocalCableEditor.h"

#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"

#include "resources/dialogs/DialogUtilities.h"

#include "tests/AllocationCounting.h"
#include "tests/RenderedImage.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/routing/LocalCableTrees.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace weavenet
{
namespace routing
{
namespace
{

/** What the editor finds its node through. */
class NodeComponentStub : public juce::Component, public NodeComponentInterface
{
public:
    explicit NodeComponentStub(NodeBase* n) : node(n) { setSize(200, 100); }
    NodeBase* getNode() const override { return node.get(); }

private:
    // Weak, so getNode() gives null once the node is deleted instead of a dangling pointer.
    juce::WeakReference<NodeBase> node;
};

/** Records what a modulation output sends. */
struct Recorder
{
    // The output calls back through a plain function pointer and an untyped object, so the object
    // passed beside this function must be a Recorder.
    static void record(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }
    std::vector<double> values;
};

/** Answers the name dialog with a fixed text. */
class AnswerPresenter : public runa::DialogPresenter
{
public:
    // Installs itself as the current presenter and keeps the one it replaced, which the destructor
    // puts back. Instances therefore have to end in the reverse order of their creation.
    explicit AnswerPresenter(const juce::String& a) : answer(a), previous(setCurrent(this)) {}
    ~AnswerPresenter() override { setCurrent(previous); }

    juce::String askForText(const juce::String&, const juce::String& message, const juce::String&) override
    {
        // Keeps the prompt so a test can check both its wording and that the dialog was asked
        // exactly once.
        asked.add(message);
        return answer;
    }

    juce::String answer;
    juce::StringArray asked;

private:
    runa::DialogPresenter* previous;
};

class LocalCableTest : public test::NetworkTest
{
protected:
    // the network goes before the recorders its nodes write to
    ~LocalCableTest() override { holder = nullptr; }

    static juce::ValueTree cable(const juce::String& nodeId, const juce::String& localId,
                                 const juce::String& path = "routing.local_cable")
    {
        return test::localCableTree(nodeId, localId, path);
    }

    // Renames a cable by writing to its tree, without undo; the cable picks the change up from
    // there. The LocalId property has to be in the tree already, because the lookup otherwise
    // yields an invalid tree and nothing is renamed.
    static void setLocalId(NodeBase* n, const juce::String& id)
    {
        n->getValueTree()
            .getChildWithName(PropertyIds::Properties)
            .getChildWithProperty(PropertyIds::ID, PropertyIds::LocalId.toString())
            .setProperty(PropertyIds::Value, id, nullptr);
    }

    DspNetwork* build(std::initializer_list<juce::ValueTree> nodes)
    {
        return make(network("net", node("container.chain", "root", nodes)));
    }

    // Adds a cable to a network that already runs. The node is created from the tree first, and
    // then the same tree is added under the root; both handles refer to the same data, so later
    // edits through either one reach the node. Gives null if the tree doesn't create a local
    // cable.
    local_cable_base* addCable(DspNetwork* n, const juce::String& nodeId, const juce::String& localId)
    {
        auto t = cable(nodeId, localId);
        auto* c = dynamic_cast<local_cable_base*>(n->createFromValueTree(false, t, true));
        n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes).addChild(t, -1, nullptr);
        return c;
    }

    // Connects a new recorder to the cable's output. The values are cleared after connecting, so a
    // test counts just what is sent from then on.
    Recorder& record(local_cable_base* c)
    {
        recorders.push_back(std::make_unique<Recorder>());
        // The output keeps a raw pointer to the recorder. Each one is held by unique_ptr, so its
        // address stays the same when the vector grows.
        c->getParameterHolder()->setParameter(c, new parameter::dynamic_base(Recorder::record, recorders.back().get()));
        recorders.back()->values.clear();
        return *recorders.back();
    }

    /** A new cable with an empty id moved to localId: the last value it
        heard (-1 for none). */
    double joinLater(DspNetwork* n, const juce::String& nodeId, const juce::String& localId)
    {
        // Starting with an empty id lets the recorder be connected before the cable joins; with
        // the id set at once, the value sent on joining would be missed. A result of -1 also
        // covers a cable that could not be created.
        auto* c = addCable(n, nodeId, "");

        if (c == nullptr)
            return -1.0;

        auto& r = record(c);
        setLocalId(c, localId);
        return r.values.empty() ? -1.0 : r.values.back();
    }

    // The cable's value is its first parameter, so this is the tree that holds its range.
    static juce::ValueTree valueTree(NodeBase* n)
    {
        return n->getValueTree().getChildWithName(PropertyIds::Parameters).getChild(0);
    }

    std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST_F(LocalCableTest, CablesOfOneIdShareTheirValue)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "x"), cable("other", "y")});
    auto* a = get<local_cable_base>(n, "a");
    auto* b = get<local_cable_base>(n, "b");
    auto* c = get<local_cable_base>(n, "c");
    auto* other = get<local_cable_base>(n, "other");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && other != nullptr);
    EXPECT_EQ(a->getManager()->getIds(), juce::StringArray({"x", "y"}));
    // A cable doesn't count itself: three nodes use "x", so a has two peers.
    EXPECT_EQ(a->getNumPeers(), 2);

    auto& ra = record(a);
    auto& rb = record(b);
    auto& rc = record(c);
    auto& rOther = record(other);

    a->getParameterFromIndex(0)->setValueAsync(0.4);

    for (auto* r : {&ra, &rb, &rc})
    {
        ASSERT_FALSE(r->values.empty());
        EXPECT_DOUBLE_EQ(r->values.back(), 0.4);
        // The bound is loose because a value may arrive by more than one peer. What matters is
        // that the exchange ends rather than circling between the three.
        EXPECT_LE(r->values.size(), 3u) << "a value coming back through a peer stops";
    }

    EXPECT_TRUE(rOther.values.empty()) << "another id hears nothing";
    EXPECT_DOUBLE_EQ(a->getManager()->getValue(a->getIndex()), 0.4);

    // a node joining the id later takes the stored value
    EXPECT_DOUBLE_EQ(joinLater(n, "late", "x"), 0.4);
    auto* late = get<local_cable_base>(n, "late");
    // With a, b and c already on "x", the fourth cable sees three peers.
    EXPECT_EQ(late->getNumPeers(), 3);
    EXPECT_EQ(static_cast<int>(late->getValueTree()[PropertyIds::NodeColour]), getSlotColour("x"));
}

TEST_F(LocalCableTest, TwoCablesOfOneIdSendAValueOnceEach)
{
    auto* n = build({cable("a", "x"), cable("b", "x")});
    auto* a = get<local_cable_base>(n, "a");
    auto* b = get<local_cable_base>(n, "b");
    ASSERT_TRUE(a != nullptr && b != nullptr);

    auto& ra = record(a);
    auto& rb = record(b);
    a->getParameterFromIndex(0)->setValueAsync(0.3);

    // Comparing the whole vector catches a value echoed from b back to a, which a check of the
    // last value alone would not show.
    EXPECT_EQ(ra.values, std::vector<double>({0.3}));
    EXPECT_EQ(rb.values, std::vector<double>({0.3}));
}

TEST_F(LocalCableTest, SelectingACableUnfoldsAndSelectsItsNodes)
{
    // Both the container and the cable inside it start folded, so selecting has to open the whole
    // path to the node and not just the node itself.
    auto box = node("container.chain", "box", {cable("a", "x")});
    box.setProperty(PropertyIds::Folded, true, nullptr);
    box.getChildWithName(PropertyIds::Nodes).getChild(0).setProperty(PropertyIds::Folded, true, nullptr);

    auto* n = build({box, cable("b", "x"), cable("c", "y")});
    // Selected beforehand to show that the old selection is replaced rather than added to.
    n->getSelection().addToSelection(n->getNodeWithId("c"));

    selectLocalCableNodes(*n, "x");

    juce::StringArray selected;

    for (auto& w : n->getSelection())
        selected.add(w->getId());

    // Sorted so the comparison doesn't depend on the order in which nodes were selected.
    selected.sort(false);
    EXPECT_EQ(selected, juce::StringArray({"a", "b"}));

    for (auto id : {"box", "a"})
        EXPECT_FALSE(static_cast<bool>(n->getNodeWithId(id)->getValueTree()[PropertyIds::Folded])) << id;

    auto item = n->createLocalCableListItem("y");
    auto* listItem = dynamic_cast<local_cable_base::ListItem*>(item.get());
    ASSERT_NE(listItem, nullptr);
    EXPECT_EQ(listItem->getCableId(), "y");
}

TEST_F(LocalCableTest, TheEditorPicksIdsAndShowsTheCablesNodes)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "y"), cable("d", "")});
    auto* a = get<local_cable_base>(n, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getExtraComponentBounds().getWidth(), 128);

    // Four cables give two names: "x" is used twice but listed once, and the empty id of d is left
    // out.
    EXPECT_EQ(local_cable_base::editor::getNetworkVariableNames(n->getValueTree()), juce::StringArray({"x", "y"}));

    NodeComponentStub holderOfA(a);
    local_cable_base::editor e(*a, nullptr);
    holderOfA.addAndMakeVisible(e);
    EXPECT_EQ(e.getWidth(), 128);
    EXPECT_EQ(e.getHeight(), 66);
    EXPECT_EQ(e.getNewButton().getTooltip(), "Create new local variable slot");
    EXPECT_EQ(e.getDebugButton().getTooltip(), "Show all connected local_cable nodes");

    // the first tick fills the name box
    auto& ids = e.getIdSelector();
    EXPECT_EQ(ids.getNumItems(), 0);
    // Ticks are called by hand, so the test needs no running message loop and knows exactly how
    // many have passed.
    e.timerCallback();
    ASSERT_EQ(ids.getNumItems(), 2);
    EXPECT_EQ(ids.getItemText(0), "x");
    EXPECT_EQ(ids.getItemText(1), "y");
    EXPECT_EQ(ids.getText(), "x");
    EXPECT_TRUE(e.getDebugButton().isVisible());
    EXPECT_FALSE(e.getNewButton().isVisible());
    // The button covers 4 to 24 and the box starts at 28; 28 plus its 100 pixels fills the
    // editor's width of 128.
    EXPECT_EQ(e.getNewButton().getBounds(), juce::Rectangle<int>(4, 4, 20, 20));
    EXPECT_EQ(ids.getBounds(), juce::Rectangle<int>(28, 0, 100, 28));

    // Synchronous notification runs the change handler before this call returns, so the new id can
    // be checked on the next line. The cable a now shares "y" with c alone, hence one peer.
    ids.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(a->getLocalId(), "y");
    EXPECT_EQ(a->getNumPeers(), 1);

    e.showConnectedNodes();
    juce::StringArray selected;

    for (auto& w : n->getSelection())
        selected.add(w->getId());

    selected.sort(false);
    EXPECT_EQ(selected, juce::StringArray({"a", "c"}));

    // a new name elsewhere reaches the box within eleven ticks
    setLocalId(n->getNodeWithId("d"), "z");

    for (int i = 0; i < 11; ++i)
        e.timerCallback();

    // The names are now "x" from b, "y" from a and c, and "z" from d. Refilling the box must not
    // lose the current choice, so its text is still "y".
    EXPECT_EQ(ids.getNumItems(), 3);
    EXPECT_EQ(ids.getText(), "y");

    // an empty name shows the "new" button after the next tick
    auto* d = get<local_cable_base>(n, "d");
    NodeComponentStub holderOfD(d);
    setLocalId(d, "");
    local_cable_base::editor empty(*d, nullptr);
    holderOfD.addAndMakeVisible(empty);
    empty.timerCallback();
    EXPECT_TRUE(empty.getNewButton().isVisible());
    EXPECT_FALSE(empty.getDebugButton().isVisible());
}

TEST_F(LocalCableTest, RangesStayEqualAcrossAnId)
{
    // One id joins a normalised and an unscaled cable, to show that the range is shared even where
    // the two treat values differently.
    auto* n = build({cable("a", "x"), cable("b", "x", "routing.local_cable_unscaled"), cable("c", "y")});
    auto* a = get<local_cable_base>(n, "a");
    auto* b = get<local_cable_base>(n, "b");
    auto* c = get<local_cable_base>(n, "c");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_TRUE(a->isUsingNormalisedRange());
    EXPECT_FALSE(b->isUsingNormalisedRange());

    struct Case
    {
        juce::Identifier key;
        double value;
    };

    // Each property is written to a alone and must turn up in b, while c on another id keeps its
    // own. The numbers have to differ from what c already holds, or the last check would fail
    // without any leak between ids.
    for (const auto& k : {Case{PropertyIds::MinValue, -2.0}, Case{PropertyIds::MaxValue, 5.0},
                          Case{PropertyIds::StepSize, 0.5}, Case{PropertyIds::SkewFactor, 0.3}})
    {
        valueTree(a).setProperty(k.key, k.value, nullptr);
        EXPECT_DOUBLE_EQ(static_cast<double>(valueTree(b)[k.key]), k.value) << k.key.toString();
        EXPECT_NE(static_cast<double>(valueTree(c)[k.key]), k.value) << k.key.toString();
    }
}

TEST_F(LocalCableTest, AnEmptyIdHasNoPeersNoColourAndNoEntry)
{
    auto* n = build({cable("a", ""), cable("b", ""), cable("c", "x")});
    auto* a = get<local_cable_base>(n, "a");
    auto* c = get<local_cable_base>(n, "c");
    ASSERT_TRUE(a != nullptr && c != nullptr);
    // Two cables with empty ids are not peers of each other: an empty id means unconnected, not a
    // shared name.
    EXPECT_EQ(a->getNumPeers(), 0);
    EXPECT_EQ(a->getIndex(), -1);
    EXPECT_EQ(static_cast<int>(a->getValueTree()[PropertyIds::NodeColour]), 0);
    EXPECT_EQ(a->getManager()->getIds(), juce::StringArray({"x"}));

    // The only user of "x" leaves, so the name has to go from the list and the cable has to lose
    // its colour.
    setLocalId(c, "");
    EXPECT_TRUE(a->getManager()->getIds().isEmpty());
    EXPECT_EQ(static_cast<int>(c->getValueTree()[PropertyIds::NodeColour]), 0);
}

TEST_F(LocalCableTest, StoredValuesFollowTheirIds)
{
    auto* n = build({cable("p", "first"), cable("q", "second")});
    auto* p = get<local_cable_base>(n, "p");
    auto* q = get<local_cable_base>(n, "q");
    ASSERT_TRUE(p != nullptr && q != nullptr);
    auto* m = p->getManager();

    // The ids sit at positions 0 and 1, with 0.2 and 0.7 stored beside them. If the values stayed
    // put when "first" is removed, "second" would read 0.2 at its new position.
    p->getParameterFromIndex(0)->setValueAsync(0.2);
    q->getParameterFromIndex(0)->setValueAsync(0.7);

    // "first" leaves: "second" moves to position 0 and keeps its value
    setLocalId(p, "");
    EXPECT_EQ(m->getIds(), juce::StringArray({"second"}));
    EXPECT_DOUBLE_EQ(m->getValue(0), 0.7);
    EXPECT_EQ(q->getIndex(), 0);

    // Hearing 0.7 shows that a joining cable is given the moved value too, not what the position
    // held before.
    EXPECT_DOUBLE_EQ(joinLater(n, "joined", "second"), 0.7);

    // a value set afterwards lands at the id's new position
    q->getParameterFromIndex(0)->setValueAsync(0.9);
    EXPECT_DOUBLE_EQ(m->getValue(0), 0.9);
}

TEST_F(LocalCableTest, IdsPastTheSixtyFourthStoreNoValue)
{
    auto* n = build({});

    // The inclusive bound makes one cable more than there are stored values: c0 to c64, where c64
    // gets index 64, one past the last slot at 63.
    for (int i = 0; i <= local_cable_base::NumValues; ++i)
        ASSERT_NE(addCable(n, "c" + juce::String(i), "id" + juce::String(i)), nullptr);

    auto* last = get<local_cable_base>(n, "c64");
    EXPECT_EQ(last->getIndex(), 64);
    last->getParameterFromIndex(0)->setValueAsync(0.5);
    // The 0.5 has nowhere to be stored, so reading past the slots gives 0.0.
    EXPECT_DOUBLE_EQ(last->getManager()->getValue(64), 0.0);

    // A result of 0.0 rather than -1 means the joining cable was sent a value, but not the 0.5 its
    // peer had set.
    EXPECT_DOUBLE_EQ(joinLater(n, "peer", "id64"), 0.0);
}

TEST_F(LocalCableTest, DeletedCablesLeaveTheirPeersAndTheIdList)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "z")});
    auto* a = get<local_cable_base>(n, "a");
    ASSERT_NE(a, nullptr);
    // Holds its own reference to the manager, so the checks below don't have to reach it through a
    // node.
    local_cable_base::Manager::Ptr m = a->getManager();
    EXPECT_EQ(a->getNumPeers(), 1);

    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    nodes.removeChild(nodes.getChildWithProperty(PropertyIds::ID, "b"), nullptr);
    // Removing the tree is followed by clear() so that the network lets go of the deleted node;
    // the peer count is read after that.
    n->clear(false, true);
    EXPECT_EQ(a->getNumPeers(), 0);

    nodes.removeChild(nodes.getChildWithProperty(PropertyIds::ID, "c"), nullptr);
    n->clear(false, true);
    EXPECT_EQ(m->getIds(), juce::StringArray({"x"}));
    // With "z" gone, "x" is still at position 0, and a value sent now has to land there.
    a->getParameterFromIndex(0)->setValueAsync(0.3);
    EXPECT_DOUBLE_EQ(m->getValue(0), 0.3);
}

TEST_F(LocalCableTest, EveryNameHasItsOwnSlotAfterRenames)
{
    auto* n = build({cable("p", "a"), cable("q", "b"), cable("r", "a")});
    // Looks the node up afresh each time, so the result is the index the cable holds now, after
    // any renames.
    auto index = [n](const char* id) { return get<local_cable_base>(n, id)->getIndex(); };
    EXPECT_EQ(index("p"), 0);
    EXPECT_EQ(index("q"), 1);
    EXPECT_EQ(index("r"), 0);

    // a to b, then the other a to c: three names, three slots, none stale
    setLocalId(n->getNodeWithId("p"), "b");
    // The name "a" survives the first rename because r still uses it, and goes with the second.
    // That leaves "b" and "c", and dropping "a" at position 0 shifts "b", so the indices held by p
    // and q have to follow.
    setLocalId(n->getNodeWithId("r"), "c");
    auto* m = get<local_cable_base>(n, "p")->getManager();
    EXPECT_EQ(m->getIds(), juce::StringArray({"b", "c"}));
    EXPECT_EQ(index("p"), index("q"));
    EXPECT_NE(index("r"), index("q"));
    // Looking the name up by the cable's own index catches an index that went stale while the list
    // itself was right.
    EXPECT_EQ(m->getIds()[index("r")], "c");
    EXPECT_EQ(m->getIds()[index("q")], "b");
}

TEST_F(LocalCableTest, TwoThreadsRegisterAndRefreshAtOnce)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "y"), cable("d", "z")});
    auto* a = get<local_cable_base>(n, "a");
    auto* c = get<local_cable_base>(n, "c");
    local_cable_base::Manager::Ptr m = a->getManager();
    std::atomic<bool> go{false};

    // Each thread removes and adds back its own cable, while both change the one id list. The
    // refreshes between these steps make each thread walk the list while the other may be editing
    // it.
    auto churn = [&](local_cable_base* cable, const char* name)
    {
        // Both threads wait here until the flag is set, so their loops overlap instead of the
        // first finishing before the second has started.
        while (!go.load())
            std::this_thread::yield();

        for (int i = 0; i < 300; ++i)
        {
            m->unregisterCable(cable);
            m->refresh(name);
            m->registerCable(cable);
            // Every third round, 100 of the 300, passes an empty name instead of the thread's own,
            // so both kinds of refresh run against the other thread's changes.
            m->refresh(i % 3 == 0 ? "" : name);
        }
    };

    std::thread first(churn, a, "x");
    std::thread second(churn, c, "y");
    go = true;
    first.join();
    second.join();

    // Runs after both threads have ended, to bring the indices up to date with the final list
    // before they are compared.
    m->refresh({});
    EXPECT_EQ(m->getIds().size(), 3);
    // The order of the ids depends on which thread registered last, so the index is compared with
    // the name's position rather than with a fixed number.
    EXPECT_EQ(a->getIndex(), m->getIds().indexOf("x"));
    EXPECT_EQ(c->getIndex(), m->getIds().indexOf("y"));
}

TEST_F(LocalCableTest, SettingAValueDoesNotAllocate)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "x")});
    auto* a = get<local_cable_base>(n, "a");
    ASSERT_NE(a, nullptr);
    auto* p = a->getParameterFromIndex(0);

    // Created after the network is built and the parameter looked up, so just the sends below are
    // counted.
    runa::test::ScopedAllocationCounter counter;

    // The value changes on each call, from 0 to 31/32, so no send can be skipped as a repeat.
    for (int i = 0; i < 32; ++i)
        p->setValueAsync(i / 32.0);

    EXPECT_EQ(counter.getNumAllocations(), 0);
}

TEST_F(LocalCableTest, ValuesMoveWhileIdsChangeOnAnotherThread)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "y")});
    auto* a = get<local_cable_base>(n, "a");
    auto* c = get<local_cable_base>(n, "c");
    ASSERT_TRUE(a != nullptr && c != nullptr);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            auto* p = a->getParameterFromIndex(0);

            // The second condition guarantees at least 1000 sends even if the renames are over
            // before this thread gets going.
            for (int i = 0; running.load() || i < 1000; ++i)
                p->setValueAsync((i % 100) / 100.0);
        });

    // The last round is i = 199, which is odd, so c ends on "y". While c is on "x" the name "y"
    // has no user and leaves the list, so the list shrinks and grows while values move.
    for (int i = 0; i < 200; ++i)
        setLocalId(c, i % 2 == 0 ? "x" : "y");

    running.store(false);
    audio.join();
    EXPECT_EQ(a->getManager()->getIds(), juce::StringArray({"x", "y"}));
}

// Creates a row and hands it over as its concrete type. For a short time both pointers hold the
// same object; c gives it up only if the cast worked, otherwise it still deletes the component and
// the result is null.
std::unique_ptr<local_cable_base::ListItem> listItem(DspNetwork* n, const juce::String& id)
{
    auto c = n->createLocalCableListItem(id);
    std::unique_ptr<local_cable_base::ListItem> item(dynamic_cast<local_cable_base::ListItem*>(c.get()));

    if (item != nullptr)
        c.release();

    return item;
}

juce::Colour dotCentre(const juce::Image& img)
{
    return img.getPixelAt(12, 12);
}
// A point to the right of the dot and near the top edge, clear of both the dot and the text's
// middle line, so it shows the plain row colour.
juce::Colour rowBackground(const juce::Image& img)
{
    return img.getPixelAt(26, 3);
}

TEST_F(LocalCableTest, ARowCountsItsNodesAndFillsItsDotWithTheValue)
{
    auto* n = build({cable("a", "x"), cable("b", "x"), cable("c", "x"), cable("d", "y")});
    auto* a = get<local_cable_base>(n, "a");
    ASSERT_NE(a, nullptr);

    auto x = listItem(n, "x");
    ASSERT_NE(x, nullptr);
    // A row has no size until it is given one, and without it nothing would be drawn to compare.
    x->setSize(200, local_cable_base::ListItem::Height);
    EXPECT_EQ(x->getName(), "x");
    EXPECT_EQ(x->getText(), "x (3x)");
    EXPECT_EQ(listItem(n, "y")->getText(), "y (1x)");

    // The slot colour is an int; the cast selects the constructor that takes a packed ARGB value.
    const auto colour = juce::Colour(static_cast<juce::uint32>(getSlotColour("x")));

    struct Case
    {
        double value;
        bool full;
    };

    // The two ends of the range give exact colours: at 0 the centre of the dot looks like the row
    // behind it, at 1 it has the full slot colour.
    for (const auto& c : {Case{0.0, false}, Case{1.0, true}})
    {
        a->getParameterFromIndex(0)->setValueAsync(c.value);
        EXPECT_DOUBLE_EQ(x->getNormalisedValue(), c.value);
        const auto img = runa::test::renderOnBlack(*x, "local_cable_row.png");

        if (c.full)
            EXPECT_EQ(dotCentre(img).getARGB(), colour.getARGB());
        else
            EXPECT_EQ(dotCentre(img).getARGB(), rowBackground(img).getARGB());
    }

    // a value in the first node's range is shown normalised
    auto range = valueTree(a);
    // With a range of 0 to 4, the value 1.0 is a quarter of the way along, hence 0.25.
    runa::ParameterRange::storeToValueTree(range, runa::ParameterRange(0.0, 4.0), nullptr);
    a->getParameterFromIndex(0)->setValueAsync(1.0);
    EXPECT_NEAR(x->getNormalisedValue(), 0.25, 1e-9);

    // a click selects the row's nodes, which outlines the row in green
    EXPECT_LT(rowBackground(runa::test::renderOnBlack(*x, "local_cable_row.png")).getGreen(), 0x40);
    // Selecting d first proves that the click replaces the selection: three nodes are selected
    // afterwards, and d is not among them.
    n->getSelection().addToSelection(n->getNodeWithId("d"));
    const auto now = juce::Time::getCurrentTime();
    x->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, x.get(), x.get(), now, {}, now, 1, false));
    EXPECT_EQ(n->getSelection().getNumSelected(), 3);
    EXPECT_FALSE(n->getSelection().isSelected(juce::WeakReference<NodeBase>(n->getNodeWithId("d"))));
    const auto selected = runa::test::renderOnBlack(*x, "local_cable_row_selected.png");
    // The pixel lies on the left edge, where the outline runs. Comparing green with red as well
    // rules out a merely bright or grey edge.
    EXPECT_GT(selected.getPixelAt(1, 12).getGreen(), 0x80);
    EXPECT_GT(selected.getPixelAt(1, 12).getGreen(), selected.getPixelAt(1, 12).getRed());
}

TEST_F(LocalCableTest, RowsPastTheValueSlotsAndRowsOfDeletedNodesShowNoValue)
{
    auto* n = build({});

    for (int i = 0; i <= local_cable_base::NumValues; ++i)
        ASSERT_NE(addCable(n, "c" + juce::String(i), "id" + juce::String(i)), nullptr);

    // Sent at full scale, so a row that read a wrong slot would show a filled dot.
    get<local_cable_base>(n, "c64")->getParameterFromIndex(0)->setValueAsync(1.0);
    auto past = listItem(n, "id64");
    ASSERT_NE(past, nullptr);
    past->setSize(200, local_cable_base::ListItem::Height);
    EXPECT_DOUBLE_EQ(past->getNormalisedValue(), 0.0);
    auto img = runa::test::renderOnBlack(*past, "local_cable_row_past_slots.png");
    EXPECT_EQ(dotCentre(img).getARGB(), rowBackground(img).getARGB());
    // Without this, a row that drew nothing would pass the check above, as both pixels would be
    // black.
    EXPECT_NE(rowBackground(img).getARGB(), juce::Colours::black.getARGB());

    // the row keeps its node after the delete but no longer draws it
    auto row = listItem(n, "id3");
    row->setSize(200, local_cable_base::ListItem::Height);
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    nodes.removeChild(nodes.getChildWithProperty(PropertyIds::ID, "c3"), nullptr);
    n->clear(false, true);
    img = runa::test::renderOnBlack(*row, "local_cable_row_deleted.png");

    // The image starts out black, so any other pixel means that the row still drew something for
    // the deleted node.
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            ASSERT_EQ(img.getPixelAt(x, y).getARGB(), juce::Colours::black.getARGB()) << x << ", " << y;
}

TEST_F(LocalCableTest, ARowOutlivingItsNetworkReleasesItsNodesLast)
{
    auto* n = build({cable("a", "x"), cable("b", "x")});
    auto row = listItem(n, "x");
    ASSERT_NE(row, nullptr);
    row->setSize(200, local_cable_base::ListItem::Height);

    // the nodes go when the row goes, after the network and its manager
    holder = nullptr;
    // The row owns references to its nodes, so both are still there without the network; the value
    // reads 0.0 because there is no manager left to ask.
    EXPECT_EQ(row->getNumNodes(), 2);
    EXPECT_DOUBLE_EQ(row->getNormalisedValue(), 0.0);
    runa::test::renderOnBlack(*row, "local_cable_row_orphan.png");
    // A click normally changes the network's selection, so here the row has to cope with having no
    // network.
    row->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, row.get(), row.get(), juce::Time::getCurrentTime(), {},
                                    juce::Time::getCurrentTime(), 1, false));
    // Released inside the test, so the nodes' destructors run here, with the network already gone.
    row.reset();
}

TEST_F(LocalCableTest, TheNewButtonNamesTheCableOnlyWithAnAnswer)
{
    auto* n = build({cable("a", "x")});
    auto* a = get<local_cable_base>(n, "a");
    ASSERT_NE(a, nullptr);
    NodeComponentStub holderOfA(a);
    local_cable_base::editor e(*a, nullptr);
    holderOfA.addAndMakeVisible(e);

    // The empty answer comes first, while the id is still "x", to show that cancelling leaves it
    // alone. Each round has its own presenter, so its list of prompts starts empty.
    for (const auto* answer : {"", "fresh"})
    {
        AnswerPresenter presenter(answer);
        e.createNewVariable();
        EXPECT_EQ(presenter.asked, juce::StringArray({"Please enter the name of the local variable"}));
        EXPECT_EQ(a->getLocalId(), juce::String(answer).isEmpty() ? "x" : answer);
    }
}
} // namespace
} // namespace routing
} // namespace weavenet
