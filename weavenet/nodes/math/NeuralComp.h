#pragma once

#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/WeavenetExtraComponent.h"

namespace weavenet
{
namespace math
{

/** The editor of the neural node: a combo box over the whole editor that
    sets the node property "Model" to one of the ids of the main
    controller's neural networks. 128 × 32. */
class NeuralComp : public WeavenetExtraComponent<NodeBase>
{
public:
    NeuralComp(NodeBase* n, runa::PooledUIUpdater* updater);
    ~NeuralComp() override;

    void resized() override;
    void timerCallback() override {}

    juce::ComboBox& getComboBox() noexcept { return selector; }

private:
    ComboBoxWithModeProperty selector{"", "Model"};
};

} // namespace math
} // namespace weavenet
