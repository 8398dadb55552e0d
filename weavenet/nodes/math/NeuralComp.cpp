#include "weavenet/nodes/math/NeuralComp.h"

#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace math
{

NeuralComp::NeuralComp(NodeBase* n, runa::PooledUIUpdater* updater) : WeavenetExtraComponent<NodeBase>(n, updater)
{
    // the box follows "Model" and stores a pick through the network's undo manager
    juce::StringArray ids;

    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* mc = network->getMainController())
            ids = mc->getNeuralNetworks().getIdList();

    selector.initModes(ids, n);
    selector.setTextWhenNothingSelected("Model");
    addAndMakeVisible(selector);
    setSize(128, 32);
    stop();
}

NeuralComp::~NeuralComp() = default;

void NeuralComp::resized()
{
    selector.setBounds(getLocalBounds());
}

} // namespace math
} // namespace weavenet
