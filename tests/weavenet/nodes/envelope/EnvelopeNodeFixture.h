#pragma once

// Envelope nodes built by the catalogue in a network, their outputs
// recorded in the order they are sent.

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/data/SimpleRingBuffer.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/InterpretedNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace weavenet
{
namespace test
{

/** (output index, value) of every call, in order. */
using OutputLog = std::vector<std::pair<int, double>>;

struct OutputRecorder : public parameter::dynamic_base
{
    OutputRecorder(OutputLog& l, int index) : log(l), output(index) {}

    void call(double v) override { log.emplace_back(output, v); }

    OutputLog& log;
    const int output;
};

/** A network holder that offers two display buffers of its own. */
class BufferHolder : public TestHolder, public kolt::ExternalDataHolder
{
public:
    BufferHolder()
    {
        for (int i = 0; i < 2; ++i)
            buffers.add(new runa::SimpleRingBuffer());
    }

    int getNumDataObjects(kolt::ExternalData::DataType t) const override
    {
        return t == kolt::ExternalData::DataType::DisplayBuffer ? buffers.size() : 0;
    }

    runa::Table* getTable(int) override { return nullptr; }
    runa::SliderPackData* getSliderPack(int) override { return nullptr; }
    runa::MultiChannelAudioBuffer* getAudioFile(int) override { return nullptr; }
    runa::FilterDataObject* getFilterData(int) override { return nullptr; }
    runa::SimpleRingBuffer* getDisplayBuffer(int i) override { return buffers[i].get(); }
    bool removeDataObject(kolt::ExternalData::DataType, int) override { return true; }

    juce::ReferenceCountedArray<runa::SimpleRingBuffer> buffers;
};

class EnvelopeNodeTest : public NetworkTest
{
protected:
    ~EnvelopeNodeTest() override { holders.clear(); }

    /** The object of the node of that path in a new network. */
    template <class T>
    T& make(const juce::String& path, bool poly = false)
    {
        holders.push_back(std::make_unique<TestHolder>(poly));
        auto* net = holders.back()->getOrCreate(network("net", node("container.chain", "root", {node(path, "n")})));
        last = net->getNodeWithId("n");
        auto* i = dynamic_cast<InterpretedNodeBase*>(last);
        EXPECT_NE(i, nullptr);
        return *static_cast<T*>(i->getOpaqueNode().getObjectPtr());
    }

    /** Records both outputs of an envelope's output list. */
    template <class List>
    void record(List& outputs)
    {
        for (int i = 0; i < outputs.getNumParameters(); ++i)
            outputs.getOutput(i)->setParameter(nullptr, new OutputRecorder(log, i));
    }

    NodeBase* last = nullptr;
    OutputLog log;
    std::vector<std::unique_ptr<TestHolder>> holders;
};

} // namespace test
} // namespace weavenet
