/*
 * Tests how a connection ties a source to a target. createConnection gives a connection that names
 * its source and may carry functions to connect, disconnect and send a value back; the connection
 * then calls these with the source as first argument. NamedSource fills them in and records what
 * arrives, while Network leaves them empty to show the default behaviour.
 */
#include "core/objects/RuntimeTarget.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace runtime_target
{
namespace
{

// A source named by an id; optionally fills the three functions.
struct NamedSource : public source_base
{
    NamedSource(const juce::String& sourceId, bool withFunctions) : id(sourceId), fills(withFunctions) {}

    int getRuntimeHash() const override { return id.hashCode(); }
    int getType() const override { return GlobalCable; }

    connection createConnection() override
    {
        auto c = source_base::createConnection();

        if (fills)
        {
            // The lambdas capture nothing and find their object through s, so the cast relies on
            // the connection passing the same NamedSource that created it.
            c.connectFunction = [](source_base* s, void* t)
            {
                static_cast<NamedSource*>(s)->target = t;
                return true;
            };
            c.disconnectFunction = [](source_base* s, void* t)
            {
                auto* self = static_cast<NamedSource*>(s);
                // Compared before target is cleared, since the result tells whether t was
                // attached. The target is cleared even when t is a different pointer.
                const bool wasConnected = self->target == t;
                self->target = nullptr;
                return wasConnected;
            };
            c.sendBackFunction = [](source_base* s, double v) { static_cast<NamedSource*>(s)->lastValue = v; };
        }

        return c;
    }

    juce::String id;
    bool fills;
    void* target = nullptr;
    double lastValue = 0.0;
};

// Keeps the base's empty functions.
struct Network : public source_base
{
    int getRuntimeHash() const override { return juce::String("model").hashCode(); }
    int getType() const override { return NeuralNetwork; }
};

TEST(RuntimeTarget, EmptyAndClearedConnections)
{
    // With no source, type 0 and hash -1 stand for "nothing", connect reports false and sendBack
    // does nothing.
    connection empty;
    EXPECT_EQ(empty.getType(), 0);
    EXPECT_EQ(empty.getHash(), -1);
    EXPECT_FALSE(empty.connect(nullptr));
    empty.sendBack(1.0);

    NamedSource cable("cable1", true);
    auto c = cable.createConnection();
    EXPECT_EQ(c.source, &cable);
    EXPECT_EQ(c.getType(), 2);
    EXPECT_EQ(c.getHash(), juce::String("cable1").hashCode());

    c.clear();
    EXPECT_EQ(c.getType(), 0);
    EXPECT_EQ(c.getHash(), -1);
    EXPECT_EQ(c.connectFunction, nullptr);
    EXPECT_EQ(c.disconnectFunction, nullptr);
    EXPECT_EQ(c.sendBackFunction, nullptr);
}

TEST(RuntimeTarget, EqualIdsGiveEqualHashes)
{
    NamedSource a("cable", false), b("cable", true), other("other", false);
    // The hash comes from the id alone: a and b are separate objects, and only b has functions,
    // yet they match.
    EXPECT_EQ(a.createConnection().getHash(), b.createConnection().getHash());
    EXPECT_NE(a.createConnection().getHash(), other.createConnection().getHash());
}

TEST(RuntimeTarget, ConnectingThroughTheFunctions)
{
    NamedSource cable("cable", true);
    int target = 0;

    const typed_connection<NamedSource> c(cable.createConnection());
    EXPECT_TRUE(c.connect(&target));
    EXPECT_EQ(cable.target, &target);

    c.sendBack(0.5);
    EXPECT_EQ(cable.lastValue, 0.5);

    EXPECT_TRUE(c.disconnect(&target));
    // The first disconnect set target to null, so the same pointer no longer matches and the
    // result is false.
    EXPECT_FALSE(c.disconnect(&target));

    // Without functions a connection with a source attaches at once.
    Network network;
    // A source is what separates this from the empty connection above, where connect returned
    // false; sendBack without a function is again a no-op.
    const auto n = network.createConnection();
    EXPECT_EQ(n.getType(), 3);
    EXPECT_EQ(n.connectFunction, nullptr);
    EXPECT_TRUE(n.connect(&target));
    EXPECT_TRUE(n.disconnect(&target));
    n.sendBack(1.0);
}

} // namespace
} // namespace runtime_target
