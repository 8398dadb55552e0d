/*
 * Checks turning a direct connection into a named pair of local cable nodes, and dissolving such a
 * cable into direct connections again. Both work on the network's value tree: creating asks for a
 * name, adds a source and a target node and redirects the connection through them, while replacing
 * removes the nodes and restores the links. A presenter object answers the name dialog and the
 * menu, so nothing waits for a user. The test nodes come from a factory that must be registered
 * before a network is built and removed after it is gone.
 */
#include "weavenet/routing/LocalCableConversions.h"

#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/LocalCableBase.h"
#include "weavenet/routing/LocalCableEditor.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/routing/LocalCableTrees.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace routing
{
namespace
{

/** A modulation source with a normalised output. */
class TestLfo : public ModulationSourceNode
{
public:
    TestLfo(DspNetwork* n, juce::ValueTree d) : ModulationSourceNode(n, d) {}
    void process(ProcessData&) override {}
    void processFrame(FrameData&) override {}
    void reset() override {}
    void* getObjectPtr() const override { return const_cast<TestLfo*>(this); }
    // The output lies in 0..1, the range the first test expects on both cable nodes.
    bool isUsingNormalisedRange() const override { return true; }
    // Points into the node itself, so it must not be used after the node is gone.
    parameter::dynamic_base_holder* getParameterHolder() override { return &holder; }
    parameter::dynamic_base_holder holder;
};

class TestFilter : public test::ParameterNode
{
public:
    // Same range and skew as the macro in build(), which gives the macro test its case of matching
    // ranges.
    TestFilter(DspNetwork* n, juce::ValueTree d)
        : ParameterNode(n, d, "Frequency", runa::ParameterRange(20.0, 20000.0, 0.0, 0.23), 1000.0)
    {
    }
};

class TestPlain : public test::ParameterNode
{
public:
    // The default range differs from the macro's, which gives the case that needs scaling.
    TestPlain(DspNetwork* n, juce::ValueTree d) : ParameterNode(n, d, "Amount", runa::ParameterRange(), 0.0) {}
};

class ConversionFactory : public NodeFactory
{
public:
    explicit ConversionFactory(DspNetwork* n) : NodeFactory(n)
    {
        registerNode<TestLfo>("lfo");
        registerNode<TestFilter>("filter");
        registerNode<TestPlain>("plain");
    }

    // This is the part of a node path before the dot: conv.lfo makes the node registered as lfo.
    juce::Identifier getId() const override { return "conv"; }
};

/** Answers the name dialog with the proposed name or a given one. */
class NamePresenter : public runa::DialogPresenter
{
public:
    // Installs itself and remembers the presenter it replaced, which the destructor puts back.
    // Presenters must therefore end in the reverse order of their creation.
    NamePresenter() : previous(setCurrent(this)) {}
    ~NamePresenter() override { setCurrent(previous); }

    // An empty result means that the dialog was cancelled. The proposal is recorded before that
    // check, so a test can cancel and still see which name was offered.
    juce::String askForText(const juce::String&, const juce::String&, const juce::String& initialText) override
    {
        proposed = initialText;
        ++numAsked;

        if (cancel)
            return {};

        // An empty answer accepts the proposal; use cancel to return an empty text.
        return answer.isNotEmpty() ? answer : initialText;
    }

    // Records entries as id and text, such as "1 Replace ...", and returns the prepared choice at
    // once. A choice of 0 is what JUCE reports for a dismissed menu.
    int showMenu(const juce::PopupMenu& menu, juce::Component*) override
    {
        menuItems.clear();

        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            menuItems.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);

        return menuAnswer;
    }

    juce::String proposed, answer;
    bool cancel = false;
    int numAsked = 0;
    int menuAnswer = 0;
    juce::StringArray menuItems;

private:
    // Not owned, only kept to be restored.
    DialogPresenter* previous;
};

juce::ValueTree connection(const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c(PropertyIds::Connection);
    c.setProperty(PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty(PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

class LocalCableConversionsTest : public test::NetworkTest
{
protected:
    LocalCableConversionsTest()
    {
        // Has to run before build(), because the conv nodes can only be made while the factory is
        // registered.
        NodeFactory::addAdditionalFactory("conv", [](DspNetwork* n) { return new ConversionFactory(n); });
    }

    ~LocalCableConversionsTest() override
    {
        // Drops the network first, so that its nodes are gone before their factory is removed.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("conv");
    }

    /** lfo1 modulating filter1's Frequency, a plain node, and a root macro
        "Macro" of range 20..20000 (skew 0.23). */
    DspNetwork* build()
    {
        // The order lfo1, filter1, plain matters, since several tests look nodes up by index or
        // compare the whole list of ids.
        auto lfo = node("conv.lfo", "lfo1");
        juce::ValueTree targets(PropertyIds::ModulationTargets);
        targets.addChild(connection("filter1", "Frequency"), -1, nullptr);
        lfo.addChild(targets, -1, nullptr);

        auto root = node("container.chain", "root", {lfo, node("conv.filter", "filter1"), node("conv.plain", "plain")});
        juce::ValueTree parameters(PropertyIds::Parameters);
        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(PropertyIds::ID, "Macro", nullptr);
        runa::ParameterRange::storeToValueTree(macro, runa::ParameterRange(20.0, 20000.0, 0.0, 0.23), nullptr);
        // The empty list has to exist already: macroConnections returns this child, and tests add
        // connections to it.
        macro.addChild(juce::ValueTree(PropertyIds::Connections), -1, nullptr);
        parameters.addChild(macro, -1, nullptr);
        root.addChild(parameters, -1, nullptr);

        return make(network("net", root));
    }

    // A ValueTree is a handle to shared data, so edits made through this and the next two helpers
    // change the live network.
    static juce::ValueTree nodes(DspNetwork* n)
    {
        return n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    }

    static juce::ValueTree lfoTargets(DspNetwork* n)
    {
        return nodes(n).getChildWithProperty(PropertyIds::ID, "lfo1").getChildWithName(PropertyIds::ModulationTargets);
    }

    static juce::ValueTree macroConnections(DspNetwork* n)
    {
        return n->getRootNode()
            ->getValueTree()
            .getChildWithName(PropertyIds::Parameters)
            .getChild(0)
            .getChildWithName(PropertyIds::Connections);
    }

    static juce::StringArray nodeIds(DspNetwork* n)
    {
        juce::StringArray ids;

        for (const auto& c : nodes(n))
            ids.add(c[PropertyIds::ID].toString());

        return ids;
    }

    // Reads the range of the node's first parameter, which for a cable node is the one its
    // connections drive.
    static runa::ParameterRange valueRange(const juce::ValueTree& cableNode)
    {
        return runa::ParameterRange::fromValueTree(cableNode.getChildWithName(PropertyIds::Parameters).getChild(0));
    }

    NamePresenter presenter;
};

TEST_F(LocalCableConversionsTest, AModulationConnectionBecomesACablePair)
{
    auto* n = build();
    createLocalCableFromConnection(*n, lfoTargets(n).getChild(0));
    EXPECT_EQ(presenter.proposed, "lfo1_mod_v");

    // The node ids take the cable name and swap its _v ending for _source and _target. The pair
    // goes right behind the node that modulates.
    EXPECT_EQ(nodeIds(n), juce::StringArray({"lfo1", "lfo1_mod_source", "lfo1_mod_target", "filter1", "plain"}));
    auto source = nodes(n).getChild(1);
    auto target = nodes(n).getChild(2);
    EXPECT_EQ(source[PropertyIds::FactoryPath].toString(), "routing.local_cable");
    EXPECT_EQ(getLocalCableName(source), "lfo1_mod_v");
    EXPECT_EQ(getLocalCableName(target), "lfo1_mod_v");

    // The old connection is redirected, not kept beside the new one; otherwise filter1 would be
    // driven twice.
    ASSERT_EQ(lfoTargets(n).getNumChildren(), 1);
    EXPECT_EQ(lfoTargets(n).getChild(0)[PropertyIds::NodeId].toString(), "lfo1_mod_source");
    EXPECT_EQ(lfoTargets(n).getChild(0)[PropertyIds::ParameterId].toString(), "Value");

    auto targetConnections = target.getChildWithName(PropertyIds::ModulationTargets);
    ASSERT_EQ(targetConnections.getNumChildren(), 1);
    EXPECT_EQ(targetConnections.getChild(0)[PropertyIds::NodeId].toString(), "filter1");
    EXPECT_EQ(targetConnections.getChild(0)[PropertyIds::ParameterId].toString(), "Frequency");

    for (const auto& t : {source, target})
        EXPECT_EQ(valueRange(t), runa::ParameterRange(0.0, 1.0)) << t[PropertyIds::ID].toString();

    // The tree edit also has to produce a live node in the network, not just a description of one.
    EXPECT_NE(dynamic_cast<local_cable*>(n->getNodeWithId("lfo1_mod_target")), nullptr);
}

TEST_F(LocalCableConversionsTest, ProposedNamesFollowTheKindOfConnection)
{
    auto* n = build();
    // The plain node is renamed and given switch targets by hand, which makes it look like a
    // switching node in the tree.
    auto xf = nodes(n).getChildWithProperty(PropertyIds::ID, "plain");
    juce::ValueTree switchTargets(PropertyIds::SwitchTargets);

    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree st(PropertyIds::SwitchTarget);
        juce::ValueTree connections(PropertyIds::Connections);

        // Only the third target has a connection, so the proposed name must carry its index:
        // xfmulti_2_v.
        if (i == 2)
            connections.addChild(connection("filter1", "Frequency"), -1, nullptr);

        st.addChild(connections, -1, nullptr);
        switchTargets.addChild(st, -1, nullptr);
    }

    xf.setProperty(PropertyIds::ID, "xf", nullptr);
    xf.addChild(switchTargets, -1, nullptr);
    macroConnections(n).addChild(connection("filter1", "Frequency"), -1, nullptr);

    struct Case
    {
        juce::ValueTree connection;
        juce::String proposed;
    };

    // Cancelling leaves the tree as it was, so the three cases can share one network without
    // affecting each other.
    presenter.cancel = true;

    // The nested getChild calls go from the third switch target to its connection list and then to
    // the first entry.
    for (const auto& c :
         {Case{xf.getChildWithName(PropertyIds::SwitchTargets).getChild(2).getChild(0).getChild(0), "xfmulti_2_v"},
          Case{macroConnections(n).getChild(0), "root_Macro_v"}, Case{lfoTargets(n).getChild(0), "lfo1_mod_v"}})
    {
        createLocalCableFromConnection(*n, c.connection);
        EXPECT_EQ(presenter.proposed, c.proposed);
    }

    EXPECT_EQ(presenter.numAsked, 3);
    EXPECT_TRUE(getLocalCableNames(n->getValueTree()).isEmpty()) << "a cancelled dialog changes nothing";
}

TEST_F(LocalCableConversionsTest, AMacroCableScalesUnlessTheRangesMatch)
{
    struct Case
    {
        juce::String targetNode, targetParameter, factoryPath;
        runa::ParameterRange range;
    };

    // A target with the macro's own range needs no conversion, so the cable is unscaled and keeps
    // 20..20000. The other target gets a scaling cable with the default range.
    for (const auto& c :
         {Case{"filter1", "Frequency", "routing.local_cable_unscaled", runa::ParameterRange(20.0, 20000.0, 0.0, 0.23)},
          Case{"plain", "Amount", "routing.local_cable", runa::ParameterRange()}})
    {
        // The previous network has to go before build() makes another one with the same id.
        holder = nullptr;
        auto* n = build();
        macroConnections(n).addChild(connection(c.targetNode, c.targetParameter), -1, nullptr);
        presenter.answer = "m_v";
        createLocalCableFromConnection(*n, macroConnections(n).getChild(0));

        // The macro belongs to the container itself, so the source node goes in front of all its
        // children.
        auto source = nodes(n).getChild(0);
        EXPECT_EQ(source[PropertyIds::ID].toString(), "m_source") << c.targetNode;
        EXPECT_EQ(source[PropertyIds::FactoryPath].toString(), c.factoryPath) << c.targetNode;
        EXPECT_TRUE(valueRange(source).equalsWithTolerance(c.range, 1e-6)) << c.targetNode;
        ASSERT_EQ(macroConnections(n).getNumChildren(), 1);
        EXPECT_EQ(macroConnections(n).getChild(0)[PropertyIds::NodeId].toString(), "m_source");
    }
}

TEST_F(LocalCableConversionsTest, ASecondConnectionJoinsAndDissolvingRestoresBoth)
{
    auto* n = build();
    lfoTargets(n).addChild(connection("plain", "Amount"), -1, nullptr);

    presenter.answer = "lfo_v";
    createLocalCableFromConnection(*n, lfoTargets(n).getChild(0));
    ASSERT_EQ(lfoTargets(n).getNumChildren(), 2);
    // The redirected connection was put at the end of the list, so child 0 is now the one to
    // plain.
    createLocalCableFromConnection(*n, lfoTargets(n).getChild(0));

    // The name already has a source, so the second call adds only a target node. lfo1 is left with
    // a single connection that feeds both.
    EXPECT_EQ(getLocalCableTrees(n->getValueTree(), "lfo_v").size(), 3) << "one source, two targets";
    ASSERT_EQ(lfoTargets(n).getNumChildren(), 1);
    EXPECT_EQ(lfoTargets(n).getChild(0)[PropertyIds::NodeId].toString(), "lfo_source");

    // One of the three trees is enough to name the cable; all three are removed and both targets
    // are linked to lfo1 again.
    replaceLocalCableWithConnections(getLocalCableTrees(n->getValueTree(), "lfo_v")[1], nullptr);
    EXPECT_TRUE(getLocalCableTrees(n->getValueTree(), "lfo_v").isEmpty());
    EXPECT_EQ(nodeIds(n), juce::StringArray({"lfo1", "filter1", "plain"}));

    juce::StringArray targets;

    for (const auto& c : lfoTargets(n))
        targets.add(c[PropertyIds::NodeId].toString() + "." + c[PropertyIds::ParameterId].toString());

    // Sorted because the order of the restored connections is not part of what is tested.
    targets.sort(false);
    EXPECT_EQ(targets, juce::StringArray({"filter1.Frequency", "plain.Amount"}));
}

TEST_F(LocalCableConversionsTest, ACableWithoutSourceStaysAsItIs)
{
    auto* n = build();
    createLocalCableFromConnection(*n, lfoTargets(n).getChild(0));

    // the source cable's connection is gone: nothing to dissolve into
    lfoTargets(n).removeAllChildren(nullptr);
    // A deep copy is needed: a second handle to the same tree would change along with it and the
    // comparison would prove nothing.
    const auto before = n->getValueTree().createCopy();
    replaceLocalCableWithConnections(nodes(n).getChild(1), nullptr);
    EXPECT_TRUE(n->getValueTree().isEquivalentTo(before));
}

using LocalCableNamesTest = test::NetworkTest;

TEST_F(LocalCableNamesTest, NamesAreUniqueSortedAndNeverBlank)
{
    auto tree = juce::ValueTree(PropertyIds::Network);
    juce::ValueTree list(PropertyIds::Nodes);
    tree.addChild(list, -1, nullptr);

    // The two b entries merge into one name, the blank one is dropped, and B stays apart because
    // case counts. Capitals sort before small letters.
    for (const auto& name : {"b", "a", "b", "  ", "B"})
    {
        auto c = test::localCableTree("c", name);
        list.addChild(c, -1, nullptr);
    }

    EXPECT_EQ(getLocalCableNames(tree), juce::StringArray({"B", "a", "b"}));
    EXPECT_EQ(getLocalCableTrees(tree, "b").size(), 2);
    // An empty name matches nothing, not even the cable with the blank name.
    EXPECT_TRUE(getLocalCableTrees(tree, "").isEmpty());
}

TEST_F(LocalCableConversionsTest, ARightClickOnARowReplacesTheCableWithConnections)
{
    struct Case
    {
        // 0 leaves the cable alone, 1 picks the only entry.
        int menuAnswer;
        bool undoEnabled, replaced;
    };

    for (const auto& c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, true}})
    {
        SCOPED_TRACE(juce::String(c.menuAnswer) + (c.undoEnabled ? " with undo" : " without undo"));
        auto* n = build();
        n->setEnableUndoManager(c.undoEnabled);
        presenter.answer = "lfo_v";
        createLocalCableFromConnection(*n, lfoTargets(n).getChild(0));
        ASSERT_EQ(getLocalCableTrees(n->getValueTree(), "lfo_v").size(), 2);
        auto* um = n->getUndoManager(true);
        ASSERT_EQ(um != nullptr, c.undoEnabled);

        // Creating the cable was recorded too. Clearing that history means the undo below can only
        // take back the replacement.
        if (um != nullptr)
            um->clearUndoHistory();

        auto item = n->createLocalCableListItem("lfo_v");
        presenter.menuAnswer = c.menuAnswer;
        const auto now = juce::Time::getCurrentTime();
        // Calls the handler directly with a hand-made right click. The presenter answers the menu
        // at once, so the result can be checked as soon as the call returns.
        item->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                         juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, item.get(), item.get(), now, {}, now, 1, false));

        EXPECT_EQ(presenter.menuItems, juce::StringArray({"1 Replace local cable with direct connections"}));
        EXPECT_EQ(getLocalCableTrees(n->getValueTree(), "lfo_v").isEmpty(), c.replaced);
        EXPECT_EQ(lfoTargets(n).getChild(0)[PropertyIds::NodeId].toString(), c.replaced ? "filter1" : "lfo_source");
        EXPECT_EQ(um != nullptr && um->canUndo(), c.replaced && c.undoEnabled);

        if (um != nullptr && c.replaced)
        {
            // A single undo has to bring back both nodes, so the whole replacement must form one
            // transaction.
            um->undo();
            EXPECT_EQ(getLocalCableTrees(n->getValueTree(), "lfo_v").size(), 2);
        }

        // The row was made by the network, so it is released first; the network then goes before
        // the next pass builds a new one.
        item.reset();
        holder = nullptr;
    }
}

} // namespace
} // namespace routing
} // namespace weavenet
