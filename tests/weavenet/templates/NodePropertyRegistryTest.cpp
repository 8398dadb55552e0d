/*
 * Tests a registry that stores node ids under property names and is shared by reference: every
 * Holder alive at the same time sees one instance, and the last one to go takes the records with
 * it. Ids enter through the static addNodeId or through the constructor of polyphonic_base, and
 * are read back through a Holder.
 */
#include "weavenet/templates/NodePropertyRegistry.h"

#include "frontend/MainController.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace weavenet
{
namespace
{

TEST(NodePropertyRegistry, LivesWhileItIsHeld)
{
    {
        NodePropertyRegistry::Holder outer;
        ASSERT_NE(outer.get(), nullptr);
        EXPECT_FALSE(outer->initialised);

        {
            // Destroying inner drops one of two holders, so the registry must survive for outer.
            NodePropertyRegistry::Holder inner;
            EXPECT_EQ(inner.get(), outer.get());
        }

        NodePropertyRegistry::addNodeId("core.osc", "IsPolyphonic");
        EXPECT_EQ(outer->getNodeIds("IsPolyphonic").size(), 1);
        // Marks this instance, so that the check after the scope can tell a new registry from the
        // old one.
        outer->initialised = true;
    }

    // a fresh registry once the last holder is gone
    NodePropertyRegistry::Holder h;
    EXPECT_FALSE(h->initialised);
    EXPECT_TRUE(h->getNodeIds("IsPolyphonic").isEmpty());
}

TEST(NodePropertyRegistry, AControllerKeepsTheRecordedNodesForItsLife)
{
    {
        // No Holder exists when the id is added; the controller alone keeps the registry alive
        // until h finds the record.
        runa::MainController mc;
        NodePropertyRegistry::addNodeId("project.node", "IsPolyphonic");

        NodePropertyRegistry::Holder h;
        EXPECT_EQ(h->getNodeIds("IsPolyphonic").size(), 1);
    }

    NodePropertyRegistry::Holder h;
    EXPECT_TRUE(h->getNodeIds("IsPolyphonic").isEmpty());
}

TEST(NodePropertyRegistry, NodeIdsAreStoredOncePerProperty)
{
    NodePropertyRegistry::Holder h;

    NodePropertyRegistry::addNodeId("core.osc", "IsPolyphonic");
    NodePropertyRegistry::addNodeId("core.osc", "IsPolyphonic");
    NodePropertyRegistry::addNodeId("envelope.ahdsr", "IsPolyphonic");
    NodePropertyRegistry::addNodeId("core.osc", "IsProcessingRunaEvent");

    EXPECT_EQ(h->getNodeIds("IsPolyphonic"), (juce::Array<juce::var>{"core.osc", "envelope.ahdsr"}));
    EXPECT_EQ(h->getNodeIds("IsProcessingRunaEvent"), juce::Array<juce::var>{"core.osc"});
    EXPECT_TRUE(h->getNodeIds("Unknown").isEmpty());
}

TEST(NodePropertyRegistry, NodesBuiltOnSeveralThreadsAreAllRecorded)
{
    // Taken before the threads start, so that they all add to one registry which lasts until the
    // count is read.
    NodePropertyRegistry::Holder h;
    std::vector<std::thread> threads;

    // Each thread uses ids of its own, such as node2000 to node2199 for t = 2. That makes 4 * 200
    // = 800 distinct ids, and a single lost one shows in the size.
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t]()
            {
                for (int i = 0; i < 200; ++i)
                    NodePropertyRegistry::addNodeId("node" + juce::String(t * 1000 + i), "IsPolyphonic");
            });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(h->getNodeIds("IsPolyphonic").size(), 800);
}

struct PolyNode : public polyphonic_base
{
    PolyNode(const juce::Identifier& id, bool processesEvents) : polyphonic_base(id, processesEvents) {}
};

TEST(PolyphonicBase, ConstructionRegistersTheNodeId)
{
    NodePropertyRegistry::Holder h;

    PolyNode a("test.voice", true);
    PolyNode b("test.filter", false);

    EXPECT_EQ(h->getNodeIds("IsPolyphonic"), (juce::Array<juce::var>{"test.voice", "test.filter"}));
    EXPECT_EQ(h->getNodeIds("IsProcessingRunaEvent"), juce::Array<juce::var>{"test.voice"});
}

} // namespace
} // namespace weavenet
