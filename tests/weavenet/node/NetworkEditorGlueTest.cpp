/*
 * Checks the static helpers behind the network editor on small networks built in memory. Node
 * trees are put together first, with their macro connections, then make() turns them into a
 * network whose nodes are looked up by id. A helper is called on such a node or parameter, and the
 * test compares its return value and the state it left in the value trees. A parameter's live
 * value and its stored tree value can differ, so it matters which of the two an expectation reads.
 */
#include "weavenet/node/NetworkEditorGlue.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using Field = NetworkEditorGlue::RangeField;

class NetworkEditorGlueTest : public NetworkTest
{
protected:
    // The target is named by id strings alone, so a connection can be written before its node
    // exists. A value tree has one parent at a time, so each macro needs its own connection tree.
    static juce::ValueTree connection(const juce::String& nodeId, const juce::String& parameterId)
    {
        juce::ValueTree c(Connection);
        c.setProperty(NodeId, nodeId, nullptr);
        c.setProperty(ParameterId, parameterId, nullptr);
        return c;
    }

    /** A macro parameter "M" on the tree with one connection per target. */
    static void addMacro(juce::ValueTree nodeTree, std::initializer_list<juce::ValueTree> targets)
    {
        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(ID, "M", nullptr);
        macro.setProperty(MinValue, 0.0, nullptr);
        macro.setProperty(MaxValue, 1.0, nullptr);
        macro.setProperty(Value, 0.0, nullptr);
        // The list is already a child of the macro here, so filling it below fills the macro too.
        auto list = macro.getOrCreateChildWithName(Connections, nullptr);

        for (auto t : targets)
            list.addChild(t, -1, nullptr);

        // nodeTree is passed by value, but a ValueTree is a handle to shared data: the caller's
        // tree gets the macro. This has to happen before that tree goes to make().
        nodeTree.getOrCreateChildWithName(Parameters, nullptr).addChild(macro, -1, nullptr);
    }
};

TEST_F(NetworkEditorGlueTest, RangeEntryAppliesTheTypedValueToItsField)
{
    // One row is a typed text plus the complete range and value expected afterwards, so a field
    // that changes by accident fails as well.
    struct Case
    {
        Field field;
        const char* text;
        double start, end, skew, value;
    };

    // "Gain" of the test node: 0..2, value 0.5 to begin with
    const Case cases[] = {
        {Field::Value, "0.25", 0.0, 2.0, 1.0, 0.25},
        {Field::Centre, "0.25", 0.0, 2.0, 1.0 / 3.0, 0.5}, // log 0.5 / log 0.125
        {Field::Centre, "3", 0.0, 2.0, 1.0, 0.5},          // outside the range: skew kept
        {Field::Start, "-2", -2.0, 2.0, 1.0, 0.5},
        {Field::End, "8", 0.0, 8.0, 1.0, 0.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        holder = nullptr;
        auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
        auto* p = n->getNodeWithId("g")->getParameterFromName("Gain");
        // 0.5 differs from the 0.25 that the Value row types, and it must survive the four rows
        // that edit the range.
        p->setValueAsync(0.5);

        const auto r = NetworkEditorGlue::applyRangeEntry(*p, c.field, c.text);
        EXPECT_DOUBLE_EQ(r.start, c.start);
        EXPECT_DOUBLE_EQ(r.end, c.end);
        // The skew is a quotient of logarithms, so it is compared with a tolerance. Typing the
        // centre 0.25 in 0..2 gives the position 0.125, and 0.125 to the power of 1/3 is 0.5, the
        // middle of the control.
        EXPECT_NEAR(r.skew, c.skew, 1.0e-9);
        EXPECT_DOUBLE_EQ(p->getValue(), c.value);
        EXPECT_TRUE(runa::ParameterRange::fromValueTree(p->getTreeData()) == r) << "stored in the tree";
    }
}

// Text is matched against the value names after the surrounding spaces are dropped, so " Linear "
// gives 1. A number typed instead of a name is taken as the value itself.
TEST_F(NetworkEditorGlueTest, ValueNamesAreTypedByName)
{
    auto* n = make(network("net", node("container.chain", "net", {node("container.repitch", "r")})));
    auto* p = n->getNodeWithId("r")->getParameterFromName("Interpolation");
    EXPECT_EQ(NetworkEditorGlue::textToValue(*p, " Linear "), 1.0);
    EXPECT_EQ(NetworkEditorGlue::textToValue(*p, "2"), 2.0);
}

TEST_F(NetworkEditorGlueTest, ALockedContainerCollectsTheOutsideConnectionsOfItsAutomatedParameters)
{
    auto inner = node("test.gain", "g");
    auto locked = node("container.chain", "locked", {inner, node("test.gain", "h")});
    auto root = node("container.chain", "net", {locked});
    addMacro(root, {connection("g", "Gain"), connection("h", "Gain")});
    addMacro(locked, {connection("g", "Gain")}); // inside the container: not collected

    auto* n = make(network("net", root));

    // connecting marks the targets automated
    const auto found = NetworkEditorGlue::findOutsideConnections(*n->getNodeWithId("locked"));
    ASSERT_EQ(found.size(), 2) << "the macro inside the container is not collected";

    for (const auto& t : found)
    {
        // The four steps up lead from the Connection to Connections, the Parameter, Parameters and
        // then the node that owns the macro, which must be the root and not the locked container.
        EXPECT_TRUE(t.getParent().getParent().getParent().getParent() == n->getNodeWithId("net")->getValueTree());
        EXPECT_TRUE(t[NodeId].toString() == "g" || t[NodeId].toString() == "h");
    }

    // a parameter that is no longer automated drops out
    n->getNodeWithId("h")->getParameterFromName("Gain")->getTreeData().setProperty(Automated, false, nullptr);
    // The connection to h is still in the root macro; clearing the flag on its target is enough to
    // lower the count from 2 to 1.
    EXPECT_EQ(NetworkEditorGlue::findOutsideConnections(*n->getNodeWithId("locked")).size(), 1);
}

TEST_F(NetworkEditorGlueTest, TheParameterListTextAndLocatingANode)
{
    auto* n = make(
        network("net", node("container.chain", "net", {node("container.chain", "inner", {node("test.gain", "g")})})));
    // This sets the live value and leaves the tree alone, so the 0.25 expected in the list must
    // come from the live value.
    n->getNodeWithId("g")->getParameterFromName("Gain")->setValueAsync(0.25);
    EXPECT_FALSE(NetworkEditorGlue::createParameterListText(*n).contains("g.Gain"))
        << "only probed parameters are listed";
    n->getNodeWithId("g")->getParameterFromName("Gain")->setProbed(true);

    const auto text = NetworkEditorGlue::createParameterListText(*n);
    const juce::String intro = "// Set the properties of this object to the parameter values\nvar data = ";
    ASSERT_TRUE(text.startsWith(intro));
    ASSERT_TRUE(text.endsWith(";"));

    // Without the intro and the closing semicolon the text is a plain JSON object, keyed by node
    // id and parameter name joined with a dot.
    const auto data = juce::JSON::parse(text.fromFirstOccurrenceOf(intro, false, false).dropLastCharacters(1));
    EXPECT_DOUBLE_EQ(static_cast<double>(data["g.Gain"]), 0.25);

    auto* g = n->getNodeWithId("g");
    const auto inner = n->getNodeWithId("inner")->getValueTree();
    const auto root = n->getNodeWithId("net")->getValueTree();
    EXPECT_EQ(NetworkEditorGlue::locateNode(*g, root), root) << "the shown container holds it";
    EXPECT_EQ(NetworkEditorGlue::locateNode(*g, juce::ValueTree()), inner) << "else its own container";
    // The root node sits in no other container, so there is nothing to return but an invalid tree.
    EXPECT_FALSE(NetworkEditorGlue::locateNode(*n->getNodeWithId("net"), juce::ValueTree()).isValid());
}

TEST_F(NetworkEditorGlueTest, TheEditedParameterListIsParsedAndApplied)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g"), node("test.gain", "h")})));
    n->setEnableUndoManager(true);

    // the list the popup shows comes back unchanged
    n->getNodeWithId("g")->getParameterFromName("Gain")->setProbed(true);
    const auto [same, ok] = NetworkEditorGlue::parseParameterList(NetworkEditorGlue::createParameterListText(*n));
    ASSERT_TRUE(ok.wasOk()) << ok.getErrorMessage();
    EXPECT_TRUE(same.hasProperty("g.Gain"));

    // The text is run as a script, not just read as JSON: the second statement replaces the 0.25
    // of h.Gain with 0.75.
    const auto [data, r] = NetworkEditorGlue::parseParameterList(
        "var data = { \"g.Gain\": 0.5, \"h.Gain\": 0.25, \"x.Gain\": 1, \"g.Nope\": 1, \"h.Text\": \"a\" };\n"
        "data[\"h.Gain\"] = 0.75;");
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    // Two entries count, g.Gain and h.Gain. The unknown node x and the unknown parameters Nope and
    // Text are skipped without stopping the rest.
    EXPECT_EQ(NetworkEditorGlue::applyParameterList(*n, data), 2);
    EXPECT_DOUBLE_EQ((double)n->getNodeWithId("g")->getParameterFromName("Gain")->getTreeData()[Value], 0.5);
    EXPECT_DOUBLE_EQ((double)n->getNodeWithId("h")->getParameterFromName("Gain")->getTreeData()[Value], 0.75);

    // broken text, a script that never ends and a missing "data" change nothing
    for (const char* text : {"var data = { \"g.Gain\": ", "while (true) {}", "var other = 1;"})
    {
        const auto [d, result] = NetworkEditorGlue::parseParameterList(text);
        EXPECT_TRUE(result.failed() || d.isVoid() || d.isUndefined()) << text;
        // The data of a failed parse is passed on as it is, so applying has to accept a value that
        // is no object and report 0.
        EXPECT_EQ(NetworkEditorGlue::applyParameterList(*n, d), 0) << text;
    }

    EXPECT_DOUBLE_EQ((double)n->getNodeWithId("g")->getParameterFromName("Gain")->getTreeData()[Value], 0.5);
}

TEST_F(NetworkEditorGlueTest, RevealingANodeUnfoldsItsContainersUpToALockedOne)
{
    auto* n = make(network("net", node("container.chain", "net",
                                       {node("container.chain", "locked",
                                             {node("container.chain", "outer",
                                                   {node("container.chain", "inner", {node("test.gain", "g")})})})})));

    // The returned handle shares its data with the node, so properties set through it change the
    // network.
    auto tree = [n](const char* id) { return n->getNodeWithId(id)->getValueTree(); };

    for (auto* id : {"locked", "outer", "inner", "g"})
        tree(id).setProperty(Folded, true, nullptr);

    // no locked container: everything up to the root unfolds
    EXPECT_FALSE(NetworkEditorGlue::revealNode(*n->getNodeWithId("g")).isValid());

    for (auto* id : {"locked", "outer", "inner", "g"})
    {
        EXPECT_FALSE((bool)tree(id)[Folded]) << id;
        // Folds the node again so that the locked case below starts from the same state.
        tree(id).setProperty(Folded, true, nullptr);
    }

    // a locked container stops the walk there
    tree("locked").setProperty(Locked, true, nullptr);
    // The locked container is returned and is itself unfolded; it is the last one the walk
    // touches.
    EXPECT_EQ(NetworkEditorGlue::revealNode(*n->getNodeWithId("g")), tree("locked"));

    for (auto* id : {"locked", "outer", "inner", "g"})
        EXPECT_FALSE((bool)tree(id)[Folded]) << id;

    // Two containers on the path are now locked. The walk starts at g, so it meets inner first and
    // stops before it reaches outer.
    tree("outer").setProperty(Folded, true, nullptr);
    tree("inner").setProperty(Folded, true, nullptr);
    tree("inner").setProperty(Locked, true, nullptr);
    EXPECT_EQ(NetworkEditorGlue::revealNode(*n->getNodeWithId("g")), tree("inner"));
    EXPECT_TRUE((bool)tree("outer")[Folded]) << "above the locked one nothing changes";
}

} // namespace
} // namespace test
} // namespace weavenet
