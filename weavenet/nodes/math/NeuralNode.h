#pragma once

#include "core/neural/NeuralNetwork.h"
#include "core/objects/RuntimeTarget.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeProperty.h"
#include "weavenet/templates/PolyphonicBase.h"

namespace weavenet
{
namespace math
{

/** The runtime target of the neural node: connected to a `NeuralNetwork`
    (source type 3), it makes its own set of model instances from the
    network's first model, one per channel (and voice), and runs every
    sample of channel c through instance start + c.

    The set is made at prepare or when the connection changes, on the
    thread that edits or prepares; it is swapped in under the target's own
    lock, which processing only tries, so the old set is freed off the
    audio thread. Without a fitting set the audio passes unchanged. */
template <int NV, class Indexer>
struct neural : public runtime_target::indexable_target<Indexer, runtime_target::source_base::NeuralNetwork,
                                                        runa::NeuralNetwork*>,
                public polyphonic_base
{
    neural();
    ~neural() override;

    void prepare(PrepareSpecs ps);
    void reset();
    void process(ProcessData& d) noexcept;
    void processFrame(float* frame, int numChannels) noexcept;

    /** Makes a new set of model instances for the stored `PrepareSpecs`. */
    void onConnectionChange() override;

    /** The number of instances of the current set; 0 without one. */
    int getNumInstances() const;

    /** The first instance of the voice being rendered: voice v starts at
        v × the channel count. */
    int getVoiceStart() noexcept;

    /** The network the target is connected to, or null. */
    runa::NeuralNetwork* getConnectedNetwork() const noexcept { return connectedNetwork.get(); }

private:
    void rebuild();
    bool fits(int numChannels) const noexcept;

    /** The voice being rendered: -1 outside a voice and in the mono form. */
    int getVoiceIndex() const noexcept;

    runa::NeuralNetwork::Ptr modelSet;
    runa::NeuralNetwork::Ptr connectedNetwork;
    PrepareSpecs lastSpecs;
    mutable runa::ReadWriteSpinLock setLock;
};

/** "math.neural": runs a neural network per sample on the signal. The node
    property "Model" names the network in the main controller's registry
    (created there when missing); an empty name disconnects it. */
template <int NV>
class NeuralNode : public NodeBase
{
public:
    NeuralNode(DspNetwork* n, juce::ValueTree d);
    ~NeuralNode() override;

    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d) { return new NeuralNode(n, d); }

    void prepare(PrepareSpecs specs) override;
    void reset() override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void connectToRuntimeTarget(bool add, const runtime_target::connection& c) override;
    bool isPolyphonic() const override { return NV > 1; }
    juce::String getNodeDescription() const override;
    juce::Component* createComponent() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;

    neural<NV, runtime_target::indexers::dynamic>& getTarget() noexcept { return target; }

private:
    void setModel(const juce::String& id);

    neural<NV, runtime_target::indexers::dynamic> target;
    NodePropertyT<juce::String> model;
};

extern template struct neural<1, runtime_target::indexers::dynamic>;
extern template struct neural<256, runtime_target::indexers::dynamic>;
extern template class NeuralNode<1>;
extern template class NeuralNode<256>;

} // namespace math
} // namespace weavenet
