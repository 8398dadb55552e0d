#pragma once

#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/templates/PolyData.h"

namespace weavenet
{
namespace routing
{

/** "routing.global_receive": adds its signal (times "Value") into its own
    audio, keeping the read position per voice between blocks. A signal of
    another sample rate or channel count, or with a shorter block, adds
    nothing. */
template <int NV>
class GlobalReceiveNode : public GlobalRoutingNodeBase
{
public:
    GlobalReceiveNode(DspNetwork* n, juce::ValueTree d);

    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d) { return new GlobalReceiveNode(n, d); }

    void process(ProcessData& data) override;
    void prepare(PrepareSpecs specs) override;
    void reset() override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return NV > 1; }
    bool isPolyphonic() const override { return NV > 1; }

    ParameterDescriptionList createInternalParameterList() override;
    juce::String getNodeDescription() const override { return "Send the signal anywhere in RUNA!"; }

    float getMeterGain() const override;
    bool isSource() const override { return false; }

    void setGain(double v);

    /** The current voice's next read position. */
    int getReadOffset() { return readOffset.get(); }

private:
    PolyData<float, NV> gain;
    PolyData<int, NV> readOffset;
};

extern template class GlobalReceiveNode<1>;
extern template class GlobalReceiveNode<256>;

} // namespace routing
} // namespace weavenet
