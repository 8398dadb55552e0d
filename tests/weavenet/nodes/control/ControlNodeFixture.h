#pragma once

// Control nodes built in an opaque node as their creators build them, with
// the parameter defaults applied, and a target that records what they send.

#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace weavenet
{
namespace test
{

/** A parameter target that keeps every value it is sent. */
struct Recorder
{
    static void call(void* o, double v) { static_cast<Recorder*>(o)->values.push_back(v); }

    /** Installs a recorder as the holder's target (which hands the new
        target the last value; that one is not kept). */
    void listenTo(parameter::dynamic_base_holder& h)
    {
        h.setParameter(nullptr, new parameter::dynamic_base(call, this));
        values.clear();
    }

    double last() const { return values.empty() ? -1000.0 : values.back(); }
    size_t count() const { return values.size(); }

    std::vector<double> values;
};

/** Builds T in n and applies the parameter defaults, as a network does. */
template <class T>
T& build(OpaqueNode& n)
{
    n.create<T>();

    for (const auto& p : n.getParameterList())
        p.call(p.defaultValue);

    return *static_cast<T*>(n.getObjectPtr());
}

inline void set(OpaqueNode& n, int index, double v)
{
    n.getParameterList().getReference(index).call(v);
}

inline PrepareSpecs specs(double sampleRate, int blockSize, runa::PolyHandler* h = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = 1;
    ps.polyHandler = h;
    return ps;
}

/** One call of the node's block entry with an empty block of n samples. */
inline void processEmpty(OpaqueNode& node, int numSamples)
{
    float sample = 0.0f;
    float* channels[1] = {&sample};
    ProcessData d;
    d.data = channels;
    d.numChannels = 0;
    d.numSamples = numSamples;
    node.process(d);
}

/** Whether the node reports a modulation value now, and which. */
inline bool modulation(OpaqueNode& n, double& v)
{
    return n.handleModulation(v);
}

class ControlNodeTest : public ::testing::Test
{
protected:
    NodePropertyRegistry::Holder registry;
};

} // namespace test
} // namespace weavenet
