/*
 * Runs audio through a connected neural network one sample at a time. A change of the "Model"
 * property looks up the network and connects the target, which clones a set of model instances as
 * soon as it also knows the channel count; each valid prepare builds a new set. Block and frame
 * processing read that set under a lock they only try to take, and leave the signal as it is when
 * the lock is busy or the set doesn't match the channel count.
 */
#include "weavenet/nodes/math/NeuralNode.h"

#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/nodes/math/NeuralComp.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{
namespace math
{

namespace neural_node_cpp
{
const juce::Identifier& getNodeId()
{
    static const juce::Identifier id("neural");
    return id;
}
} // namespace neural_node_cpp

template <int NV, class I>
neural<NV, I>::neural() : polyphonic_base(neural_node_cpp::getNodeId(), false)
{
}

template <int NV, class I>
neural<NV, I>::~neural()
{
    runa::ReadWriteSpinLock::ScopedWriteLock sl(setLock);
    modelSet = nullptr;
}

template <int NV, class I>
void neural<NV, I>::prepare(PrepareSpecs ps)
{
    if (ps.numChannels <= 0 || ps.sampleRate <= 0.0 || ps.blockSize <= 0)
        return;

    lastSpecs = ps;
    rebuild();
    reset();
}

template <int NV, class I>
void neural<NV, I>::rebuild()
{
    // Stays null when nothing is connected or no channel count is known; swapping in that null is
    // how a disconnect removes the old set.
    runa::NeuralNetwork::Ptr newSet;
    const int numChannels = lastSpecs.numChannels;

    if (connectedNetwork != nullptr && numChannels > 0)
    {
        const bool single = connectedNetwork->isUsingSingleInstance();
        // With two channels the mono form asks for 2 instances and the 256-voice form for 512; a
        // network in single instance mode gets 1 or 256 instead.
        const int count = NV == 1 ? (single ? 1 : numChannels) : (single ? NV : numChannels * NV);
        newSet = connectedNetwork->clone(count);

        // one sample goes in and one comes out of each instance
        if (newSet->getNumInputs() > 1 || newSet->getNumOutputs() > 1)
            newSet = nullptr;
    }

    {
        // The lock covers just the pointer swap; cloning inside it would make process skip its
        // work for as long as that takes.
        runa::ReadWriteSpinLock::ScopedWriteLock sl(setLock);
        std::swap(modelSet, newSet);
    }

    // the old set dies here, on the thread that prepares or edits
}

template <int NV, class I>
int neural<NV, I>::getVoiceIndex() const noexcept
{
    // The clamp keeps the instance index inside the set, while -1, the value outside a voice,
    // passes through unchanged.
    if constexpr (NV > 1)
        return juce::jmin(NV - 1, runa::PolyHandler::getVoiceIndex(lastSpecs.polyHandler));
    else
        return -1;
}

template <int NV, class I>
int neural<NV, I>::getVoiceStart() noexcept
{
    // Voice 3 with two channels starts at 3 × 2 = 6 and uses instances 6 and 7. Outside a voice -1
    // becomes 0, which selects the instances of the first voice.
    return juce::jmax(0, getVoiceIndex()) * lastSpecs.numChannels;
}

template <int NV, class I>
void neural<NV, I>::reset()
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(setLock);

    if (!sl.isLocked() || modelSet == nullptr)
        return;

    if (getVoiceIndex() == -1)
    {
        modelSet->reset(-1);
        return;
    }

    const int start = getVoiceStart();

    for (int c = 0; c < lastSpecs.numChannels; ++c)
        modelSet->reset(start + c);
}

template <int NV, class I>
bool neural<NV, I>::fits(int numChannels) const noexcept
{
    // Guards the index start + c: the set has to hold exactly one instance for each channel and
    // voice, so a block with another channel count than the prepared one is refused.
    return modelSet != nullptr && modelSet->getNumModels() == numChannels * NV;
}

template <int NV, class I>
void neural<NV, I>::process(ProcessData& d) noexcept
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(setLock);

    if (!sl.isLocked() || !fits(d.numChannels))
        return;

    const int start = getVoiceStart();

    for (int c = 0; c < d.numChannels; ++c)
    {
        for (int i = 0; i < d.numSamples; ++i)
        {
            const float in = d.data[c][i];
            // The output starts as a copy of the input, so a model that writes nothing leaves the
            // sample as it was.
            float out = in;
            modelSet->process(start + c, &in, &out);
            d.data[c][i] = out;
        }
    }
}

template <int NV, class I>
void neural<NV, I>::processFrame(float* frame, int numChannels) noexcept
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(setLock);

    if (!sl.isLocked() || !fits(numChannels))
        return;

    const int start = getVoiceStart();

    for (int c = 0; c < numChannels; ++c)
    {
        const float in = frame[c];
        float out = in;
        modelSet->process(start + c, &in, &out);
        frame[c] = out;
    }
}

template <int NV, class I>
void neural<NV, I>::onConnectionChange()
{
    auto* source = this->currentConnection.source;
    connectedNetwork = source != nullptr ? static_cast<runa::NeuralNetwork*>(source) : nullptr;

    // A new connection before the first prepare only stores the network, since the channel count
    // is still missing; prepare then builds the set. A disconnect rebuilds at once to drop the old
    // one.
    if (connectedNetwork == nullptr || lastSpecs.numChannels > 0)
        rebuild();
}

template <int NV, class I>
int neural<NV, I>::getNumInstances() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(setLock);
    return modelSet != nullptr ? modelSet->getNumModels() : 0;
}

//==============================================================================

template <int NV>
NeuralNode<NV>::NeuralNode(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d), model("Model", juce::String())
{
    NodePropertyRegistry::addNodeId(neural_node_cpp::getNodeId(), "IsFixRuntimeTarget");

    model.initialise(this);
    // The target is declared before the property, so it is constructed first and destroyed last,
    // and outlives the callback that reaches it through setModel.
    model.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v) { setModel(v.toString()); });
}

template <int NV>
NeuralNode<NV>::~NeuralNode() = default;

template <int NV>
void NeuralNode<NV>::setModel(const juce::String& id)
{
    if (id.isEmpty())
    {
        target.disconnectAll();
        return;
    }

    auto* network = getRootNetwork();
    auto* mc = network != nullptr ? network->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    auto net = mc->getNeuralNetworks().getOrCreate(juce::Identifier(id));
    target.expectedHash = net->getRuntimeHash();
    target.updateConnection(true, net->createConnection());
}

template <int NV>
void NeuralNode<NV>::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    target.prepare(specs);
}

template <int NV>
void NeuralNode<NV>::reset()
{
    target.reset();
}

template <int NV>
void NeuralNode<NV>::process(ProcessData& d)
{
    ScopedProfiler sp(*this, d.numSamples);

    if (!bypassState.load())
        target.process(d);
}

template <int NV>
void NeuralNode<NV>::processFrame(FrameData& d)
{
    if (!bypassState.load())
        target.processFrame(d.data, d.numChannels);
}

template <int NV>
void NeuralNode<NV>::connectToRuntimeTarget(bool add, const runtime_target::connection& c)
{
    target.updateConnection(add, c);
}

template <int NV>
juce::String NeuralNode<NV>::getNodeDescription() const
{
    return "Runs a per-sample inference on the first channel of the signal using a neural network";
}

template <int NV>
juce::Component* NeuralNode<NV>::createComponent()
{
    runa::PooledUIUpdater* updater = nullptr;

    if (auto* network = getRootNetwork())
        if (auto* mc = network->getMainController())
            updater = mc->getGlobalUIUpdater();

    return NodeComponentCreator::parameters(this, new NeuralComp(this, updater));
}

template <int NV>
juce::Rectangle<int> NeuralNode<NV>::getPositionInCanvas(juce::Point<int> topLeft) const
{
    return getBoundsToDisplay({topLeft.x, topLeft.y, 128, 100});
}

// The template bodies are in this source file alone, so another voice count needs its own line
// here and a matching extern declaration in the header.
template struct neural<1, runtime_target::indexers::dynamic>;
template struct neural<256, runtime_target::indexers::dynamic>;
template class NeuralNode<1>;
template class NeuralNode<256>;

} // namespace math
} // namespace weavenet
