/*
 * Checks when a node property reports to its additional callback: once on registration, then on
 * changes made through the node, but not on the property's own writes.
 */
#include "weavenet/node/NodeProperty.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <vector>

namespace weavenet
{
namespace test
{
namespace
{

class NodePropertyTest : public NetworkTest
{
protected:
    struct Call
    {
        juce::String id, value;
    };

    // The callback keeps a reference to the vector, which must outlive it or be released by
    // setting an empty callback.
    NodeProperty::Callback recordInto(std::vector<Call>& calls)
    {
        return [&calls](const juce::Identifier& id, const juce::var& v) { calls.push_back({id.toString(), v}); };
    }
};

TEST_F(NodePropertyTest, TheCallbackIsCalledAtOnceWithTheStoredValueAndThenOnEveryChange)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    auto* g = n->getNodeWithId("g");
    NodePropertyT<juce::String> mode("Mode", "Default");
    mode.initialise(g);
    // Stored before the callback is set, so the first call must deliver this value and not the
    // default.
    g->setNodeProperty("Mode", "Stored");

    std::vector<Call> calls;
    mode.setAdditionalCallback(recordInto(calls));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, "Value");
    EXPECT_EQ(calls[0].value, "Stored");

    g->setNodeProperty("Mode", "Changed");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].id, "Value");
    EXPECT_EQ(calls[1].value, "Changed");

    // the owner's own writes and an empty callback call nothing
    mode.storeValue("Quiet", nullptr);
    mode.setAdditionalCallback({});
    g->setNodeProperty("Mode", "Unheard");
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(mode.getValue(), "Unheard");
}

} // namespace
} // namespace test
} // namespace weavenet
