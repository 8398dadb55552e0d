/*
 * Builds small node trees in memory, loads them into networks and checks both the live nodes and
 * the value trees behind them. A typical test shapes a tree with node() and network(), hands it to
 * make(), then edits the tree or calls the network and reads the result back, so tree and objects
 * are tested as one state. The fixture's holder owns the network made last, and some tests replace
 * or drop it to start afresh. Processing needs a channel count and a sample rate first, and
 * deferred dialogs show up after the message loop has run. The closing test measures node boxes
 * and depends on typefaces installed in its SetUp().
 */
#include "tests/CostGrowth.h"
#include "tests/ProductFonts.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/ChainNode.h"
#include "weavenet/kolt/VoiceResetter.h"
#include "weavenet/network/NetworkErrorHandler.h"

#include <map>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class DspNetworkTest : public NetworkTest
{
};

TEST_F(DspNetworkTest, LoadingWritesMissingRootDefaultsAndKeepsPresentOnes)
{
    // The polyphony asked of make() below is what AllowPolyphonic is expected to show, while the
    // other missing properties get fixed defaults.
    auto tree = network("net", node("container.chain", "net"));
    // Set before the load and to a value of its own, so the check for 4 fails if the loader
    // overwrites properties that are already present.
    tree.setProperty(CompileChannelAmount, 4, nullptr);

    auto* n = make(tree, true);

    EXPECT_EQ(tree[AllowCompilation], juce::var(false));
    EXPECT_EQ(tree[AllowPolyphonic], juce::var(true));
    EXPECT_EQ(static_cast<int>(tree[CompileChannelAmount]), 4);
    EXPECT_EQ(tree[HasTail], juce::var(true));
    EXPECT_EQ(tree[SuspendOnSilence], juce::var(false));
    EXPECT_EQ(tree[Version].toString(), "0.0.0");
    // ShowComments is not one of the written defaults, and loading must not add it to the tree.
    EXPECT_FALSE(tree.hasProperty(ShowComments));

    EXPECT_TRUE(n->hasTail());
    // Changing the tree after the load must change hasTail() too, so the answer cannot be a copy
    // taken at load time.
    tree.setProperty(HasTail, false, nullptr);
    EXPECT_FALSE(n->hasTail());

    // Child 0 of the network tree is the root node, which gets defaults of its own. Its Name falls
    // back to the node's id, here "net".
    auto root = tree.getChild(0);
    EXPECT_EQ(root[Bypassed], juce::var(false));
    EXPECT_EQ(root[Name].toString(), "net");
    EXPECT_EQ(static_cast<int>(root[NodeColour]), 0);
    EXPECT_EQ(root[Comment].toString(), "");
}

// An id that is in use gets the next number that neither the network nor the caller's list holds.
// Without a trailing number the count starts at 1, so "gain" becomes "gain1"; with one it goes on
// from there, so "osc10" skips the existing "osc11" and becomes "osc12".
TEST_F(DspNetworkTest, FreeIdRule)
{
    auto* n = make(network("net", node("container.chain", "net",
                                       {node("test.gain", "gain"), node("test.gain", "osc10"),
                                        node("test.gain", "osc11"), node("test.gain", "x7")})));

    struct Case
    {
        const char* requested;
        // Ids reserved by the caller on top of those in the network.
        juce::StringArray taken;
        const char* expected;
    };

    // An unused id comes back unchanged. The last case is taken through the list alone and steps
    // from 2147483647 to 2147483648, so the number must not wrap at the 32-bit signed limit.
    const Case cases[] = {
        {"free", {}, "free"},
        {"gain", {}, "gain1"},
        {"gain", {"gain1"}, "gain2"},
        {"osc10", {}, "osc12"},
        {"x7", {}, "x8"},
        {"x7", {"x8", "x9"}, "x10"},
        {"x2147483647", {"x2147483647"}, "x2147483648"},
    };

    for (const auto& c : cases)
    {
        // getNonExistentId() adds the id it picks to the list it is given, so it needs a copy that
        // can be changed.
        auto taken = c.taken;
        EXPECT_EQ(n->getNonExistentId(c.requested, taken), c.expected) << c.requested;

        // Just a renamed id is checked for being reserved in the list; for an id returned as
        // requested the test makes no demand.
        if (juce::String(c.requested) != c.expected)
        {
            EXPECT_TRUE(taken.contains(c.expected));
        }
    }
}

// A path must be a known factory, one dot and a known module, matched with case. Any other form
// gives a result without a node instead of an exception.
TEST_F(DspNetworkTest, CreatePaths)
{
    auto* n = make(network("net", node("container.chain", "net")));

    struct Case
    {
        const char* path;
        bool creates;
    };

    // The rejected paths cover a missing module, an empty one, a surplus part, wrong case, an
    // unknown factory and an unknown module of a known factory.
    const Case cases[] = {
        {"test.gain", true},       {"container.chain", true},      {"test", false},
        {"test.", false},          {"test.gain.x", false},         {"Test.gain", false},
        {"core.gain", true},       {"nothing.gain", false},        {"core.nothing", false},
        {"container.clone", true}, {"container.oversample", true},
    };

    // A var that holds no object gives a null pointer, and casting null stays null, so a failed
    // create simply compares as false.
    for (const auto& c : cases)
        EXPECT_EQ(dynamic_cast<NodeBase*>(n->create(c.path, "").getObject()) != nullptr, c.creates) << c.path;
}

TEST_F(DspNetworkTest, FactoriesListTheirPathsAndNodesTheirTypePaths)
{
    auto* n = make(network("net", node("container.chain", "net")));

    juce::StringArray ids;

    // Entries whose pointer is null are skipped.
    for (const auto& f : n->getFactories())
        if (auto* factory = f.get())
        {
            ids.add(factory->getId().toString());
            const auto paths = factory->getNodePaths();
            const auto names = factory->getModuleList();
            // The sizes must match before the loop below uses one index for both lists, hence the
            // assertion that ends the test.
            ASSERT_EQ(paths.size(), names.size());

            for (int i = 0; i < paths.size(); ++i)
                EXPECT_EQ(paths[i], factory->getId().toString() + "." + names[i]);
        }

    // the network's own families in their order; no template or generator
    ids.removeString("test");
    EXPECT_EQ(ids.joinIntoString(" "),
              "container core math envelope routing analyse fx control dynamics filters jdsp project");
    // The flat module list starts with the first module of the first factory. ids[0] is read after
    // "test" was removed, so this also relies on "test" not being registered first.
    EXPECT_EQ(n->getListOfAllAvailableModuleIds()[0], ids[0] + "." + n->getFactories()[0]->getModuleList()[0]);

    struct Case
    {
        const char* factoryPath;
        std::initializer_list<const char*> namespaces;
        const char* id;
        const char* text;
    };

    // The last part becomes the id and the parts before it the namespaces. "project.my.node" gives
    // {project, my} and "node", written back with "::". Both separators are accepted on input, and
    // an empty path gives empty parts.
    const Case cases[] = {
        {"container.chain", {"container"}, "chain", "container::chain"},
        {"project.my.node", {"project", "my"}, "node", "project::my::node"},
        {"core::gain", {"core"}, "gain", "core::gain"},
        {"gain", {}, "gain", "gain"},
        {"", {}, "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factoryPath);
        const auto p = NodeBase::TypePath::fromFactoryPath(c.factoryPath);
        EXPECT_EQ(p.namespaces, juce::StringArray(c.namespaces));
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.toString(), c.text);
    }

    // A node built from "container.chain" reports its path in the "::" form.
    EXPECT_EQ(n->getRootNode()->getPath(), "container::chain");
}

// With an empty id the name comes from the module and is made free; with an id that exists no node
// is built and the existing one is returned.
TEST_F(DspNetworkTest, CreateGivesFreeIdsAndReturnsExistingNodes)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "gain")})));
    auto* existing = n->getNodeWithId("gain");
    ASSERT_NE(existing, nullptr);

    auto created = n->create("test.gain", "");
    ASSERT_NE(dynamic_cast<NodeBase*>(created.getObject()), nullptr);
    EXPECT_EQ(dynamic_cast<NodeBase*>(created.getObject())->getId(), "gain1");

    EXPECT_EQ(n->create("test.gain", "gain").getObject(), existing);

    // The parent may be given as a node object, as here, or by its id, as in the next call.
    auto mul = n->createAndAdd("test.doubler", "", n->getRootNode());
    EXPECT_EQ(dynamic_cast<NodeBase*>(mul.getObject())->getId(), "doubler");
    auto mul1 = n->createAndAdd("test.doubler", "", "net");
    EXPECT_EQ(dynamic_cast<NodeBase*>(mul1.getObject())->getId(), "doubler1");
    // The three are gain, doubler and doubler1. The earlier "gain1" came from create(), which
    // makes a node without putting it into a parent.
    EXPECT_EQ(n->getRootNode()->getValueTree().getChildWithName(Nodes).getNumChildren(), 3);

    // get() takes an id or a node. An empty or unknown id gives undefined rather than an error.
    EXPECT_EQ(n->get("net").getObject(), n->getRootNode());
    EXPECT_TRUE(n->get("").isUndefined());
    EXPECT_TRUE(n->get("missing").isUndefined());
    EXPECT_EQ(n->get(mul).getObject(), mul.getObject());
}

// Ids in a saved tree are kept on the first load even when two nodes share one, so loading does
// not alter stored data. Nodes built later from a tree are renamed instead.
TEST_F(DspNetworkTest, DuplicateIdsOfTheFirstLoadStayAndLaterNodesGetFreeOnes)
{
    auto* n =
        make(network("net", node("container.chain", "net", {node("test.gain", "gain"), node("test.gain", "gain")})));
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(Nodes);
    EXPECT_EQ(nodes.getChild(0)[ID].toString(), "gain");
    EXPECT_EQ(nodes.getChild(1)[ID].toString(), "gain");

    n->createAndAdd("test.gain", "gain", "net");
    EXPECT_EQ(nodes.getNumChildren(), 2) << "an existing id returns that node";

    // Building from a tree differs from create() with an id: a taken id leads to a new node with a
    // new name. "gain" becomes "gain1", and since that is then taken, a tree asking for "gain1"
    // becomes "gain2".
    auto t = node("test.gain", "gain");
    auto* third = n->createFromValueTree(false, t, true);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getId(), "gain1");

    auto t2 = node("test.gain", "gain1");
    EXPECT_EQ(n->createFromValueTree(false, t2, true)->getId(), "gain2");
}

TEST_F(DspNetworkTest, CreateFromJson)
{
    auto* n = make(network("net", node("container.chain", "net")));

    // Input that is no object gives false, whereas a description that fails while being built
    // gives undefined, as tested below. Callers can tell the two apart.
    EXPECT_EQ(n->createFromJSON(5, "net"), juce::var(false));

    auto ok = juce::JSON::parse(R"({"FactoryPath": "container.chain", "ID": "c",
        "Nodes": [{"FactoryPath": "test.gain", "ID": "g"}, {"FactoryPath": "test.doubler", "ID": "d"}]})");
    auto result = n->createFromJSON(ok, "net");
    ASSERT_NE(dynamic_cast<NodeBase*>(result.getObject()), nullptr);
    // The nested description must also produce the parent link, not just two registered nodes.
    EXPECT_EQ(n->getNodeWithId("g")->getParentNode(), n->getNodeWithId("c"));

    // Children are built in order, so "g2" exists by the time "test.unknown" fails, and the
    // failure does not roll it back.
    auto bad = juce::JSON::parse(R"({"FactoryPath": "container.chain", "ID": "c2",
        "Nodes": [{"FactoryPath": "test.gain", "ID": "g2"}, {"FactoryPath": "test.unknown", "ID": "u"}]})");
    EXPECT_TRUE(n->createFromJSON(bad, "net").isUndefined());
    EXPECT_NE(n->getNodeWithId("g2"), nullptr) << "the first child was made before the failure";
}

TEST_F(DspNetworkTest, ClearKeepsNodeObjectsUntilUnusedOnesAreRemoved)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    // Gives the root a parameter, so that the clear has one to remove.
    n->getRootNode()->getParameterTree().addChild(juce::ValueTree(PropertyIds::Parameter), -1, nullptr);

    // The first flag empties the root's nodes and parameters in the tree, the second drops node
    // objects that the tree no longer uses. With the second off, "g" can still be found by id and
    // is listed as unused.
    n->clear(true, false);
    auto rt = n->getRootNode()->getValueTree();
    EXPECT_EQ(rt.getChildWithName(Nodes).getNumChildren(), 0);
    EXPECT_EQ(rt.getChildWithName(Parameters).getNumChildren(), 0);
    EXPECT_EQ(n->getRootNode()->getNumParameters(), 0);
    EXPECT_NE(n->getNodeWithId("g"), nullptr);
    EXPECT_EQ(n->getListOfUnusedNodeIds(), juce::StringArray("g"));

    // This removes "g" for good. The root is in use and must survive.
    n->clear(false, true);
    EXPECT_EQ(n->getNodeWithId("g"), nullptr);
    EXPECT_NE(n->getRootNode(), nullptr);
}

TEST_F(DspNetworkTest, UndoOnlyWhileEnabled)
{
    auto* n = make(network("net", node("container.chain", "net")));

    n->createAndAdd("test.gain", "g", "net");
    // Nothing was recorded while undo was off, so undo() reports false and "g" stays.
    EXPECT_FALSE(n->undo());
    EXPECT_EQ(n->getRootNode()->getValueTree().getChildWithName(Nodes).getNumChildren(), 1);

    n->setEnableUndoManager(true);
    // An undo manager reverts a whole transaction at once. Starting a new one limits the undo
    // below to adding "h", which takes the count from 2 back to 1.
    n->getUndoManager()->beginNewTransaction();
    n->createAndAdd("test.gain", "h", "net");
    EXPECT_EQ(n->getRootNode()->getValueTree().getChildWithName(Nodes).getNumChildren(), 2);
    EXPECT_TRUE(n->undo());
    EXPECT_EQ(n->getRootNode()->getValueTree().getChildWithName(Nodes).getNumChildren(), 1);
}

// While another holder is switched in, new nodes go there and are looked up there. Edits to them
// still reach their trees but leave no undo step in the network.
TEST_F(DspNetworkTest, NodesBuiltInATemporaryHolderStayOutOfTheNetworkAndItsHistory)
{
    auto* n = make(network("net", node("container.chain", "net")));
    n->setEnableUndoManager(true);
    auto* um = n->getUndoManager();
    // Starts from an empty history, so canUndo() below speaks just for the steps of this test.
    um->clearUndoHistory();

    NodeBase::Holder temporary;
    // Declared outside the scope because the node is used after the switch has ended.
    NodeBase::Ptr built;
    {
        // The switch lasts as long as this object. Leaving the block makes the network's own nodes
        // current again, after which "g" is no longer found.
        DspNetwork::ScopedNodeHolderSwitch s(*n, &temporary);
        built = dynamic_cast<NodeBase*>(n->create("core.gain", "g").getObject());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(n->getNodeWithId("g"), built.get()) << "found in the holder while it is current";
        // Two kinds of edit, a parameter value and a plain tree property, are made with undo
        // enabled, and neither may record a step.
        built->getParameterFromIndex(0)->storeValueInTree(-6.0);
        built->setTreeProperty(PropertyIds::Folded, true);
    }

    EXPECT_TRUE(temporary.nodes.contains(built.get()));
    EXPECT_EQ(n->getNodeWithId("g"), nullptr);
    EXPECT_EQ((double)built->getParameterFromIndex(0)->getTreeData()[PropertyIds::Value], -6.0);
    EXPECT_FALSE(um->canUndo()) << "no undo step for a node the network does not own";

    // The counterpart: without the switch the same kind of call does record, so the empty history
    // above is not due to undo being off.
    n->create("core.gain", "h");
    EXPECT_TRUE(um->canUndo()) << "a node of the network itself still records its steps";
}

// Copying a tree renames clashing ids, rewrites the references to them in the copy and leaves the
// source as it was.
TEST_F(DspNetworkTest, IdCopyAndRename)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "lfo")})));

    // Only the container's "lfo" clashes with the network. The child "other" is free and keeps its
    // id, which is why a single change is expected below.
    auto source = node("container.chain", "lfo", {node("test.gain", "other")});
    juce::ValueTree p(PropertyIds::Parameter);
    p.setProperty(ID, "P", nullptr);
    p.setProperty(Automated, true, nullptr);
    source.getOrCreateChildWithName(Parameters, nullptr).addChild(p, -1, nullptr);

    juce::ValueTree con(Connection);
    con.setProperty(NodeId, "lfo", nullptr);
    juce::ValueTree mod(ModulationTarget);
    mod.setProperty(NodeId, "lfo", nullptr);
    juce::ValueTree sw(SwitchTarget);
    sw.setProperty(NodeId, "lfo", nullptr);
    // Properties are told apart by their ID: the one called "Connection" holds a node id in Value
    // and is rewritten, while "Other" has the same text and must keep it.
    juce::ValueTree prop(Property);
    prop.setProperty(ID, "Connection", nullptr);
    prop.setProperty(Value, "lfo", nullptr);
    juce::ValueTree unrelated(Property);
    unrelated.setProperty(ID, "Other", nullptr);
    unrelated.setProperty(Value, "lfo", nullptr);
    for (auto c : {con, mod, sw, prop, unrelated})
        source.addChild(c, -1, nullptr);

    juce::Array<DspNetwork::IdChange> changes;
    auto copy = n->copyTreeWithUniqueIds(source, changes, true);

    // The copy loses the Automated flag of the parameter, while the source keeps its own.
    EXPECT_TRUE(static_cast<bool>(source.getChildWithName(Parameters).getChild(0)[Automated]));
    EXPECT_FALSE(copy.getChildWithName(Parameters).getChild(0).hasProperty(Automated));
    EXPECT_EQ(copy[ID].toString(), "lfo1");
    ASSERT_EQ(changes.size(), 1);

    for (auto type : {Connection, ModulationTarget, SwitchTarget})
        EXPECT_EQ(copy.getChildWithName(type)[NodeId].toString(), "lfo1");

    EXPECT_EQ(copy.getChildWithProperty(ID, "Connection")[Value].toString(), "lfo1");
    EXPECT_EQ(copy.getChildWithProperty(ID, "Other")[Value].toString(), "lfo");
}

// Many equal ids are the hard case for finding free ones. Trying every number from 1 for each node
// would take about 20,000 tries for 200 nodes and 320,000 for 800, sixteen times the work for four
// times the size.
TEST_F(DspNetworkTest, ACopyOfManyNodesOfOneIdCostsInProportionToItsSize)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));

    // Returns nothing, as the fatal assertion inside requires. Building the source is part of the
    // measured work and grows with the node count as well.
    const auto copy = [&](int numNodes)
    {
        auto source = node("container.chain", "c");
        auto nodes = source.getOrCreateChildWithName(Nodes, nullptr);

        for (int i = 0; i < numNodes; ++i)
            nodes.addChild(node("test.gain", "g"), -1, nullptr);

        juce::Array<DspNetwork::IdChange> changes;
        auto result = n->copyTreeWithUniqueIds(source, changes, true);
        // The network already holds "g", so the copies are numbered from 1 and the last of 200
        // must be "g200".
        ASSERT_EQ(result.getChildWithName(Nodes).getChild(numNodes - 1)[ID].toString(), "g" + juce::String(numNodes));
    };

    EXPECT_LT(runa::test::costGrowthAtFourTimes(copy, 200), runa::test::linearGrowthBound);
}

TEST_F(DspNetworkTest, DuplicateIdsInsideOneCopyAreRenamedAndTheirReferencesFollow)
{
    const auto reference = [](const juce::Identifier& type, const juce::String& target)
    {
        juce::ValueTree t(type);
        t.setProperty(NodeId, target, nullptr);
        return t;
    };

    // A ValueTree is a handle to shared data, so adding to the by-value parent changes the
    // caller's tree; returning it allows use inside an initializer list.
    const auto withChild = [](juce::ValueTree parent, const juce::Identifier& listType, juce::ValueTree child)
    {
        parent.getOrCreateChildWithName(listType, nullptr).addChild(child, -1, nullptr);
        return parent;
    };

    // Two containers each hold an "osc" and a modulator of it; the root refers to "osc",
    // the second "osc" to itself, and "ext" lies outside the copy.
    const auto snippet = [&]
    {
        auto a = node("container.chain", "a",
                      {node("test.gain", "osc"),
                       withChild(node("test.gain", "m1"), ModulationTargets, reference(ModulationTarget, "osc"))});
        auto b = node("container.chain", "b",
                      {withChild(node("test.gain", "osc"), Connections, reference(Connection, "osc")),
                       withChild(node("test.gain", "m2"), ModulationTargets, reference(ModulationTarget, "osc"))});
        // "osc1" comes last in the tree, yet its id must already count as used when the second
        // "osc" looks for a new one.
        auto root = node("container.chain", "snip", {a, b, node("test.gain", "osc1")});
        root.addChild(reference(Connection, "osc"), -1, nullptr);
        root.addChild(reference(SwitchTarget, "ext"), -1, nullptr);
        return root;
    };

    struct Case
    {
        const char* name;
        std::vector<juce::String> inNetwork;
        // The ids expected after the copy for the "osc" in "a", the "osc" in "b" and the snippet's
        // own "osc1".
        juce::String firstOsc, secondOsc, snippetOsc1;
    };

    // With nothing taken, the first "osc" keeps its id and the second passes over the snippet's
    // own "osc1" to "osc2". If the network has "osc", they become "osc2" and "osc3". If it has
    // "osc1", the snippet's "osc1" moves on to "osc3", because "osc2" has gone to the second
    // "osc".
    const std::vector<Case> cases = {
        {"nothing taken", {}, "osc", "osc2", "osc1"},
        {"osc taken", {"osc"}, "osc2", "osc3", "osc1"},
        {"osc1 taken", {"osc1"}, "osc", "osc2", "osc3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The position in the vector gives each case its own network id, "net0" to "net2", so no
        // case meets a network left by the one before.
        const auto netId = juce::String("net") + juce::String(static_cast<int>(&c - cases.data()));
        auto root = node("container.chain", netId);
        auto list = root.getOrCreateChildWithName(Nodes, nullptr);

        for (const auto& id : c.inNetwork)
            list.addChild(node("test.gain", id), -1, nullptr);

        auto* n = make(network(netId, root));
        ASSERT_NE(n, nullptr);

        juce::Array<DspNetwork::IdChange> changes;
        // A change supplied by the caller is applied like the ones found during the copy. "ext" is
        // no node of the snippet, so its reference follows through this entry alone.
        changes.add({"ext", "ext5"});
        auto copy = n->copyTreeWithUniqueIds(snippet(), changes, true);

        const auto a = copy.getChildWithName(Nodes).getChild(0).getChildWithName(Nodes);
        const auto b = copy.getChildWithName(Nodes).getChild(1).getChildWithName(Nodes);

        EXPECT_EQ(a.getChild(0)[ID].toString(), c.firstOsc);
        EXPECT_EQ(b.getChild(0)[ID].toString(), c.secondOsc);
        EXPECT_EQ(copy.getChildWithName(Nodes).getChild(2)[ID].toString(), c.snippetOsc1);

        // References resolve to the "osc" of their own container: "m1" to the first, "m2" and the
        // second "osc" itself to the second. The connection at the root takes the first.
        EXPECT_EQ(a.getChild(1).getChildWithName(ModulationTargets).getChild(0)[NodeId].toString(), c.firstOsc);
        EXPECT_EQ(b.getChild(1).getChildWithName(ModulationTargets).getChild(0)[NodeId].toString(), c.secondOsc);
        EXPECT_EQ(b.getChild(0).getChildWithName(Connections).getChild(0)[NodeId].toString(), c.secondOsc);
        EXPECT_EQ(copy.getChildWithName(Connection)[NodeId].toString(), c.firstOsc);
        EXPECT_EQ(copy.getChildWithName(SwitchTarget)[NodeId].toString(), "ext5");

        // the new ids are recorded after the caller's, and creation keeps them
        EXPECT_EQ(changes.getFirst(), DspNetwork::IdChange("ext", "ext5"));
        EXPECT_TRUE(changes.contains({"osc", c.secondOsc}));

        // The ids in the copy are already free, so building it must not rename them again.
        // Otherwise the references checked above would point to other nodes.
        ASSERT_NE(n->createFromValueTree(false, copy, true), nullptr);

        for (const auto& id : {c.firstOsc, c.secondOsc, c.snippetOsc1})
        {
            auto* made = n->getNodeWithId(id);
            ASSERT_NE(made, nullptr) << id;
            EXPECT_EQ(made->getId(), id);
        }
    }
}

// The list is depth first with a parent before its children, and it must follow edits made
// directly to the trees.
TEST_F(DspNetworkTest, TheNodeListFollowsTheRootTreesOrder)
{
    auto* n =
        make(network("net", node("container.chain", "net",
                                 {node("test.gain", "g1"), node("container.chain", "inner", {node("test.gain", "g2")}),
                                  node("test.gain", "g3")})));

    // Asks the network anew on each call, so the same lambda shows the order after each edit.
    const auto listed = [n]
    {
        juce::StringArray ids;

        for (auto& w : n->getNodeList(true))
            ids.add(w->getId());

        return ids.joinIntoString(" ");
    };

    EXPECT_EQ(listed(), "net g1 inner g2 g3");

    auto rootNodes = n->getRootNode()->getValueTree().getChildWithName(Nodes);
    auto g3 = rootNodes.getChildWithProperty(ID, "g3");
    // Detaches just the tree. The node object stays in the network and is therefore still listed.
    rootNodes.removeChild(g3, nullptr);
    EXPECT_EQ(listed(), "g3 net g1 inner g2") << "a node outside the tree comes first";

    // Moving the tree into "inner" at index 0 puts g3 back into the walk, after its new parent and
    // ahead of g2.
    rootNodes.getChildWithProperty(ID, "inner").getChildWithName(Nodes).addChild(g3, 0, nullptr);
    EXPECT_EQ(listed(), "net g1 inner g3 g2");

    // The node is built without a parent first and gets its place once its tree is inserted at the
    // front of the root.
    auto* made = n->createFromValueTree(false, node("test.gain", "g4"), true);
    ASSERT_NE(made, nullptr);
    rootNodes.addChild(made->getValueTree(), 0, nullptr);
    EXPECT_EQ(listed(), "net g4 g1 inner g3 g2");
}

TEST_F(DspNetworkTest, LoadingANetworkCostsAboutItsNodes)
{
    // a chain of gains with a small chain after every eighth, built before the timing
    const auto tree = [](int numNodes)
    {
        auto root = node("container.chain", "net");
        juce::ValueTree children(Nodes);

        // Indices 7, 15, 23 and so on become containers with one gain inside; the rest are plain
        // gains.
        for (int i = 0; i < numNodes; ++i)
            children.appendChild(
                i % 8 == 7 ? node("container.chain", "c" + juce::String(i), {node("test.gain", "a" + juce::String(i))})
                           : node("test.gain", "g" + juce::String(i)),
                nullptr);

        root.appendChild(children, nullptr);
        return network("net", root);
    };

    // Both sizes are prepared here to keep tree building out of the measured time: 300 and four
    // times that.
    const std::map<int, juce::ValueTree> trees{{300, tree(300)}, {1200, tree(1200)}};

    const auto load = [&](int numNodes)
    {
        // A new holder for each run makes sure a network is really built and not found under the
        // id "net".
        TestHolder h;
        // Loading writes defaults into its tree, so each run gets a copy and the prepared tree
        // stays as built.
        auto* n = h.getOrCreate(trees.at(numNodes).createCopy());
        ASSERT_NE(n, nullptr);
        // For 300 these are 300 children, 37 gains inside containers and the root, 338 in all; for
        // 1200 they are 1351.
        EXPECT_EQ(n->getNodeList(true).size(), numNodes + numNodes / 8 + 1);
    };

    EXPECT_LT(runa::test::costGrowthAtFourTimes(load, 300), runa::test::linearGrowthBound);
}

// The root container must carry the network's id. A direct edit of the tree is enough to raise the
// error, and restoring the id clears it with no further call.
TEST_F(DspNetworkTest, RootIdMismatchIsRecordedAndCleared)
{
    auto* n = make(network("net", node("container.chain", "net")));
    auto rt = n->getRootNode()->getValueTree();

    rt.setProperty(ID, "other", nullptr);
    EXPECT_TRUE(n->getErrorHandler().hasError(n->getRootNode(), Error::RootIdMismatch));
    EXPECT_TRUE(n->getErrorHandler()
                    .getErrorMessageForNode(n->getRootNode())
                    .contains("Rename the root container back to `net`"));

    rt.setProperty(ID, "net", nullptr);
    EXPECT_EQ(n->getErrorHandler().getNumErrors(), 0);
}

// A network without a root must still accept the whole sequence of preparing, processing and
// parameter queries.
TEST_F(DspNetworkTest, UnbuildableRootOrIdOnlyEntryGivesAnEmptyUsableNetwork)
{
    auto* n = make(network("bad", node("nothing.here", "bad")));
    EXPECT_EQ(n->getRootNode(), nullptr);
    EXPECT_EQ(n->getParameterHandler()->getNumParameters(), 0);

    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    Block b(2, 64);
    auto d = b.data();
    n->process(d);
    // A Block starts with each sample holding its index, so 10 at sample 10 means the audio passed
    // through unchanged.
    EXPECT_EQ(b.buffer.getSample(1, 10), 10.0f);

    // Second route to an empty network: a saved entry with an id and no content, in a holder that
    // has no embedded tree for it. It still counts as a network and becomes the active one.
    holder = std::make_unique<TestHolder>();
    juce::ValueTree state("State");
    juce::ValueTree saved(Networks);
    juce::ValueTree entry(Network);
    entry.setProperty(ID, "idonly", nullptr);
    saved.addChild(entry, -1, nullptr);
    state.addChild(saved, -1, nullptr);
    holder->restoreNetworks(state);
    ASSERT_EQ(holder->getNumNetworks(), 1);
    EXPECT_EQ(holder->getActiveNetwork()->getRootNode(), nullptr);
}

TEST_F(DspNetworkTest, AChildThatCannotBeBuiltIsReportedAfterTheLoadAndItsSiblingsLoad)
{
    // Must exist before the load, so that a window opened too early would be caught by the empty
    // check below.
    runa::test::ScriptedDialogPresenter dialogs;
    auto tree = network("net", node("container.chain", "net",
                                    {node("test.doubler", "a"), node("nothing.here", "x"), node("test.doubler", "b")}));
    // The broken node sits between two good ones, which shows that building goes on after a
    // failure.
    auto* n = make(tree);

    EXPECT_NE(n->getNodeWithId("a"), nullptr);
    EXPECT_NE(n->getNodeWithId("b"), nullptr);
    EXPECT_EQ(n->getNodeWithId("x"), nullptr);
    EXPECT_TRUE(dialogs.windows.empty()) << "no window while the network loads";

    // The report is deferred through the message queue, so messages have to be dispatched before
    // the window can appear.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(dialogs.windows.size(), 1u);
    EXPECT_EQ(dialogs.windows[0].title, "Error");
    EXPECT_EQ(dialogs.windows[0].iconType, static_cast<int>(runa::MessageIconType::Error));
    EXPECT_TRUE(dialogs.windows[0].bodyText.contains("Error at node"));
    EXPECT_TRUE(dialogs.windows[0].bodyText.contains("net"));
    EXPECT_TRUE(dialogs.windows[0].bodyText.contains("Can't create node with factory path"));
    EXPECT_TRUE(dialogs.windows[0].bodyText.contains("nothing.here"));

    // a load on another thread shows no window
    std::thread other([&] { TestHolder(false).getOrCreate(tree.createCopy()); });
    // Joining first means the load has ended and whatever it posted is already queued. The second
    // dispatch would then show a wrongly posted window, and the count must stay at 1.
    other.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(dialogs.windows.size(), 1u);
}

//==============================================================================

TEST_F(DspNetworkTest, ErrorTexts)
{
    // The numbers are passed in the order code, expected, actual, though many texts print the
    // actual value first.
    struct Case
    {
        int code, expected, actual;
        const char* text;
    };

    // Some codes pack their numbers. For 20 the actual value 1002 reads as 1 input and 2 outputs;
    // for 21 the value 2054001 reads as 2.54.1 and 2060000 as 2.60.0. For 11 the two values are
    // line and column, and for 14 the actual value selects the text, with 3 giving none. Codes
    // without a text of their own, such as 99, fall back to the bare pair of numbers.
    const Case cases[] = {
        {1, 0, 0, "Can't find suitable parent node"},
        {2, 4, 5, "****:  \n`5` (expected: `4`)"},
        {3, 2, 1, "**Channel amount mismatch**:  \n`1` (expected: `2`)"},
        {4, 2, 1, "**Blocksize mismatch**:  \n`1` (expected: `2`)"},
        {5, 0, 0, "**Can't be used in frame processing context"},
        {6, 0, 7, "**Illegal block size: 7"},
        {7, 44100, 48000, "**Samplerate mismatch**:  \n`48000` (expected: `44100`)"},
        {8, 0, 0, "Initialisation error"},
        {9, 2, 3, "**Number of child nodes (3) exceed channels (2)."},
        {10, 4, 6, "**Number of modulation sources (6) exceed limit (4)."},
        {11, 12, 7, "**Compilation error** at Line 12, Column 7"},
        {12, 0, 0, "Node is being debugged"},
        {13, 0, 0, "Buffer used multiple times"},
        {14, 0, 1, "The OpType is not SetValue\n(use control.pma instead)"},
        {14, 0, 2, "The Converter is not identity\n(use the control.xfader instead)"},
        {14, 0, 3, ""},
        {15, 0, 0, "Can't use this node in a polyphonic network"},
        {16, 0, 0, "Can't use this node in a monophonic network"},
        {17, 0, 0, "Use a `container.soft_bypass` node"},
        {18, 0, 0, "Can't compile networks with this node. Uncheck the `AllowCompilation` flag to remove the error."},
        {19, 0, 0, "Faust is disabled. Enable faust and recompile Runa."},
        {20, 2, 1002,
         "**Faust node channel mismatch. Expected channels: `2`  \nActual input channels: `1`  \nActual output "
         "channels: `2`"},
        {21, 2060000, 2054001, "**Your Faust version is too old (2.54.1). Min required version: 2.60.0. "},
        {22, 0, 0, "Clone container must have equal child nodes"},
        {23, 1, 2, "****:  \n`2` (expected: `1`)"},
        {24, 0, 0, "**Unscaled mod range mismatch.  \n> Copy range to source"},
        {25, 0, 0, "**Uncompiled Third Party Node. Export the DLL and restart Runa to load this node."},
        {26, 0, 0, "No global routing manager present."},
        {99, 1, 2, "****:  \n`2` (expected: `1`)"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(NetworkErrorHandler::getErrorMessage(Error(c.code, c.expected, c.actual)), juce::String(c.text))
            << c.code;
}

// A node has at most one entry, messages carry the node's id in front, and a general sweep leaves
// some kinds of error in place.
TEST_F(DspNetworkTest, ErrorHandlerReplacesRemovesAndSharesItsMessage)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "a"), node("test.gain", "b")})));
    auto& eh = n->getErrorHandler();
    auto* a = n->getNodeWithId("a");
    auto* b = n->getNodeWithId("b");

    // The extra text given here does not replace the standard one: the message read below is still
    // the text for the error code.
    eh.addError(a, Error(Error::IllegalBypassConnection, 0, 0), "Can't add a bypass here");
    eh.addError(b, Error(Error::IllegalPolyphony, 0, 0));
    EXPECT_EQ(eh.getErrorMessageForNode(a), "a - Use a `container.soft_bypass` node");

    // Replaces the bypass error of "a", so the count stays at 2 and the current message is that of
    // "b".
    eh.addError(a, Error(Error::ChannelMismatch, 2, 1));
    EXPECT_EQ(eh.getNumErrors(), 2) << "a second error of a node replaces the first";
    EXPECT_EQ(eh.getCurrentErrorMessage(), "b - Can't use this node in a polyphonic network");

    eh.addError(a, Error(Error::WrongControlType, 0, 1));
    // A null node sweeps over the nodes. The polyphony error of "b" goes, but WrongControlType is
    // not clearable this way and has to be removed by name for its node, as done below.
    eh.removeError(nullptr, Error::AllClearable);
    EXPECT_EQ(eh.getNumErrors(), 1);
    EXPECT_TRUE(eh.hasError(a, Error::WrongControlType));

    eh.removeError(a, Error::WrongControlType);
    EXPECT_EQ(eh.getNumErrors(), 0);
}

TEST_F(DspNetworkTest, MidiContextCheck)
{
    struct Case
    {
        const char* outer;
        bool poly;
        bool passes;
    };

    // A plain chain passes just in a polyphonic network, a midichain passes in a monophonic one
    // too, and no_midi blocks the node even when the network is polyphonic.
    const Case cases[] = {
        {"container.chain", false, false},
        {"container.chain", true, true},
        {"container.midichain", false, true},
        {"container.no_midi", true, false},
    };

    for (const auto& c : cases)
    {
        auto* n = make(
            network("net", node("container.chain", "net", {node(c.outer, "outer", {node("test.gain", "g")})})), c.poly);
        // The check has no return value to test; it reports failure by throwing an Error.
        bool passed = true;

        try
        {
            NodeBase::checkMidiContext(n->getNodeWithId("g"));
        }
        catch (Error& e)
        {
            passed = false;
            EXPECT_EQ(e.error, Error::NoSuitableParent);
        }

        EXPECT_EQ(passed, c.passes) << c.outer << " poly " << c.poly;
        // The next case uses the id "net" again, perhaps with other polyphony, so the holder and
        // its network are dropped first.
        holder = nullptr;
    }

    // A null node counts as passing.
    EXPECT_NO_THROW(NodeBase::checkMidiContext(nullptr));
}

//==============================================================================

TEST_F(DspNetworkTest, PrepareWaitsForChannelsAndSampleRate)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.doubler", "d")})));
    auto* d = get<DoublerNode>(n, "d");

    // A sample rate of 0 prepares nothing, and neither does a valid one while the channel count is
    // missing.
    n->prepareToPlay(0.0, 512);
    n->prepareToPlay(48000.0, 256);
    EXPECT_FALSE(n->isPrepared());
    EXPECT_EQ(d->numPrepares, 0);

    // The specs of the last prepareToPlay() were kept, so setting the channels completes them and
    // prepares the nodes with 48000 and 256 without another call.
    n->setNumChannels(2);
    EXPECT_TRUE(n->isPrepared());
    EXPECT_EQ(d->getLastSpecs().sampleRate, 48000.0);
    EXPECT_EQ(d->getLastSpecs().blockSize, 256);
    EXPECT_EQ(d->getLastSpecs().numChannels, 2);
}

// Blocking errors and a write lock held by another thread both make process() return with the
// input intact, never half processed.
TEST_F(DspNetworkTest, ErrorsAndForeignWritersLeaveTheBufferUntouched)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.doubler", "d")})));
    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 32);

    // Sample 3 starts as 3. The doubler turns it into 6, so 6 means the network ran and 3 that it
    // was skipped.
    const auto run = [n]()
    {
        Block b(2, 32);
        auto d = b.data();
        n->process(d);
        return b.buffer.getSample(0, 3);
    };

    EXPECT_EQ(run(), 6.0f);

    // a node without its modulation source outputs 0 and the network keeps processing
    struct Case
    {
        int code;
        float expected;
    };

    // The first two errors stop the whole network although just one node has them; ContextError
    // does not, so the doubler still gives 6.
    for (const auto& c :
         {Case{Error::ChannelMismatch, 3.0f}, Case{Error::IllegalPolyphony, 3.0f}, Case{Error::ContextError, 6.0f}})
    {
        n->getErrorHandler().addError(n->getNodeWithId("d"), Error(c.code, 0, 0));
        EXPECT_EQ(run(), c.expected) << c.code;
        n->getErrorHandler().removeError(nullptr, Error::AllClearable);
    }

    // an entry changing its code counts again
    auto& eh = n->getErrorHandler();
    eh.addError(n->getNodeWithId("d"), Error(Error::ContextError, 0, 0));
    eh.addError(n->getNodeWithId("d"), Error(Error::ChannelMismatch, 1, 2));
    // The node's entry went from a code that lets audio through to one that stops it. Tracking
    // just the addition of new entries would miss this and still give 6.
    EXPECT_EQ(run(), 3.0f);
    eh.removeError(nullptr, Error::AllClearable);

    {
        // The lock lets its own thread through. From another thread process() must give up at
        // once: this thread joins it while still holding the lock, so waiting there would never
        // end.
        runa::ReadWriteSpinLock::ScopedWriteLock sl(holder->getNetworkLock());
        EXPECT_EQ(run(), 6.0f) << "the writing thread itself processes";

        // Starts at 0, which is neither 3 nor 6, so a run that did not happen cannot pass. It is
        // read after the join, when the other thread is done writing.
        float other = 0.0f;
        std::thread t([&]() { other = run(); });
        t.join();
        EXPECT_EQ(other, 3.0f);
    }
}

TEST_F(DspNetworkTest, RootErrorInPrepareLeavesTheNetworkUnprepared)
{
    auto root = node("test.thrower", "net");
    // The thrower raises the code in this property when it is prepared. Here it is the root, so
    // nothing above it can carry on and the network stays unprepared.
    root.setProperty("ErrorCode", Error::IllegalBlockSize, nullptr);
    auto* n = make(network("net", root));

    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 32);
    EXPECT_FALSE(n->isPrepared());
    EXPECT_TRUE(n->getErrorHandler().hasError(n->getRootNode(), Error::IllegalBlockSize));
}

// Unlike an error of the root, one of a child is recorded for that child and preparation goes on,
// so the doubler after it is prepared once and the network counts as prepared.
TEST_F(DspNetworkTest, ChildErrorInPrepareIsRecordedForTheChild)
{
    auto t = node("test.thrower", "t");
    t.setProperty("ErrorCode", Error::SampleRateMismatch, nullptr);
    auto* n = make(network("net", node("container.chain", "net", {t, node("test.doubler", "d")})));

    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 32);
    EXPECT_TRUE(n->isPrepared());
    EXPECT_TRUE(n->getErrorHandler().hasError(n->getNodeWithId("t"), Error::SampleRateMismatch));
    EXPECT_EQ(get<DoublerNode>(n, "d")->numPrepares, 1);
}

TEST_F(DspNetworkTest, ParameterHandlerMapsRootParameters)
{
    auto root = node("container.chain", "net");
    juce::ValueTree p(PropertyIds::Parameter);
    p.setProperty(ID, "Macro", nullptr);
    root.getOrCreateChildWithName(Parameters, nullptr).addChild(p, -1, nullptr);
    auto* n = make(network("net", root));

    // The argument is the handler to fall back on when no network takes the controls. Passing null
    // makes both outcomes visible: a handler now, null once forwarding is off.
    auto* ph = holder->getCurrentParameterHandler(nullptr);
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->getNumParameters(), 1);
    EXPECT_EQ(ph->getParameterIndexForIdentifier("Macro"), 0);
    EXPECT_EQ(ph->getParameterIndexForIdentifier("Other"), -1);
    ph->setParameter(0, 0.25f);
    EXPECT_FLOAT_EQ(ph->getParameter(0), 0.25f);
    // Index 4 lies beyond the single parameter and reads as 0.
    EXPECT_FLOAT_EQ(ph->getParameter(4), 0.0f);

    n->setForwardControlsToParameters(false);
    EXPECT_EQ(holder->getCurrentParameterHandler(nullptr), nullptr);
}

TEST_F(DspNetworkTest, ParameterHandlerIndicesOutsideTheRootParameters)
{
    auto root = node("container.chain", "net");

    for (auto id : {"A", "B", "C"})
    {
        juce::ValueTree p(PropertyIds::Parameter);
        p.setProperty(ID, id, nullptr);
        // An explicit range of 0 to 1 lets the value 0.75 through as it is.
        p.setProperty(PropertyIds::MinValue, 0.0, nullptr);
        p.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
        root.getOrCreateChildWithName(Parameters, nullptr).addChild(p, -1, nullptr);
    }

    auto* n = make(network("net", root));
    auto* ph = n->getParameterHandler();
    ASSERT_EQ(ph->getNumParameters(), 3);
    EXPECT_EQ(ph->getParameterIndexForIdentifier("C"), 2);
    EXPECT_EQ(ph->getParameterIndexForIdentifier("D"), -1);

    // Set on the calling thread: the value is there at once.
    ph->setParameter(2, 0.75f);
    EXPECT_FLOAT_EQ(ph->getParameter(2), 0.75f);

    // 3 is the first index past the end, and -1 is what a failed name lookup returns, so a caller
    // may pass that result straight on. Writes are ignored, reads give 0 and the id is null.
    for (int outside : {3, -1, 1000})
    {
        ph->setParameter(outside, 0.5f);
        EXPECT_FLOAT_EQ(ph->getParameter(outside), 0.0f) << outside;
        EXPECT_TRUE(ph->getParameterId(outside).isNull()) << outside;
    }

    // The writes above must not have landed on the last valid parameter.
    EXPECT_FLOAT_EQ(ph->getParameter(2), 0.75f);
}

/** A script processor hosting networks: its parameter count and lookup ask
    the active network first, as the script modules' attribute handler does. */
class ParameterHostingHolder : public TestHolder
{
public:
    int getNumParameters() const { return handler().getNumParameters(); }
    int getParameterIndex(const juce::Identifier& id) const { return handler().getParameterIndexForIdentifier(id); }

private:
    // Looked up on each call, so the answers change as soon as a network becomes active. The
    // result can be dereferenced because the fallback passed in is never null.
    runa::ScriptParameterHandler& handler() const
    {
        // The base class's script handler is reached through a non-const object, while the two
        // getters above are const.
        auto* self = const_cast<ParameterHostingHolder*>(this);
        return *getCurrentParameterHandler(&self->getScriptParameterHandler());
    }
};

TEST_F(DspNetworkTest, NetworkHostingProcessorsAnswerWithTheRootParameters)
{
    auto root = node("container.chain", "net");

    for (auto id : {"A", "B", "C"})
    {
        juce::ValueTree p(PropertyIds::Parameter);
        p.setProperty(ID, id, nullptr);
        root.getOrCreateChildWithName(Parameters, nullptr).addChild(p, -1, nullptr);
    }

    auto host = std::make_unique<ParameterHostingHolder>();
    EXPECT_EQ(host->getNumParameters(), 0) << "no network: the script content's count";
    EXPECT_EQ(host->getParameterIndex("C"), -1);

    auto* n = host->getOrCreate(network("net", root));
    ASSERT_EQ(host->getActiveNetwork(), n);
    EXPECT_EQ(host->getNumParameters(), 3);

    // The indices follow the order in the tree; "D" is not there and gives -1.
    const std::pair<const char*, int> indexes[] = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", -1}};

    for (const auto& [id, index] : indexes)
        EXPECT_EQ(host->getParameterIndex(id), index) << id;
}

//==============================================================================

TEST_F(DspNetworkTest, HolderCreatesSavesAndRestores)
{
    holder = std::make_unique<TestHolder>();

    auto* a = holder->getOrCreate("a");
    auto* b = holder->getOrCreate("b");
    EXPECT_EQ(holder->getActiveNetwork(), b);
    // Asking for an existing id returns the same network and also makes it the active one again.
    EXPECT_EQ(holder->getOrCreate("a"), a);
    EXPECT_EQ(holder->getActiveNetwork(), a);
    EXPECT_EQ(holder->getNumNetworks(), 2);
    EXPECT_EQ(holder->getIdList(), juce::StringArray("a", "b"));

    juce::ValueTree state("State");
    holder->saveNetworks(state);

    auto other = std::make_unique<TestHolder>();
    juce::ValueTree empty("State");
    // Without networks nothing is written, not even an empty list.
    other->saveNetworks(empty);
    EXPECT_EQ(empty.getNumChildren(), 0);

    other->getOrCreate("kept");
    // A state without a network list leaves the holder as it is, while the one restored below
    // replaces its networks, so "kept" disappears.
    other->restoreNetworks(empty);
    EXPECT_EQ(other->getIdList(), juce::StringArray("kept"));

    other->restoreNetworks(state);
    EXPECT_EQ(other->getIdList(), juce::StringArray("a", "b"));
    // "a" was active when the state was saved, but the active network after a restore is the last
    // one in the list.
    EXPECT_EQ(other->getActiveNetwork()->getId(), "b");
}

TEST_F(DspNetworkTest, IdOnlyEntryIsRebuiltFromTheEmbeddedTree)
{
    holder = std::make_unique<TestHolder>();
    // The holder looks up embedded trees by network id, so this must be in place before the
    // restore below, whose entry has no content of its own.
    holder->embedded["emb"] = network("emb", node("container.chain", "emb", {node("test.gain", "g")}));

    juce::ValueTree state("State");
    juce::ValueTree saved(Networks);
    juce::ValueTree entry(Network);
    entry.setProperty(ID, "emb", nullptr);
    saved.addChild(entry, -1, nullptr);
    state.addChild(saved, -1, nullptr);

    holder->restoreNetworks(state);
    ASSERT_NE(holder->getActiveNetwork(), nullptr);
    EXPECT_NE(holder->getActiveNetwork()->getNodeWithId("g"), nullptr);
}

TEST_F(DspNetworkTest, VoiceResetterIsIgnoredByMonophonicHolders)
{
    // A stub whose address is all that is compared. It is declared before the holders that receive
    // it, so it outlives them.
    struct Resetter : public kolt::Types::VoiceResetter
    {
        void onVoiceReset(bool, std::int32_t) override {}
        std::int32_t getNumActiveVoices() const override { return 0; }
        bool isVoiceResetActive() const override { return false; }
    } r;

    TestHolder mono(false);
    // Both networks exist before the resetter is set, so the call has to reach networks already
    // made. The monophonic one keeps a null resetter.
    auto* m = mono.getOrCreate("m");
    mono.setVoiceKiller(&r);
    EXPECT_EQ(m->getPolyHandler().getVoiceResetter(), nullptr);

    TestHolder poly(true);
    auto* p = poly.getOrCreate("p");
    poly.setVoiceKiller(&r);
    EXPECT_EQ(p->getPolyHandler().getVoiceResetter(), &r);
}

} // namespace
} // namespace test
} // namespace weavenet

namespace weavenet
{
namespace test
{
namespace
{

/** Node boxes measured in the framework's global bold typeface, Lato Bold,
    so widths do not depend on the machine's fonts. */
class NodeBoxTest : public NetworkTest
{
protected:
    // A fatal failure here keeps the test body from running, so no widths are measured in a
    // substitute font.
    void SetUp() override { ASSERT_TRUE(runa::test::makeGlobalTypefaces()); }
};

TEST_F(NodeBoxTest, TitleFoldingAndErrorsShapeTheBox)
{
    auto* n =
        make(network("net", node("container.chain", "net",
                                 {node("test.gain", "g"), node("test.gain", "a_node_with_a_rather_long_title")})));
    auto* shortNode = n->getNodeWithId("g");
    auto* longNode = n->getNodeWithId("a_node_with_a_rather_long_title");

    const juce::Rectangle<int> box(10, 20, 50, 28);
    // The 50 wide box grows to the minimum of 128 while its position and height stay the same.
    EXPECT_EQ(shortNode->getBoundsToDisplay(box), juce::Rectangle<int>(10, 20, 128, 28));

    const int longWidth = longNode->getBoundsToDisplay(box).getWidth();
    // The width is the title plus 96, so more than 224 means the title alone is wider than 128 and
    // the minimum plays no part in the next check.
    EXPECT_GT(longWidth, 128 + 96);
    EXPECT_EQ(longWidth, static_cast<int>(NodeBase::getEditorTextWidth("a_node_with_a_rather_long_title") + 96.0f));

    // the title is measured in the global bold typeface
    juce::MemoryBlock lato;
    ASSERT_TRUE(juce::File(runa::test::boldFontFile).loadFileAsData(lato));
    // Built straight from the font file and measured at height 14, this gives a second figure that
    // does not pass through getEditorTextWidth().
    const juce::Font latoBold(juce::Typeface::createSystemTypefaceFor(lato.getData(), lato.getSize()));
    EXPECT_EQ(
        longWidth,
        static_cast<int>(latoBold.withHeight(14.0f).getStringWidthFloat("a_node_with_a_rather_long_title") + 96.0f));

    longNode->getValueTree().setProperty(Name, "x", nullptr);
    EXPECT_EQ(longNode->getBoundsToDisplay(box).getWidth(), 128) << "the name is the title when it is set";

    shortNode->getValueTree().setProperty(Folded, true, nullptr);
    // Folding ignores the incoming 300 by 200 and gives 128 by 24 for this short title.
    EXPECT_EQ(shortNode->getBoundsToDisplay({10, 20, 300, 200}), juce::Rectangle<int>(10, 20, 128, 24));
    EXPECT_FALSE(shortNode->isVisibleInGraph());

    // An error makes room for its message: the height goes from the 28 of the box to 150.
    n->getErrorHandler().addError(longNode, Error(Error::ChannelMismatch, 2, 1));
    EXPECT_EQ(longNode->getBoundsToDisplay(box).getHeight(), 150);
}

} // namespace
} // namespace test
} // namespace weavenet
