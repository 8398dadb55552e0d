// Stored networks restore, save and restore again to the same trees.
#include "tests/weavenet/network/WeavenetTestNodes.h"

namespace weavenet
{
namespace test
{
namespace
{

class NetworkTreeRoundTrip : public NetworkTest
{
protected:
    /** A saved processor state: nested containers, a macro driving two
        gains of other ranges, a bypass connection, legacy properties,
        duplicate ids and an id-only entry. */
    static juce::ValueTree makeState()
    {
        // Attributes read from XML arrive as strings, so after this load even numbers and flags
        // are text. Malformed text would give an invalid tree, which the test checks before it
        // goes on.
        return juce::ValueTree::fromXml(R"(
<State>
  <Networks>
    <Network ID="fx" Version="1.2.3" HasTail="0">
      <Node ID="fx" FactoryPath="container.chain" Bypassed="0" LockNumChannels="1" CommentWidth="300">
        <Parameters>
          <Parameter ID="Macro" MinValue="0.0" MaxValue="10.0" Value="4.0">
            <Connections>
              <Connection NodeId="g" ParameterId="Gain" MinValue="0.0" MaxValue="1.0"/>
              <Connection NodeId="h" ParameterId="Gain" Enabled="1"/>
              <Connection NodeId="sb" ParameterId="Bypassed"/>
            </Connections>
          </Parameter>
        </Parameters>
        <Nodes>
          <Node ID="split" FactoryPath="container.split" Public="1">
            <Nodes>
              <Node ID="g" FactoryPath="test.gain">
                <Parameters><Parameter ID="Gain" MinValue="0.0" MaxValue="2.0" Value="1.0"/></Parameters>
              </Node>
              <Node ID="g" FactoryPath="test.doubler"/>
            </Nodes>
          </Node>
          <Node ID="sb" FactoryPath="container.soft_bypass" BypassRampTimeMs="20">
            <Nodes>
              <Node ID="h" FactoryPath="test.gain">
                <Parameters><Parameter ID="Gain" MinValue="-1.0" MaxValue="1.0" Value="0.0"/></Parameters>
              </Node>
            </Nodes>
          </Node>
          <Node ID="branch" FactoryPath="container.branch">
            <Nodes>
              <Node ID="b1" FactoryPath="test.doubler"/>
              <Node ID="b2" FactoryPath="test.doubler"/>
            </Nodes>
          </Node>
        </Nodes>
      </Node>
    </Network>
    <Network ID="stored"/>
  </Networks>
</State>)");
    }
};

// Needs no network and hence no fixture: the lookup takes an id and returns the default, or an
// undefined value where there is none.
TEST(NetworkTreeDefaults, PropertiesWrittenAtTheirDefaultTakeTheTablesValues)
{
    const std::pair<const char*, juce::var> cases[] = {
        {"Comment", juce::String()}, {"Expression", juce::String()},
        {"NodeColour", 0},           {"Folded", false},
        {"Inverted", false},         {"Automated", false},
        {"SuspendOnSilence", false}, {"AllowCompilation", false},
        {"AllowPolyphonic", false},  {"SkewFactor", 1.0},
        {"StepSize", 0.0},           {"EmbeddedData", -1},
        {"HasTail", true},           {"CompileChannelAmount", 2},
    };

    for (const auto& [id, expected] : cases)
    {
        const auto v = getDefaultPropertyValue(juce::Identifier(id));
        // Comparing values alone is not enough, because a var holding 0 equals one holding false.
        // The type check tells an integer default from a boolean one.
        EXPECT_TRUE(v.hasSameTypeAs(expected) && v == expected) << id << ": " << v.toString();
    }

    EXPECT_TRUE(getDefaultPropertyValue(PropertyIds::MinValue).isUndefined());
    EXPECT_TRUE(getDefaultPropertyValue("Unknown").isUndefined());
}

// Checks first what a restore changes in an old tree, then that the live parameters work, and last
// that further rounds of saving change nothing more.
TEST_F(NetworkTreeRoundTrip, RestoreSaveRestoreGivesEqualTrees)
{
    holder = std::make_unique<TestHolder>();
    // The state holds only an id for this network, so the holder has to supply the tree from this
    // table under the same id.
    holder->embedded["stored"] = network("stored", node("container.multi", "stored", {node("test.gain", "m1")}));

    const auto state = makeState();
    ASSERT_TRUE(state.isValid());
    holder->restoreNetworks(state);
    ASSERT_EQ(holder->getNumNetworks(), 2);

    juce::ValueTree first("State");
    holder->saveNetworks(first);

    auto* fx = holder->getNetwork(0);
    auto fxTree = first.getChildWithName(PropertyIds::Networks).getChild(0);
    auto rootTree = fxTree.getChild(0);

    for (const auto& legacy : {"LockNumChannels", "CommentWidth"})
        EXPECT_FALSE(rootTree.hasProperty(legacy)) << legacy;

    EXPECT_FALSE(rootTree.getChildWithName(PropertyIds::Nodes).getChild(0).hasProperty("Public"));
    EXPECT_EQ(fxTree["Version"].toString(), "1.2.3");
    // The stored 0 must win over the default, which is true for this property.
    EXPECT_FALSE(fx->hasTail());

    auto connections =
        rootTree.getChildWithName(PropertyIds::Parameters).getChild(0).getChildWithName(PropertyIds::Connections);
    // The three connections survive the restore; only their old attributes, such as the range on
    // the first one, are dropped.
    ASSERT_EQ(connections.getNumChildren(), 3);
    EXPECT_FALSE(connections.getChild(0).hasProperty("MinValue"));
    EXPECT_FALSE(connections.getChild(1).hasProperty("Enabled"));

    auto split = rootTree.getChildWithName(PropertyIds::Nodes).getChild(0).getChildWithName(PropertyIds::Nodes);
    EXPECT_EQ(split.getChild(0)["ID"].toString(), "g");
    EXPECT_EQ(split.getChild(1)["ID"].toString(), "g") << "duplicate ids of a stored tree stay";

    // The entry that held only an id is saved with its full tree, taken from the embedded table.
    EXPECT_EQ(first.getChildWithName(PropertyIds::Networks).getChild(1).getChild(0)["FactoryPath"].toString(),
              "container.multi");

    // the macro's value reached both gains through their ranges, and the bypass
    auto* g = get<GainNode>(fx, "g");
    auto* h = get<GainNode>(fx, "h");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    // 5 in the range 0 to 10 is 0.5 normalised. That gives 1.0 in g's range of 0 to 2 and 0.0 in
    // h's range of -1 to 1. Had the range of 0 to 1 on the connection still counted, g would have
    // received 0.5.
    fx->getNodeWithId("fx")->getParameterFromName("Macro")->storeValueInTree(5.0);
    EXPECT_DOUBLE_EQ(g->value, 1.0);
    EXPECT_DOUBLE_EQ(h->value, 0.0);
    EXPECT_FALSE(fx->getNodeWithId("sb")->isBypassed()) << "0.5 of the macro range enables";
    // 3 of 10 is 0.3, which falls on the other side of the switch point, so the same connection
    // now bypasses the node.
    fx->getNodeWithId("fx")->getParameterFromName("Macro")->storeValueInTree(3.0);
    EXPECT_TRUE(fx->getNodeWithId("sb")->isBypassed());

    // This holder has an empty embedded table, so the network named stored can only come from the
    // tree saved before.
    auto again = std::make_unique<TestHolder>();
    again->restoreNetworks(first);
    juce::ValueTree second("State");
    again->saveNetworks(second);

    auto other = std::make_unique<TestHolder>();
    other->restoreNetworks(second);
    juce::ValueTree third("State");
    other->saveNetworks(third);

    // Comparing the later pair first shows whether saving has settled; the next line then shows
    // whether it had already settled after the first restore.
    EXPECT_TRUE(second.isEquivalentTo(third)) << second.toXmlString() << third.toXmlString();
    EXPECT_TRUE(first.isEquivalentTo(second)) << first.toXmlString() << second.toXmlString();
}

} // namespace
} // namespace test
} // namespace weavenet
