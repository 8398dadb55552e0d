#include "weavenet/nodes/math/NeuralComp.h"

#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace math
{

NeuralComp::NeuralComp(NodeBase* n, runa::PooledUIUpdater*) : node(n)
{
    juce::StringArray ids;

    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* mc = network->getMainController())
            ids = mc->getNeuralNetworks().getIdList();

    selector.addItemList(ids, 1);
    selector.setTextWhenNothingSelected("Model");

    if (n != nullptr)
        selector.setText(n->getNodeProperty("Model").toString(), juce::dontSendNotification);

    selector.onChange = [this]
    {
        if (auto* nb = node.get())
            nb->setNodeProperty("Model", selector.getText());
    };

    addAndMakeVisible(selector);
    setSize(128, 32);
}

NeuralComp::~NeuralComp() = default;

void NeuralComp::resized()
{
    selector.setBounds(getLocalBounds());
}

} // namespace math
} // namespace weavenet
